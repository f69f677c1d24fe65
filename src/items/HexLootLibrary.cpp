/*
 * Reads loot tables from definition entries and spawns their items on the ground or inside a
 * container item. Loading turns item and effect names into ids at once and spreads each table over
 * several maps that share one loot id. Both public spawnLoot overloads start a new depth record
 * and hand over to a recursive worker, which checks the threat level, walks the entries from a
 * random start and rolls each one's chance. An entry can create an item, lead into another table,
 * or do both, in which case the nested loot goes into the new item.
 */
#include "items/HexLootLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemRecolor.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <iostream>
#include <stdexcept>

namespace {

// Id 0 means the name is unknown. Throwing makes a misspelt item fail while the table loads
// instead of when it spawns, and it requires the item library to know its names before loots are
// loaded.
uint64_t resolveItem(const std::string& name) {
    const uint64_t id = HexItemLibrary::getInstance()->getItemId(name);
    if (id == 0) throw std::runtime_error("Error: invalid item name: " + name + ".");
    return id;
}

std::runtime_error invalidParameters(const std::string& value) {
    return std::runtime_error("Error: invalid loot parameters: " + value + ".");
}

// Value is deduced from the fallback argument, not from the map. Callers with 64-bit ids therefore
// pass uint64_t{0}; a plain 0 would make the result an int and cut large ids short.
template <typename Map, typename Value = typename Map::mapped_type>
Value lookUp(const Map& map, uint64_t id, Value fallback) {
    auto found = map.find(id);
    return found == map.end() ? fallback : found->second;
}

} // namespace

HexLootLibrary* HexLootLibrary::getInstance() {
    static HexLootLibrary instance;
    return &instance;
}

HexLootLibrary::HexLootLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_LOOTS_FOLDER), "HexLootLibrary") {
    HexDefinitionMessages::set("HexLootLibrary", {"Error. Duplicate loot name %s.", "Error. Failed to parse loot %s"});
}

// The id is read back by name after loading, so the result is 0 if the name is still unknown then.
uint64_t HexLootLibrary::defineLoot(const std::string& name, const HexFileLoader::Entries& entries) {
    loadLootEntry(name, entries);
    return getLootId(name);
}

bool HexLootLibrary::hasDefinition(const std::string& name) const { return loot_ids.contains(name); }

HexLootLibrary::Definition HexLootLibrary::loadLootDef(const HexFileLoader::Entries& entries) const {
    Definition definition;
    // Loot keys append entries in file order, while the other known keys hold a single value, so a
    // repeated SPREAD or EFFECT replaces the earlier one.
    for (const auto& [key, value] : entries) {
        if (key == "LOOT") {
            const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
            ItemChanceDef entry;
            // Two pieces are item and chance, three are item, largest stack and chance: "X,0.5"
            // drops X half the time, and "X,4,0.5" does so with a stack of 1 to 4.
            if (pieces.size() == 2) {
                entry.chance = std::stod(pieces[1]);
            } else if (pieces.size() == 3) {
                entry.max_stack = std::stoi(pieces[1]);
                entry.chance = std::stod(pieces[2]);
            } else {
                throw invalidParameters(value);
            }
            entry.item_type_id = resolveItem(pieces[0]);
            definition.entries.push_back(std::move(entry));
        } else if (key == "LOOT_LOOT") {
            const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
            if (pieces.size() != 3) throw invalidParameters(value);
            ItemChanceDef entry;
            entry.chance = std::stod(pieces[1]);
            // The pieces are nested loot, chance and the item to hold it; NONE stores type 0, so
            // no item is made for it. The nested name stays text until spawning, which lets a
            // table name one that is loaded later.
            entry.item_type_id = pieces[2] == "NONE" ? 0 : resolveItem(pieces[2]);
            entry.loot_name = pieces[0];
            definition.entries.push_back(std::move(entry));
        } else if (key == "EXCLUSIVE_LOOT") {
            const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
            if (pieces.size() != 2) throw invalidParameters(value);
            ItemChanceDef entry;
            entry.chance = std::stod(pieces[1]);
            entry.loot_name = pieces[0];
            // The flag governs the nested table, not this one: that table stops after its first
            // entry that passes its roll, while the entries here go on being rolled.
            entry.exclusive = true;
            definition.entries.push_back(std::move(entry));
        } else if (key == "SPREAD") {
            definition.spread = std::stoi(value);
        } else if (key == "EFFECT") {
            const uint64_t effect = HexVisualEffectLibrary::getInstance()->getVisualEffectId(value);
            if (effect == 0) throw std::runtime_error("Error: invalid effect name: " + value + ".");
            definition.effect = effect;
        } else if (key == "LOOT_TYPE") {
            definition.type = HexStringLibrary::getInstance()->addString(value);
        } else if (key == "CUSTOMIZE") {
            definition.customizable = std::stoi(value) != 0;
        } else if (key == "CONTAINER_ITEM") {
            const uint64_t item = HexItemLibrary::getInstance()->getItemId(value);
            if (item == 0) throw std::runtime_error("Error: invalid item name: " + value + ".");
            definition.containerItem = item;
        } else if (key == "MIN_THREAT_LEVEL") {
            definition.minThreat = std::stoi(value);
        } else {
            reportSkipped(getLoadingEntry(), "Error. Unknown property " + key + ".");
        }
    }
    return definition;
}

void HexLootLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    // Parsing comes before the first map is touched, so a value that throws leaves no
    // half-registered loot and uses up no id.
    Definition definition = loadLootDef(entries);
    const uint64_t id = next_id;
    loot_ids[name] = id;
    loot_defs[id] = std::move(definition.entries);
    loot_spreads[id] = definition.spread;
    min_threat_levels[id] = definition.minThreat;
    // Optional properties are stored only when the entry set them; the getters supply 0 or false
    // for the rest.
    if (definition.type) loot_types[id] = *definition.type;
    if (definition.customizable) loot_customizable[id] = *definition.customizable;
    if (definition.containerItem) loot_container_item_types[id] = *definition.containerItem;
    if (definition.effect) loot_effects[id] = *definition.effect;
    ++next_id;
}

// The bare throw passes on the exception being handled, so this may only be called from inside a
// catch block; elsewhere it would end the program.
void HexLootLibrary::reportFailure(const std::string& /*name*/, const std::exception*) {
    // The start stops with the one line that names the library, the file and
    // the entry (the world manager writes it from where loading stood).
    throw;
}

uint64_t HexLootLibrary::getLootId(const std::string& name) const {
    auto found = loot_ids.find(name);
    return found == loot_ids.end() ? 0 : found->second;
}

std::string HexLootLibrary::getLootName(uint64_t lootId) const {
    // Names are the map's keys, so finding one by id takes a walk through the whole map; in this
    // code only the nesting message needs it.
    for (const auto& [name, id] : loot_ids) {
        if (id == lootId) return name;
    }
    return "invalid";
}

const std::vector<HexLootLibrary::ItemChanceDef>& HexLootLibrary::getLootDef(uint64_t lootId) const {
    // Static, so that the reference returned for an unknown id stays valid. The spawn methods hold
    // such a reference through their recursion, so definitions must not be replaced or removed
    // while loot is spawning.
    static const std::vector<ItemChanceDef> invalid_def;
    auto found = loot_defs.find(lootId);
    return found == loot_defs.end() ? invalid_def : found->second;
}

int32_t HexLootLibrary::getLootSpread(uint64_t lootId) const { return lookUp(loot_spreads, lootId, 0); }
uint64_t HexLootLibrary::getLootType(uint64_t lootId) const { return lookUp(loot_types, lootId, uint64_t{0}); }
bool HexLootLibrary::isLootCustomizable(uint64_t lootId) const { return lookUp(loot_customizable, lootId, false); }
int32_t HexLootLibrary::getMinThreatLevel(uint64_t lootId) const { return lookUp(min_threat_levels, lootId, 0); }
uint64_t HexLootLibrary::getLootContainerItemType(uint64_t lootId) const {
    return lookUp(loot_container_item_types, lootId, uint64_t{0});
}
uint64_t HexLootLibrary::getLootEffect(uint64_t lootId) const { return lookUp(loot_effects, lootId, uint64_t{0}); }

