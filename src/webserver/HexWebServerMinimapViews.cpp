// The map views of the debug web server: the surface of the terrain around a
// centre with the waypoints there, drawn by the minimap page, and the whole
// waypoint graph with its links.
#include "webserver/HexWebServer.h"

#include "HexWorld.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace {

// Hex distance between two columns in 64 bits: a centre from the request may
// lie anywhere in the 32-bit range.
int64_t columnDistance(int64_t q1, int64_t r1, int64_t q2, int64_t r2) {
    const int64_t dq = q1 - q2;
    const int64_t dr = r1 - r2;
    return (std::llabs(dq) + std::llabs(dr) + std::llabs(dq + dr)) / 2;
}

bool fitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The look goes on down through a drawn tile that creatures can pass (water,
// flowers, an open door) and through a tile with nothing to draw (air, the
// space off the terrain); it stops on anything else.
bool letsTheLookThrough(const HexTile::PropertyRow& row) {
    if (row[HexTile::VISIBLE] == 1) {
        return row[HexTile::PASSABLE_CREATURES] != 0;
    }
    return row[HexTile::GRAPHICS] == 0;
}

std::string surfaceState(HexTerrain& terrain, const HexTile& tile, const HexCoord& cell, bool onTerrain) {
    const HexTile::PropertyRow& row = HexTile::getTypeProperties(tile.getTypeByte());
    if (row[HexTile::VALID] == 0) {
        return "outside";
    }
    if (row[HexTile::VISIBLE] != 1) {
        return "hidden";
    }
    if (onTerrain && terrain.isTileWalkable(cell)) {
        return "open";
    }
    if (row[HexTile::WALKABLE] == 1) {
        return "blocked"; // could be stood on, but the tile above is in the way
    }
    return "open";
}

} // namespace

std::string HexWebServer::getMinimapJson(const HexCoord& requestedCenter, int32_t radius, bool noCenter) {
    // The dispatcher limits the radius already; a direct call gets the same limits.
    radius = std::clamp(radius, MINIMAP_MIN_RADIUS, MINIMAP_MAX_RADIUS);

    // The builder thread changes the graph without waiting for the main
    // thread: copy the waypoints under its read lock and let it go at once.
    std::vector<HexCoord> waypoints;
    if (const HexGlobalPathFinder* global = world->getGlobalPathFinder()) {
        const HexGlobalPathFinder::WaypointView graph = global->getWaypoints();
        waypoints.reserve(graph.links.size());
        for (const auto& [waypoint, linked] : graph.links) {
            waypoints.push_back(waypoint);
        }
    }

    HexCoord center = requestedCenter;
    if (noCenter && !waypoints.empty()) {
        int64_t q = 0, r = 0, z = 0;
        for (const HexCoord& waypoint : waypoints) {
            q += waypoint.q;
            r += waypoint.r;
            z += waypoint.z;
        }
        const auto count = static_cast<int64_t>(waypoints.size());
        center = HexCoord(static_cast<int32_t>(q / count), static_cast<int32_t>(r / count),
                          static_cast<int32_t>(z / count));
    }

    JsonData data;
    data["view"].push_back({{"center_q", std::to_string(center.q)},
                            {"center_r", std::to_string(center.r)},
                            {"center_h", std::to_string(center.z)},
                            {"radius", std::to_string(radius)},
                            {"num_waypoints", std::to_string(waypoints.size())}});

    HexTerrain& terrain = *world->getTerrain();
    // Above the top tile every tile reads as the space off the terrain, which
    // the look passes: starting at the top tile gives the same surface
    // without walking down from a height as large as the request likes.
    const int32_t startHeight = std::min(center.z, HexTerrain::TERRAIN_HEIGHT - 1);
    std::vector<JsonRecord>& map = data["map"];
    for (const HexCoord2d& offset : HexCoord2d::generateAreaCoords(radius, HexCoord2d(0, 0))) {
        const int64_t q = static_cast<int64_t>(center.q) + offset.q;
        const int64_t r = static_cast<int64_t>(center.r) + offset.r;
        // A column past the 32-bit range is off the terrain like any other.
        const bool addressable = fitsInt32(q) && fitsInt32(r);
        const auto tileAt = [&](int32_t h) {
            return addressable ? terrain.getTile(HexCoord(static_cast<int32_t>(q), static_cast<int32_t>(r), h))
                               : HexTile::getInvalidTile();
        };
        int32_t h = startHeight;
        while (true) {
            if (h < 0) {
                h = 0;
                break;
            }
            if (!letsTheLookThrough(HexTile::getTypeProperties(tileAt(h).getTypeByte()))) {
                break;
            }
            --h;
        }
        const HexTile surface = tileAt(h);
        const HexCoord cell(addressable ? static_cast<int32_t>(q) : 0, addressable ? static_cast<int32_t>(r) : 0, h);
        const bool onTerrain = addressable && terrain.checkInBounds(cell);
        const auto typeId = static_cast<uint64_t>(HexTile::getTypeProperties(surface.getTypeByte())[HexTile::TYPE_ID]);
        map.push_back({{"q", std::to_string(q)},
                       {"r", std::to_string(r)},
                       {"h", std::to_string(h)},
                       {"t", HexTileLibrary::getInstance()->getTileName(typeId)},
                       {"s", surfaceState(terrain, surface, cell, onTerrain)}});
    }

    std::vector<JsonRecord>& shown = data["waypoints"];
    for (const HexCoord& waypoint : waypoints) {
        if (columnDistance(waypoint.q, waypoint.r, center.q, center.r) <= radius) {
            shown.push_back({{"q", std::to_string(waypoint.q)},
                             {"r", std::to_string(waypoint.r)},
                             {"h", std::to_string(waypoint.z)}});
        }
    }
    return dataToJson(data);
}

std::string HexWebServer::getGlobalWaypointsJson(uint32_t first, uint32_t count) {
    // A whole large graph built as one answer took over a hundred megabytes
    // per request; a page holds at most GLOBAL_WAYPOINTS_PAGE_LIMIT waypoints.
    count = std::min(count, GLOBAL_WAYPOINTS_PAGE_LIMIT);
    JsonData data;
    std::vector<JsonRecord>& records = data["global_waypoints"];
    size_t total = 0;
    if (const HexGlobalPathFinder* global = world->getGlobalPathFinder()) {
        // Held until the text is written: the graph stays still meanwhile.
        const HexGlobalPathFinder::WaypointView graph = global->getWaypoints();
        total = graph.links.size();
        auto waypoint = graph.links.begin();
        std::advance(waypoint, std::min<size_t>(first, total));
        for (; waypoint != graph.links.end() && records.size() < count; ++waypoint) {
            std::string connections;
            for (const auto& [other, cost] : waypoint->second) {
                connections += other.toStr() + "->" + std::to_string(cost) + "; ";
            }
            records.push_back({{"waypoint", waypoint->first.toStr()}, {"connections", connections}});
        }
    }
    // Where the page lies in the whole list, so that a reader can ask for the next one.
    data["page"].push_back({{"first", std::to_string(first)},
                            {"count", std::to_string(records.size())},
                            {"limit", std::to_string(count)},
                            {"total", std::to_string(total)}});
    return dataToJson(data);
}
