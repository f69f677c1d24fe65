/*
 * Remembers the ticks of recent attacks by creatures that are not on the list, and proposes an
 * attacker once it has struck often enough. An attack leads to updateScore, which stores the pick
 * and reports 1; start then requests it as target and reports -1. A failed path to that target
 * withdraws the request if the attacker has meanwhile gone quiet. Here the list exempts creatures,
 * while in BehaviorSetTarget it names the targets.
 */
#include "behavior/behaviors/BehaviorSetTargetWhenAttacked.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <iterator>

BehaviorSetTargetWhenAttacked::BehaviorSetTargetWhenAttacked(HexWorld* world, int minAttacks,
                                                             unsigned long long creatureListId)
    : HexBehavior(world), creatureListId(creatureListId), minAttacks(minAttacks) {}

// The callbacks capture this and subscriptions is inherited, so it is cleared before attackers is
// destroyed.
BehaviorSetTargetWhenAttacked::~BehaviorSetTargetWhenAttacked() { subscriptions.clear(); }

void BehaviorSetTargetWhenAttacked::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ATTACK_START_EVENT, HexEvent::TARGET_ID, creatureId,
        [this](HexEvent* event) { processAttackEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::PATH_FOUND_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processPathFoundEvent(event); }, subscriptionLabel()));
}

void BehaviorSetTargetWhenAttacked::start() {
    // While this is set, updateScore makes no new pick, so chosenAttacker stays as it is until
    // stop.
    running = true;
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, chosenAttacker));
    score = -1;
    // Kept so that processPathFoundEvent can tell this behaviour's own request from targets set
    // elsewhere.
    requestedTarget = chosenAttacker;
    reportScore(score);
}

void BehaviorSetTargetWhenAttacked::stop() { running = false; }

void BehaviorSetTargetWhenAttacked::processAttackEvent(HexEvent* event) {
    const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (isOnCreatureList(attacker, creatureListId)) {
        return;
    }
    // One tick is stored per attack, so the length of the vector is the number of attacks
    // remembered.
    attackers[attacker].push_back(TickHandler::getInstance()->getTick());
    updateScore();
}

void BehaviorSetTargetWhenAttacked::clearAttackersList() {
    const uint32_t now = TickHandler::getInstance()->getTick();
    for (auto entry = attackers.begin(); entry != attackers.end();) {
        std::erase_if(entry->second, [now](uint32_t tick) { return now - tick > ATTACK_MEMORY; });
        // Attackers without a remembered attack leave the map, so its size counts only recent ones
        // and a look-up means a recent attack. erase returns the next entry, which keeps the loop
        // valid.
        entry = entry->second.empty() ? attackers.erase(entry) : std::next(entry);
    }
}

void BehaviorSetTargetWhenAttacked::updateScore() {
    clearAttackersList();
    const uint64_t current = world->getCreature(creature)->getTarget();
    // A current target that attacked recently is kept, even if others have attacked more often.
    if (running || (current != 0 && attackers.count(current) != 0)) {
        return;
    }
    // Drawn with replacement, as many times as there are attackers: a
    // qualifying attacker may be missed, which keeps the choice cheap and
    // lets a later attack decide.
    const int32_t count = static_cast<int32_t>(attackers.size());
    // With two attackers of which one qualifies, each draw misses with chance 1/2 and both miss
    // with 1/4. With no attackers the loop does not run, so the range 0 to -1 is never drawn from.
    for (int32_t draw = 0; draw < count; ++draw) {
        const auto entry = std::next(attackers.begin(), HexRandom::getUniformInt(0, count - 1));
        // Compared unsigned, so a negative count never lets anyone qualify.
        if (static_cast<uint64_t>(entry->second.size()) >= static_cast<uint64_t>(static_cast<int64_t>(minAttacks))) {
            chosenAttacker = entry->first;
            score = 1;
            reportScore(score);
            return;
        }
    }
}

void BehaviorSetTargetWhenAttacked::processPathFoundEvent(HexEvent* event) {
    const uint64_t target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const bool valid = event->getValue<bool>(HexEvent::VALID);
    if (valid || target != requestedTarget) {
        return;
    }
    // The target may have changed since the request; clearing it then would undo another choice.
    if (world->getCreature(creature)->getTarget() != requestedTarget) {
        return;
    }
    clearAttackersList();
    // An attacker still within memory stays the target even without a path to it.
    if (attackers.count(target) != 0) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(creature, 0));
    // Makes a further failure report for the same creature end at the first test instead of
    // sending another request.
    requestedTarget = 0;
}
