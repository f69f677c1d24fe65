/*
 * Plans a hall and the exit room behind it as cell sets, checks both, and only then writes tiles.
 * The hall's shell has to stand before its interior, because pillars and doors replace parts of
 * it, and the chambers are found by crawling the finished floor. Loot follows, since it is spawned
 * into those chambers. The geometry is counted in steps from the entry cell along one direction,
 * so the shape methods and the interior have to agree on the same radius and length.
 */
#include "terrain_generation/ConnectionRoomGenerator.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "abilities/StepTeleportAbility.h"
#include "creatures/HexRespawnManager.h"
#include "events/EventHandler.h"
#include "geometry/HexColumnHeight.h"
#include "geometry/HexGeometry.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/HexRegionTracker.h"
#include "terrain_generation/HexRoomGenerator.h"

#include <deque>
#include <unordered_set>

namespace {

HexCoord step(HexCoord2d::HexDirection direction) { return HexCoord(HexCoord2d::HexCoord2dFromDirection(direction)); }

// Wraps around the six directions: direction 5 turned by 2 gives 7 % 6 = 1. Turns are given as
// positive sixths, because % keeps the sign of a negative sum and the result would then be no
// direction.
HexCoord2d::HexDirection turn(HexCoord2d::HexDirection direction, int sixths) {
    return static_cast<HexCoord2d::HexDirection>((static_cast<int>(direction) + sixths) % 6);
}

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

// The lowest level of the shape; a whole column's height for an empty one.
int32_t lowestLevel(const std::set<HexCoord>& shape) {
    return shape.empty() ? HEX_COLUMN_HEIGHT : HexGeometry::getAreaMinHeight(shape);
}

} // namespace

ConnectionRoomGenerator::ConnectionRoomGenerator(HexWorld* world, HexRegionTracker* regionTracker)
    : world(world), regionTracker(regionTracker) {}

ConnectionRoomGenerator::GenerationOutput
ConnectionRoomGenerator::generateConnectionRoom(GenerationInput input, const std::set<HexCoord>& forbidden) {
    const std::set<HexCoord> room = createRoomShape(input.position, input.direction);
    if (!checkShapeIntersections(room, forbidden)) {
        return {};
    }
    // With a radius of 6 and a length of 12 this is 24 steps from the entry, the same cell as the
    // far door in buildRoomInterior, so the hall and the exit room meet there.
    const HexCoord exitStart = input.position + step(input.direction) * (roomLength + 2 * roomRadius);
    const std::set<HexCoord> exit = createExitRoomShape(exitStart, input.direction);
    // The shaft keeps a ring of rock to whatever lies around it.
    if (!checkShapeIntersections(HexGeometry::expandAreaBorder(exit), forbidden)) {
        return {};
    }
    // Where the two shapes overlap, the later buildRoom wins and the hall's tile stands.
    buildExitRoom(exit);
    buildRoom(room);
    // Must follow buildRoom, which would otherwise overwrite the doors and pillars with air or
    // plain wall.
    const std::vector<std::set<HexCoord>> chambers = buildRoomInterior(input.position, input.direction);
    placeChambersLoot(chambers, input.lootId);
    // Only the hall becomes a region. The exit room's cells are just handed back in the output, so
    // this call does not make later region checks see them.
    addToRegionTracker(room);
    return {true, room, exit};
}

std::set<HexCoord> ConnectionRoomGenerator::createRoomShape(const HexCoord& entry,
                                                            HexCoord2d::HexDirection direction) const {
    // The first centre is roomRadius + 1 = 7 steps from the entry, which puts the hall's near edge
    // at step 1, where the near door goes. The entry cell itself stays outside the shape.
    const HexCoord first = entry + step(direction) * (roomRadius + 1);
    std::set<HexCoord> shape;
    // The upper bound is included: a roomHeight of 4 gives five levels, the floor and four above
    // it.
    for (int32_t level = 0; level <= roomHeight; ++level) {
        shape.merge(HexRoomGenerator::generateRoomShape(raised(first, level), direction, roomRadius, roomLength));
    }
    return shape;
}

