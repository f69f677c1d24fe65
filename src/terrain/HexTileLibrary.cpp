/*
 * Fills the process-wide table of tile type properties from the tile definition files and
 * translates between tile names and ids. Ids are handed out from 1 in load order, and next_id is
 * both the id of the tile being parsed and the upper bound for ids that setTile accepts. DOOR_TO
 * and LOOT values are names whose targets may not exist yet, so parsing parks them by tile id.
 * Doors are resolved once the folder is loaded, loot in a separate call to initialize_loot_map.
 */
#include "terrain/HexTileLibrary.h"

#include "HexDefinitionMessages.h"

#include "Diagnostics.h"
#include "HexFileLoader.h"
#include "HexStringLibrary.h"
#include "graphics/SpriteManager.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexColumn.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace {

// How the value of a keyword is read into its slot.
enum class ValueKind { INTEGER, SPRITE, DRAW_TYPE, LAYER, LOOT, DOOR_TO };

// Ties a keyword to its slot and reader. For LOOT and DOOR_TO the slot is not written while
// parsing, only when the parked names are resolved.
struct Keyword {
    const char* key;
    HexTile::Property slot;
    ValueKind kind;
};

// TYPE_ID, VALID and NAME have no keyword because the library sets them itself; DESCRIPTION is
// read separately.
constexpr Keyword KEYWORDS[] = {
    {"GRAPHICS", HexTile::GRAPHICS, ValueKind::SPRITE},
    {"WALK_SPEED", HexTile::WALK_SPEED, ValueKind::INTEGER},
    {"DRAW_TYPE", HexTile::DRAW_TYPE, ValueKind::DRAW_TYPE},
    {"WALKABLE", HexTile::WALKABLE, ValueKind::INTEGER},
    {"PASSABLE_CREATURES", HexTile::PASSABLE_CREATURES, ValueKind::INTEGER},
    {"PASSABLE_PROJECTILES", HexTile::PASSABLE_PROJECTILES, ValueKind::INTEGER},
    {"VISIBLE", HexTile::VISIBLE, ValueKind::INTEGER},
    {"SELECTABLE", HexTile::SELECTABLE, ValueKind::INTEGER},
    {"OPAQUE", HexTile::OPAQUE, ValueKind::INTEGER},
    {"ITEM_TILE", HexTile::ITEM_TILE, ValueKind::INTEGER},
    {"BACK_GRAPHICS", HexTile::BACK_GRAPHICS, ValueKind::SPRITE},
    {"LOOT", HexTile::LOOT, ValueKind::LOOT},
    {"DOOR_TO", HexTile::DOOR_TO, ValueKind::DOOR_TO},
    {"LADDER", HexTile::LADDER, ValueKind::INTEGER},
    {"ROPE_ANCHOR", HexTile::ROPE_ANCHOR, ValueKind::INTEGER},
    {"LOOTABLE", HexTile::LOOTABLE, ValueKind::INTEGER},
    {"LAYER", HexTile::LAYER, ValueKind::LAYER},
};

// Returns a pointer into the constant table, so it stays valid, or null for an unknown key.
const Keyword* findKeyword(const std::string& key) {
    for (const Keyword& k : KEYWORDS)
        if (key == k.key) return &k;
    return nullptr;
}

int32_t readDrawType(const std::string& value) {
    static const std::pair<const char*, HexTile::DrawType> words[] = {
        {"FULL", HexTile::FULL},   {"WALL", HexTile::WALL},     {"DOOR", HexTile::DOOR},
        {"FRAME", HexTile::FRAME}, {"SPRITE", HexTile::SPRITE}, {"ROOF", HexTile::ROOF},
    };
    for (const auto& [word, type] : words)
        if (value == word) return type;
    throw std::runtime_error("Error: draw type " + value + " is invalid.");
}

int32_t readLayer(const std::string& value) {
    if (value == "BASE") return HexTile::BASE;
    if (value == "OVERLAY") return HexTile::OVERLAY;
    throw std::runtime_error("Error: layer " + value + " is invalid.");
}

} // namespace

