// The waypoints of a flat size-250 world: generating them (the bulk of a flat
// world's start-up), and one linking pass over them, set against a plain
// flood. The linking pass is what the global path finder's thread repeats
// while a game runs: from every waypoint, a multi-target flood with the
// linking configuration, and the cost to every waypoint it reaches (or to
// the cheapest reached cell within the stop distances around it).
//
// The plain twin floods the same way (a binary heap on cost, a cell pushed
// again whenever its cost falls, every pop counted against the limit, the
// same step rule and step costs) with its tables in flat arrays indexed by
// cell. A flat world has no doors, ladders or ropes, so the twin leaves them
// out; the set-up checks that both give every link the same cost, and the
// benchmark fails when one differs.
#include "HexWorld.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "pathfinding/WaypointGenerator.h"
#include "terrain/HexTerrain.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int SIZE = 250;
constexpr int LEVELS = 64;

struct WaypointWorld {
    std::unique_ptr<HexWorld> world;
    std::vector<HexCoord> starts;
    std::vector<HexCoord> waypoints;
};

WaypointWorld& waypointWorld() {
    static WaypointWorld built = [] {
        loadShippedTileTypes();
        WaypointWorld w;
        w.world = std::make_unique<HexWorld>(SIZE, true, "waypoint_bench", 0, nullptr);
        w.world->initializeWithoutEvents(FLAT_TERRAIN);
        const std::set<HexCoord> starts = w.world->getTerrain()->getRegionStarts();
        w.starts.assign(starts.begin(), starts.end());
        WaypointGenerator generator(w.world.get());
        w.waypoints = generator.generateWaypoints(w.starts);
        // Its path workers read the world: it ends before the libraries do.
        BenchRun::atEnd([] { built.world.reset(); });
        return w;
    }();
    return built;
}

using Links = std::map<HexCoord, std::map<HexCoord, int64_t>>;

Links projectLinkingPass(HexWorld* world, const std::vector<HexCoord>& waypoints) {
    const HexSuperPathFinder::PathFindConfig config = HexGlobalPathFinder::linkingConfig();
    Links links;
    for (const HexCoord& waypoint : waypoints) {
        links[waypoint] = HexSuperPathFinder::findMultiPathCosts(world, waypoint, waypoints, config);
    }
    return links;
}

class PlainFlood {
public:
    explicit PlainFlood(HexTerrain* terrain)
        : terrain(terrain), cost(static_cast<std::size_t>(SIZE) * SIZE * LEVELS, -1) {}

