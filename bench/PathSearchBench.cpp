// Local path searches on one generated grid: the project's search
// (HexSuperPathFinder::findPath) against a plain textbook A* written here,
// over the same 2,000 start and goal pairs. Both use the same step rule
// (HexCreatureMovementHandler::getMoveTargetTile), the same step costs and
// heuristic and the same expansion limit, so the difference is the search
// itself: the project's adds special-move tests, cost profiles, rope links,
// diagnostics and partial results. The textbook search keeps a closed set and
// a priority queue of (f, g, cell) and rebuilds the path from a came-from map.
//
// The grid: a 96 x 96 flat server world with seeded scatter: stone blocks
// three high (walls), single stones (a step up), holes (a step down) and
// shallow water (slow). Counters report paths per second and the steps found.
// The step totals nearly agree but not exactly: the heuristic counts a column
// and a level crossed by one step as two, so neither search is exact and their
// tie-breaking differs; and the project's search has no closed set and counts
// every re-expansion towards the limit, so a few long searches give up sooner
// (and a few end where the textbook one gives up).
#include "HexWorld.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int SIZE = 96;
constexpr int PAIRS = 2000;

struct Grid {
    std::unique_ptr<HexWorld> world;
    std::vector<std::pair<HexCoord, HexCoord>> pairs;
};

Grid& grid() {
    static Grid built = [] {
        loadShippedTileTypes();
        Grid g;
        g.world = std::make_unique<HexWorld>(SIZE, true, "path_bench", 0, nullptr);
        g.world->initializeWithoutEvents(FLAT_TERRAIN);
        HexTerrain* terrain = g.world->getTerrain();
        HexTileLibrary* tiles = HexTileLibrary::getInstance();
        const uint64_t stone = tiles->getTileId("stone");
        const uint64_t air = tiles->getTileId("air");
        const uint64_t water = tiles->getTileId("water");
        HexRandom::seed(31337);
        for (int q = 0; q < SIZE; ++q) {
            for (int r = 0; r < SIZE; ++r) {
                const int kind = HexRandom::getUniformInt(0, 99);
                if (kind < 22) {
                    for (int z = 2; z <= 4; ++z) terrain->setTile(HexCoord(q, r, z), stone);
                } else if (kind < 27) {
                    terrain->setTile(HexCoord(q, r, 2), stone);
                } else if (kind < 30) {
                    terrain->setTile(HexCoord(q, r, 1), air);
                } else if (kind < 35) {
                    terrain->setTile(HexCoord(q, r, 2), water);
                }
            }
        }
        std::vector<HexCoord> walkable;
        for (int q = 0; q < SIZE; ++q) {
            for (int r = 0; r < SIZE; ++r) {
                const int h = terrain->findFirstWalkableHeightBelow(HexCoord2d(q, r), 63);
                if (h > 0) walkable.emplace_back(q, r, h);
            }
        }
        for (int i = 0; i < PAIRS; ++i) {
            const int a = HexRandom::getUniformInt(0, static_cast<int>(walkable.size()) - 1);
            const int b = HexRandom::getUniformInt(0, static_cast<int>(walkable.size()) - 1);
            g.pairs.emplace_back(walkable[static_cast<std::size_t>(a)], walkable[static_cast<std::size_t>(b)]);
        }
        return g;
    }();
    return built;
}

HexSuperPathFinder::PathFindConfig benchConfig() {
    HexSuperPathFinder::PathFindConfig config;
    config.clearance_height = 2;
    config.step_height = 1;
    config.search_limit = 2000;
    config.stop_distance = 0;
    config.vertical_stop_distance = 0;
    return config;
}

// The textbook search: open priority queue, closed set, g-scores and came-from.
std::vector<HexCoord> textbookAStar(HexTerrain* terrain, const HexCoord& start, const HexCoord& goal, int limit) {
    auto h = [&goal](const HexCoord& c) {
        return static_cast<int64_t>(c.getDistance2d(goal) + std::abs(c.z - goal.z)) * 100;
    };
    using Entry = std::tuple<int64_t, int64_t, HexCoord>; // f, g, cell
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::unordered_map<HexCoord, int64_t> g;
    std::unordered_map<HexCoord, HexCoord> cameFrom;
    std::unordered_set<HexCoord> closed;
    g[start] = 0;
    open.emplace(h(start), 0, start);
    int expanded = 0;
    while (!open.empty()) {
        const auto [f, cost, c] = open.top();
        open.pop();
        if (c == goal) {
            std::vector<HexCoord> path{c};
            for (HexCoord at = c; at != start;) {
                at = cameFrom[at];
                path.push_back(at);
            }
            return path;
        }
        if (!closed.insert(c).second) continue;
        if (expanded++ >= limit) break;
        for (int d = 0; d < 6; ++d) {
            const MoveTarget t = HexCreatureMovementHandler::getMoveTargetTile(
                terrain, c, static_cast<HexCoord2d::HexDirection>(d), 2, 1, 0);
            if (!t.found || t.speed <= 0 || closed.count(t.pos)) continue;
            const int64_t next = cost + (10000 / t.speed) * (t.free ? 1 : 10);
            auto known = g.find(t.pos);
            if (known == g.end() || next < known->second) {
                g[t.pos] = next;
                cameFrom[t.pos] = c;
                open.emplace(next + h(t.pos), next, t.pos);
            }
        }
    }
    return {};
}

