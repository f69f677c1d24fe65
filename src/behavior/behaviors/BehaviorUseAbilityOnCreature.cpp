/*
 * Rates and uses one ability against a remembered creature, which arrives through target
 * announcements. An announcement stores the target, follows its moves and goes on to checkAndUse,
 * as do those moves and the tick timer; an ability update only renews the score. The check leaves
 * its find in foundAbility for the use that follows. Searching, aiming and warning are borrowed
 * from BehaviorUseAbility.
 */
#include "behavior/behaviors/BehaviorUseAbilityOnCreature.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "behavior/behaviors/BehaviorUseAbility.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorUseAbilityOnCreature::BehaviorUseAbilityOnCreature(HexWorld* world, unsigned long long abilityTypeId,
                                                           unsigned long long targetNameId)
    : HexBehavior(world), abilityTypeId(abilityTypeId), targetNameId(targetNameId) {}

BehaviorUseAbilityOnCreature::~BehaviorUseAbilityOnCreature() {
    targetMove.reset();
    recheck.reset();
    ownSubscriptions.clear();
}

void BehaviorUseAbilityOnCreature::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    ownSubscriptions.clear();
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel()));
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_TARGET_SET_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetSetEvent(event); }, subscriptionLabel()));
    // Until an announcement arrives target is 0, so this check ends early and reports nothing.
    updateScore();
}

void BehaviorUseAbilityOnCreature::start() {
    running = true;
    useAbility();
}

void BehaviorUseAbilityOnCreature::setScore(int next) {
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void BehaviorUseAbilityOnCreature::scheduleRecheck(uint32_t delay, std::string_view label) {
    recheck = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + delay, [this](HexEvent* event) { processTickEvent(event); }, label);
}

void BehaviorUseAbilityOnCreature::updateScore() {
    if (target == 0) {
        // Forgetting the ability matters while running: checkAndUse calls useAbility next, which
        // then queues no request.
        foundAbility = 0;
        setScore(-1);
        return;
    }
    foundAbility = BehaviorUseAbility::findAbility(world, creature, abilityTypeId);
    if (foundAbility == 0) {
        // The last argument leaves out the stack trace; this check can repeat at every move of the
        // target.
        BehaviorUseAbility::warnMissing("BehaviorUseAbilityOnCreature", 154, abilityTypeId, world, creature, false);
        setScore(-1);
        return;
    }
    HexAbility* ability = world->getAbility(foundAbility);
    if (ability->canExecute(creature, HexCoord(), HexFace::FACE_TOP, target) == HexAbility::CAN_EXECUTE) {
        setScore(1);
        return;
    }
    // With 40 ticks of cooldown left the next look comes after 140; a re-check already pending is
    // replaced.
    scheduleRecheck(ability->getRemainingCooldown() + BehaviorUseAbility::RECHECK_DELAY, subscriptionLabel());
    setScore(-1);
}

void BehaviorUseAbilityOnCreature::useAbility() {
    if (foundAbility != 0) {
        // aimOf passes the target on only for a creature-aimed ability; a ground ability gets the
        // cell in front of the creature and target 0.
        const auto [pos, aimed] = BehaviorUseAbility::aimOf(world, creature, world->getAbility(foundAbility), target);
        EventHandler::addEvent(
            HexEvent::makeAbilityUseRequestEvent(creature, foundAbility, pos, HexFace::FACE_TOP, aimed));
    }
    // Set directly and not through setScore, so that every use reports -1, even when the score was
    // -1 before.
    score = -1;
    reportScore(score);
    scheduleRecheck(BehaviorUseAbility::RECHECK_DELAY, subscriptionLabel());
}

void BehaviorUseAbilityOnCreature::checkAndUse() {
    // The check must come first, since it renews the foundAbility that useAbility reads. If it
    // fails and arms a long wait, a use right after it shortens that wait to 100 ticks.
    updateScore();
    if (running) {
        useAbility();
    }
}

void BehaviorUseAbilityOnCreature::processAbilityUpdateEvent(HexEvent*) { updateScore(); }

void BehaviorUseAbilityOnCreature::processTickEvent(HexEvent*) { checkAndUse(); }

void BehaviorUseAbilityOnCreature::processTargetMoveEvent(HexEvent*) { checkAndUse(); }

void BehaviorUseAbilityOnCreature::processTargetSetEvent(HexEvent* event) {
    target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    if (target != 0) {
        // Assigning drops the subscription to the former target, so only moves of the current one
        // set off a check.
        targetMove = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, target,
            [this](HexEvent* moved) { processTargetMoveEvent(moved); }, subscriptionLabel());
    } else {
        targetMove.reset();
    }
    // This also runs when the target was cleared: the score falls to -1, and a running behaviour
    // sends nothing but still arms its re-check.
    checkAndUse();
}
