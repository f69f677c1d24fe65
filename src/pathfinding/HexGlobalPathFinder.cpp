#include "pathfinding/HexGlobalPathFinder.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "pathfinding/WaypointGenerator.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <queue>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace {

// The linking thread's niceness: a tenth of a tick thread's share of a
// processor they both want.
constexpr int LINKING_THREAD_NICENESS = 10;

} // namespace

HexGlobalPathFinder::HexGlobalPathFinder(HexWorld* world) : world(world) {}

HexGlobalPathFinder::~HexGlobalPathFinder() { stop(); }

HexSuperPathFinder::PathFindConfig HexGlobalPathFinder::linkingConfig() {
    // The crawl's walker, but two levels tall like the creatures that use the links.
    HexSuperPathFinder::PathFindConfig config = WaypointGenerator::searchConfig(LINK_SEARCH_LIMIT);
    config.clearance_height = 2;
    return config;
}

// ---------------------------------------------------------------- lifecycle

bool HexGlobalPathFinder::routesReadyOrLongWaited(const HexWorld* world) {
    const HexGlobalPathFinder* finder = world != nullptr ? world->getGlobalPathFinder() : nullptr;
    return finder == nullptr || finder->routesReady() || TickHandler::getInstance()->getTick() >= ROUTE_WAIT_TICKS;
}

void HexGlobalPathFinder::start() { startThreads(); }

void HexGlobalPathFinder::startThreads() {
    generateWaypoints();
    generateWaypointCells();
    running = true;
    linkingThreads.emplace_back([this] { pathThread(0); });
}