void BM_ProjectLocalSearch(benchmark::State& state) {
    Grid& g = grid();
    HexSuperPathFinder::PathFindConfig config = benchConfig();
    config.opens_doors = state.range(0) != 0;
    config.closes_doors = state.range(0) != 0;
    config.uses_ladders = state.range(0) != 0;
    int64_t steps = 0;
    for (auto _ : state) {
        steps = 0;
        for (const auto& [start, goal] : g.pairs) {
            steps += static_cast<int64_t>(HexSuperPathFinder::findPath(g.world.get(), start, goal, config).size());
        }
        benchmark::DoNotOptimize(steps);
    }
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(PAIRS) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_ProjectLocalSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextbookAStar(benchmark::State& state) {
    Grid& g = grid();
    HexTerrain* terrain = g.world->getTerrain();
    int64_t steps = 0;
    for (auto _ : state) {
        steps = 0;
        for (const auto& [start, goal] : g.pairs) {
            steps += static_cast<int64_t>(textbookAStar(terrain, start, goal, 2000).size());
        }
        benchmark::DoNotOptimize(steps);
    }
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(PAIRS) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
    state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_TextbookAStar)->Unit(benchmark::kMillisecond);

} // namespace

// ---------------------------------------------------------------- the plain twin on flat arrays
//
// The project's search against the same search written plainly: the same
// expansion order (a binary heap on cost plus heuristic, a cell pushed again
// whenever its cost falls, every pop counted against the limit), the same step
// rule, costs and heuristic, but with its tables in flat arrays indexed by
// cell. The two therefore find the same routes; the set-up checks that every
// pair gets a route of equal cost from both, and the benchmark fails when one
// differs. Terrain 0 is the bare flat grid, 1 the grid with scatter above.
namespace {

struct FlatGrid {
    std::unique_ptr<HexWorld> world;
    std::vector<std::pair<HexCoord, HexCoord>> pairs;
};

FlatGrid& flatGrid() {
    static FlatGrid built = [] {
        loadShippedTileTypes();
        FlatGrid g;
        g.world = std::make_unique<HexWorld>(SIZE, true, "path_bench_flat", 0, nullptr);
        g.world->initializeWithoutEvents(FLAT_TERRAIN);
        HexTerrain* terrain = g.world->getTerrain();
        HexRandom::seed(4242);
        for (int i = 0; i < PAIRS; ++i) {
            HexCoord ends[2];
            for (HexCoord& end : ends) {
                const HexCoord2d column(HexRandom::getUniformInt(0, SIZE - 1), HexRandom::getUniformInt(0, SIZE - 1));
                end = HexCoord(column.q, column.r, terrain->findFirstWalkableHeightBelow(column, 63));
            }
            g.pairs.emplace_back(ends[0], ends[1]);
        }
        return g;
    }();
    return built;
}

HexWorld* terrainWorld(int64_t kind) { return kind == 0 ? flatGrid().world.get() : grid().world.get(); }
const std::vector<std::pair<HexCoord, HexCoord>>& terrainPairs(int64_t kind) {
    return kind == 0 ? flatGrid().pairs : grid().pairs;
}

class PlainAStar {
public:
    explicit PlainAStar(HexTerrain* terrain)
        : terrain(terrain), cost(static_cast<std::size_t>(SIZE) * SIZE * 64, -1),
          previous(static_cast<std::size_t>(SIZE) * SIZE * 64) {}

