/*
 * Raises the score at random moments and uses a randomly picked ability when started. The timer
 * runs from construction and arms itself again at each firing, whether or not the behaviour is
 * running. Both start and a firing while running go through useAndLower, whose call to useAbility
 * is the point where a derived class puts in its own choice and keeps the cycle.
 */
#include "behavior/behaviors/BehaviorUseRandomAbilities.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>

BehaviorUseRandomAbilities::BehaviorUseRandomAbilities(HexWorld* world, int maxDelay)
    : BehaviorUseRandomAbilities(world, maxDelay, subscriptionLabel()) {}

BehaviorUseRandomAbilities::BehaviorUseRandomAbilities(HexWorld* world, int maxDelay, SubscriptionLabel timerLabel)
    : HexBehavior(world), maxDelay(maxDelay), timerLabel(timerLabel) {
    // Reads maxDelay and timerLabel, so both must be set before this call.
    scheduleRandomDelay();
}

BehaviorUseRandomAbilities::~BehaviorUseRandomAbilities() { delay.reset(); }

void BehaviorUseRandomAbilities::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
}

void BehaviorUseRandomAbilities::start() {
    running = true;
    useAndLower();
}

void BehaviorUseRandomAbilities::useAndLower() {
    useAbility();
    score = -1;
    reportScore(score);
}

void BehaviorUseRandomAbilities::scheduleRandomDelay() {
    const int32_t third = maxDelay / 3;
    int32_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        // Adding three draws favours middling waits: a maxDelay of 100 gives draws of 1 to 33 and
        // a sum of 3 to 99, on average 51.
        sum += HexRandom::getUniformInt(1, third);
    }
    // An empty draw range answers 0; a firing at the current tick would run
    // inside this call and restart the timer without end.
    sum = std::max(sum, 1);
    delay = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + static_cast<uint32_t>(sum),
        [this](HexEvent* event) { processTickEvent(event); }, timerLabel);
}

void BehaviorUseRandomAbilities::processTickEvent(HexEvent*) {
    // Arming the next firing first keeps the cycle going whatever the score and the use do.
    scheduleRandomDelay();
    if (score != 1) {
        score = 1;
        reportScore(score);
    }
    // If the score callback answers the 1 by calling start, the ability has been used and the
    // score is -1 again; testing it here prevents a second use in the same firing.
    if (score == 1 && running) {
        useAndLower();
    }
}

void BehaviorUseRandomAbilities::useRandomAbility() {
    HexCreature* self = world->getCreature(creature);
    const std::vector<uint64_t>& abilities = self->getAbilities();
    if (abilities.empty()) {
        return;
    }
    for (int attempt = 0; attempt < PICK_ATTEMPTS; ++attempt) {
        const int32_t index = HexRandom::getUniformInt(0, static_cast<int32_t>(abilities.size()) - 1);
        const uint64_t abilityId = abilities[static_cast<std::size_t>(index)];
        HexAbility* ability = world->getAbility(abilityId);
        // Abilities with icon id 0 are passed over. Draws may repeat, so when all attempts hit
        // such abilities nothing is requested this time.
        if (ability->getIconId() == 0) {
            continue;
        }
        const uint64_t target = self->getTarget();
        HexCoord pos;
        if (ability->getTargetType() == HexAbility::TARGET_GROUND) {
            // Aims at the target's cell, or at the creature's own cell without a target; for other
            // kinds the position keeps its default.
            pos = target != 0 ? world->getCreature(target)->getPos() : self->getPos();
        }
        EventHandler::addEvent(
            HexEvent::makeAbilityUseRequestEvent(creature, abilityId, pos, HexFace::FACE_TOP, target));
        return;
    }
}
