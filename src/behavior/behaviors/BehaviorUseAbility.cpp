/*
 * Rates one ability of one creature as usable (1) or not (-1) and queues requests to use it. The
 * check, updateScore, stores the instance it found in foundAbility, and useAbility reads it from
 * there, so a check has to come before a use. Checks are set off by initialize, by ability updates
 * of the creature and by a tick timer. Each use lowers the score and arms that timer again, which
 * keeps a running behaviour going. The static helpers keep no state and also serve
 * BehaviorUseAbilityOnCreature.
 */
#include "behavior/behaviors/BehaviorUseAbility.h"

#include "Diagnostics.h"
#include "HexStackTracer.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

BehaviorUseAbility::BehaviorUseAbility(HexWorld* world, unsigned long long abilityTypeId)
    : HexBehavior(world), abilityTypeId(abilityTypeId) {}

// The callbacks of these subscriptions capture this, so they are dropped before the rest of the
// object goes.
BehaviorUseAbility::~BehaviorUseAbility() {
    recheck.reset();
    ownSubscriptions.clear();
}

void BehaviorUseAbility::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    // Clearing first keeps a repeated initialize from leaving a second subscription behind,
    // perhaps for another creature.
    ownSubscriptions.clear();
    ownSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel()));
    // The score starts at -1 and setScore reports changes only, so this first check reports just
    // when the ability is usable.
    updateScore();
}

void BehaviorUseAbility::start() {
    running = true;
    useAbility();
}

uint64_t BehaviorUseAbility::findAbility(HexWorld* world, uint64_t creatureId, uint64_t abilityTypeId) {
    for (uint64_t abilityId : world->getCreature(creatureId)->getAbilities()) {
        if (world->getAbility(abilityId)->getTypeId() == abilityTypeId) {
            return abilityId;
        }
    }
    return 0;
}

std::pair<HexCoord, uint64_t> BehaviorUseAbility::aimOf(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                                        uint64_t targetCreature) {
    switch (ability->getTargetType()) {
    case HexAbility::TARGET_GROUND: {
        const HexCreature* self = world->getCreature(creatureId);
        const auto facing = static_cast<HexCoord2d::HexDirection>(
            self->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES));
        const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(facing);
        const HexCoord& pos = self->getPos();
        // Only the column changes, the level stays: from (4, 7, 2) with a step of (1, 0) the aim
        // is (5, 7, 2).
        return {HexCoord(pos.q + step.q, pos.r + step.r, pos.z), 0};
    }
    case HexAbility::TARGET_CREATURE: return {HexCoord(), targetCreature};
    default: return {HexCoord(), 0};
    }
}

void BehaviorUseAbility::warnMissing(const char* source, int line, uint64_t abilityTypeId, HexWorld* world,
                                     uint64_t creatureId, bool withStack) {
    // Going through 32 bits stops sign extension: a property of -2 becomes 4294967294, not a
    // 64-bit id with its upper half set.
    const uint64_t type = static_cast<uint64_t>(static_cast<uint32_t>(
        world->getCreature(creatureId)->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)));
    DiagnosticLine::warning(source, line)
        << "Ability " << HexAbilityLibrary::getInstance()->getAbilityName(abilityTypeId) << " not found on creature "
        << HexCreatureLibrary::getInstance()->getCreatureName(type);
    if (withStack) {
        HexStackTracer::printStack(1);
    }
}

void BehaviorUseAbility::setScore(int next) {
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void BehaviorUseAbility::scheduleRecheck(uint32_t delay, std::string_view label) {
    // The assignment replaces a pending re-check: with one due at tick 500, a call at tick 450
    // with delay 100 leaves only the one at 550.
    recheck = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + delay, [this](HexEvent* event) { processTickEvent(event); }, label);
}

void BehaviorUseAbility::updateScore() {
    foundAbility = findAbility(world, creature, abilityTypeId);
    // Without the ability no re-check is armed here; the next ability update of the creature
    // checks again.
    if (foundAbility == 0) {
        warnMissing("BehaviorUseAbility", 160, abilityTypeId, world, creature, true);
        setScore(-1);
        return;
    }
    HexAbility* ability = world->getAbility(foundAbility);
    const auto [pos, target] = aimOf(world, creature, ability, world->getCreature(creature)->getTarget());
    if (ability->canExecute(creature, pos, HexFace::FACE_TOP, target) == HexAbility::CAN_EXECUTE) {
        setScore(1);
        return;
    }
    // With 250 ticks of cooldown left the next look is 350 ticks away; a failure for another
    // reason, with no cooldown, is looked at again after 100.
    scheduleRecheck(ability->getRemainingCooldown() + RECHECK_DELAY, subscriptionLabel());
    setScore(-1);
}

void BehaviorUseAbility::useAbility() {
    if (foundAbility != 0) {
        HexAbility* ability = world->getAbility(foundAbility);
        // The combat target is read afresh, as it may have changed since the check.
        const auto [pos, target] = aimOf(world, creature, ability, world->getCreature(creature)->getTarget());
        EventHandler::addEvent(
            HexEvent::makeAbilityUseRequestEvent(creature, foundAbility, pos, HexFace::FACE_TOP, target));
    }
    // Reported even if the score is already -1, which setScore would swallow.
    score = -1;
    reportScore(score);
    // Replaces the delay a failed check may just have set, so after a use the wait is 100 ticks
    // whatever the cooldown.
    scheduleRecheck(RECHECK_DELAY, subscriptionLabel());
}

void BehaviorUseAbility::processAbilityUpdateEvent(HexEvent*) { updateScore(); }

void BehaviorUseAbility::processTickEvent(HexEvent*) {
    updateScore();
    // While running, a use follows whatever the score says; it sends a request as long as the
    // ability was found.
    if (running) {
        useAbility();
    }
}