HexTileLibrary* HexTileLibrary::getInstance() {
    static HexTileLibrary instance;
    return &instance;
}

HexTileLibrary::HexTileLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_TILES_FOLDER), "HexTileLibrary") {
    HexDefinitionMessages::set("HexTileLibrary", {"Error. Duplicate tile name %s.", "Error. Failed to parse tile %s"});
}

HexTileLibrary::~HexTileLibrary() = default;

void HexTileLibrary::initialize(int argc, char** argv) {
    if (initialized) return;
    // Set before loading, so a load that throws is not tried again by a later call.
    initialized = true;
    std::string_view programPath = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    loadTiles(pathBesideProgram(programPath, RELATIVE_PATH_TO_TILES_FOLDER));
}

void HexTileLibrary::loadTiles(const std::string& folder) {
    // Id 0 stays unused by tiles because getTileId returns it for "not found".
    next_id = 1;
    loadFolder(folder);
    // Waits for the whole folder, so a door may name a tile defined after it, and two doors may
    // name each other.
    resolveDoorTargets();
    initializeNamedTileIds();
    checkTileTypeCapacity();
}

bool HexTileLibrary::hasDefinition(const std::string& name) const {
    return names.count(name) != 0;
}

// The bare throw passes on the exception being handled, so this must run inside a catch block;
// with no active exception it would terminate the program. A tile block that fails to parse is
// therefore not dropped quietly.
void HexTileLibrary::reportFailure(const std::string&, const std::exception*) {
    throw;
}

void HexTileLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // Id 255 is the invalid tile's row; a type there would make every
    // off-grid tile read as that type.
    if (next_id > MAX_TILE_TYPE_ID) {
        reportSkipped(name, "Error. No tile type id left for tile " + name + ", tile type skipped.");
        return;
    }
    HexTile::PropertyRow row{};
    setTileProperties(row, entries);
    // Must follow setTileProperties, which clears the whole row first. The name map, the table and
    // next_id also change only after parsing, so a throw there leaves them as they were.
    row[HexTile::NAME] = static_cast<int32_t>(HexStringLibrary::getInstance()->addString(name));
    names[name] = next_id;
    HexTile::setTypeProperties(next_id, row);
    ++next_id;
}

void HexTileLibrary::setTileProperties(HexTile::PropertyRow& row, const HexFileLoader::Entries& entries) {
    // Slots without a keyword in the block keep 0: such a tile is not walkable, is drawn as FULL
    // and belongs to the BASE layer.
    row.fill(0);
    row[HexTile::WALK_SPEED] = 100;
    row[HexTile::VALID] = 1;
    row[HexTile::TYPE_ID] = static_cast<int32_t>(next_id);

    std::string description = HexFileLoader::joinPropertyValues(entries, "DESCRIPTION");
    if (!description.empty())
        row[HexTile::DESCRIPTION] = static_cast<int32_t>(HexStringLibrary::getInstance()->addString(description));

    for (const auto& [key, value] : entries) {
        // Already joined above from its entries; without this skip it would be reported as an
        // unknown property, having no row in KEYWORDS.
        if (key == "DESCRIPTION") continue;
        const Keyword* keyword = findKeyword(key);
        if (!keyword) {
            reportSkipped(getLoadingEntry(), "Error. Unknown property " + key + ".");
            continue;
        }
        // A keyword given twice overwrites the same slot, so the last value counts.
        int32_t& target = row[keyword->slot];
        switch (keyword->kind) {
        case ValueKind::INTEGER: target = std::stoi(value); break;
        case ValueKind::SPRITE: target = static_cast<int32_t>(SpriteManager::getInstance()->getImageId(value)); break;
        case ValueKind::DRAW_TYPE: target = readDrawType(value); break;
        case ValueKind::LAYER: target = readLayer(value); break;
        // next_id is still this tile's own id here, since addDefinition advances it only after the
        // row is stored.
        case ValueKind::LOOT: loot_names[next_id] = value; break;
        case ValueKind::DOOR_TO: door_target_names[next_id] = value; break;
        }
    }

    // Step delays are divided by the walk speed.
    if (row[HexTile::WALK_SPEED] <= 0) {
        reportSkipped(getLoadingEntry(), "Error. WALK_SPEED " + std::to_string(row[HexTile::WALK_SPEED]) +
                                           " is not positive, walk speed 100 used instead.");
        row[HexTile::WALK_SPEED] = 100;
    }
}

