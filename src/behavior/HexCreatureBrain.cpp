/*
 * Turns the scores that behaviours report into one running behaviour for a creature. A report
 * enters through updateScore or updateScoreAt, is written into the score list and leaves a
 * decision subscribed for the next tick; updateBehaviorTick then runs updateBehavior, which
 * switches behaviours and passes the result to the score callback. The id, score and pointer
 * vectors share one index, so they must grow together, while the id-keyed map owns the behaviours.
 * setCreature has to come first, because both the event filters and the behaviours are set up with
 * the creature id held at that moment.
 */
#include "behavior/HexCreatureBrain.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexBehavior.h"
#include "behavior/HexCreaturePathLogger.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <string>

HexCreatureBrain::HexCreatureBrain(HexWorld* world) : world(world) {}

// The subscriptions go first because their callbacks capture this brain, and the score callback
// goes before the behaviours so that nothing is passed upward during teardown.
HexCreatureBrain::~HexCreatureBrain() {
    subscriptions.clear();
    decisionSubscriptions.clear();
    scoreCallback = nullptr;
    scores.clear();
    // Behaviours go without a final stop.
    behaviors.clear();
}

void HexCreatureBrain::setCreature(unsigned long long creatureId) {
    creature = creatureId;
    if (world == nullptr) {
        return;
    }
    HexCreature* found = world->getCreature(creatureId);
    // The shared placeholder creature stands for every unknown id and must
    // never change.
    if (found != HexCreature::getInvalidCreature()) {
        found->disableMoveQueue();
    }
}

// The held subscriptions keep these requests arriving. Without this call the brain changes between
// stopped and started only through direct calls, as an inner brain does.
void HexCreatureBrain::setAsMainBrain() {
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT, HexEvent::CREATURE_ID, creature,
        [this](HexEvent*) { startBrain(); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT, HexEvent::CREATURE_ID, creature,
        [this](HexEvent*) { stopBrain(); }, subscriptionLabel()));
}

// The place is read before initialize and matches the index the push_backs below fill. With two
// behaviours present, the third gets place 2; a report it makes during initialize finds only
// places 0 and 1, so it is not stored.
void HexCreatureBrain::addBehavior(std::unique_ptr<HexBehavior> behavior) {
    const std::size_t at = priorities.size();
    behavior->initialize(
        creature, [this, at](unsigned long long behaviorId, int score) { updateScoreAt(at, behaviorId, score); });
    const unsigned long long behaviorId = behavior->getId();
    // The score read now wins over any report made during initialize; that
    // report still leaves its decision for the next tick.
    priorities.push_back(behaviorId);
    priorityScores.push_back(behavior->getScore());
    // The raw pointer is taken before ownership moves into the map; the move leaves the behaviour
    // at the same address, so the pointer stays valid as long as the map holds it.
    priorityBehaviors.push_back(behavior.get());
    behaviors[behaviorId] = std::move(behavior);
    updateBehavior();
}

void HexCreatureBrain::setScoreCallback(std::function<void(int)> callback) { scoreCallback = std::move(callback); }

void HexCreatureBrain::updateScore(unsigned long long behaviorId, int score) {
    recordScore(behaviorId, score);
    scheduleDecision();
}

void HexCreatureBrain::updateScoreAt(std::size_t at, unsigned long long behaviorId, int score) {
    recordScoreAt(at, behaviorId, score);
    scheduleDecision();
}

void HexCreatureBrain::scheduleDecision() {
    const uint32_t next = TickHandler::getInstance()->getTick() + 1;
    // The new subscription is made before the one it replaces is dropped.
    std::unique_ptr<EventSubscription> decision = EventHandler::subscribeToTickEvent(
        next, [this](HexEvent* event) { updateBehaviorTick(event); }, subscriptionLabel());
    // Finds the first entry not earlier than the wanted tick, which keeps the list ascending.
    // While tick 10 is being dispatched its entry is still held, so a new report goes behind it
    // under 11 or replaces the 11 already there.
    auto found = std::lower_bound(decisionSubscriptions.begin(), decisionSubscriptions.end(), next,
                                  [](const auto& entry, uint32_t tick) { return entry.first < tick; });
    if (found != decisionSubscriptions.end() && found->first == next) {
        found->second = std::move(decision);
    } else {
        decisionSubscriptions.emplace(found, next, std::move(decision));
    }
}

