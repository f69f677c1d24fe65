/*
 * Stores the built part of a world as tiles and items at offsets from an origin, and builds such a
 * list back into a world, moved and turned. Saving compares the terrain with the scaffolding and
 * hands the collected sections to HexFileLoader. Loading and placing read the file, pass it
 * through checkCells and only then call applyBlueprint, so contents that checkCells refuses leave
 * the world untouched. readTiles supplies the tiles both for building and for getPlacementShape,
 * which keeps the announced cells in step with the built ones.
 */
#include "saving/HexBlueprintFileHandler.h"

#include "Diagnostics.h"
#include "HexFileLoader.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "saving/PlainPathComponent.h"
#include "saving/SaveSerializer.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace fs = std::filesystem;

// The header spells the map type out, and this file passes one type as the other in both
// directions. A change to either stops the build here with a readable message.
static_assert(std::is_same_v<HexBlueprintFileHandler::Contents, HexFileLoader::FileContents>,
              "a blueprint's contents are a data file's contents");

namespace {

// The result points into contents, which must outlive its use. Null means the section is absent, a
// normal case: saveBlueprint leaves out tiles or items when there are none.
const HexBlueprintFileHandler::Contents::mapped_type* findSection(const HexBlueprintFileHandler::Contents& contents,
                                                                  std::string_view section) {
    auto found = contents.find(std::string(section));
    return found != contents.end() ? &found->second : nullptr;
}

// Six turns give the cell back, so any count places like its remainder.
HexCoord turn(const HexCoord& offset, int rotation) { return offset.getRotation(rotation % 6); }

} // namespace

HexBlueprintFileHandler::HexBlueprintFileHandler(int /*argc*/, char** argv, const std::string& name) : name(name) {
    // Must come before the path is built: a name with separators or ".." would lead out of the
    // blueprints folder.
    requirePlainPathComponent("blueprint name", name);
    // Without argv[0] the path is relative to the working directory. With argv[0] "bin/game" and
    // the name "fort" it becomes "bin/../data/blueprints/fort.txt".
    const fs::path executable = argv != nullptr && argv[0] != nullptr ? fs::path(argv[0]) : fs::path();
    path = executable.parent_path() / RELATIVE_PATH_TO_BLUEPRINTS_FOLDER / (name + ".txt");
}