void HexGlobalPathFinder::joinLinkingThreads() {
    running = false;
    for (std::thread& thread : linkingThreads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    linkingThreads.clear();
}

void HexGlobalPathFinder::stop() { joinLinkingThreads(); }

void HexGlobalPathFinder::resetWaypoints() {
    joinLinkingThreads();
    initialized = false;
    startThreads();
}

HexGlobalPathFinder::WaypointView HexGlobalPathFinder::getWaypoints() const {
    return WaypointView{std::shared_lock<std::shared_mutex>(graphLock), links};
}

void HexGlobalPathFinder::generateWaypoints() {
    waypoints.clear();
    {
        std::unique_lock<std::shared_mutex> lock(graphLock);
        links.clear();
    }
    const std::set<HexCoord> regionStarts = world->getTerrain()->getRegionStarts();
    WaypointGenerator generator(world);
    waypoints = generator.generateWaypoints(std::vector<HexCoord>(regionStarts.begin(), regionStarts.end()));
    generatorWaypointCount = waypoints.size();
    std::unique_lock<std::shared_mutex> lock(graphLock);
    for (const HexCoord& waypoint : waypoints) {
        links[waypoint];
    }
    lock.unlock();
    addRopeWaypoints();
}

void HexGlobalPathFinder::addRopeWaypoints() {
    HexRopeManager* ropes = world->getRopeManager();
    if (ropes == nullptr) {
        return;
    }
    const std::shared_ptr<const RopeLinkSnapshot> snapshot = ropes->getRopeLinks();
    // The snapshot is hashed; its anchors are taken in coordinate order so
    // that the same ropes always give the same waypoint list.
    std::vector<const RopeLinkSnapshot::Entry*> anchors;
    anchors.reserve(snapshot->size());
    snapshot->forEach([&](const RopeLinkSnapshot::Entry& entry) { anchors.push_back(&entry); });
    std::sort(anchors.begin(), anchors.end(),
              [](const RopeLinkSnapshot::Entry* a, const RopeLinkSnapshot::Entry* b) { return a->first < b->first; });
    std::vector<std::pair<HexCoord, HexCoord>> pairs;
    for (const RopeLinkSnapshot::Entry* entry : anchors) {
        const HexCoord& anchor = entry->first;
        for (const HexCoord& linked : entry->second) {
            if (linked.z > anchor.z) {
                pairs.emplace_back(anchor, linked);
                break;
            }
        }
    }
    std::unique_lock<std::shared_mutex> lock(graphLock);
    for (const auto& [lower, upper] : pairs) {
        for (const HexCoord& end : {lower, upper}) {
            if (links.emplace(end, WaypointLinkList{}).second) {
                waypoints.push_back(end);
            }
        }
    }
}

void HexGlobalPathFinder::generateWaypointCells() {
    const HexCoord2d extent = world->getTerrain()->getSize();
    gridSize = {extent.q / CELL_COLUMNS + 1, extent.r / CELL_COLUMNS + 1, LEVEL_COUNT};
    cells.assign(static_cast<std::size_t>(gridSize.q),
                 std::vector<std::vector<std::vector<HexCoord>>>(
                     static_cast<std::size_t>(gridSize.r),
                     std::vector<std::vector<HexCoord>>(static_cast<std::size_t>(gridSize.level))));
    for (const HexCoord& waypoint : waypoints) {
        const CellIndex cell = getCellIndex(waypoint);
        cells[static_cast<std::size_t>(cell.q)][static_cast<std::size_t>(cell.r)][static_cast<std::size_t>(cell.level)]
            .push_back(waypoint);
    }
}

void HexGlobalPathFinder::pathThread(int index) {
    thread_id = LINKING_THREAD_ID + index;
    // Named, so that its share of the processor can be told apart in the
    // process's thread list (a name holds at most 15 bytes).
    ::pthread_setname_np(::pthread_self(), "waypoint-links");
    // The passes run without pause for the whole game, so where the processors
    // are short the thread yields them to the tick and its workers: its links
    // are refreshed again and again anyway, and a later refresh loses nothing.
    // Where a processor is free it still takes all of it. Without the right to
    // change its priority the thread runs as before.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), LINKING_THREAD_NICENESS);
    const HexSuperPathFinder::PathFindConfig config = linkingConfig();
    if (waypoints.empty()) {
        running = false;
        return;
    }
    std::size_t ropeLinks = 0; // links held by the entries of rope ends
    while (running) {
        for (std::size_t position = 0; position < waypoints.size(); ++position) {
            if (!running) {
                break;
            }
            const HexCoord& waypoint = waypoints[position];
            const bool ropeEnd = position >= generatorWaypointCount;
            // Only this thread writes links, so it reads them without the lock.
            const std::size_t held = links.at(waypoint).size();
            if (ropeEnd && held == 0 && ropeLinks >= ropeLinkBudget) {
                continue;
            }
            std::map<HexCoord, int64_t> costs = HexSuperPathFinder::findMultiPathCostsWithin(
                world, waypoint, [this](const HexCoord& low, const HexCoord& high) { return getWaypointsInBox(low, high); },
                config);
            std::vector<WaypointLinkList::Link> reached;
            reached.reserve(costs.size());
            for (const auto& [target, cost] : costs) {
                reached.emplace_back(target, static_cast<int>(std::min<int64_t>(cost, std::numeric_limits<int>::max())));
            }
            WaypointLinkList entry(std::move(reached));
            if (ropeEnd) {
                ropeLinks = ropeLinks - held + entry.size();
            }
            {
                std::unique_lock<std::shared_mutex> lock(graphLock);
                links[waypoint] = std::move(entry);
            }
            if (!running) {
                initialized = true;
                return;
            }
        }
        initialized = true;
    }
    initialized = true;
}

// ---------------------------------------------------------------- cells

HexGlobalPathFinder::CellIndex HexGlobalPathFinder::clampCellIndexBounds(CellIndex index) const {
    index.q = std::clamp(index.q, 0, std::max(gridSize.q - 1, 0));
    index.r = std::clamp(index.r, 0, std::max(gridSize.r - 1, 0));
    index.level = std::clamp(index.level, 0, std::max(gridSize.level - 1, 0));
    return index;
}

HexGlobalPathFinder::CellIndex HexGlobalPathFinder::getCellIndex(const HexCoord& position) const {
    // Coordinates below one cell fall into cell 0 (negative ones included).
    auto cellOf = [](int value, int span) { return value < span ? 0 : value / span; };
    return clampCellIndexBounds(
        {cellOf(position.q, CELL_COLUMNS), cellOf(position.r, CELL_COLUMNS), cellOf(position.z, CELL_LEVELS)});
}

bool HexGlobalPathFinder::checkCellIndexBounds(const CellIndex& index) const {
    return index.q >= 0 && index.q < gridSize.q && index.r >= 0 && index.r < gridSize.r && index.level >= 0 &&
           index.level < gridSize.level;
}

const std::vector<HexCoord>& HexGlobalPathFinder::getCell(const CellIndex& index) const {
    static const std::vector<HexCoord> none;
    if (!checkCellIndexBounds(index) || cells.empty()) {
        return none;
    }
    return cells[static_cast<std::size_t>(index.q)][static_cast<std::size_t>(index.r)]
                [static_cast<std::size_t>(index.level)];
}

std::vector<HexCoord> HexGlobalPathFinder::getWaypointsInBox(const HexCoord& low, const HexCoord& high) const {
    std::vector<HexCoord> found;
    if (cells.empty()) {
        return found;
    }
    // Cell indices grow with the coordinates, so the cells from low's to
    // high's hold every waypoint of the box.
    const CellIndex first = getCellIndex(low);
    const CellIndex last = getCellIndex(high);
    for (int q = first.q; q <= last.q; ++q) {
        for (int r = first.r; r <= last.r; ++r) {
            for (int level = first.level; level <= last.level; ++level) {
                for (const HexCoord& waypoint : getCell({q, r, level})) {
                    if (waypoint.q >= low.q && waypoint.q <= high.q && waypoint.r >= low.r && waypoint.r <= high.r &&
                        waypoint.z >= low.z && waypoint.z <= high.z) {
                        found.push_back(waypoint);
                    }
                }
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------- nearby waypoints

std::vector<HexCoord> HexGlobalPathFinder::generateCellOffsetSearchOrder() {
    std::vector<HexCoord> order;
    const std::vector<HexCoord2d> ring1 = HexCoord2d::generateRingCoords(1, HexCoord2d(0, 0));
    const std::vector<HexCoord2d> ring2 = HexCoord2d::generateRingCoords(2, HexCoord2d(0, 0));
    auto addRing = [&order](const std::vector<HexCoord2d>& ring, int level) {
        for (const HexCoord2d& offset : ring) {
            order.emplace_back(offset.q, offset.r, level);
        }
    };
    order.emplace_back(0, 0, 0);
    addRing(ring1, 0);
    order.emplace_back(0, 0, 1);
    order.emplace_back(0, 0, -1);
    addRing(ring1, 1);
    addRing(ring1, -1);
    addRing(ring2, 0);
    addRing(ring2, 1);
    addRing(ring2, -1);
    order.emplace_back(0, 0, 2);
    order.emplace_back(0, 0, -2);
    addRing(ring1, 2);
    addRing(ring1, -2);
    return order;
}

const std::vector<HexCoord>& HexGlobalPathFinder::getCellOffsetSearchOrder() {
    static const std::vector<HexCoord> order = generateCellOffsetSearchOrder();
    return order;
}

std::optional<HexCoord> HexGlobalPathFinder::findNearbyWaypoint(const HexCoord& position,
                                                                const HexSuperPathFinder::PathFindConfig& config,
                                                                bool fromWaypoint,
                                                                const std::atomic<bool>* keepGoing) const {
    const CellIndex home = getCellIndex(position);
    for (const HexCoord& offset : getCellOffsetSearchOrder()) {
        const CellIndex cell{home.q + offset.q, home.r + offset.r, home.level + offset.z};
        if (!checkCellIndexBounds(cell)) {
            continue;
        }
        for (const HexCoord& waypoint : getCell(cell)) {
            if (keepGoing != nullptr && !*keepGoing) {
                return std::nullopt;
            }
            // A route leaves its first waypoint by that waypoint's own links.
            // A rope end left unlinked by the rope link budget (or a waypoint
            // the linking thread has not reached yet) has none, and every
            // route from it would fail: walk on to one that has them. As the
            // last waypoint an unlinked one still serves, reached by the
            // links of others.
            if (!fromWaypoint && !hasOwnLinks(waypoint)) {
                continue;
            }
            const HexSuperPathFinder::PathSteps steps =
                fromWaypoint ? HexSuperPathFinder::findPath(world, waypoint, position, config)
                             : HexSuperPathFinder::findPath(world, position, waypoint, config);
            if (!steps.empty()) {
                return waypoint;
            }
        }
    }
    return std::nullopt;
}

bool HexGlobalPathFinder::hasOwnLinks(const HexCoord& waypoint) const {
    std::shared_lock<std::shared_mutex> lock(graphLock);
    const auto entry = links.find(waypoint);
    // A linked waypoint's entry always holds the waypoint itself.
    return entry != links.end() && !entry->second.empty();
}

std::optional<HexCoord> HexGlobalPathFinder::findPathToWaypoint(const HexCoord& position,
                                                                const HexSuperPathFinder::PathFindConfig& config,
                                                                const std::atomic<bool>* keepGoing) const {
    return findNearbyWaypoint(position, config, false, keepGoing);
}

std::optional<HexCoord> HexGlobalPathFinder::findPathFromWaypoint(const HexCoord& position,
                                                                  const HexSuperPathFinder::PathFindConfig& config,
                                                                  const std::atomic<bool>* keepGoing) const {
    return findNearbyWaypoint(position, config, true, keepGoing);
}

// ---------------------------------------------------------------- waypoint routes

std::vector<HexCoord> HexGlobalPathFinder::findWaypointPath(const HexCoord& start, const HexCoord& end,
                                                            bool useRopes) const {
    StepRecords records;
    if (!explorePaths(start, end, useRopes, records)) {
        return {};
    }
    return calculatePath(records, start, end);
}

bool HexGlobalPathFinder::explorePaths(const HexCoord& start, const HexCoord& end, bool useRopes,
                                       StepRecords& records) const {
    std::shared_ptr<const RopeLinkSnapshot> ropes;
    if (useRopes && world->getRopeManager() != nullptr) {
        ropes = world->getRopeManager()->getRopeLinks();
    }
    std::shared_lock<std::shared_mutex> lock(graphLock);

    using Open = std::pair<int64_t, HexCoord>;
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    records[start] = {0, start};
    open.push({0, start});
    auto heuristic = [&end](const HexCoord& n) {
        const int64_t dq = n.q - end.q;
        const int64_t dr = n.r - end.r;
        const int64_t hexDistance = (std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2;
        return 1000 * (hexDistance + std::llabs(static_cast<int64_t>(n.z) - end.z));
    };
    // Costs are summed in 64 bits: a long link's squared term would overflow an int.
    auto relax = [&](const HexCoord& from, int64_t g, const HexCoord& n, int64_t c) {
        const int64_t step = std::max(std::llabs(static_cast<int64_t>(from.q) - n.q),
                                      std::llabs(static_cast<int64_t>(from.r) - n.r));
        const int64_t cost = g + c * (c / 10) + step;
        auto found = records.find(n);
        if (found != records.end() && found->second.cost <= cost) {
            return;
        }
        records[n] = {cost, from};
        open.push({cost + heuristic(n), n});
    };
    auto hasOnwardLinks = [this](const HexCoord& n) {
        const auto onward = links.find(n);
        return onward != links.end() && !onward->second.empty();
    };
    // An unlinked rope end goes on only by its rope, and only where that rope
    // reaches the end or a waypoint with links of its own. Natural ledges give
    // a world hundreds of thousands of rope ends whose ropes join two unlinked
    // ends: taken in, they would spend the expansion limit on dead ends and
    // lose a route that a walker without ropes still finds.
    // The same rope end comes up in the links of many waypoints: judged once.
    std::unordered_map<HexCoord, bool> ropeVerdicts;
    auto leadsOnByRope = [&](const HexCoord& n) {
        if (!ropes) {
            return false;
        }
        const auto [verdict, fresh] = ropeVerdicts.try_emplace(n, false);
        if (!fresh) {
            return verdict->second;
        }
        const auto rope = ropes->find(n);
        if (rope != ropes->end()) {
            verdict->second = std::any_of(rope->second.begin(), rope->second.end(), [&](const HexCoord& other) {
                return links.count(other) != 0 && (other == end || hasOnwardLinks(other));
            });
        }
        return verdict->second;
    };
    int removals = 0;
    while (!open.empty()) {
        const auto [priority, w] = open.top();
        open.pop();
        if (w == end) {
            return true;
        }
        const int64_t g = records.at(w).cost;
        // An entry left behind by a cheaper way to the same waypoint: that way
        // was expanded already, with the cost that expanding this entry would
        // use again, so it would change no record. Where rope ends lie close
        // together such entries are many, and counted they spent the
        // expansion limit before the search had looked far.
        if (g + heuristic(w) < priority) {
            continue;
        }
        if (++removals > routeExpansionLimit) {
            return false;
        }
        auto entry = links.find(w);
        if (entry == links.end()) {
            continue;
        }
        for (const auto& [n, c] : entry->second) {
            // Most links lead to rope ends the budget leaves unlinked. Short
            // and cheap, they would be taken first and spend the expansion
            // limit although no route goes on from them, except by their rope.
            if (n != end && !hasOnwardLinks(n) && !leadsOnByRope(n)) {
                continue;
            }
            relax(w, g, n, c);
        }
        if (ropes) {
            auto rope = ropes->find(w);
            if (rope != ropes->end()) {
                for (const HexCoord& n : rope->second) {
                    if (links.count(n) != 0) {
                        relax(w, g, n, ROPE_LINK_COST);
                    }
                }
            }
        }
    }
    return false;
}

std::vector<HexCoord> HexGlobalPathFinder::calculatePath(const StepRecords& records, const HexCoord& start,
                                                         const HexCoord& end) {
    std::vector<HexCoord> route{end};
    HexCoord current = end;
    // Every record points at a waypoint reached earlier, so the walk back
    // takes at most one step per record; more would mean a broken table.
    for (std::size_t walked = 0; current != start; ++walked) {
        auto found = records.find(current);
        if (found == records.end() || walked > records.size()) {
            DiagnosticLine("HexGlobalPathFinder", "calculatePath", 418) << "Failed to calculate path.";
            return {};
        }
        current = found->second.previous;
        route.push_back(current);
    }
    return route;
}
