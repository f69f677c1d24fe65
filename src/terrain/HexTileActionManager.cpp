#include "terrain/HexTileActionManager.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "plants/HexPlantManager.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <cstddef>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Library = HexTileActionLibrary;

// Every cell of the terrain is sampled once per this many ticks on average.
constexpr int64_t TICKS_PER_CELL = 10000;

// The sampled cells are spread over the whole world, so nearly every one is a
// cache miss, and a tick samples hundreds. The stream draws the cells ahead
// of the tick on a copy of the random sequence, keeping each cell with the
// state the sequence has after its three draws, and asks the cache for each
// cell's column before its turn comes. A cell's turn then takes the cell and
// sets the sequence to that state: the very draws HexTerrain::getRandomPos
// would make, made once. A cell whose actions draw moves the sequence on: the
// stream then starts again from the real state.
class CellStream {
public:
    static constexpr int CELLS_AHEAD = 8;

    CellStream(HexTerrain* terrain, const HexRandom::Generator& now)
        : terrain(terrain), size(terrain->getSize()), drawsAhead(size.q > 0 && size.r > 0) {
        if (drawsAhead) {
            restart(now);
        }
    }
    // The next cell, drawn from the sequence as it stands, which is left
    // after the cell's draws.
    HexCoord next(HexRandom::Generator& sequence) {
        if (!drawsAhead) {
            // A side without columns draws nothing for it.
            return terrain->getRandomPos();
        }
        if (sequence != cells[head].before) {
            restart(sequence);
        }
        const Ahead& drawn = cells[head];
        const HexCoord cell = drawn.cell;
        sequence = drawn.after;
        head = (head + 1) % CELLS_AHEAD;
        fetchNext();
        return cell;
    }

private:
    struct Ahead {
        HexRandom::Generator before; // the sequence where the cell's draws start
        HexRandom::Generator after;  // and where they end
        HexCoord cell;
    };

    void restart(const HexRandom::Generator& now) {
        ahead = now;
        head = 0;
        tail = 0;
        for (int i = 0; i < CELLS_AHEAD; ++i) {
            fetchNext();
        }
    }
    // The draws of HexTerrain::getRandomPos on the copy, into the slot behind the last.
    void fetchNext() {
        Ahead& drawn = cells[tail];
        tail = (tail + 1) % CELLS_AHEAD;
        drawn.before = ahead;
        const auto q = static_cast<int32_t>(static_cast<uint32_t>(ahead()) % static_cast<uint32_t>(size.q));
        const auto r = static_cast<int32_t>(static_cast<uint32_t>(ahead()) % static_cast<uint32_t>(size.r));
        const auto h = static_cast<int32_t>(static_cast<uint32_t>(ahead()) % HexTerrain::TERRAIN_HEIGHT);
        drawn.after = ahead;
        drawn.cell = HexCoord(q, r, h);
        // Only the lines the cell's turn reads (the column's height at its start,
        // the height's type byte): a line fetched for nothing holds a miss slot.
        const HexColumn& column = terrain->getColumn(HexCoord2d(q, r));
        __builtin_prefetch(&column);
        __builtin_prefetch(&column.getTilesState().types[h]);
    }

    HexTerrain* terrain;
    HexCoord2d size;               // columns along q and r
    bool drawsAhead;               // false for a terrain without columns
    HexRandom::Generator ahead;    // the copy, past the last cell drawn
    Ahead cells[CELLS_AHEAD];      // the cells drawn ahead, a ring from head
    int head = 0;                  // the next cell's slot
    int tail = 0;                  // the slot the next draw fills
};

template <typename T>
std::optional<T> parameter(const Library::TileActionDef& action, Library::TileActionParameters key) {
    auto found = action.parameters.find(key);
    if (found == action.parameters.end()) {
        return std::nullopt;
    }
    if (const T* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    return std::nullopt;
}

uint64_t required(const Library::TileActionDef& action, Library::TileActionParameters key, const char* missing) {
    const std::optional<uint64_t> id = parameter<uint64_t>(action, key);
    if (!id) {
        throw std::runtime_error(missing);
    }
    return *id;
}

HexCoord raised(const HexCoord& cell, int32_t levels) { return HexCoord(cell.q, cell.r, cell.z + levels); }

} // namespace

HexTileActionManager::HexTileActionManager(HexWorld* world, const HexTileActionLibrary* library)
    : world(world), library(library) {
    const HexCoord2d size = world->getTerrain()->getSize();
    cellsPerTick = computeCellsPerTick(size.q, size.r);
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel()));
}

HexTileActionManager::~HexTileActionManager() = default;

int32_t HexTileActionManager::computeCellsPerTick(int32_t sizeQ, int32_t sizeR) {
    // In 64 bits: a product past 32 bits must not wrap into a negative count.
    return static_cast<int32_t>(static_cast<int64_t>(sizeQ) * sizeR * HexTerrain::TERRAIN_HEIGHT / TICKS_PER_CELL);
}

