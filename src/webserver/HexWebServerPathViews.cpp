// The path views of the debug web server: a path search for a creature run
// stage by stage while the request waits, what a creature's movers logged,
// and the timings of the global path requests.
#include "webserver/HexWebServer.h"

#include "HexWorld.h"
#include "behavior/HexCreaturePathLogger.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexCreature.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "terrain/HexTerrain.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The expansion limit of every search of the debug path view: far above a
// mover's, so that the view shows what a patient search finds.
constexpr int32_t DEBUG_PATH_SEARCH_LIMIT = 1000;
// Legs of a global route stop this far from their waypoint, as movers do.
constexpr int32_t LEG_STOP_DISTANCE = 5;

// Record values in JsonData are strings, so a bool goes out as the text 1 or 0. The same form is
// joined into the detail sentences of the path stages.
std::string flag(bool value) {
    return value ? "1" : "0";
}

// The %f form always has six decimals, so 0.0125 becomes 0.012500. snprintf cuts a text that would
// not fit the 64 bytes and still ends it with a null, so a huge value loses its tail rather than
// overrunning the buffer.
std::string seconds(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// A step type without a case here reads as "unknown" instead of failing, so a newly added type
// needs its own line to show up by name.
std::string stepKindName(HexSuperPathFinder::PathStepType type) {
    switch (type) {
    case HexSuperPathFinder::MOVE: return "move";
    case HexSuperPathFinder::OPEN_DOOR: return "open door";
    case HexSuperPathFinder::CLOSE_DOOR: return "close door";
    case HexSuperPathFinder::MOVE_ITEMS: return "move item";
    case HexSuperPathFinder::USE_LADDER: return "use ladder";
    case HexSuperPathFinder::USE_ROPE: return "use rope";
    default: return "unknown";
    }
}

// The stages of one debug path request, numbered as they are appended.
class PathStages {
public:
    // Appends one record to the single list "path". Callers add a stage as soon as its outcome is
    // known, so an early return still delivers all stages reached up to then.
    void add(const std::string& stage, const std::string& result, const std::string& detail) {
        std::vector<JsonRecord>& records = data["path"];
        // The number is the list size before the append, because the record is built first: the
        // opening stage gets 0, the next one 1.
        records.push_back(
            {{"0_", std::to_string(records.size())}, {"1_stage", stage}, {"2_result", result}, {"3_detail", detail}});
    }
    // Leaves the collected stages untouched; each exit of the path request ends with this call.
    std::string json() const { return dataToJson(data); }

private:
    JsonData data;
};

} // namespace

// Turns the outcome of a failed search into one sentence. The expansion limit is read from the
// config and not from the diagnostics, so the config passed in must be the one the search ran
// with, or the sentence names the wrong limit.
std::string describeDiagnostics(const HexSuperPathFinder::PathDiagnostics& diagnostics,
                                const HexSuperPathFinder::PathFindConfig& config) {
    std::string text = diagnostics.limit_hit
                           ? "hit the search limit of " + std::to_string(config.search_limit) + " expansions"
                           : std::string("explored every tile it could reach");
    text += ", expanded " + std::to_string(diagnostics.expanded) + ", reached " + std::to_string(diagnostics.reached) +
            " tiles, got closest at " + diagnostics.closest.toStr() + ", forbidden tiles in the way " +
            flag(diagnostics.forbidden_in_the_way);
    return text;
}