// The decision runs before its own subscription is looked up and dropped, so the callback being
// executed stays held until the switching is done.
void HexCreatureBrain::updateBehaviorTick(HexEvent*) {
    updateBehavior();
    // Reports made during the decision wait under the next tick and stay.
    const uint32_t now = TickHandler::getInstance()->getTick();
    auto found = std::find_if(decisionSubscriptions.begin(), decisionSubscriptions.end(),
                              [now](const auto& entry) { return entry.first == now; });
    if (found != decisionSubscriptions.end()) {
        // Taken out of the list before it is dropped: dropping it runs no code
        // of this brain, but the list stays whole whatever it runs.
        std::unique_ptr<EventSubscription> done = std::move(found->second);
        decisionSubscriptions.erase(found);
    }
}

// Order beats size: scores of 0, 5 and 90 choose the second behaviour and give a best of 5. With
// no positive score, chosen stays 0 and best stays -1, which stops whatever was running.
void HexCreatureBrain::updateBehavior() {
    unsigned long long chosen = 0;
    std::size_t chosenAt = 0;
    int best = -1;
    for (std::size_t i = 0; i < priorityScores.size(); ++i) {
        const int score = priorityScores[i];
        if (score > 0) {
            chosen = priorities[i];
            chosenAt = i;
            best = score;
            break;
        }
    }
    // A behaviour that stays the choice is not restarted when its score changes. The old one is
    // stopped before the new one starts, and currentBehavior changes only after both calls.
    if (!stopped && chosen != currentBehavior) {
        logSwitch(currentBehavior, chosen);
        if (currentBehavior != 0) {
            running->stop();
        }
        HexBehavior* next = chosen != 0 ? priorityBehaviors[chosenAt] : nullptr;
        if (next != nullptr) {
            next->start();
        }
        currentBehavior = chosen;
        running = next;
    }
    // Reached even when nothing switched or the brain is stopped, so an outer brain can weigh an
    // inner one before starting it.
    currentScore = best;
    if (scoreCallback) {
        scoreCallback(best);
    }
}

void HexCreatureBrain::startBrain() {
    stopped = false;
    updateBehavior();
}

// The flag is set before the loop, so a decision made while behaviours stop cannot start one.
// Clearing currentBehavior lets the next startBrain start the same behaviour again, since the
// choice then differs from 0.
void HexCreatureBrain::stopBrain() {
    stopped = true;
    for (auto& [behaviorId, behavior] : behaviors) {
        behavior->stop();
    }
    currentBehavior = 0;
    running = nullptr;
}

HexBehavior* HexCreatureBrain::getCurrentBehavior() const {
    auto found = behaviors.find(currentBehavior);
    if (currentBehavior != 0 && found != behaviors.end()) {
        return found->second.get();
    }
    // Built once with the first asking brain's world and kept for the process.
    static HexBehavior placeholder(world);
    return &placeholder;
}

void HexCreatureBrain::logSwitch(unsigned long long from, unsigned long long to) const {
    if (world == nullptr) {
        return;
    }
    HexCreaturePathLogger* logger = world->getCreaturePathLogger();
    if (logger == nullptr || !logger->isRunning()) {
        return;
    }
    // The 0 stands where the creature mover passes its path mover's id, as a brain switch belongs
    // to no path.
    logger->addPathLog(creature, 0, "Brain: " + behaviorName(from) + " -> " + behaviorName(to));
}

// Walks the whole order to find the id; an id that is not in it changes nothing.
void HexCreatureBrain::recordScore(unsigned long long behaviorId, int score) {
    for (std::size_t i = 0; i < priorities.size(); ++i) {
        if (priorities[i] == behaviorId) {
            priorityScores[i] = score;
        }
    }
}

void HexCreatureBrain::recordScoreAt(std::size_t at, unsigned long long behaviorId, int score) {
    // The id is compared as well as the place, so a score is never written to another behaviour's
    // slot; on a mismatch the search by id takes over.
    if (at < priorities.size() && priorities[at] == behaviorId) {
        priorityScores[at] = score;
        return;
    }
    recordScore(behaviorId, score);
}

// The map is rebuilt on each call, so a reference kept from an earlier call shows the new contents
// after the next one.
const std::map<unsigned long long, int>& HexCreatureBrain::getAllBehaviorScores() const {
    scores.clear();
    for (std::size_t i = 0; i < priorities.size(); ++i) {
        scores[priorities[i]] = priorityScores[i];
    }
    return scores;
}

std::string HexCreatureBrain::behaviorName(unsigned long long behaviorId) const {
    if (behaviorId == 0) {
        return "none";
    }
    auto found = behaviors.find(behaviorId);
    return found != behaviors.end() ? found->second->getName() : "none";
}
