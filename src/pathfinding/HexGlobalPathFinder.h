// The graph of waypoints over the whole terrain of a server world, so that
// long routes can be planned without one huge local search. The waypoints
// come from the waypoint generator run from the terrain's region starts,
// plus both ends of rope links. Each waypoint is linked to every waypoint a
// local multi-target search from it reaches, with that search's cost (only
// the waypoints in the cells around the search's reach are checked). The
// links are computed on a thread of their own, one waypoint at a time, in
// passes that repeat while the finder runs, so the graph follows the terrain.
// Waypoints are filed into coarse cells (20 x 20 columns x 4 levels) so that
// the waypoints near a position are found quickly.
//
// Memory: rope ends can be far denser than the generator's waypoints (every
// ledge of natural ground), and each linking search then reaches thousands
// of them, so a graph linking them all would grow for hours towards hundreds
// of gigabytes. The generator's waypoints are always linked; a rope end not
// linked yet is linked only while the rope ends' entries hold fewer than the
// rope link budget. Entries once linked are renewed in every pass.
//
// Threads: start, resetWaypoints and stop run on the main thread; they alone
// write the waypoint list and the cells, which the linking thread and the
// global path workers read without lock, so they must not run while either
// does. The linking thread writes links under the graph lock, taken for
// writing only around the replacement of one waypoint's entry; route searches
// and getWaypoints hold it for reading. No lock of the global path pool is
// ever held while the graph lock is taken.
#pragma once

#include "geometry/HexCoord.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "pathfinding/WaypointLinkList.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

class HexWorld;

class HexGlobalPathFinder {
public:
    using Links = std::map<HexCoord, WaypointLinkList>;

    struct CellIndex {
        int q = 0;
        int r = 0;
        int level = 0;
        friend bool operator==(const CellIndex&, const CellIndex&) = default;
    };

    // The links, readable while the value lives: it holds the graph lock for reading.
    struct WaypointView {
        std::shared_lock<std::shared_mutex> lock;
        const Links& links;
    };

    static constexpr int CELL_COLUMNS = 20;
    static constexpr int CELL_LEVELS = 4;
    static constexpr int LEVEL_COUNT = 17;
    static constexpr int32_t LINKING_THREAD_ID = 200;
    static constexpr int32_t LINK_SEARCH_LIMIT = 20000;
    static constexpr int ROUTE_EXPANSION_LIMIT = 10000;
    static constexpr int ROPE_LINK_COST = 1000;
    // Links that rope ends' entries may hold before further rope ends stay unlinked (~32 MB).
    static constexpr std::size_t ROPE_LINK_BUDGET = 2'000'000;

    explicit HexGlobalPathFinder(HexWorld* world);
    virtual ~HexGlobalPathFinder();
    HexGlobalPathFinder(const HexGlobalPathFinder&) = delete;
    HexGlobalPathFinder& operator=(const HexGlobalPathFinder&) = delete;

    // Generates the waypoints and their cells and starts linking.
    void start();
    void startThreads();
    // Ends linking after the search in progress; the graph stays readable. Idempotent.
    void stop();
    // Rebuilds waypoints, cells and links from the current terrain and ropes.
    void resetWaypoints();
    // A linking pass ended, or linking was stopped; false again after resetWaypoints.
    bool isInitialized() const { return initialized; }
    // Routes can be planned: the world has no waypoints, or a linking pass
    // has ended. Main thread.
    bool routesReady() const { return waypoints.empty() || initialized; }
    // Whether a city should hand out work that walks far: the world has no
    // finder, its routes are ready, or ROUTE_WAIT_TICKS have passed. The
    // wait is bounded because the linking thread yields to the tick where
    // processors are short: on a loaded machine its first pass can take most
    // of a fast-forwarded day, and a village held back that long stops.
    static constexpr uint32_t ROUTE_WAIT_TICKS = 5000;
    static bool routesReadyOrLongWaited(const HexWorld* world);
    // Before start or resetWaypoints only: the linking thread reads it without a lock.
    void setRopeLinkBudget(std::size_t links) { ropeLinkBudget = links; }
    // Before start or resetWaypoints only: the route searches read it without a lock.
    void setRouteExpansionLimit(int removals) { routeExpansionLimit = removals; }
    // How many of the waypoints, from the front of the list, the generator made; rope ends follow.
    std::size_t getGeneratorWaypointCount() const { return generatorWaypointCount; }