// Tries a direct search first and turns to the waypoint graph if that finds nothing: a waypoint
// for both ends, a route between them, then a search for each leg and for the stretch to the
// target. The first stage that fails ends the request, and its record is the last one in the
// answer.
std::string HexWebServer::getDebugPathJson(uint64_t creatureId, const HexCoord& start, const HexCoord& target) {
    PathStages stages;
    const HexCreature* creature = world->getCreature(creatureId);
    // Validity is read from the effective VALID property, and this comes before the search config
    // is derived from the creature.
    if (creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        stages.add("creature", "invalid", "no creature with id " + std::to_string(creatureId));
        return stages.json();
    }

    // The config starts from what this creature can do, and the lines below replace just the path
    // type, the limit and the stop distances. Its move profile, clearance, step height, path costs
    // and its use of doors, items, ladders and ropes stay as derived.
    HexSuperPathFinder::PathFindConfig config = HexSuperPathFinder::createPathConfig(world, creatureId);
    config.path_type = HexSuperPathFinder::REACH;
    config.search_limit = DEBUG_PATH_SEARCH_LIMIT;
    config.stop_distance = 1;
    config.vertical_stop_distance = 1;

    // Both ids stay 0 when there is no inhabitant tracker, and the creature stage then shows city
    // 0, room 0.
    uint64_t cityId = 0;
    uint64_t roomId = 0;
    if (const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker()) {
        cityId = inhabitants->getCreatureCity(creatureId);
        roomId = inhabitants->getCreatureRoom(creatureId);
    }
    stages.add("creature", std::to_string(creatureId),
               "at " + creature->getPos().toStr() + ", city " + std::to_string(cityId) + ", room " +
                   std::to_string(roomId));
    // Written after the overrides, so the search size shown is the debug limit of 1000 and not the
    // creature's own.
    stages.add("config", "move profile " + std::to_string(config.move_profile_id),
               "clearance " + std::to_string(config.clearance_height) + ", step " +
                   std::to_string(config.step_height) + ", search size " + std::to_string(config.search_limit) +
                   ", doors " + flag(config.opens_doors) + ", items " + flag(config.moves_items) + ", ladders " +
                   flag(config.uses_ladders) + ", ropes " + flag(config.uses_ropes) + ", path costs " +
                   HexPathCostProfileLibrary::getInstance()->getPathCostProfileName(config.path_cost_profile_id));

    // 64-bit: the coordinates come from the request and may be anything.
    const int64_t dq = static_cast<int64_t>(target.q) - start.q;
    const int64_t dr = static_cast<int64_t>(target.r) - start.r;
    const int64_t dz = static_cast<int64_t>(target.z) - start.z;
    // Hex distance in the plane plus the height steps. With dq = 3, dr = -1 and dz = -2 this is (3
    // + 1 + 2) / 2 + 2 = 5, while the height difference in the record keeps its sign and reads -2.
    const int64_t distance = (std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2 + std::llabs(dz);
    stages.add("request", "from " + start.toStr() + " to " + target.toStr(),
               "distance " + std::to_string(distance) + ", height difference " + std::to_string(dz));

    // A search from or to a cell off the terrain can find nothing, and
    // coordinates near the integer limits would overflow the searches' own
    // distance sums: such a request stops here with its reason.
    const HexTerrain* terrain = world->getTerrain();
    // The start is checked before the target, so a request with both ends off the terrain reports
    // the start alone.
    for (const auto& [name, cell] : {std::pair<const char*, HexCoord>{"start", start}, {"target", target}}) {
        // A world without terrain counts as out of bounds for any cell; testing the pointer first
        // keeps checkInBounds from being called on null.
        if (!terrain || !terrain->checkInBounds(cell)) {
            stages.add("request", "invalid", std::string("the ") + name + " " + cell.toStr() + " is off the terrain");
            return stages.json();
        }
    }

    HexSuperPathFinder::PathDiagnostics diagnostics;
    const HexSuperPathFinder::PathSteps steps = HexSuperPathFinder::findPath(world, start, target, config, &diagnostics);
    // An empty step list is how the search reports failure. A direct path ends the request here,
    // so the waypoint stages appear only for targets the local search did not reach.
    if (!steps.empty()) {
        stages.add("local path", "found",
                   std::to_string(steps.size()) + " steps, expanded " + std::to_string(diagnostics.expanded));
        // The list holds the arrival first: walking order is from its end.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            stages.add("step", stepKindName(step->type), step->target.toStr());
        }
        return stages.json();
    }
    stages.add("local path", "not found", describeDiagnostics(diagnostics, config));

    // May be null. Both optionals below then stay empty, and the request ends with the global path
    // "not attempted".
    const HexGlobalPathFinder* global = world->getGlobalPathFinder();
    const std::optional<HexCoord> fromWaypoint =
        global ? global->findPathToWaypoint(start, config) : std::optional<HexCoord>();
    const std::optional<HexCoord> toWaypoint =
        global ? global->findPathFromWaypoint(target, config) : std::optional<HexCoord>();
    stages.add("waypoint near start", fromWaypoint ? "found" : "none reachable",
               fromWaypoint ? fromWaypoint->toStr() : "no waypoint could be walked to from the start");
    stages.add("waypoint near target", toWaypoint ? "found" : "none reachable",
               toWaypoint ? toWaypoint->toStr() : "no waypoint could walk to the target");
    // This check also covers the pointer: both waypoints can be set only if global was not null,
    // which is why it is used below without another test.
    if (!fromWaypoint || !toWaypoint) {
        stages.add("global path", "not attempted", "both ends need a waypoint before a global route can be searched");
        return stages.json();
    }
    // The rope setting is passed on so that the route is searched with the same ability as the
    // local paths.
    const std::vector<HexCoord> route = global->findWaypointPath(*fromWaypoint, *toWaypoint, config.uses_ropes);
    if (route.empty()) {
        stages.add("global path", "not found", "the two waypoints are not connected in the waypoint graph");
        return stages.json();
    }
    stages.add("global path", "found", std::to_string(route.size()) + " waypoints");

    // A copy, because the final stretch to the target needs the original config with its stop
    // distance of 1.
    HexSuperPathFinder::PathFindConfig legConfig = config;
    legConfig.stop_distance = LEG_STOP_DISTANCE;
    HexCoord position = start;
    // The route runs from the last waypoint back to the first.
    for (auto waypoint = route.rbegin(); waypoint != route.rend(); ++waypoint) {
        // Fresh for each leg, so a failure text describes that leg alone.
        HexSuperPathFinder::PathDiagnostics legDiagnostics;
        const HexSuperPathFinder::PathSteps leg =
            HexSuperPathFinder::findPath(world, position, *waypoint, legConfig, &legDiagnostics);
        const std::string stage = "leg to " + waypoint->toStr();
        if (leg.empty()) {
            stages.add(stage, "not found", describeDiagnostics(legDiagnostics, legConfig));
            return stages.json();
        }
        stages.add(stage, "found", std::to_string(leg.size()) + " steps from " + position.toStr());
        // The next leg is searched from the waypoint itself, although this leg may end up to
        // LEG_STOP_DISTANCE away from it. The legs therefore test the links from waypoint to
        // waypoint and are not one continuous walk.
        position = *waypoint;
    }
    // Back to the strict config: the last stretch has to come within 1 of the target, where a leg
    // may stop 5 short.
    HexSuperPathFinder::PathDiagnostics lastDiagnostics;
    const HexSuperPathFinder::PathSteps last =
        HexSuperPathFinder::findPath(world, position, target, config, &lastDiagnostics);
    if (last.empty()) {
        stages.add("last leg to target", "not found", describeDiagnostics(lastDiagnostics, config));
    } else {
        stages.add("last leg to target", "found", std::to_string(last.size()) + " steps from " + position.toStr());
    }
    return stages.json();
}

