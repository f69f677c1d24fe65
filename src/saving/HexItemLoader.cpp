#include "saving/HexItemLoader.h"

#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "graphics/SpriteManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "saving/CarriedContainerWalk.h"
#include "saving/HexContainerLoader.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

uint64_t idOf(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); }
int32_t propertyOf(uint64_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id)); }

HexItem::Properties stringToItemProperties(const std::string& text) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
    HexItem::Properties values{};
    if (pieces.size() != values.size()) {
        throw std::runtime_error("Error: invalid item properties: " + text + ".");
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int32_t>(SaveSerializer::stringToUnsigned32(pieces[i]));
    }
    return values;
}

// Item ids start above every stack index, so an id this small in a cell's
// list is a placeholder of the load.
// What the item library's getItemName gives for a type it holds no name for.
const std::string UNNAMED = "invalid";

bool isPlaceholder(uint64_t id) { return id <= static_cast<uint64_t>(HexItemLoader::MAX_STACK_INDEX); }

} // namespace

HexItemLoader::HexItemLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexItemLoader::createItemEntry(const HexItem* item) {
    HexFileLoader::Entries entries;
    std::string properties;
    for (int32_t value : item->getAllProperties()) {
        if (!properties.empty()) {
            properties += ',';
        }
        properties += std::to_string(value);
    }
    entries.emplace_back("properties", properties);
    if (item->getLocationType() != HexItem::ON_TERRAIN) {
        entries.emplace_back("container", std::to_string(item->getPosContainerId()));
        entries.emplace_back("slot", std::to_string(item->getPosSlotNum()));
    } else {
        const HexCoord pos = item->getPosTerrain();
        const auto& stack = world->getTerrain()->getTile(pos).getItems();
        const auto found = std::find(stack.begin(), stack.end(), item->getId());
        if (found == stack.end()) {
            // Lost from its cell: nothing could put it back in its place.
            return {};
        }
        entries.emplace_back("pos", SaveSerializer::coordToString(pos));
        entries.emplace_back("pos_index", std::to_string(found - stack.begin()));
    }
    entries.emplace_back("type", HexItemLibrary::getInstance()->getItemName(idOf(item->getProperty(HexItem::TYPE))));
    if (const int32_t graphics = item->getProperty(HexItem::GRAPHICS); graphics != 0) {
        entries.emplace_back("graphics", SpriteManager::getInstance()->getImageName(idOf(graphics)));
    }
    const std::pair<const char*, HexItem::Property> effects[] = {
        {"effect", HexItem::EFFECT}, {"hit_effect", HexItem::HIT_EFFECT}, {"defense_effect", HexItem::DEFENSE_EFFECT}};
    for (const auto& [key, property] : effects) {
        if (const int32_t effect = item->getProperty(property); effect != 0) {
            entries.emplace_back(key, SaveSerializer::visualEffectToString(idOf(effect)));
        }
    }
    if (const int32_t tile = item->getProperty(HexItem::TILE_ID); tile != 0) {
        entries.emplace_back("tile", HexTileLibrary::getInstance()->getTileName(idOf(tile)));
    }
    for (uint64_t abilityId : item->getAbilities()) {
        // The implicit ability is made anew with the item.
        if (!HexAbilityLibrary::getInstance()->isImplicitAbility(world->getAbility(abilityId)->getTypeId())) {
            entries.emplace_back("ability", std::to_string(abilityId));
        }
    }
    return entries;
}

