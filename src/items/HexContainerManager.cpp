/*
 * Files containers in a map by id and carries out work that spans several of them: weighing
 * carriers and removing a container with its contents. The mutex is held for single map operations
 * and for snapshot copies. It is released before items are erased or events posted, because
 * std::mutex is not recursive and such work may look containers up again. Slot writes arrive at
 * updateContainerWeight, which climbs from each container to the item carrying it.
 */
#include "items/HexContainerManager.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"

HexContainerManager::HexContainerManager(HexWorld* world) : world(world) {}

HexContainerManager::~HexContainerManager() = default;

HexContainer* HexContainerManager::emptyContainer() {
    // Shared by every world; it has no slots, so no write ever reaches it.
    static HexContainer empty(0, nullptr);
    return &empty;
}

void HexContainerManager::addContainer(std::unique_ptr<HexContainer> container) {
    if (!container) return;
    std::unique_ptr<HexContainer> refused;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t id = container->getId();
        if (containers.count(id) != 0) {
            // The duplicate moves to a variable outside the locked block, so it is destroyed only
            // after the mutex is released.
            refused = std::move(container);
        } else {
            containers.emplace(id, std::move(container));
        }
    }
}

void HexContainerManager::replaceContainer(std::unique_ptr<HexContainer> container) {
    if (!container) return;
    std::unique_ptr<HexContainer> replaced; // destroyed after the lock is released
    {
        std::lock_guard<std::mutex> lock(mutex);
        // For an id not yet filed, operator[] makes an empty entry, so the pointer moved out is
        // null and nothing is destroyed.
        std::unique_ptr<HexContainer>& slot = containers[container->getId()];
        replaced = std::move(slot);
        slot = std::move(container);
    }
}

HexContainer* HexContainerManager::findContainer(uint64_t containerId) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = containers.find(containerId);
    return found == containers.end() ? nullptr : found->second.get();
}

HexContainer* HexContainerManager::getContainer(uint64_t containerId) const {
    if (HexContainer* found = findContainer(containerId)) {
        return found;
    }
    // Id 0 means no container, so asking for it is not announced as a mistake.
    if (containerId != 0) {
        EventHandler::addEvent(HexEvent::makeContainerInvalidEvent(containerId));
    }
    return emptyContainer();
}

bool HexContainerManager::isContainer(uint64_t containerId) const { return findContainer(containerId) != nullptr; }

std::optional<HexContainerManager::Snapshot> HexContainerManager::getContainerSnapshot(uint64_t containerId) const {
    // Held until the vectors are copied: taking a container out of the map needs the same mutex,
    // so the one found here stays alive. Slot writes do not take it and may fall between two
    // loads.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = containers.find(containerId);
    if (found == containers.end()) {
        return std::nullopt;
    }
    const HexContainer& container = *found->second;
    return Snapshot{container.getId(), container.getItemOwner(), container.getCreatureOwner(),
                    container.getAllSlots(), container.getAllSlotsTypes()};
}

void HexContainerManager::removeContainer(uint64_t containerId) {
    HexContainer* container = findContainer(containerId);
    if (container == nullptr) {
        return;
    }
    // Without the lock: erasing an item looks containers up again.
    HexItemMovementHandler* mover = world != nullptr ? world->getItemMovementHandler() : nullptr;
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        const uint64_t itemId = container->getItemOnSlot(slot);
        if (itemId == 0) continue;
        if (mover != nullptr) {
            mover->eraseItem(itemId);
        } else if (world != nullptr) {
            // Clearing comes first, so the reweighing it triggers no longer counts the item and
            // the slot does not keep an id that is being erased.
            container->setItemOnSlot(slot, 0);
            world->eraseItem(itemId);
        }
    }
    std::unique_ptr<HexContainer> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Looked up afresh because erasing the items ran other code without the lock. If the
        // container has gone meanwhile, no second deletion is announced.
        auto found = containers.find(containerId);
        if (found == containers.end()) {
            return;
        }
        // Destroyed under the lock, so no snapshot is being copied from it.
        dropped = std::move(found->second);
        containers.erase(found);
        dropped.reset();
    }
    EventHandler::addEvent(HexEvent::makeContainerDeletedEvent(containerId));
}

void HexContainerManager::updateContainerWeight(uint64_t containerId) {
    // Nesting never loops (a container is never put inside itself), but a
    // corrupt save could make it; the walk ends after as many steps as there
    // are containers.
    size_t steps = 0;
    // With 3 containers filed the test passes for steps 0 to 3, so a loop ends after four rounds,
    // one more than the longest chain without a loop needs.
    while (steps++ <= containers.size()) {
        HexContainer* container = findContainer(containerId);
        if (container == nullptr) {
            return;
        }
        const uint64_t ownerId = container->getItemOwner();
        if (ownerId == 0) {
            return;
        }
        // The weight is rebuilt from the slots, not adjusted by a difference, so repeated calls
        // give the same result. For a bag whose definition weighs 50, holding items of 30 and 20,
        // the owner gets 100. The sum is 64-bit so that adding many 32-bit weights does not
        // overflow on the way.
        int64_t sum = 0;
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            if (const uint64_t itemId = container->getItemOnSlot(slot); itemId != 0) {
                sum += world->getItem(itemId)->getProperty(HexItem::WEIGHT);
            }
        }
        HexItem* owner = world->getItem(ownerId);
        // The invalid item is shared by every unknown id, so a weight must not be written to it.
        if (owner == HexItem::getInvalidItem()) {
            return;
        }
        // Going through uint32_t stops sign extension: a stored -1 becomes 4294967295, not the
        // largest 64-bit value.
        const auto typeId = static_cast<uint64_t>(static_cast<uint32_t>(owner->getProperty(HexItem::TYPE)));
        sum += HexItemLibrary::getInstance()->getItemTypeProperties(typeId)[HexItem::WEIGHT];
        owner->setProperty(HexItem::WEIGHT, static_cast<int32_t>(sum));
        if (owner->getLocationType() != HexItem::ON_CONTAINER) {
            return;
        }
        // The next round weighs the outer container and reads the weight just stored, which is why
        // the climb must run from the inside out.
        containerId = owner->getPosContainerId();
    }
}
