// Studies the space creatures can move in, as far as it can be reached from a
// set of start positions. It crawls the terrain outward from the starts,
// cheapest first, recording for every reachable standing position its crawl
// distance and the step that reached it; from that crawl it derives
//   - dead ends: remote tips of the reachable space, thinned to representatives;
//   - extra starts for parts of the space reached only by one-way moves;
//   - waypoints: where the routes from the starts to the dead ends fork, plus
//     the open places at both mouths of narrow corridors, spaced apart.
//
// A generator is a working object: build one, run one entry operation, drop
// it. It reads the terrain, doors and ladders and changes nothing (only the
// debug markers write tiles). Every ordered container iterates in coordinate
// order (q, then r, then z). The random draws of the dead-end shuffle and of
// the fallback branch come from the simulation's generator, so their number
// and order belong to the reproducibility of a generated world.
//
// Threads: runs entirely on the calling thread (the main thread for every
// caller), takes no lock and reads the world's state directly.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexGridCoordTable.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "pathfinding/WaypointCrawlCache.h"

#include <array>
#include <cstdint>
#include <map>
#include <queue>
#include <set>
#include <utility>
#include <vector>

class HexWorld;

class WaypointGenerator {
public:
    struct CrawlStepNode {
        int distance = 0; // cheapest crawl distance, hundredths of a walking step
        HexCoord previous; // where the recorded step came from; a start's own position
        bool one_way = false; // a long step or a step through a removable blocker
    };
    using CorridorMap = std::map<HexCoord, std::pair<HexCoord, HexCoord>>;

    // Crawl step costs.
    static constexpr int SPECIAL_STEP_COST = 100;          // a door or a ladder step
    static constexpr int BLOCKER_STEP_COST = 1000000;      // through something that must be removed
    static constexpr int WALK_STEP_FACTOR = 10000;         // divided by the walk speed
    static constexpr int LONG_STEP_FACTOR = 10000000;      // divided by the walk speed
    // Routes closer than this many steps to an earlier waypoint lose their fork.
    static constexpr std::size_t MIN_WAYPOINT_STEPS = 20;

    explicit WaypointGenerator(HexWorld* world);
    // A generator whose crawl takes the steps of unchanged positions from the
    // cache and keeps the ones it works out there (not owned; null for none).
    WaypointGenerator(HexWorld* world, WaypointCrawlCache* crawlCache);
    virtual ~WaypointGenerator() = default;
    // The crawl index points into the generator's own map.
    WaypointGenerator(const WaypointGenerator&) = delete;
    WaypointGenerator& operator=(const WaypointGenerator&) = delete;

    // ---- Entry operations; each returns a copy of its result.
    std::vector<HexCoord> calculateDeadEnds(std::vector<HexCoord> starts);
    std::vector<HexCoord> generateWaypoints(std::vector<HexCoord> starts);
    std::vector<HexCoord> calculateCorridorLandings(std::vector<HexCoord> starts);

    // ---- The steps, in the order the entry operations run them.
    void initializeFrontier(const std::vector<HexCoord>& starts);
    void crawlTerrain();
    void findRegionStarts();
    void findDeadEnds();
    void filterDeadEnds();
    void calculatePaths();
    void findPathBranches();
    void findCorridors();
    void filterBranches();

    void addStartPosition(const HexCoord& position);
    void addCrawlStep(const HexCoord& from, const HexCoord& to, int distance, bool oneWay);
    void checkDoor(const HexCoord& position, HexCoord2d::HexDirection direction, int clearance, int stepHeight);
    void checkLadder(const HexCoord& position, HexCoord2d::HexDirection direction);
    void checkRemovableBlocker(const HexCoord& position, HexCoord2d::HexDirection direction, int heightCount);

    void collectWalkingNeighbours(const HexCoord& position, std::vector<HexCoord>& out) const;
    void collectWalkableNeighbours(const HexCoord& position, std::vector<HexCoord>& out) const;
    bool isTileRemovable(const HexCoord& position) const;
    int countSameHeightNeighbours(const HexCoord& position) const;
    bool findCorridorLanding(const HexCoord& corridorEnd, const CorridorMap& corridors, HexCoord& landing) const;

    // Debug markers: write the findings into the terrain as tiles.
    void markDeadEnds();
    void markBranches();
    void markPaths();