bool HexItemLoader::saveItemsToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [id, item] : world->getAllItems()) {
        // An erased item waits a few ticks before it leaves the world; a load
        // would drop it, so it is not written: a save, a load and a save
        // again give the same file.
        // So is an item that lies in a container which follows its erased
        // owner out of the world (the container is not written either).
        const bool leaving = item->getLocationType() == HexItem::ON_CONTAINER &&
                             HexContainerLoader::isLeavingWorld(world, item->getPosContainerId());
        if (item->getProperty(HexItem::VALID) != 0 && !leaving) {
            // An item lost from its cell has no place to be written with:
            // it is left out rather than written as a section without keys.
            HexFileLoader::Entries entries = createItemEntry(item.get());
            if (!entries.empty()) {
                sections[std::to_string(id)] = std::move(entries);
            }
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

bool HexItemLoader::savePlayerItemsToDisk(const std::string& path, const std::set<uint64_t>& creatureIds) {
    HexFileLoader::FileContents sections;
    CarriedContainerWalk walk(world, {}, [this, &sections](HexItem* item) {
        sections[std::to_string(item->getId())] = createItemEntry(item);
    });
    walk.walkCreatures(creatureIds);
    return HexFileLoader::saveFileContents(path, sections);
}

void HexItemLoader::saveItemsRecursive(uint64_t containerId, HexFileLoader::FileContents& sections) {
    CarriedContainerWalk walk(world, {}, [this, &sections](HexItem* item) {
        sections[std::to_string(item->getId())] = createItemEntry(item);
    });
    walk.walkContainer(containerId);
}

void HexItemLoader::addImplicitAbility(HexItem* item) {
    const uint64_t abilityType =
        HexItemLibrary::getInstance()->getItemImplicitAbilityId(idOf(item->getProperty(HexItem::TYPE)));
    if (abilityType == 0) {
        return;
    }
    std::unique_ptr<HexAbility> ability = HexAbilityLibrary::getInstance()->makeAbility(world, abilityType, 0);
    item->addAbility(ability->getId());
    world->addAbility(std::move(ability));
}

void HexItemLoader::loadItemsFromDisk(const std::string& path) {
    HexTerrain* terrain = world->getTerrain();
    HexItemMovementHandler* movement = world->getItemMovementHandler();
    std::set<HexCoord> placeholderCells;
    SavedEntityFile::forEachSection(path, *world, [&](const std::string& name, const HexFileLoader::Entries& entries) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        // The item's whole state; its type and place are read from what follows.
        SavedEntityFile::requireKeys(entries, {"properties"});
        HexItem::Properties properties{};
        HexCoord pos(0, 0, 0);
        uint64_t containerId = 0;
        uint64_t slot = 0;
        int32_t stackIndex = -1;
        auto item = std::make_unique<HexItem>(id, properties);
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "properties") {
                properties = stringToItemProperties(value);
                item->setAllProperties(properties);
            } else if (key == "type") {
                const uint64_t type = HexItemLibrary::getInstance()->getItemId(value);
                // A type the library does not hold (a definition renamed or
                // removed from the data) would be written back as
                // "invalid", the writer's word for an item of no type.
                if (type == 0 && value != UNNAMED) {
                    throw std::runtime_error("Error: no item type is named " + value + ".");
                }
                item->setProperty(HexItem::TYPE, propertyOf(type));
            } else if (key == "graphics") {
                item->setProperty(HexItem::GRAPHICS, propertyOf(SpriteManager::getInstance()->getImageId(value)));
            } else if (key == "effect") {
                item->setProperty(HexItem::EFFECT, propertyOf(SaveSerializer::stringToVisualEffect(value)));
            } else if (key == "hit_effect") {
                item->setProperty(HexItem::HIT_EFFECT, propertyOf(SaveSerializer::stringToVisualEffect(value)));
            } else if (key == "defense_effect") {
                item->setProperty(HexItem::DEFENSE_EFFECT, propertyOf(SaveSerializer::stringToVisualEffect(value)));
            } else if (key == "tile") {
                item->setProperty(HexItem::TILE_ID, propertyOf(HexTileLibrary::getInstance()->getTileId(value)));
            } else if (key == "ability") {
                const uint64_t abilityId = SavedReference::valueId(value);
                if (world->isAbility(abilityId)) {
                    item->addAbility(abilityId);
                }
            } else if (key == "container") {
                containerId = SavedReference::valueId(value);
            } else if (key == "slot") {
                // Bounded by the container's slots below, before it is narrowed.
                slot = SavedReference::index(value);
            } else if (key == "pos") {
                pos = SavedReference::cellInWorld(*world, value);
            } else if (key == "pos_index") {
                const uint64_t index = SavedReference::index(value);
                if (index > static_cast<uint64_t>(MAX_STACK_INDEX)) {
                    throw std::runtime_error("Error: invalid item pos_index: " + value + ".");
                }
                stackIndex = static_cast<int32_t>(index);
            }
        }
        if (properties[HexItem::VALID] == 0) {
            return;
        }
        HexIdMaker::getInstance()->keepAheadOf(id);
        if (containerId != 0) {
            // The containers are read first: the item's must be there, with the slot.
            const HexContainerManager* containers = world->getContainerManager();
            SavedReference::require(containers->isContainer(containerId), "container", containerId);
            const int32_t slots = containers->getContainer(containerId)->getNumSlots();
            if (slot >= static_cast<uint64_t>(std::max(slots, 0))) {
                throw std::runtime_error("Error: slot " + std::to_string(slot) + " is past the " +
                                         std::to_string(slots) + " slots of container " +
                                         std::to_string(containerId) + ".");
            }
            addImplicitAbility(item.get());
            world->addItem(std::move(item));
            if (!movement->addItemToContainer(id, containerId, static_cast<int32_t>(slot))) {
                // Its own container would lie inside itself: containers that
                // hold each other are carried by no one and reached from nowhere.
                throw std::runtime_error("Error: item " + std::to_string(id) + " would lie inside itself in container " +
                                         std::to_string(containerId) + ".");
            }
            return;
        }
        if (stackIndex < 0) {
            return;
        }
        addImplicitAbility(item.get());
        world->addItem(std::move(item));
        // Sections come in name order, not stack order: placeholders hold
        // the places below this one until their items arrive.
        const int32_t length = static_cast<int32_t>(terrain->getTile(pos).getItems().size());
        for (int32_t index = length; index < stackIndex; ++index) {
            terrain->addItemToTile(pos, static_cast<uint64_t>(index), index);
            placeholderCells.insert(pos);
        }
        const auto& stack = terrain->getTile(pos).getItems();
        if (std::find(stack.begin(), stack.end(), static_cast<uint64_t>(stackIndex)) != stack.end()) {
            terrain->removeItemFromTile(pos, static_cast<uint64_t>(stackIndex));
        }
        movement->addItemToPos(id, pos, stackIndex);
    });
    // A place whose item was not recreated would otherwise keep an id that
    // names no item.
    for (const HexCoord& cell : placeholderCells) {
        const std::vector<uint64_t> stack = terrain->getTile(cell).getItemsCopy();
        for (uint64_t entry : stack) {
            if (isPlaceholder(entry)) {
                terrain->removeItemFromTile(cell, entry);
            }
        }
    }
}
