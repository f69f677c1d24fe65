#include "saving/HexContainerLoader.h"

#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "items/HexContainer.h"
#include "items/HexContainerLimits.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "saving/CarriedContainerWalk.h"
#include "saving/DeferredReferenceChecks.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

const char* const OWNER_ITEM_KEY = "owner_item_id";
const char* const OWNER_CREATURE_KEY = "owner_creature_id";

} // namespace

HexContainerLoader::HexContainerLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexContainerLoader::createContainerEntry(const HexContainer* container) {
    HexFileLoader::Entries entries;
    if (container->getItemOwner() != 0) {
        entries.emplace_back(OWNER_ITEM_KEY, std::to_string(container->getItemOwner()));
    } else {
        entries.emplace_back(OWNER_CREATURE_KEY, std::to_string(container->getCreatureOwner()));
    }
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        entries.emplace_back(std::to_string(static_cast<int32_t>(container->getSlotType(slot))),
                             std::to_string(container->getItemOnSlot(slot)));
    }
    return entries;
}

bool HexContainerLoader::isLeavingWorld(HexWorld* world, uint64_t containerId) {
    const HexContainerManager* manager = world->getContainerManager();
    // Each step goes one container out; damaged nesting must not loop.
    for (std::size_t steps = manager->getAllContainers().size() + 1; steps > 0 && containerId != 0; --steps) {
        if (!manager->isContainer(containerId)) {
            return false;
        }
        const HexContainer* container = manager->getContainer(containerId);
        // A creature's inventory and stomach go with the creature.
        if (container->getCreatureOwner() != 0 && world->isCreatureLeaving(container->getCreatureOwner())) {
            return true;
        }
        if (container->getItemOwner() == 0) {
            return false;
        }
        if (!world->isItem(container->getItemOwner())) {
            return true;
        }
        const HexItem* owner = world->getItem(container->getItemOwner());
        if (owner->getLocationType() != HexItem::ON_CONTAINER) {
            return false;
        }
        containerId = owner->getPosContainerId();
    }
    return false;
}

bool HexContainerLoader::saveContainersToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [id, container] : world->getContainerManager()->getAllContainers()) {
        // Its item is erased, and it follows a few ticks later: the item is
        // not written, so neither is it, nor would a load find its owner.
        if (!isLeavingWorld(world, id)) {
            sections[std::to_string(id)] = createContainerEntry(container.get());
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

bool HexContainerLoader::savePlayerContainersToDisk(const std::string& path, const std::set<uint64_t>& creatureIds) {
    HexFileLoader::FileContents sections;
    CarriedContainerWalk walk(
        world,
        [&sections](uint64_t id, HexContainer* container) { sections[std::to_string(id)] = createContainerEntry(container); },
        {});
    walk.walkCreatures(creatureIds);
    return HexFileLoader::saveFileContents(path, sections);
}

void HexContainerLoader::saveContainerRecursive(uint64_t containerId, HexFileLoader::FileContents& sections) {
    CarriedContainerWalk walk(
        world,
        [&sections](uint64_t id, HexContainer* container) { sections[std::to_string(id)] = createContainerEntry(container); },
        {});
    walk.walkContainer(containerId);
}

void HexContainerLoader::loadContainersFromDisk(const std::string& path) {
    HexContainerManager* manager = world->getContainerManager();
    // Section by section: a file of many small containers costs the
    // containers it makes, not every section parsed at once beside them.
    SavedEntityFile::forEachSection(
        path, *world, [this, manager, &path](const std::string& name, const HexFileLoader::Entries& entries) {
            const SavedReadPlace::Section place(name);
            const uint64_t id = SavedReference::sectionId(name);
            SavedEntityFile::requireOneOf(entries, {OWNER_ITEM_KEY, OWNER_CREATURE_KEY});
            if (id == 0) {
                // Id 0 means "no container" to every reader of the properties;
                // a container filed under it would stand in for that.
                return;
            }
            // One owner line is assumed; an empty section gives no slot. The
            // count is bounded before anything is made for it: every slot costs
            // memory and an announcement.
            if (entries.size() > static_cast<size_t>(MAX_CONTAINER_SLOTS) + 1) {
                throw std::runtime_error("Error: " + std::to_string(entries.size()) +
                                         " lines, more than the owner and the " + std::to_string(MAX_CONTAINER_SLOTS) +
                                         " slots a container may have.");
            }
            const int32_t slots = entries.empty() ? 0 : static_cast<int32_t>(entries.size()) - 1;
            auto container = std::make_unique<HexContainer>(id, slots, world);
            int32_t slot = 0;
            for (const auto& [key, value] : entries) {
                const SavedReadPlace::Entry at(key, value);
                if (key == OWNER_ITEM_KEY) {
                    // The items are read after the containers: the owner must be
                    // among them once they are.
                    const uint64_t owner = SavedReference::valueId(value);
                    if (owner != 0) {
                        HexWorld* in = world;
                        DeferredReferenceChecks::require(path, name, key, value, "item", owner,
                                                         [in, owner] { return in->isItem(owner); });
                    }
                    container->setItemOwner(owner);
                } else if (key == OWNER_CREATURE_KEY) {
                    // The creatures are read first, and a creature's containers
                    // go with it: an owner that is not there is damage.
                    const uint64_t owner = SavedReference::valueId(value);
                    if (owner != 0) {
                        SavedReference::require(world->isCreature(owner), "creature", owner);
                    }
                    container->setCreatureOwner(owner);
                } else {
                    const auto type = static_cast<HexContainer::ContainerSlotType>(
                        static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(key)));
                    const uint64_t item = SavedReference::valueId(value);
                    container->setSlotType(slot, type);
                    // A new container's slots are empty: an empty slot line
                    // changes nothing, and is not announced.
                    if (item != 0) {
                        container->setItemOnSlot(slot, item);
                    }
                    ++slot;
                }
            }
            // Every container the game makes has a slot (a creature's inventory
            // and stomach, an item's room of one slot or more): one without is
            // damage, and a file of them would cost a container each.
            if (slot == 0) {
                throw std::runtime_error("Error: the container has no slot.");
            }
            manager->addContainer(std::move(container));
            HexIdMaker::getInstance()->keepAheadOf(id, HexContainer::ID_CLASS);
        });
}