    // ---- What the steps found.
    // The crawl's nodes in coordinate order; built on the first call after the
    // crawl changed (the steps themselves read the crawl's own table).
    const std::map<HexCoord, CrawlStepNode>& getCrawlNodes() const;
    const std::vector<HexCoord>& getStartPositions() const { return startPositions; }
    const std::vector<HexCoord>& getDeadEnds() const { return deadEnds; }
    const std::vector<HexCoord>& getSamplePositions() const { return samplePositions; }
    const std::map<HexCoord, int>& getPathCounts() const { return pathCounts; }
    const std::vector<HexCoord>& getWaypoints() const { return waypoints; }
    const std::vector<HexCoord>& getCorridorLandings() const { return corridorLandings; }

    // The configuration of every search of the generator; only the limit differs.
    static HexSuperPathFinder::PathFindConfig searchConfig(int32_t searchLimit);

private:
    struct CrawlEntry {
        HexCoord position;
        int distance = 0;
        bool operator>(const CrawlEntry& other) const { return distance > other.distance; }
    };

    using Step = WaypointCrawlCache::Step;
    using Expansion = WaypointCrawlCache::Expansion;
    // The steps of the door, ladder and removable-blocker tests, costs
    // relative to the position's own distance.
    void collectDoorStep(const HexCoord& position, HexCoord2d::HexDirection direction, int clearance,
                         int stepHeight, std::vector<Step>& out) const;
    void collectLadderSteps(const HexCoord& position, HexCoord2d::HexDirection direction,
                            std::vector<Step>& out) const;
    void collectRemovableBlockerSteps(const HexCoord& position, HexCoord2d::HexDirection direction,
                                      int heightCount, std::vector<Step>& out) const;
    // Every step the crawl offers from the position, in the order it offers them.
    void expand(const HexCoord& position, Expansion& expansion) const;
    // Offers the steps from a position through addCrawlStep.
    void offerSteps(const HexCoord& position, const std::vector<Step>& steps);

    // The 18 positions around p: the six neighbouring columns at p's level - 1, + 0, + 1.
    static std::vector<HexCoord> positionsAround(const HexCoord& p);
    void markPositions(const std::vector<HexCoord>& positions, const char* tileName);
    // What the crawl keeps of one position: its node and, once the position
    // has been expanded, where its walking step leads in each direction
    // (the later steps ask the same step rule again for every node).
    struct CrawlRecord {
        CrawlStepNode node;
        bool walkingKnown = false; // walkingRise holds the position's walking steps
        std::array<int8_t, 6> walkingRise{}; // levels the walking step climbs (negative: descends), or NO_WALKING_STEP
    };
    static constexpr int8_t NO_WALKING_STEP = INT8_MIN;

    // Records the node of a position.
    void recordCrawlNode(const HexCoord& position, const CrawlStepNode& node);
    // The crawl node of a position, or null; one hashed look-up.
    const CrawlStepNode* findCrawlNode(const HexCoord& position) const;
    // The crawled positions in coordinate order, the order every step walks them in.
    const std::vector<HexCoord>& crawlPositions() const;
    // Whether the levels of the neighbouring column that the door and ladder
    // tests start from hold a door or a ladder; where they hold neither,
    // every such test fails.
    bool mayHoldDoorOrLadder(const HexCoord& position, HexCoord2d::HexDirection direction) const;

    HexWorld* world; // not owned
    WaypointCrawlCache* crawlCache = nullptr; // not owned; null when the crawl keeps nothing
    std::priority_queue<CrawlEntry, std::vector<CrawlEntry>, std::greater<CrawlEntry>> frontier;
    HexGridCoordTable<CrawlRecord> crawlRecords;
    mutable std::vector<HexCoord> crawlOrder; // the keys of crawlRecords, sorted when crawlOrderStale is false
    mutable bool crawlOrderStale = false;
    mutable std::map<HexCoord, CrawlStepNode> crawlNodeMap; // getCrawlNodes' copy
    mutable bool crawlNodeMapStale = false;
    // Per tile type byte: a door or a ladder. All true (test everywhere)
    // until an entry operation reads the tile types.
    std::array<bool, 256> doorOrLadderBytes;
    std::vector<HexCoord> startPositions;
    std::set<HexCoord> startSet;
    std::vector<HexCoord> deadEnds;
    std::vector<HexCoord> samplePositions;
    std::map<HexCoord, int> pathCounts;
    std::vector<HexCoord> waypoints;
    std::vector<HexCoord> corridorLandings;
};