    // The cost to every target reached, or to the cheapest reached cell within
    // the stop distances around it.
    std::map<HexCoord, int64_t> linkCosts(const HexCoord& start, const std::vector<HexCoord>& targets,
                                          const HexSuperPathFinder::PathFindConfig& config) {
        flood(start, config);
        std::map<HexCoord, int64_t> costs;
        for (const HexCoord& target : targets) {
            if (const int64_t own = costAt(target); own >= 0) {
                costs[target] = own;
                continue;
            }
            int64_t lowest = -1;
            for (int dq = -config.stop_distance; dq <= config.stop_distance; ++dq) {
                for (int dr = -config.stop_distance; dr <= config.stop_distance; ++dr) {
                    if (std::abs(dq + dr) > config.stop_distance) continue;
                    for (int dz = -config.vertical_stop_distance; dz <= config.vertical_stop_distance; ++dz) {
                        const int64_t near = costAt(HexCoord(target.q + dq, target.r + dr, target.z + dz));
                        if (near >= 0 && (lowest < 0 || near < lowest)) lowest = near;
                    }
                }
            }
            if (lowest >= 0) costs[target] = lowest;
        }
        return costs;
    }

private:
    void flood(const HexCoord& start, const HexSuperPathFinder::PathFindConfig& config) {
        for (std::size_t index : touched) cost[index] = -1;
        touched.clear();
        open.clear();
        auto byCost = [](const std::pair<HexCoord, int64_t>& a, const std::pair<HexCoord, int64_t>& b) {
            return a.second > b.second;
        };
        set(start, 0);
        open.emplace_back(start, 0);
        int expanded = 0;
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), byCost);
            const HexCoord c = open.back().first;
            open.pop_back();
            if (expanded >= config.search_limit) break;
            const int64_t g = cost[indexOf(c)];
            for (int d = 0; d < 6; ++d) {
                const MoveTarget t = HexCreatureMovementHandler::getMoveTargetTile(
                    terrain, c, static_cast<HexCoord2d::HexDirection>(d), config.clearance_height, config.step_height,
                    config.move_profile_id);
                if (!t.found || t.speed <= 0 || !inside(t.pos)) continue;
                const int64_t next = g + (10000 / t.speed) * (t.free ? 1 : 10);
                const int64_t known = cost[indexOf(t.pos)];
                if (known < 0 || next < known) {
                    set(t.pos, next);
                    open.emplace_back(t.pos, next);
                    std::push_heap(open.begin(), open.end(), byCost);
                }
            }
            ++expanded;
        }
    }

    static bool inside(const HexCoord& c) {
        return c.q >= 0 && c.q < SIZE && c.r >= 0 && c.r < SIZE && c.z >= 0 && c.z < LEVELS;
    }
    static std::size_t indexOf(const HexCoord& c) {
        return (static_cast<std::size_t>(c.q) * SIZE + static_cast<std::size_t>(c.r)) * LEVELS +
               static_cast<std::size_t>(c.z);
    }
    int64_t costAt(const HexCoord& c) const { return inside(c) ? cost[indexOf(c)] : -1; }
    void set(const HexCoord& c, int64_t value) {
        const std::size_t index = indexOf(c);
        if (cost[index] < 0) touched.push_back(index);
        cost[index] = value;
    }

    HexTerrain* terrain;
    std::vector<int64_t> cost; // per cell, -1 unreached
    std::vector<std::size_t> touched;
    std::vector<std::pair<HexCoord, int64_t>> open;
};

Links plainLinkingPass(PlainFlood& plain, const std::vector<HexCoord>& waypoints) {
    const HexSuperPathFinder::PathFindConfig config = HexGlobalPathFinder::linkingConfig();
    Links links;
    for (const HexCoord& waypoint : waypoints) {
        links[waypoint] = plain.linkCosts(waypoint, waypoints, config);
    }
    return links;
}

void BM_GenerateWaypointsFlat250(benchmark::State& state) {
    WaypointWorld& w = waypointWorld();
    std::size_t count = 0;
    for (auto _ : state) {
        WaypointGenerator generator(w.world.get());
        count = generator.generateWaypoints(w.starts).size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["waypoints"] = static_cast<double>(count);
}
BENCHMARK(BM_GenerateWaypointsFlat250)->Unit(benchmark::kMillisecond);

void BM_WaypointLinkingPass(benchmark::State& state) {
    WaypointWorld& w = waypointWorld();
    PlainFlood plain(w.world->getTerrain());
    if (projectLinkingPass(w.world.get(), w.waypoints) != plainLinkingPass(plain, w.waypoints)) {
        state.SkipWithError("the linking pass and the plain flood gave different link costs");
        return;
    }
    std::size_t links = 0;
    for (auto _ : state) {
        links = 0;
        for (const auto& entry : projectLinkingPass(w.world.get(), w.waypoints)) links += entry.second.size();
        benchmark::DoNotOptimize(links);
    }
    state.counters["waypoints"] = static_cast<double>(w.waypoints.size());
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_WaypointLinkingPass)->Unit(benchmark::kMillisecond);

void BM_PlainLinkingFlood(benchmark::State& state) {
    WaypointWorld& w = waypointWorld();
    PlainFlood plain(w.world->getTerrain());
    std::size_t links = 0;
    for (auto _ : state) {
        links = 0;
        for (const auto& entry : plainLinkingPass(plain, w.waypoints)) links += entry.second.size();
        benchmark::DoNotOptimize(links);
    }
    state.counters["waypoints"] = static_cast<double>(w.waypoints.size());
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_PlainLinkingFlood)->Unit(benchmark::kMillisecond);

} // namespace
