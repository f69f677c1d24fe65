// The local path finder of the world: static operations only. It holds the
// records every path search and consumer share (the search configuration, the
// path step and the search report), builds a creature's configuration from its
// properties and brain, answers the one-step tests creature movement uses, and
// runs the searches themselves: an A* search between two cells with three
// kinds of goal, and two floods from one cell to many targets. Besides walking
// one column, a path may open a door, clear items out of its way, climb a
// ladder or follow a rope.
//
// Costs are in hundredths of a walking step: a step at walk speed 100 onto a
// free cell costs 100, every special move 1000, plus the standing cost of the
// cell entered under the creature's path-cost profile. Sums are 64-bit.
// Step lists run in reverse walking order: the first element is the step onto
// the destination, the last a MOVE onto the start cell; consumers take steps
// from the back.
//
// Threads: createPathConfig, refreshCreatureConfig, isEnteringForbiddenTile,
// isMoveForbidden and pickRandomAllowedDirection look creatures up and run on
// the main thread. The searches keep nothing between calls and only read the
// terrain, the items lying on tiles (through the locked copies), the profile
// libraries and the published rope snapshot: any thread may run them at once.
#pragma once

#include "geometry/HexCoord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class HexTerrain;
class HexWorld;

class HexSuperPathFinder {
public:
    // Goal test and heuristic of findPath.
    enum PathType : int32_t {
        REACH = 0,       // within stop_distance columns and vertical_stop_distance levels of the goal
        FLEE = 1,        // at least stop_distance columns from the goal (heights ignored)
        AT_DISTANCE = 2, // exactly stop_distance columns from the goal, within the height tolerance
    };

    enum PathStepType : int32_t {
        MOVE = 0,       // walk to target
        OPEN_DOOR = 1,  // open the door of the neighbouring column; target is the cell under it
        CLOSE_DOOR = 2, // close the door just passed; target is the cell under it
        MOVE_ITEMS = 3, // clear the items blocking the neighbouring column; target is the cell they lie on
        USE_LADDER = 4, // climb a ladder of the neighbouring column to its top, or down to its base
        USE_ROPE = 5,   // follow a rope link to target
    };

    // What a creature may walk, climb and open: copied into every request.
    struct PathFindConfig {
        PathType path_type = REACH;
        uint64_t move_profile_id = 0;      // walk speeds per tile type; 0 for the types' own
        uint64_t path_cost_profile_id = 0; // standing costs; 0: none computed
        int32_t clearance_height = 0;      // levels above the standing cell that must be passable
        int32_t step_height = 0;           // largest height change of one walking step
        int32_t search_limit = 250;        // most expansions of one search
        int32_t stop_distance = 1;         // column distance of the goal tests
        int32_t vertical_stop_distance = 1; // height tolerance of the goal tests
        bool keep_partial_result = false;  // a failed search still yields the path to its closest cell
        bool opens_doors = false;
        bool closes_doors = false;         // a CLOSE_DOOR follows every door passed
        bool moves_items = false;
        bool uses_ladders = false;
        bool uses_ropes = false;
        int32_t rope_step_height = 0;      // largest height change of one rope step
        // Read only by the local path mover: ticks blocked without progress
        // after which it gives up; 0 or less never.
        int32_t blocked_give_up_ticks = 0;
    };

    struct PathStep {
        PathStepType type = MOVE;
        HexCoord target; // the cell the step ends on
        friend bool operator==(const PathStep&, const PathStep&) = default;
    };
    using PathSteps = std::vector<PathStep>;

    // The report of one local search.
    struct PathDiagnostics {
        bool found = false;     // the goal was reached
        bool limit_hit = false; // stopped after search_limit expansions
        int32_t expanded = 0;   // expansions made
        int32_t reached = 0;    // cells that received a cost
        HexCoord last;          // the cell popped last; the goal when found
        HexCoord closest;       // the first popped cell with the best heuristic value
        bool forbidden_in_the_way = false; // a cell was refused for its "never" standing cost
    };

    // One entry of the visited table.
    struct StepInfo {
        int64_t cost = 0;       // lowest known cost from the start
        HexCoord previous;      // where a walking step came from; unused when special_id is set
        int32_t special_id = 0; // 0: reached walking; else the key of the special step
    };
    using VisitedTable = std::unordered_map<HexCoord, StepInfo>;
    using SpecialStepTable = std::map<int32_t, std::pair<PathStep, StepInfo>>;