std::set<HexCoord> ConnectionRoomGenerator::createExitRoomShape(const HexCoord& start,
                                                                HexCoord2d::HexDirection direction) const {
    // Moving the centre on by the radius puts start on the room's rim, not in its middle.
    const HexCoord centre = start + step(direction) * exitRoomRadius;
    std::set<HexCoord> shape;
    // For a roomHeight of 4 this runs from -5 to 4: two storeys of five levels each, the upper one
    // level with the hall.
    for (int32_t level = -(roomHeight + 1); level <= roomHeight; ++level) {
        shape.merge(HexRoomGenerator::generateRoomShape(raised(centre, level), direction, exitRoomRadius, 1));
    }
    return shape;
}

// True means the shape may be built on. One forbidden cell ends the test at once, and the region
// lookup runs only for a shape that lies within bounds.
bool ConnectionRoomGenerator::checkShapeIntersections(const std::set<HexCoord>& shape,
                                                      const std::set<HexCoord>& forbidden) const {
    for (const HexCoord& cell : shape) {
        if (forbidden.count(cell) != 0) {
            return false;
        }
    }
    return HexRoomGenerator::isAreaInBounds(shape, world->getTerrain()) &&
           regionTracker->getRegionsIntersection(shape).empty();
}

void ConnectionRoomGenerator::buildRoom(const std::set<HexCoord>& shape) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t brick = tiles->getTileId("brick");
    const uint64_t air = tiles->getAirTileId();
    // Taken from the shape itself; for a shape from createRoomShape it is the entry's own level,
    // so one walks in without a step.
    const int32_t floor = lowestLevel(shape);
    const std::set<HexCoord> border = HexGeometry::getAreaBorder(shape);
    HexTerrain* terrain = world->getTerrain();
    // No ceiling: the levels above the hall keep what they were.
    for (const HexCoord& cell : shape) {
        terrain->setTile(cell, cell.z == floor || border.count(cell) != 0 ? brick : air);
    }
}

void ConnectionRoomGenerator::buildExitRoom(const std::set<HexCoord>& shape) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t brick = tiles->getTileId("brick");
    const uint64_t air = tiles->getAirTileId();
    const int32_t bottom = lowestLevel(shape);
    HexTerrain* terrain = world->getTerrain();
    // Two floors, one at the bottom and one a hall's height plus one above it.
    for (const HexCoord& cell : shape) {
        // With a roomHeight of 4, offsets 0 and 5 from the bottom divide by 5 and become brick; 1
        // to 4 and 6 to 9 become air, the cells on the rim included.
        terrain->setTile(cell, (cell.z - bottom) % (roomHeight + 1) == 0 ? brick : air);
    }
    // The lowest centroid cell becomes the foot of the stair. The starting level has to lie above
    // that cell, since a cell replaces base only when it is lower.
    HexCoord base(0, 0, 64);
    for (const HexCoord& cell : HexGeometry::getAreaCentroid(shape)) {
        if (cell.z < base.z) {
            base = cell;
        }
    }
    buildSpiralStairs(base, roomHeight);
}

// Step i fills one column next to the centre: brick up to level i, air from there to the top of
// the shaft. With 4 steps the columns end at levels 1, 2, 3 and 4 above base, so from a base on
// the lower floor the last is one level below the upper floor at 5. The air above them also cuts
// through that floor.
void ConnectionRoomGenerator::buildSpiralStairs(const HexCoord& base, int32_t steps) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t brick = tiles->getTileId("brick");
    const uint64_t air = tiles->getAirTileId();
    HexTerrain* terrain = world->getTerrain();
    const std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(1, HexCoord2d(base.q, base.r));
    const int32_t shaft = steps + roomHeight;
    // A ring of radius 1 has six cells, so the second condition caps the stair at six steps.
    for (int32_t i = 1; i <= steps && i <= static_cast<int32_t>(ring.size()); ++i) {
        const HexCoord2d& column = ring[static_cast<std::size_t>(i - 1)];
        for (int32_t j = 0; j <= shaft; ++j) {
            terrain->setTile(HexCoord(column.q, column.r, base.z + j), j <= i ? brick : air);
        }
    }
    // The centre column stays open through the upper floor.
    for (int32_t j = 1; j <= shaft + 1; ++j) {
        terrain->setTile(raised(base, j), air);
    }
}