// ---------------------------------------------------------------- spawning

void HexLootLibrary::spawnLoot(uint64_t lootId, const HexCoord& pos, uint64_t sourceGraphicsId,
                               const std::set<HexCoord>* cells, HexWorld* world, bool exclusive, double threat) const {
    // One record is passed by reference through the whole recursion, so the depth limit and the
    // single report apply to each top-level call separately.
    SpawnDepth depth;
    spawnOnGround(lootId, pos, sourceGraphicsId, cells, world, exclusive, threat, depth);
}

void HexLootLibrary::spawnLoot(uint64_t lootId, uint64_t containerItemId, HexWorld* world, bool exclusive,
                               double threat) const {
    SpawnDepth depth;
    spawnInContainer(lootId, containerItemId, world, exclusive, threat, depth);
}

bool HexLootLibrary::enterNested(uint64_t lootId, SpawnDepth& depth) const {
    // The outermost table counts as a level. With a limit of 3 and a count starting at 0, nesting
    // is allowed at 0 and 1 and refused at 2, so three tables deep is the most that spawns.
    if (depth.depth + 1 < MAX_NESTING_DEPTH) return true;
    if (!depth.reported) {
        depth.reported = true;
        std::cout << "Error. Loot " << getLootName(lootId) << " nests more than " << MAX_NESTING_DEPTH
                  << " levels deep; its nested loot is not spawned.\n"
                  << std::flush;
    }
    return false;
}

uint64_t HexLootLibrary::makeEntryItem(const ItemChanceDef& entry, HexWorld* world, bool recolour,
                                       uint64_t sourceGraphicsId) const {
    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(world, entry.item_type_id, recolour);
    item->setProperty(HexItem::ORIENTATION, HexRandom::getUniformInt(0, 5));
    // With a maximum of 1 or less the item keeps the stack size it was made with.
    if (entry.max_stack > 1) {
        item->setProperty(HexItem::CURRENT_STACK_SIZE, HexRandom::getUniformInt(1, entry.max_stack));
    }
    if (!recolour) HexItemRecolor::copySourceColors(world, item.get(), sourceGraphicsId);
    // The id must be taken before the move, which leaves the pointer empty. Colours are likewise
    // set before the world takes the item over.
    const uint64_t id = item->getId();
    world->addItem(std::move(item));
    return id;
}