void HexTileActionManager::processTickEvent(HexEvent* event) {
    const auto tick = event->getValue<uint32_t>(HexEvent::TICK);
    // Tick events keep their number while the game is paused.
    if (tick == lastTick) {
        return;
    }
    lastTick = tick;
    if (cellsPerTick <= 0) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    HexRandom::Generator& sequence = HexRandom::getGenerator();
    CellStream cells(terrain, sequence);
    for (int32_t i = 0; i < cellsPerTick; ++i) {
        const HexCoord cell = cells.next(sequence);
        const auto [first, last] = library->getTileActions(terrain->getTile(cell).getTypeId());
        for (auto it = first; it != last; ++it) {
            try {
                executeAction(cell, it->second);
            } catch (const std::exception& error) {
                std::cout << "Error. Failed to execute action " << it->second.name << ". " << error.what() << '\n'
                          << std::flush;
            }
        }
    }
}

void HexTileActionManager::executeAction(const HexCoord& cell, const TileActionDef& action) {
    const int32_t rate = parameter<int32_t>(action, Library::RATE_FACTOR).value_or(1);
    if (HexRandom::getUniformInt(0, rate) != 0) {
        return;
    }
    const std::optional<Library::TileActionType> kind = parameter<Library::TileActionType>(action, Library::ACTION);
    if (!kind) {
        throw std::runtime_error("Error. No action defined.");
    }
    switch (*kind) {
    case Library::SPAWN_PLANT: executeSpawnPlantAction(cell, action); break;
    case Library::SPREAD_PLANT: executeSpreadPlantAction(cell, action); break;
    case Library::SPAWN_CREATURE: executeSpawnCreatureAction(cell, action); break;
    case Library::SPREAD_TILE: executeSpreadTileAction(cell, action); break;
    case Library::CONVERT_TILE: executeConvertTileAction(cell, action); break;
    default: break;
    }
}

void HexTileActionManager::executeSpawnPlantAction(const HexCoord& cell, const TileActionDef& action) {
    const uint64_t plant = required(action, Library::PLANT, "Error. No plant defined.");
    // The plant manager judges the soil under the plant and the room for it.
    if (HexPlantManager* plants = world->getPlantManager()) {
        plants->addPlant(raised(cell, 1), plant, 0);
    }
}

void HexTileActionManager::executeSpreadPlantAction(const HexCoord& cell, const TileActionDef& action) {
    const uint64_t plant = required(action, Library::PLANT, "Error. No plant defined.");
    const int32_t steps = parameter<int32_t>(action, Library::SPREAD_RANGE).value_or(1);

    // A wandering walk that turns at most one direction per column.
    int32_t direction = HexRandom::getUniformInt(0, 5);
    HexCoord2d column = HexCoord2d(cell) + HexCoord2d::HexCoord2dFromDirection(HexCoord2d::DIRECTIONS[direction]);
    for (int32_t i = 1; i < steps; ++i) {
        direction = (direction + HexRandom::getUniformInt(-1, 1) + 6) % 6;
        column = column + HexCoord2d::HexCoord2dFromDirection(HexCoord2d::DIRECTIONS[direction]);
    }

    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (const int32_t offset : {0, -1, 1}) {
        const HexCoord target(column.q, column.r, cell.z + offset);
        if (terrain->getTile(target).getTypeId() == air && terrain->getTile(raised(target, -1)).getTypeId() != air) {
            if (HexPlantManager* plants = world->getPlantManager()) {
                plants->addPlant(target, plant, 0);
            }
            return;
        }
    }
}

void HexTileActionManager::executeSpawnCreatureAction(const HexCoord& cell, const TileActionDef& action) {
    const uint64_t creatureType = required(action, Library::CREATURE, "Error. No creature defined.");
    HexTerrain* terrain = world->getTerrain();
    const HexTile tile = terrain->getTile(cell);
    // A nest in the air above the ground (a passable, non-walkable tile) is
    // stood on through the floor below it.
    HexCoord floor = cell;
    if (tile.getProperty(HexTile::WALKABLE) == 0 && tile.getProperty(HexTile::PASSABLE_CREATURES) == 1) {
        floor = raised(cell, -1);
    }
    if (tile.isFree() && terrain->isTileWalkable(floor)) {
        world->createCreature(creatureType, cell);
    }
}

bool HexTileActionManager::isUncovered(const HexCoord& cell, const TileActionDef& action) const {
    const int32_t cover = parameter<int32_t>(action, Library::NO_COVER).value_or(0);
    HexTerrain* terrain = world->getTerrain();
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    for (int32_t level = 1; level <= cover && cell.z + level < HexTerrain::TERRAIN_HEIGHT; ++level) {
        if (terrain->getTile(raised(cell, level)).getTypeId() != air) {
            return false;
        }
    }
    return true;
}

void HexTileActionManager::executeSpreadTileAction(const HexCoord& cell, const TileActionDef& action) {
    const uint64_t target = required(action, Library::TARGET_TILE_TYPE, "Error. No TARGET_TILE_TYPE defined.");
    if (!isUncovered(cell, action)) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        const HexCoord2d column = HexCoord2d(cell) + HexCoord2d::HexCoord2dFromDirection(direction);
        for (const int32_t offset : {0, -1, 1}) {
            if (terrain->getTile(HexCoord(column.q, column.r, cell.z + offset)).getTypeId() == target) {
                terrain->setTile(cell, target);
                return;
            }
        }
    }
}

void HexTileActionManager::executeConvertTileAction(const HexCoord& cell, const TileActionDef& action) {
    const uint64_t target = required(action, Library::TARGET_TILE_TYPE, "Error. No TARGET_TILE_TYPE defined.");
    if (!isUncovered(cell, action)) {
        return;
    }
    world->getTerrain()->setTile(cell, target);
}