std::vector<std::set<HexCoord>> ConnectionRoomGenerator::buildRoomInterior(const HexCoord& entry,
                                                                           HexCoord2d::HexDirection direction) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t brick = tiles->getTileId("brick");
    const uint64_t door = tiles->getTileId("reinforced_wood_door");
    HexTerrain* terrain = world->getTerrain();
    const HexCoord forward = step(direction);
    // Left and right lie a third of a turn to either side of forward, so they also lean backwards:
    // four cells along one take two back along the axis. The side doors below are given two more
    // forward steps than the middle ones to make up for it.
    const HexCoord left = step(turn(direction, 2));
    const HexCoord right = step(turn(direction, 4));
    // With a radius of 6 and a length of 12, inset is -3, anchor is 5 steps from the entry and
    // middle is -3 + 6 = 3. So anchor + forward * (middle + 2) lies 5 + 5 = 10 steps along the
    // axis.
    const int32_t inset = -(roomRadius / 2);
    const HexCoord anchor = entry + forward * (roomRadius - 1);
    const int32_t middle = inset + roomLength / 2;

    // Pillars: a line of roomRadius cells two columns to each side of the
    // axis, capped at both ends.
    for (const HexCoord& lineStart :
         {anchor + forward * (middle + 3) + left * 2, anchor + forward * (middle + 3) + right * 2}) {
        std::vector<HexCoord> pillar;
        for (int32_t j = 0; j < roomRadius; ++j) {
            pillar.push_back(lineStart + forward * j);
        }
        const HexCoord caps[] = {left, right, left * 2 - right, right * 2 - left};
        for (const HexCoord& cap : caps) {
            pillar.push_back(lineStart + cap);
        }
        const HexCoord lineEnd = lineStart + forward * (roomRadius - 1);
        // Subtracting the offsets that were added at the start mirrors the caps at the other end
        // of the line.
        for (const HexCoord& cap : caps) {
            pillar.push_back(lineEnd - cap);
        }
        for (const HexCoord& cell : pillar) {
            for (int32_t level = 0; level <= roomHeight; ++level) {
                terrain->setTile(raised(cell, level), brick);
            }
        }
    }

    const HexCoord farSide = forward * roomRadius;
    // First the hall's two end doors, at steps 1 and 24. Then come the near doors of the middle,
    // left and right chambers, and farSide, six cells on, gives their far doors; the middle pair
    // stands at steps 10 and 16.
    const std::vector<HexCoord> doors = {
        entry + forward,
        entry + forward * (2 * roomRadius + roomLength),
        anchor + forward * (middle + 2),
        anchor + forward * (middle + 4) + left * 4,
        anchor + forward * (middle + 4) + right * 4,
        anchor + forward * (middle + 2) + farSide,
        anchor + forward * (middle + 4) + farSide + left * 4,
        anchor + forward * (middle + 4) + farSide + right * 4,
    };
    // Doors four levels high; above that the wall goes on.
    for (const HexCoord& cell : doors) {
        for (int32_t level = 1; level <= roomHeight; ++level) {
            // Level 0 is left out, so the floor stays under the door. With a roomHeight of 4 each
            // level here gets a door tile; the brick branch matters only for a higher hall.
            terrain->setTile(raised(cell, level), level <= 4 ? door : brick);
        }
    }
    for (const HexCoord& cell : doors) {
        // Each pad lies on the entry's side of its door and aims at the cell beyond it, so these
        // pads carry onward, not back. The first one lies on the entry cell itself.
        addTeleportToPos("teleport_base", cell - forward, cell + forward, direction);
    }

    HexRespawnManager::RespawnCheckpointDef checkpoint;
    // 24 - 3 = 21 steps from the entry, three short of the far door.
    checkpoint.pos = entry + forward * (2 * roomRadius + roomLength - 3);
    checkpoint.dist = 3;
    world->getRespawnManager()->addRespawnCheckpoint(checkpoint);

    std::vector<std::set<HexCoord>> chambers;
    // Each seed is the cell just behind a chamber's near door. The crawl reads the terrain as it
    // stands, so the walls and doors have to be in place by now.
    for (const HexCoord& seed :
         {anchor + forward * (middle + 2) + forward, anchor + forward * (middle + 4) + left * 4 + forward,
          anchor + forward * (middle + 4) + right * 4 + forward}) {
        chambers.push_back(crawlArea(seed, 1000));
    }
    return chambers;
}