    WaypointView getWaypoints() const;
    // The waypoint list: generator waypoints first, then rope ends. Main thread,
    // or any thread while no rebuild can run.
    const std::vector<HexCoord>& getWaypointList() const { return waypoints; }

    // ---- Searches; any thread, any number at once.
    // The first waypoint, nearest cells first, that a local path from the
    // position reaches, among those already given links of their own.
    // A caller that may be stopped passes its running flag: once it is
    // cleared no further candidate is searched and the answer is nothing.
    std::optional<HexCoord> findPathToWaypoint(const HexCoord& position,
                                               const HexSuperPathFinder::PathFindConfig& config,
                                               const std::atomic<bool>* keepGoing = nullptr) const;
    // The first waypoint, nearest cells first, from which a local path reaches the position.
    std::optional<HexCoord> findPathFromWaypoint(const HexCoord& position,
                                                 const HexSuperPathFinder::PathFindConfig& config,
                                                 const std::atomic<bool>* keepGoing = nullptr) const;
    // The route from the end waypoint back to the start waypoint, both
    // included; empty when there is none within the expansion limit.
    // Waypoints without links of their own are only taken as the end or,
    // with ropes, for their rope.
    std::vector<HexCoord> findWaypointPath(const HexCoord& start, const HexCoord& end, bool useRopes) const;

    // The 71 cell offsets (q, r, level) in the order the nearby searches try them.
    static const std::vector<HexCoord>& getCellOffsetSearchOrder();

    // ---- Cells.
    CellIndex getGridSize() const { return gridSize; }
    CellIndex getCellIndex(const HexCoord& position) const;
    CellIndex clampCellIndexBounds(CellIndex index) const;
    bool checkCellIndexBounds(const CellIndex& index) const;
    const std::vector<HexCoord>& getCell(const CellIndex& index) const;
    // The waypoints with every coordinate between low's and high's, both included.
    std::vector<HexCoord> getWaypointsInBox(const HexCoord& low, const HexCoord& high) const;

    // The configuration of every linking search.
    static HexSuperPathFinder::PathFindConfig linkingConfig();

private:
    struct StepInfo {
        int64_t cost = 0;
        HexCoord previous;
    };
    using StepRecords = std::map<HexCoord, StepInfo>;

    void generateWaypoints();
    void addRopeWaypoints();
    void generateWaypointCells();
    void pathThread(int index);
    void joinLinkingThreads();
    static std::vector<HexCoord> generateCellOffsetSearchOrder();
    std::optional<HexCoord> findNearbyWaypoint(const HexCoord& position,
                                               const HexSuperPathFinder::PathFindConfig& config, bool fromWaypoint,
                                               const std::atomic<bool>* keepGoing) const;
    // Whether the linking thread has given the waypoint its links (under the graph lock).
    bool hasOwnLinks(const HexCoord& waypoint) const;
    // The graph search; true when the end waypoint was reached.
    bool explorePaths(const HexCoord& start, const HexCoord& end, bool useRopes, StepRecords& records) const;
    static std::vector<HexCoord> calculatePath(const StepRecords& records, const HexCoord& start, const HexCoord& end);

    std::vector<HexCoord> waypoints;
    std::size_t generatorWaypointCount = 0; // waypoints[0 .. count) came from the generator
    std::size_t ropeLinkBudget = ROPE_LINK_BUDGET;
    int routeExpansionLimit = ROUTE_EXPANSION_LIMIT;
    Links links;
    std::vector<std::vector<std::vector<std::vector<HexCoord>>>> cells; // [q cell][r cell][level]
    CellIndex gridSize;
    std::vector<std::thread> linkingThreads;
    std::atomic<bool> running{false};
    std::atomic<bool> initialized{false};
    HexWorld* world; // not owned
    mutable std::shared_mutex graphLock; // guards links
};
