/*
 * Runs a repeating cycle that makes an item request the use of one of its own abilities. The event
 * that names the item starts the cycle through scheduleStep, which either runs a step at once or
 * subscribes to a later tick. Each step, processUseTickEvent, posts a request if it can and then
 * calls scheduleStep again. At most one step is pending, held in useTickSubscription.
 */
#include "abilities/SelfUseAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

#include <string>

SelfUseAbility::SelfUseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                               uint64_t iconId, uint64_t instanceId, uint32_t useDelay)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), useDelay(useDelay) {
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

SelfUseAbility::~SelfUseAbility() = default;

HexAbility::ExecuteCheckResult SelfUseAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    // Refuses every direct use; the ability works through its tick cycle alone.
    return ABILITY_PASSIVE;
}

void SelfUseAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    // The first step comes one delay later: an item added at tick 1000 with a delay of 100 first
    // acts at 1100. With a delay of 0 the first step runs inside this call.
    scheduleStep(TickHandler::getInstance()->getTick() + useDelay);
}

void SelfUseAbility::scheduleStep(uint32_t tick) {
    // Dropping the handle of a pending step first, so one cycle runs at a time.
    useTickSubscription.reset();
    if (tick == TickHandler::getInstance()->getTick()) {
        // What a subscription to the current tick would do, without the
        // handle it returns replacing the one this step stores for the next.
        processUseTickEvent();
        return;
    }
    useTickSubscription =
        EventHandler::subscribeToTickEvent(tick, [this](HexEvent*) { processUseTickEvent(); }, subscriptionLabel());
}

void SelfUseAbility::processUseTickEvent() {
    const HexItem* item = getWorld()->getItem(itemId);
    if (item->getProperty(HexItem::VALID) != 1) {
        return;
    }
    // An item that is not on the ground only skips the request. The cycle goes on, so the item
    // starts acting once it is put down, without a new event.
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        uint64_t groundAbilityId = 0;
        // There is no break, so a later match replaces an earlier one: of ground, self, ground,
        // the third is chosen. The id stays 0 when none matches, and then nothing is requested.
        for (uint64_t abilityId : item->getAbilities()) {
            if (getWorld()->getAbility(abilityId)->getTargetType() == TARGET_GROUND) {
                groundAbilityId = abilityId;
            }
        }
        if (groundAbilityId != 0) {
            EventHandler::addEvent(HexEvent::makeAbilitySelfUseRequestEvent(groundAbilityId, item->getPosTerrain(),
                                                                            HexFace::Face(6), 0));
        }
    }
    // A delay of 0 steps once a tick: the next step is never the current tick.
    scheduleStep(TickHandler::getInstance()->getTick() + (useDelay == 0 ? 1 : useDelay));
}

void SelfUseAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.cooldown = 200;
    common.usableFromInventory = true;
    // The delay used when the definition has no USE_DELAY.
    uint32_t useDelay = 100;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["USE_DELAY"] = [&useDelay](const std::string& value) {
        useDelay = static_cast<uint32_t>(std::stoi(value));
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<SelfUseAbility>(library, common, useDelay);
}
