/*
 * Records one claiming city per item and reports when a claimed item reaches an outsider. Claims
 * come in through setItemClaim, called from outside, by the task handler after a floor test, or by
 * the split handler passing a claim on. Container updates and splits then find who carries the
 * item and compare that creature's city with the claimer. City id 0 means "no city" throughout,
 * and setting it is also how a claim is erased.
 */
#include "cities/HexCityItemClaimTracker.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "tasks/task_types/HexPickItemTask.h"

#include <string>

HexCityItemClaimTracker::HexCityItemClaimTracker(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TASK_ASSIGNED_EVENT, [this](HexEvent* event) { processTaskAssignedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_STACK_SPLIT_EVENT, [this](HexEvent* event) { processItemStackSplitEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CONTAINER_UPDATE_EVENT, [this](HexEvent* event) { processContainerUpdateEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::ITEM_DELETED_EVENT, [this](HexEvent* event) { processItemDeletedEvent(event); }, subscriptionLabel()));
}

// The callbacks use itemClaims, which is declared after the subscriptions and so destroyed before
// them; the subscriptions therefore go first here.
HexCityItemClaimTracker::~HexCityItemClaimTracker() { subscriptions.clear(); }

void HexCityItemClaimTracker::setItemClaim(uint64_t itemId, uint64_t cityId) {
    if (cityId == 0) {
        itemClaims.erase(itemId);
        return;
    }
    // try_emplace leaves an existing entry as it is: if city 1 holds the claim, a call for city 2
    // changes nothing. Handing an item over takes a call with 0 first.
    itemClaims.try_emplace(itemId, cityId);
}

uint64_t HexCityItemClaimTracker::getItemClaimer(uint64_t itemId) const {
    auto found = itemClaims.find(itemId);
    return found == itemClaims.end() ? 0 : found->second;
}

void HexCityItemClaimTracker::processTask(uint64_t taskId, uint64_t cityId) {
    const HexTaskManager* tasks = world->getTaskManager();
    if (tasks == nullptr) {
        return;
    }
    const HexTask* task = tasks->getTask(taskId);
    // A multi task is walked recursively, so picks nested in inner multi tasks are found too. The
    // casts give null for a null task, which then claims nothing.
    if (const auto* multi = dynamic_cast<const HexMultiTask*>(task)) {
        for (uint64_t subtaskId : multi->getAllTasks()) {
            processTask(subtaskId, cityId);
        }
    }
    if (const auto* pick = dynamic_cast<const HexPickItemTask*>(task)) {
        claimIfOnCityFloor(pick->itemId, cityId);
    }
}

void HexCityItemClaimTracker::claimIfOnCityFloor(uint64_t itemId, uint64_t cityId) {
    HexCityManager* cities = world->getCityManager();
    if (cities == nullptr) {
        return;
    }
    // The tile is that of the outermost holder, so an item in a container is judged by where the
    // container is. An item without a tile gets no claim.
    const auto [found, tile] = HexItemReachabilityCalculator::getItemTile(world, world->getItem(itemId));
    if (found && cities->getCity(cityId)->isTileInCity(tile)) {
        setItemClaim(itemId, cityId);
    }
}

// A result of 0 can't equal a real claimer, so a creature without a city counts as an outsider to
// every claiming city.
uint64_t HexCityItemClaimTracker::cityOf(uint64_t creatureId) const {
    const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker();
    return inhabitants != nullptr ? inhabitants->getCreatureCity(creatureId) : 0;
}

// A container belongs either to a creature directly or to an item such as a bag; in the second
// case the carrier is whoever holds that item.
uint64_t HexCityItemClaimTracker::containerCarrier(uint64_t containerId) const {
    const HexContainerManager* containers = world->getContainerManager();
    if (containers == nullptr) {
        return 0;
    }
    const HexContainer* container = containers->getContainer(containerId);
    if (const uint64_t owner = container->getOwnerCreature(); owner != 0) {
        return owner;
    }
    const uint64_t ownerItem = container->getOwnerItem();
    return ownerItem != 0 ? HexItemReachabilityCalculator::getItemOwnerCreature(world, world->getItem(ownerItem)) : 0;
}

void HexCityItemClaimTracker::processTaskAssignedEvent(HexEvent* event) {
    const uint64_t taskId = event->getValue<uint64_t>(HexEvent::TASK_ID);
    const uint64_t cityId = event->getValue<uint64_t>(HexEvent::CITY_ID);
    // City 0 must stop here: passed on, it would reach setItemClaim as an order to erase.
    if (cityId != 0) {
        processTask(taskId, cityId);
    }
}

void HexCityItemClaimTracker::processContainerUpdateEvent(HexEvent* event) {
    const uint64_t containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const uint64_t itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t claimer = getItemClaimer(itemId);
    if (claimer == 0) {
        return;
    }
    const uint64_t carrier = containerCarrier(containerId);
    // On the ground, in an unowned chest, or in a citizen's hands: still the city's.
    if (carrier == 0 || cityOf(carrier) == claimer) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeCityItemStolenEvent(claimer, itemId, carrier));
    // Dropping the claim after the report makes one theft raise one event; later moves of the item
    // stop at the claimer test above.
    setItemClaim(itemId, 0);
}

void HexCityItemClaimTracker::processItemStackSplitEvent(HexEvent* event) {
    const uint64_t oldItemId = event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID);
    const uint64_t newItemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const uint64_t claimer = getItemClaimer(oldItemId);
    if (claimer == 0) {
        return;
    }
    const HexItem* newStack = world->getItem(newItemId);
    // Only a stack inside a container can have a carrier here; any other location counts as not
    // carried.
    const uint64_t carrier = newStack->getLocationType() == HexItem::ON_CONTAINER
                                 ? HexItemReachabilityCalculator::getItemOwnerCreature(world, newStack)
                                 : 0;
    // Example: stack 7, claimed by city 1, splits off stack 9. Uncarried, 9 is claimed by city 1
    // too; with a citizen of city 1, nothing happens; with an outsider, the event names 7, whose
    // claim stays.
    if (carrier == 0) {
        setItemClaim(newItemId, claimer);
        return;
    }
    // The claimed stack is the one reported; the split-off part stays unclaimed.
    if (cityOf(carrier) != claimer) {
        EventHandler::addEvent(HexEvent::makeCityItemStolenEvent(claimer, oldItemId, carrier));
    }
}

void HexCityItemClaimTracker::processItemDeletedEvent(HexEvent* event) {
    setItemClaim(event->getValue<uint64_t>(HexEvent::ITEM_ID), 0);
}