// Copies the row, changes one slot and writes it back. If tile 5 names a tile with id 6, row 5
// gets DOOR_TO 6; an unknown name is reported and leaves 0, which means no door.
void HexTileLibrary::resolveDoorTargets() {
    for (const auto& [id, target] : door_target_names) {
        auto found = names.find(target);
        if (found == names.end()) {
            std::cout << "Error. Invalid DOOR_TO name " << target << ".\n";
            continue;
        }
        HexTile::PropertyRow row = HexTile::getTypeProperties(id);
        row[HexTile::DOOR_TO] = static_cast<int32_t>(found->second);
        HexTile::setTypeProperties(id, row);
    }
    door_target_names.clear();
}

// Needs both the tiles and the loot library loaded, hence its own step. Unknown loot names leave
// the slot at 0, and clearing the parked names makes a repeated call do nothing.
void HexTileLibrary::initialize_loot_map() {
    for (const auto& [id, lootName] : loot_names) {
        uint64_t lootId = HexLootLibrary::getInstance()->getLootId(lootName);
        if (lootId == 0) {
            std::cout << "Error. Invalid LOOT name " << lootName << ".\n";
            continue;
        }
        HexTile::PropertyRow row = HexTile::getTypeProperties(id);
        row[HexTile::LOOT] = static_cast<int32_t>(lootId);
        HexTile::setTypeProperties(id, row);
    }
    loot_names.clear();
}

// Caches the ids so that users need no lookup by name. A name the data does not define gives 0,
// the same id that empty space and the invalid tile read as.
void HexTileLibrary::initializeNamedTileIds() {
    air_id = getTileId("air");
    ocean_id = getTileId("default_ocean");
    dirt_id = getTileId("dirt");
}

void HexTileLibrary::checkTileTypeCapacity() const {
    if (next_id > MAX_TILE_TYPE_ID)
        DiagnosticLine("HexTileLibrary", "checkTileTypeCapacity", __LINE__).value("current_id", next_id)
            << "Error. Too many tile types defined ";
}

uint64_t HexTileLibrary::getTileId(const std::string& name) const {
    auto found = names.find(name);
    return found == names.end() ? 0 : found->second;
}

std::string HexTileLibrary::getTileName(uint64_t id) const {
    int32_t nameId = getTileTypeProperty(id, HexTile::NAME);
    // String id 0 stands for "no name stored", so it is never passed to the string library.
    if (nameId == 0) return "invalid";
    return HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(nameId));
}

std::string HexTileLibrary::getTileDescription(uint64_t id) const {
    int32_t descriptionId = getTileTypeProperty(id, HexTile::DESCRIPTION);
    if (descriptionId == 0) return "";
    return HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(descriptionId));
}

// With three tiles loaded next_id is 4, so ids 1 to 3 are accepted. Anything else is reported and
// still written, as type 0, so the old tile does not survive a bad request. The test has to
// precede the cast to a byte, where 257 would wrap to 1.
void HexTileLibrary::setTile(HexColumn& column, int height, uint64_t id) const {
    if (id == 0 || id >= next_id) {
        DiagnosticLine("HexTileLibrary", "setTile", __LINE__).value("tile_id", id)
            << "Error. Invalid tile_id requested to be set ";
        id = 0;
    }
    column.setTileType(height, static_cast<unsigned char>(id));
}

void HexTileLibrary::setTiles(HexColumn& column, int first, int end, uint64_t id) const {
    // Comes before the id test, so an empty range reports nothing even with a bad id.
    if (first >= end) return;
    if (id == 0 || id >= next_id) {
        // One report per height, as setTile gives.
        for (int h = first; h < end; ++h) setTile(column, h, id);
        return;
    }
    // One check covers the whole run from first to end - 1, and the column gets it in a single
    // call.
    column.setTileTypes(first, end, static_cast<unsigned char>(id));
}