    // The cost of the route from start to goal, -1 when none within the limit.
    int64_t route(const HexCoord& start, const HexCoord& goal, int limit) {
        for (std::size_t index : touched) cost[index] = -1;
        touched.clear();
        open.clear();
        auto h = [&goal](const HexCoord& c) {
            return static_cast<int64_t>(c.getDistance2d(goal) + std::abs(c.z - goal.z)) * 100;
        };
        auto byPriority = [](const std::pair<HexCoord, int64_t>& a, const std::pair<HexCoord, int64_t>& b) {
            return a.second > b.second;
        };
        set(start, 0, start);
        open.emplace_back(start, 0);
        int expanded = 0;
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), byPriority);
            const HexCoord c = open.back().first;
            open.pop_back();
            if (c == goal) return cost[indexOf(c)];
            if (expanded >= limit) break;
            const int64_t g = cost[indexOf(c)];
            for (int d = 0; d < 6; ++d) {
                const MoveTarget t = HexCreatureMovementHandler::getMoveTargetTile(
                    terrain, c, static_cast<HexCoord2d::HexDirection>(d), 2, 1, 0);
                if (!t.found || t.speed <= 0 || !inside(t.pos)) continue;
                const int64_t next = g + (10000 / t.speed) * (t.free ? 1 : 10);
                const int64_t known = cost[indexOf(t.pos)];
                if (known < 0 || next < known) {
                    set(t.pos, next, c);
                    open.emplace_back(t.pos, next + h(t.pos));
                    std::push_heap(open.begin(), open.end(), byPriority);
                }
            }
            ++expanded;
        }
        return -1;
    }

private:
    static bool inside(const HexCoord& c) {
        return c.q >= 0 && c.q < SIZE && c.r >= 0 && c.r < SIZE && c.z >= 0 && c.z < 64;
    }
    static std::size_t indexOf(const HexCoord& c) {
        return (static_cast<std::size_t>(c.q) * SIZE + static_cast<std::size_t>(c.r)) * 64 + static_cast<std::size_t>(c.z);
    }
    void set(const HexCoord& c, int64_t value, const HexCoord& from) {
        const std::size_t index = indexOf(c);
        if (cost[index] < 0) touched.push_back(index);
        cost[index] = value;
        previous[index] = from;
    }

    HexTerrain* terrain;
    std::vector<int64_t> cost;     // per cell, -1 unreached
    std::vector<HexCoord> previous; // per cell, where the cheapest step came from
    std::vector<std::size_t> touched;
    std::vector<std::pair<HexCoord, int64_t>> open;
};

// The cost of a route the project's search returned (steps from the goal back
// to the start), walked again with the step rule; -1 for no route.
int64_t routeCost(HexTerrain* terrain, const HexSuperPathFinder::PathSteps& steps) {
    if (steps.empty()) return -1;
    int64_t total = 0;
    for (std::size_t i = steps.size() - 1; i > 0; --i) {
        const HexCoord from = steps[i].target;
        const HexCoord to = steps[i - 1].target;
        bool found = false;
        for (int d = 0; d < 6 && !found; ++d) {
            const MoveTarget t = HexCreatureMovementHandler::getMoveTargetTile(
                terrain, from, static_cast<HexCoord2d::HexDirection>(d), 2, 1, 0);
            if (t.found && t.pos == to && t.speed > 0) {
                total += (10000 / t.speed) * (t.free ? 1 : 10);
                found = true;
            }
        }
        if (!found) return -2;
    }
    return total;
}

// Both searches over every pair once: true when all route costs agree.
bool sameRouteCosts(int64_t kind) {
    HexWorld* world = terrainWorld(kind);
    PlainAStar plain(world->getTerrain());
    const HexSuperPathFinder::PathFindConfig config = benchConfig();
    for (const auto& [start, goal] : terrainPairs(kind)) {
        const int64_t project = routeCost(world->getTerrain(), HexSuperPathFinder::findPath(world, start, goal, config));
        if (project != plain.route(start, goal, config.search_limit)) return false;
    }
    return true;
}

void BM_ProjectSearchAgainstPlainTwin(benchmark::State& state) {
    const int64_t kind = state.range(0);
    if (!sameRouteCosts(kind)) {
        state.SkipWithError("the project's search and the plain twin found routes of different cost");
        return;
    }
    HexWorld* world = terrainWorld(kind);
    const HexSuperPathFinder::PathFindConfig config = benchConfig();
    int64_t steps = 0;
    for (auto _ : state) {
        steps = 0;
        for (const auto& [start, goal] : terrainPairs(kind)) {
            steps += static_cast<int64_t>(HexSuperPathFinder::findPath(world, start, goal, config).size());
        }
        benchmark::DoNotOptimize(steps);
    }
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(PAIRS) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProjectSearchAgainstPlainTwin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainTwinFlatArrays(benchmark::State& state) {
    const int64_t kind = state.range(0);
    HexWorld* world = terrainWorld(kind);
    PlainAStar plain(world->getTerrain());
    const int limit = benchConfig().search_limit;
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& [start, goal] : terrainPairs(kind)) {
            total += plain.route(start, goal, limit);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(PAIRS) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTwinFlatArrays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