    // What one exploration leaves for path rebuilding.
    struct ExplorePathResult {
        VisitedTable visited;
        SpecialStepTable specialSteps;
        HexCoord end; // the goal reached, or the closest cell
    };

    using Heuristic = std::function<int64_t(const HexCoord&)>;
    using GoalTest = std::function<bool(const HexCoord&)>;

    // ---- Main thread: configurations and one-step tests.
    static PathFindConfig createPathConfig(HexWorld* world, uint64_t creatureId);
    // Re-reads what may change while a creature walks: the cost profile and the rope ability.
    static void refreshCreatureConfig(HexWorld* world, uint64_t creatureId, PathFindConfig& config);
    // Entering the cell is forbidden by the creature's profile; never while it
    // already stands on forbidden ground.
    static bool isEnteringForbiddenTile(HexWorld* world, uint64_t creatureId, const HexCoord& cell);
    // No step target, an occupied one, or a forbidden one.
    static bool isMoveForbidden(HexWorld* world, uint64_t creatureId, HexCoord2d::HexDirection direction);
    // One uniform draw among the allowed directions; none and no draw when all are forbidden.
    static std::optional<HexCoord2d::HexDirection> pickRandomAllowedDirection(HexWorld* world, uint64_t creatureId);

    // ---- Any thread: searches.
    // The path from start towards goal; empty when there is none (or, with
    // keep_partial_result, the path to the closest cell). An unknown path_type
    // prints an error and searches nothing.
    static PathSteps findPath(HexWorld* world, const HexCoord& start, const HexCoord& goal,
                              const PathFindConfig& config, PathDiagnostics* diagnostics = nullptr);
    // The paths to every target reached by one flood; empty without keep_partial_result.
    static std::map<HexCoord, PathSteps> findMultiPath(HexWorld* world, const HexCoord& start,
                                                       std::vector<HexCoord> targets, const PathFindConfig& config);
    // The same paths, handed one at a time to visit(target, steps), in
    // coordinate order and each target once, instead of being kept together:
    // for callers that only read each path (a whole-world flood reaches
    // thousands of targets by paths of hundreds of steps).
    using PathVisitor = std::function<void(const HexCoord& target, const PathSteps& steps)>;
    static void visitMultiPaths(HexWorld* world, const HexCoord& start, std::vector<HexCoord> targets,
                                const PathFindConfig& config, const PathVisitor& visit);
    // The cost to every target, or to the cheapest reached cell within the stop
    // distances around it; empty without keep_partial_result.
    static std::map<HexCoord, int64_t> findMultiPathCosts(HexWorld* world, const HexCoord& start,
                                                          std::vector<HexCoord> targets, const PathFindConfig& config);
    // The targets lying in a box of cells, both corners included; extra ones do no harm.
    using TargetsInBox = std::function<std::vector<HexCoord>(const HexCoord& low, const HexCoord& high)>;
    // The same costs as findMultiPathCosts over every target the look-up
    // knows, for callers whose targets are many and mostly far away: only the
    // box around the flood's reached cells, widened by the stop distances, is
    // asked for, so the cost of a call follows the flood, not the target count.
    static std::map<HexCoord, int64_t> findMultiPathCostsWithin(HexWorld* world, const HexCoord& start,
                                                                const TargetsInBox& targetsInBox,
                                                                const PathFindConfig& config);
    // findMultiPath over every target the look-up knows, asking only for the
    // box of the flood's reached cells.
    static std::map<HexCoord, PathSteps> findMultiPathWithin(HexWorld* world, const HexCoord& start,
                                                             const TargetsInBox& targetsInBox,
                                                             const PathFindConfig& config);

    // The A* exploration behind findPath, with any heuristic and goal test.
    static ExplorePathResult explorePaths(HexWorld* world, const HexCoord& start, const PathFindConfig& config,
                                          const Heuristic& heuristic, const GoalTest& goalTest,
                                          PathDiagnostics* diagnostics);
    // Rebuilds the steps from start to end; empty when end was not reached or
    // the tables are broken (then with a diagnostic line).
    static PathSteps calculatePath(const VisitedTable& visited, const SpecialStepTable& specialSteps,
                                   const HexCoord& start, const HexCoord& end, const PathFindConfig& config);

    // The largest profile value over the levels from the cell to its clearance
    // height (base types and overlays); -1 as soon as one is "never".
    static int32_t getStandingPathCost(HexTerrain* terrain, const HexCoord& cell, int clearanceHeight,
                                       const std::array<int32_t, 256>& profile);

private:
    HexSuperPathFinder() = delete;
};