// Without a logger the answer is an empty JSON object. The same holds for a creature with no
// entries, since the list "path_log" comes into being with its first record.
std::string HexWebServer::getCreaturePathLogJson(uint64_t creatureId) {
    JsonData data;
    HexCreaturePathLogger* logger = world->getCreaturePathLogger();
    if (!logger) {
        return dataToJson(data);
    }
    // Nothing is logged until someone first asks: from now on it is.
    logger->start();
    const std::string creature = std::to_string(creatureId);
    for (const PathLogEntry& entry : logger->getCreatureLog(creatureId)) {
        // A mover id of 0 is shown as empty text below; other ids become a link that carries both
        // the creature and the mover.
        const std::string mover = std::to_string(entry.mover_id);
        data["path_log"].push_back(
            {{"_order_count", std::to_string(entry.order_count)},
             {"tick", std::to_string(static_cast<uint32_t>(entry.tick))},
             {"mover_id", entry.mover_id == 0
                              ? std::string()
                              : makeLink("show_info.html?type=creature_mover_path_log&creature_id=" + creature +
                                             "&mover_id=" + mover,
                                         mover)},
             {"info", entry.info}});
    }
    return dataToJson(data);
}

// Takes the whole log of the creature and keeps the entries of one mover, in the order the logger
// gives them. The mover id is plain text here, not a link.
std::string HexWebServer::getSingleMoverCreaturePathLogJson(uint64_t creatureId, uint64_t moverId) {
    JsonData data;
    HexCreaturePathLogger* logger = world->getCreaturePathLogger();
    if (!logger) {
        return dataToJson(data);
    }
    // Logging is switched on here as well, so it does not depend on the creature's full log having
    // been requested before.
    logger->start();
    for (const PathLogEntry& entry : logger->getCreatureLog(creatureId)) {
        if (entry.mover_id != moverId) {
            continue;
        }
        data["path_log"].push_back({{"_order_count", std::to_string(entry.order_count)},
                                    {"tick", std::to_string(static_cast<uint32_t>(entry.tick))},
                                    {"mover_id", std::to_string(entry.mover_id)},
                                    {"info", entry.info}});
    }
    return dataToJson(data);
}

std::string HexWebServer::getCreaturesGlobalPathsJson() {
    JsonData data;
    HexGlobalPathFinderProfiler* profiler = world->getGlobalPathFinderProfiler();
    if (!profiler) {
        return dataToJson(data);
    }
    // The profiler records nothing until someone first asks: from now on it does.
    profiler->start();
    const GlobalPathProfileData& profile = profiler->getProfileData();
    // Taking the reference creates the list at once, so "profile_data" is in the answer, as an
    // empty list, even when no creature has a record yet.
    std::vector<JsonRecord>& creatures = data["profile_data"];
    for (const auto& [creatureId, record] : profile.creature_records) {
        creatures.push_back({{"creature_id", std::to_string(creatureId)},
                             {"num_paths", std::to_string(record.num_paths)},
                             {"min_time", seconds(record.min_time)},
                             {"max_time", seconds(record.max_time)},
                             {"average_time", seconds(record.average_time)},
                             {"max_size", std::to_string(record.max_size)},
                             {"min_size", std::to_string(record.min_size)}});
    }
    // The totals cover the whole profile and not one creature. JsonData holds nothing but lists of
    // records, so they go out as a list with a single record.
    data["total_time"].push_back(
        {{"total_time", seconds(profile.total_time)}, {"blocked_time", seconds(profile.blocked_time)}});
    return dataToJson(data);
}