void HexLootLibrary::spawnOnGround(uint64_t lootId, const HexCoord& pos, uint64_t sourceGraphicsId,
                                   const std::set<HexCoord>* cells, HexWorld* world, bool exclusive, double threat,
                                   SpawnDepth& depth) const {
    // The threat is a fraction and the level a percentage: a level of 25 is skipped at threat 0.2
    // (20) and spawns at 0.25. Nested tables test their own level against the same threat.
    if (static_cast<double>(getMinThreatLevel(lootId)) > 100.0 * threat) return;
    const std::vector<ItemChanceDef>& definition = getLootDef(lootId);
    const int32_t n = static_cast<int32_t>(definition.size());
    const int32_t spread = getLootSpread(lootId);
    // The walk wraps round from here, so with three entries and start 2 the order is 2, 0, 1. This
    // matters for exclusive loot, where the first entry to pass ends the walk and a fixed start
    // would favour the top of the table.
    const int32_t start = HexRandom::getUniformInt(0, n - 1);
    // When this holds, the item is made without the recolour flag and takes the source's colours
    // instead; otherwise the flag is set and the source is ignored.
    const bool copyColors = sourceGraphicsId != 0 && isLootCustomizable(lootId) &&
                            HexItemRecolor::isCustomSprite(world, sourceGraphicsId);
    for (int32_t visited = 0; visited < n; ++visited) {
        const ItemChanceDef& entry = definition[static_cast<size_t>((start + visited) % n)];
        if (!(HexRandom::getUniformDouble(0, 1) < entry.chance)) continue;
        uint64_t itemId = 0;
        if (entry.item_type_id != 0) {
            itemId = makeEntryItem(entry, world, !copyColors, sourceGraphicsId);
            HexCoord target = cells != nullptr ? HexRandom::randFromSet(*cells) : pos;
            if (spread > 0) {
                // The item moves in a straight line along one of six directions: spread 3 gives a
                // distance from 0 to 3, and 0 leaves it on the chosen cell. The height z never
                // changes.
                const int32_t distance = HexRandom::getUniformInt(0, spread);
                const auto direction = static_cast<HexCoord2d::HexDirection>(HexRandom::getUniformInt(0, 5));
                const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction) * distance;
                target = HexCoord(target.q + step.q, target.r + step.r, target.z);
            }
            // An unwalkable target falls back to pos itself, even when the target was picked from
            // cells.
            const HexCoord drop = world->getTerrain()->isTileWalkable(target) ? target : pos;
            world->getItemMovementHandler()->addItemToPos(itemId, drop);
        }
        if (!entry.loot_name.empty()) {
            const uint64_t nested = getLootId(entry.loot_name);
            if (nested != 0 && enterNested(lootId, depth)) {
                ++depth.depth;
                // A new item receives the nested loot, which is dropped silently if that item has
                // no container. Without an item, the nested table spawns on the ground with the
                // same cells and source colours.
                if (itemId != 0) {
                    spawnInContainer(nested, itemId, world, entry.exclusive, threat, depth);
                } else {
                    spawnOnGround(nested, pos, sourceGraphicsId, cells, world, entry.exclusive, threat, depth);
                }
                --depth.depth;
            }
        }
        // Passing the roll is what counts: an exclusive table ends here even if the nested loot
        // was unknown or yielded nothing.
        if (exclusive) return;
    }
}

void HexLootLibrary::spawnInContainer(uint64_t lootId, uint64_t containerItemId, HexWorld* world, bool exclusive,
                                      double threat, SpawnDepth& depth) const {
    if (static_cast<double>(getMinThreatLevel(lootId)) > 100.0 * threat) return;
    // The container item must already be registered in the world, which is why makeEntryItem adds
    // each item before its nested loot is spawned.
    const uint64_t containerId = world->getItem(containerItemId)->getContainerId();
    if (containerId == 0 || world->getContainerManager() == nullptr) return;
    HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const std::vector<ItemChanceDef>& definition = getLootDef(lootId);
    const int32_t n = static_cast<int32_t>(definition.size());
    const int32_t start = HexRandom::getUniformInt(0, n - 1);
    for (int32_t visited = 0; visited < n; ++visited) {
        const ItemChanceDef& entry = definition[static_cast<size_t>((start + visited) % n)];
        if (!(HexRandom::getUniformDouble(0, 1) < entry.chance)) continue;
        int32_t freeSlot = -1;
        // Searched afresh for each entry, because earlier entries and their nested loot may have
        // filled slots. A missing container skips the loop and counts as full.
        for (int32_t slot = 0; container != nullptr && slot < container->getNumSlots(); ++slot) {
            if (container->getItemOnSlot(slot) == 0) {
                freeSlot = slot;
                break;
            }
        }
        // A full container ends the whole table, including entries that only lead to nested loot
        // and would need no slot themselves.
        if (freeSlot < 0) return;
        uint64_t itemId = 0;
        if (entry.item_type_id != 0) {
            itemId = makeEntryItem(entry, world, true, 0);
            world->getItemMovementHandler()->addItemToContainer(itemId, containerId, freeSlot);
        }
        if (!entry.loot_name.empty()) {
            const uint64_t nested = getLootId(entry.loot_name);
            if (nested != 0 && enterNested(lootId, depth)) {
                ++depth.depth;
                // Without an item of its own, the nested table fills the same container and
                // competes for the same free slots.
                spawnInContainer(nested, itemId != 0 ? itemId : containerItemId, world, entry.exclusive, threat,
                                 depth);
                --depth.depth;
            }
        }
        if (exclusive) return;
    }
}
