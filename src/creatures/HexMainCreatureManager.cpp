/*
 * Revives main creatures on a tick timer and refills their inventories from their room's spawn
 * list. The creation event installs a death watch and a destruction watch per creature; a death
 * stores a one-shot tick subscription whose callback restores the creature and restarts its brain.
 * The per-creature maps share the creature id as key, and the destruction callback erases that id
 * from all of them together. Assigning to an existing key drops the older subscription, so a
 * repeated creation event or a second death is not handled twice.
 */
#include "creatures/HexMainCreatureManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexCreatureBrain.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "creatures/HexCreature.h"
#include "creatures/HexRespawnManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// The creature's inventory container id, its property widened with its sign.
uint64_t inventoryOf(const HexWorld* world, uint64_t creatureId) {
    // A stored -1 becomes 0xFFFFFFFFFFFFFFFF this way. Widening through uint32_t would give
    // 0x00000000FFFFFFFF, a different container id.
    return static_cast<uint64_t>(
            static_cast<int64_t>(world->getCreature(creatureId)->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
}

} // namespace

HexMainCreatureManager::HexMainCreatureManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MAIN_CREATURE_CREATED_EVENT, [this](HexEvent* event) { processMainCreatureCreatedEvent(event); },
        subscriptionLabel()));
}

// The stored callbacks capture this, so the subscriptions must not outlive the manager.
HexMainCreatureManager::~HexMainCreatureManager() {
    subscriptions.clear();
    reviveSubscriptions.clear();
    destroyedSubscriptions.clear();
    deathSubscriptions.clear();
}

// Runs for new creatures and again for known ones, whose watches are then swapped for fresh ones.
// The entry in deathSubscriptions is also what makes isMainCreature answer true.
void HexMainCreatureManager::processMainCreatureCreatedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    deathSubscriptions[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* death) { processDeathEvent(death); }, subscriptionLabel());
    destroyedSubscriptions[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* destroyed) { processCreatureDestroyedEvent(destroyed); }, subscriptionLabel());
    // A creature saved dead is revived, counted from the load.
    if (world->getCreature(creatureId)->getProperty(HexCreature::ALIVE, EFFECTIVE) == 0) {
        subscribeToReviveTick(creatureId);
    }
    // One carried item is enough to skip the gift here, so a loaded creature keeps what it was
    // saved with. The revival has no such test and tops up whatever is missing.
    if (hasEmptyInventory(creatureId)) {
        giveCreatureSpawnItems(creatureId);
    }
}

// The death watch stays in its map afterwards, so the next death of the same creature schedules a
// revival too.
void HexMainCreatureManager::processDeathEvent(HexEvent* event) {
    subscribeToReviveTick(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexMainCreatureManager::processCreatureDestroyedEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The bus keeps the running callback's entry until its dispatch returns.
    deathSubscriptions.erase(creatureId);
    destroyedSubscriptions.erase(creatureId);
    reviveSubscriptions.erase(creatureId);
    // From here on getReviveTick answers 0 for this id.
    reviveTicks.erase(creatureId);
}

void HexMainCreatureManager::subscribeToReviveTick(uint64_t creatureId) {
    // A player's creature that dies at tick 5000 is due at tick 6000, a citizen at tick 65000.
    const uint32_t delay = world->isPlayerCreature(creatureId) ? PLAYER_REVIVE_DELAY : CITIZEN_REVIVE_DELAY;
    // Near the end of the tick counter the revival stays on the last tick
    // rather than wrapping round to a tick long past, which would never come.
    const uint32_t tick = TickHandler::tickAfter(TickHandler::getInstance()->getTick(), delay);
    reviveTicks[creatureId] = tick;
    // The id travels in the capture, by value, because reviveCreature reads nothing from the tick
    // event.
    reviveSubscriptions[creatureId] = EventHandler::subscribeToTickEvent(
        tick, [this, creatureId](HexEvent* event) { reviveCreature(event, creatureId); }, subscriptionLabel());
}

// An entry stays after its revival has run, so a caller must compare the result with the current
// tick to tell a pending revival from a past one.
uint32_t HexMainCreatureManager::getReviveTick(uint64_t creatureId) const {
    auto found = reviveTicks.find(creatureId);
    return found != reviveTicks.end() ? found->second : 0;
}

HexCoord HexMainCreatureManager::findRevivePos(uint64_t creatureId) const {
    if (const HexRespawnManager* respawns = world->getRespawnManager()) {
        if (const std::optional<HexCoord> checkpoint = respawns->getCreatureRespawnPos(creatureId)) {
            return *checkpoint;
        }
    }
    const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker();
    HexCityManager* cities = world->getCityManager();
    // Without either manager there is no room to look up, and the world centre serves.
    if (inhabitants != nullptr && cities != nullptr) {
        const uint64_t cityId = inhabitants->getCreatureCity(creatureId);
        const uint64_t roomId = inhabitants->getCreatureRoom(creatureId);
        if (cityId != 0 && roomId != 0) {
            const std::set<HexCoord>& floors = cities->getCity(cityId)->getRoom(roomId)->getFloors();
            if (!floors.empty()) {
                HexCoord pos;
                // Cells are drawn with replacement, so one may come up twice. The bound keeps a
                // room without a walkable floor from looping for ever: the hundredth draw is then
                // returned as it is.
                for (int draw = 0; draw < FLOOR_DRAWS; ++draw) {
                    pos = HexRandom::randFromSet(floors);
                    if (world->getTerrain()->isTileWalkable(pos)) {
                        break;
                    }
                }
                return pos;
            }
        }
    }
    // Reached without a known checkpoint when the creature has no city or no room, or when its
    // room has no floor cells.
    return world->getGlobalCenter();
}

// Restores the creature in place under its old id: values first, then position, belongings and
// brain, and the events last, so that they are queued for a creature that is already alive and
// placed.
void HexMainCreatureManager::reviveCreature(HexEvent*, uint64_t creatureId) {
    // An id the world does not hold would write the shared placeholder creature.
    if (!world->isCreature(creatureId)) {
        return;
    }
    const HexCoord pos = findRevivePos(creatureId);
    HexCreature* creature = world->getCreature(creatureId);
    creature->setProperty(HexCreature::ALIVE, 1, EFFECTIVE);
    // The maximum is read at the revival, so a change made to it since the death counts. Stamina
    // and blue mana follow the same pattern.
    creature->setProperty(HexCreature::CURRENT_HEALTH, creature->getProperty(HexCreature::MAX_HEALTH, EFFECTIVE),
                          EFFECTIVE);
    creature->setProperty(HexCreature::CURRENT_STAMINA, creature->getProperty(HexCreature::MAX_STAMINA, EFFECTIVE),
                          EFFECTIVE);
    creature->setProperty(HexCreature::CURRENT_BLUE_MANA,
                          creature->getProperty(HexCreature::MAX_BLUE_MANA, EFFECTIVE), EFFECTIVE);
    creature->setProperty(HexCreature::MOVE_STATE, 0, EFFECTIVE);
    creature->setPos(pos);
    // Items still carried are kept; only item types missing from the inventory are added.
    giveCreatureSpawnItems(creatureId);
    HexCreatureBrain* brain = world->getBrain(creatureId);
    // Stopping before starting gives the brain a new start whether or not it was still running.
    brain->stopBrain();
    brain->startBrain();
    // When no direction is allowed, no move is requested.
    if (const auto direction = HexSuperPathFinder::pickRandomAllowedDirection(world, creatureId)) {
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(creatureId, *direction));
    }
    // This is the plain creation event, not the one that installs the watches; those are still in
    // place from before the death.
    EventHandler::addEvent(HexEvent::makeCreatureCreatedEvent(creatureId));
}