// The seed is taken without a walkability test; only its neighbours are tested. Because repeats
// use up the limit, the area can hold fewer cells than limit even where more floor could be
// reached.
std::set<HexCoord> ConnectionRoomGenerator::crawlArea(const HexCoord& seed, int32_t limit) const {
    HexTerrain* terrain = world->getTerrain();
    std::set<HexCoord> area;
    std::unordered_set<HexCoord> visited;
    std::deque<HexCoord> queue{seed};
    // A cell queued twice is taken twice and counts twice against the limit.
    for (int32_t taken = 0; !queue.empty() && taken < limit; ++taken) {
        const HexCoord cell = queue.front();
        queue.pop_front();
        area.insert(cell);
        if (!visited.insert(cell).second) {
            continue;
        }
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            const HexCoord next = cell + step(direction);
            if (terrain->isTileWalkable(next)) {
                queue.push_back(next);
            }
        }
    }
    return area;
}

void ConnectionRoomGenerator::addTeleportToPos(const std::string& itemName, const HexCoord& itemPos,
                                               const HexCoord& targetPos, HexCoord2d::HexDirection direction) {
    EventHandler* bus = EventHandler::getInstance();
    bus->initialize();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    std::unique_ptr<HexItem> item = items->makeItem(world, items->getItemId(itemName), true);
    item->setProperty(HexItem::ORIENTATION, static_cast<int32_t>(direction));
    // The id and the abilities are fetched before the item is moved into the world, since the
    // pointer is null after that.
    const uint64_t itemId = item->getId();
    const std::vector<uint64_t> abilities = item->getAbilities();
    world->addItem(std::move(item));
    world->getItemMovementHandler()->addItemToPos(itemId, itemPos);
    for (uint64_t abilityId : abilities) {
        // Only a step teleport has a target to set; for another kind of ability the cast gives
        // null and it is passed over.
        if (auto* teleport = dynamic_cast<StepTeleportAbility*>(world->getAbility(abilityId))) {
            teleport->setTargetPos(targetPos);
        }
    }
    bus->terminate();
}

void ConnectionRoomGenerator::placeChamberLoot(const std::set<HexCoord>& chamber, uint64_t lootId) {
    // An empty set has no first cell to dereference below.
    if (chamber.empty()) {
        return;
    }
    EventHandler* bus = EventHandler::getInstance();
    bus->initialize();
    // The first cell in the set's order is the position given, not the crawl's seed; the whole
    // chamber goes along with it.
    HexLootLibrary::getInstance()->spawnLoot(lootId, *chamber.begin(), 0, &chamber, world, false, 1.0);
    bus->terminate();
}

void ConnectionRoomGenerator::placeChambersLoot(const std::vector<std::set<HexCoord>>& chambers, uint64_t lootId) {
    for (const std::set<HexCoord>& chamber : chambers) {
        placeChamberLoot(chamber, lootId);
    }
}

void ConnectionRoomGenerator::addToRegionTracker(const std::set<HexCoord>& cells) {
    // Drawn once, before the loop, so that the cells share one region; an id drawn per cell would
    // make each a region of its own.
    const uint64_t regionId = HexIdMaker::getInstance()->getUniqueId();
    for (const HexCoord& cell : cells) {
        regionTracker->addToRegion(cell, regionId);
    }
}