bool HexBlueprintFileHandler::blueprintFileExists() const {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

uint32_t HexBlueprintFileHandler::readWorldSize() const {
    if (!blueprintFileExists()) {
        return 0;
    }
    const Contents contents = readContents();
    if (const auto* header = findSection(contents, HEADER_ENTRY)) {
        for (const auto& [key, value] : *header) {
            if (key == WORLD_SIZE_KEY) {
                return SaveSerializer::stringToUnsigned32(value);
            }
        }
    }
    return 0;
}

void HexBlueprintFileHandler::loadBlueprint(HexWorld* world) const {
    const Contents contents = readCheckedContents();
    const HexCoord2d size = world->getTerrain()->getSize();
    // The default for a file without an origin. A stored origin replaces it unscaled: a blueprint
    // saved in a world of size 100 goes back to 50,50,32 whatever the size of this world.
    HexCoord target(size.q / 2, size.r / 2, 0);
    if (const auto* header = findSection(contents, HEADER_ENTRY)) {
        for (const auto& [key, value] : *header) {
            if (key == ORIGIN_KEY) {
                target = SaveSerializer::stringToCoord(value);
            }
        }
    }
    applyBlueprint(world, contents, target, 0);
}

void HexBlueprintFileHandler::applyBlueprint(HexWorld* world, const Contents& contents, const HexCoord& target,
                                             int rotation) const {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    HexTerrain* terrain = world->getTerrain();
    // readTiles puts its clearing air after the listed tiles and only on cells the file does not
    // list, so the air cannot wipe out a listed tile.
    for (const auto& [offset, tileName] : readTiles(contents)) {
        const uint64_t tileId = tiles->getTileId(tileName);
        if (tileId == 0) {
            DiagnosticLine::warning("HexBlueprintFileHandler", __LINE__)
                << "Blueprint " << name << " refers to unknown tile " << tileName;
            continue;
        }
        // Turn first, then shift: the offset turns about the blueprint's origin. Adding the target
        // first would swing the building around the world's zero cell.
        terrain->setTile(turn(offset, rotation) + target, tileId);
    }

    const auto* itemEntries = findSection(contents, ITEMS_ENTRY);
    if (itemEntries == nullptr) {
        return;
    }
    // The tiles went in silently, as the rest of the terrain does while a
    // world is made; the items' events wait on the bus for the first tick.
    EventHandler* bus = EventHandler::getInstance();
    // Remembered so that a bus opened only for these items is closed again below, while one that
    // was already open stays open.
    const bool busWasOpen = bus->isInitialized();
    bus->initialize();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    for (const auto& [key, value] : *itemEntries) {
        const HexCoord cell = turn(SaveSerializer::stringToCoord(key), rotation) + target;
        const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
        if (pieces.size() != 2) {
            DiagnosticLine::warning("HexBlueprintFileHandler", __LINE__)
                << "Blueprint " << name << " has an invalid item entry " << value;
            continue;
        }
        const uint64_t typeId = items->getItemId(pieces[0]);
        if (typeId == 0) {
            DiagnosticLine::warning("HexBlueprintFileHandler", __LINE__)
                << "Blueprint " << name << " refers to unknown item " << pieces[0];
            continue;
        }
        std::unique_ptr<HexItem> item = items->makeItem(world, typeId, false);
        // The orientation turns with the cell, so the item keeps its facing relative to the tiles
        // around it. std::stoi may throw here; the unique_ptr then destroys the item, which the
        // world does not own yet.
        item->setProperty(HexItem::ORIENTATION, turnOrientation(std::stoi(pieces[1]), rotation));
        if (!terrain->checkInBounds(cell)) {
            // A tile off the terrain is simply not set; an item would be
            // registered with the world while lying on no tile at all.
            DiagnosticLine::warning("HexBlueprintFileHandler", __LINE__)
                << "Blueprint " << name << " places item " << pieces[0] << " outside the world at "
                << SaveSerializer::coordToString(cell);
            continue;
        }
        // Taken before the move, after which item is null. The world receives the item first, then
        // the movement handler puts it on the cell by its id.
        const uint64_t itemId = item->getId();
        world->addItem(std::move(item));
        world->getItemMovementHandler()->addItemToPos(itemId, cell);
    }
    if (!busWasOpen) {
        bus->terminate();
    }
}

bool HexBlueprintFileHandler::saveBlueprint(HexWorld* world) const {
    HexTerrain* terrain = world->getTerrain();
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    const HexCoord2d size = terrain->getSize();
    // In a world of size 100 the origin is 50,50,32, and a tile at 52,50,33 is written with the
    // key "2,0,1". placeBlueprint later puts its own cell in the origin's place.
    const HexCoord origin(size.q / 2, size.r / 2, HexTerrain::SCAFFOLDING_TOP);

    Contents contents;
    auto& header = contents[std::string(HEADER_ENTRY)];
    header.emplace_back(WORLD_SIZE_KEY, std::to_string(size.q));
    header.emplace_back(ORIGIN_KEY, SaveSerializer::coordToString(origin));
    std::vector<uint64_t> scaffolding; // the untouched tile type of each level
    for (int32_t z = 0; z < HexTerrain::TERRAIN_HEIGHT; ++z) {
        scaffolding.push_back(terrain->getScaffoldingTerrainTileId(z));
    }
    Contents::mapped_type tileEntries;
    Contents::mapped_type itemEntries;
    for (int32_t q = 0; q < size.q; ++q) {
        for (int32_t r = 0; r < size.r; ++r) {
            for (int32_t z = 0; z < HexTerrain::TERRAIN_HEIGHT; ++z) {
                const HexCoord cell(q, r, z);
                const HexTile tile = terrain->getTile(cell);
                const uint64_t type = tile.getTypeId();
                // Cells that match the scaffolding of their level are left out. A cell emptied
                // where the scaffolding has a tile differs too, so it is written under the air
                // tile's name and the hole is kept.
                if (type != scaffolding[static_cast<std::size_t>(z)]) {
                    tileEntries.emplace_back(SaveSerializer::coordToString(cell - origin), tiles->getTileName(type));
                }
                // Items are collected on untouched cells as well, whose tile is not written.
                // Several items on one cell give several pairs with the same key, which the
                // section's vector can hold.
                for (uint64_t itemId : tile.getItems()) {
                    const HexItem* item = world->getItem(itemId);
                    if (item->getProperty(HexItem::VALID) == 0) {
                        continue;
                    }
                    itemEntries.emplace_back(
                        SaveSerializer::coordToString(cell - origin),
                        items->getItemName(static_cast<uint64_t>(item->getProperty(HexItem::TYPE))) + "," +
                            std::to_string(item->getProperty(HexItem::ORIENTATION)));
                }
            }
        }
    }
    // A section without pairs is left out of the file.
    if (!tileEntries.empty()) {
        contents[std::string(TILES_ENTRY)] = std::move(tileEntries);
    }
    if (!itemEntries.empty()) {
        contents[std::string(ITEMS_ENTRY)] = std::move(itemEntries);
    }
    fs::create_directories(path.parent_path());
    return HexFileLoader::saveFileContents(path.string(), contents);
}

bool HexBlueprintFileHandler::placeBlueprint(HexWorld* world, const HexCoord& cell, int rotation) const {
    if (!blueprintFileExists()) {
        warnMissing();
        return false;
    }
    // The argument is read and checked in full before applyBlueprint sets its first tile; that is
    // why a damaged file builds nothing.
    applyBlueprint(world, readContentsNamingTheFile(), cell, rotation);
    return true;
}

std::set<HexCoord> HexBlueprintFileHandler::getPlacementShape(const HexCoord& cell, int rotation) const {
    std::set<HexCoord> shape;
    if (!blueprintFileExists()) {
        warnMissing();
        return shape;
    }
    const Contents contents = readContentsNamingTheFile();
    // Going through readTiles instead of the raw section makes the cleared air count as covered.
    // No world's bounds are applied, so the shape may hold cells off the terrain. A cell with both
    // a tile and items appears once.
    for (const auto& entry : readTiles(contents)) {
        shape.insert(turn(entry.first, rotation) + cell);
    }
    if (const auto* itemEntries = findSection(contents, ITEMS_ENTRY)) {
        for (const auto& entry : *itemEntries) {
            shape.insert(turn(SaveSerializer::stringToCoord(entry.first), rotation) + cell);
        }
    }
    return shape;
}

int32_t HexBlueprintFileHandler::turnOrientation(int32_t orientation, int rotation) {
    // Widened: an orientation near the ends of the 32-bit range must not overflow.
    const int64_t turned = (static_cast<int64_t>(orientation) - rotation) % 6;
    // In C++ a remainder takes the sign of the dividend, so turned lies between -5 and 5; adding 6
    // and taking the remainder again gives 0 to 5. Orientation 1 with rotation 3 gives -2, then 4.
    return static_cast<int32_t>((turned + 6) % 6);
}

HexBlueprintFileHandler::Contents HexBlueprintFileHandler::readContents() const {
    return HexFileLoader::loadFileContents(path.string());
}

HexBlueprintFileHandler::Contents HexBlueprintFileHandler::readCheckedContents() const {
    Contents contents = readContents();
    checkCells(contents);
    return contents;
}

HexBlueprintFileHandler::Contents HexBlueprintFileHandler::readContentsNamingTheFile() const {
    try {
        return readCheckedContents();
    } catch (const std::exception& error) {
        // The readers raise bare texts ("stoi"); a generator building the
        // blueprint into a new world knows nothing of its file.
        throw std::runtime_error("Error. The blueprint " + path.string() + " could not be loaded: " + error.what());
    }
}

void HexBlueprintFileHandler::checkCells(const Contents& contents) {
    // The blueprint's own world: the size it records (the largest world when
    // it records none) and the origin its offsets count from, as loading
    // places it. Every cell must lie in that world: a cell far outside it
    // would make the space cleared above a building, and every check of a
    // site, run over millions of cells.
    int64_t size = HexTerrain::MAX_SIZE;
    std::optional<HexCoord> origin;
    if (const auto* header = findSection(contents, HEADER_ENTRY)) {
        for (const auto& [key, value] : *header) {
            if (key == WORLD_SIZE_KEY) {
                // A recorded 0 counts as no size and leaves the largest world as the limit.
                if (const uint32_t recorded = SaveSerializer::stringToUnsigned32(value); recorded != 0) {
                    size = recorded;
                }
            } else if (key == ORIGIN_KEY) {
                origin = SaveSerializer::stringToCoord(value);
            }
        }
    }
    // Compared while still 64 bits wide and before start is computed, so a size that passes fits
    // the 32-bit casts below.
    if (size > HexTerrain::MAX_SIZE) {
        throw std::runtime_error("the world size " + std::to_string(size) + " is larger than the largest world (" +
                                 std::to_string(HexTerrain::MAX_SIZE) + ")");
    }
    const HexCoord start = origin.value_or(HexCoord(static_cast<int32_t>(size / 2), static_cast<int32_t>(size / 2), 0));
    auto inside = [](int64_t value, int64_t end) { return value >= 0 && value < end; };
    for (std::string_view section : {TILES_ENTRY, ITEMS_ENTRY}) {
        const auto* entries = findSection(contents, section);
        if (entries == nullptr) {
            continue;
        }
        for (const auto& entry : *entries) {
            const HexCoord offset = SaveSerializer::stringToCoord(entry.first);
            // The sums are made in 64 bits, so an offset near the end of the 32-bit range cannot
            // wrap round into the world. For size 100 without an origin, start is 50,50,0: q
            // offsets from -50 to 49 pass and 50 is refused, because the end is exclusive.
            if (!inside(int64_t{start.q} + offset.q, size) || !inside(int64_t{start.r} + offset.r, size) ||
                !inside(int64_t{start.z} + offset.z, HexTerrain::TERRAIN_HEIGHT)) {
                throw std::runtime_error("the " + std::string(section) + " cell " + entry.first +
                                         " lies outside the blueprint's world (size " + std::to_string(size) +
                                         ", origin " + SaveSerializer::coordToString(start) + ")");
            }
        }
    }
}

void HexBlueprintFileHandler::warnMissing() const {
    DiagnosticLine::warning("HexBlueprintFileHandler", __LINE__) << "Blueprint " << name << " does not exist";
}

BlueprintTileList readTiles(const HexBlueprintFileHandler::Contents& contents) {
    BlueprintTileList list;
    auto section = contents.find(std::string(HexBlueprintFileHandler::TILES_ENTRY));
    if (section == contents.end()) {
        return list;
    }
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t air = tiles->getAirTileId();
    const std::string airName = tiles->getTileName(air);

    std::set<HexCoord> listed;
    std::map<HexCoord2d, int32_t> lowestLevel; // per listed column
    bool anySolid = false;
    int32_t topLevel = 0; // highest level of a listed cell that is not air
    for (const auto& [key, value] : section->second) {
        const HexCoord offset = SaveSerializer::stringToCoord(key);
        list.emplace_back(offset, value);
        listed.insert(offset);
        const HexCoord2d column(offset.q, offset.r);
        // emplace leaves an existing entry alone and returns it, so a column starts at its first
        // listed level and later cells can only lower it.
        auto [lowest, inserted] = lowestLevel.emplace(column, offset.z);
        if (!inserted && offset.z < lowest->second) {
            lowest->second = offset.z;
        }
        // A name no tile type has counts as solid here.
        if (tiles->getTileId(value) != air) {
            // The first solid cell sets the level outright: offsets below the origin are negative,
            // and a maximum with the initial 0 would put the top too high. Solid cells at -5 and
            // -3 give -3.
            topLevel = anySolid ? std::max(topLevel, offset.z) : offset.z;
            anySolid = true;
        }
    }
    if (!anySolid) {
        return list;
    }
    for (const auto& [column, lowest] : lowestLevel) {
        // The 64-bit counter can pass a topLevel that is the largest 32-bit value, where a 32-bit
        // one would overflow. A column listed at levels 0 and 3 under a top of 4 gains air at 1, 2
        // and 4.
        for (int64_t level = lowest; level <= topLevel; ++level) {
            const HexCoord cell(column.q, column.r, static_cast<int32_t>(level));
            if (listed.count(cell) == 0) {
                list.emplace_back(cell, airName);
            }
        }
    }
    return list;
}