bool HexMainCreatureManager::hasEmptyInventory(uint64_t creatureId) const {
    const HexContainerManager* containers = world->getContainerManager();
    const uint64_t inventoryId = inventoryOf(world, creatureId);
    const HexContainer* inventory = containers->getContainer(inventoryId);
    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        // Item id 0 marks an empty slot.
        if (inventory->getItemOnSlot(slot) != 0) {
            return false;
        }
    }
    return true;
}

// The path runs from the creature to its city and room ids, from there to the room definition, and
// from that to an item list. A creature without a city or a room gets nothing.
void HexMainCreatureManager::giveCreatureSpawnItems(uint64_t creatureId) {
    const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker();
    HexCityManager* cities = world->getCityManager();
    if (inhabitants == nullptr || cities == nullptr) {
        return;
    }
    const uint64_t cityId = inhabitants->getCreatureCity(creatureId);
    const uint64_t roomId = inhabitants->getCreatureRoom(creatureId);
    if (cityId == 0 || roomId == 0) {
        return;
    }
    const HexCity* city = cities->getCity(cityId);
    // The lookup takes the city type as well as the room type, so the same kind of room can hand
    // out different items in different city types.
    const HexCityLibrary::RoomDef& roomDef =
            HexCityLibrary::getInstance()->getRoomDef(city->getTypeId(), city->getRoom(roomId)->getType());
    // Copied: giving an item must not depend on the list staying put.
    const std::set<uint64_t> itemTypes = HexItemListLibrary::getInstance()->getItemList(roomDef.spawnItems);
    // The set gives each type once, by ascending id, so a lower id gets first choice of a slot
    // that would suit several types.
    for (uint64_t itemTypeId : itemTypes) {
        giveCreatureSpawnItem(creatureId, itemTypeId);
    }
}

// Works in two passes over the slots: the first looks for an item of the type, the second for a
// place to put one. When no slot fits, nothing is given.
void HexMainCreatureManager::giveCreatureSpawnItem(uint64_t creatureId, uint64_t itemTypeId) {
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    const auto slotType =
            static_cast<HexItem::SlotType>(items->getItemTypeProperties(itemTypeId)[HexItem::SLOT_TYPE]);
    const uint64_t inventoryId = inventoryOf(world, creatureId);
    const HexContainer* inventory = world->getContainerManager()->getContainer(inventoryId);
    const int32_t slots = inventory->getNumSlots();
    if (slots == 0) {
        return;
    }
    // The whole inventory is searched before a slot is filled, since a matching item may lie
    // behind an empty slot.
    for (int32_t slot = 0; slot < slots; ++slot) {
        const uint64_t itemId = inventory->getItemOnSlot(slot);
        if (itemId != 0 && static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE)) == itemTypeId) {
            return;
        }
    }
    HexItemMovementHandler* mover = world->getItemMovementHandler();
    for (int32_t slot = 0; slot < slots; ++slot) {
        // The slot must be empty, accept the item's slot type and agree with the rule for
        // two-handed items, which looks at the inventory as a whole.
        if (inventory->getItemOnSlot(slot) != 0 ||
            !HexItemMovementHandler::verifySlotTypeConstraints(slotType, inventory->getSlotType(slot)) ||
            !mover->verifyTwoHandedConstraints(inventory, slot, slotType)) {
            continue;
        }
        // Made only once a slot is found, so a type that fits nowhere leaves no stray item in the
        // world.
        std::unique_ptr<HexItem> item = items->makeItem(world, itemTypeId, true);
        // Read before the move below, which leaves the pointer null.
        const uint64_t itemId = item->getId();
        world->addItem(std::move(item));
        // The mover is given only the id, so the world must hold the item first.
        mover->addItemToContainer(itemId, inventoryId, slot);
        return;
    }
}
