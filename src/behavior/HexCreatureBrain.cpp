#include "behavior/HexCreatureBrain.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "behavior/HexBehavior.h"
#include "behavior/HexCreaturePathLogger.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <string>

namespace {

const std::string& label(int line); // made once per line: the brain subscribes on every score report

} // namespace

HexCreatureBrain::HexCreatureBrain(HexWorld* world) : world(world) {}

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

void HexCreatureBrain::setAsMainBrain() {
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT, HexEvent::CREATURE_ID, creature,
        [this](HexEvent*) { startBrain(); }, label(__LINE__)));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT, HexEvent::CREATURE_ID, creature,
        [this](HexEvent*) { stopBrain(); }, label(__LINE__)));
}

void HexCreatureBrain::addBehavior(std::unique_ptr<HexBehavior> behavior) {
    behavior->initialize(creature, [this](unsigned long long behaviorId, int score) { updateScore(behaviorId, score); });
    const unsigned long long behaviorId = behavior->getId();
    // The score read now wins over any report made during initialize; that
    // report still leaves its decision for the next tick.
    scores[behaviorId] = behavior->getScore();
    addToPriorities(behaviorId);
    behaviors[behaviorId] = std::move(behavior);
    updateBehavior();
}

void HexCreatureBrain::setScoreCallback(std::function<void(int)> callback) { scoreCallback = std::move(callback); }

void HexCreatureBrain::updateScore(unsigned long long behaviorId, int score) {
    recordScore(behaviorId, score);
    const uint32_t next = TickHandler::getInstance()->getTick() + 1;
    // Storing the new handle destroys one already held for that tick, which
    // cancels it: the brain decides once per tick however many reports come.
    decisionSubscriptions[next] =
        EventHandler::subscribeToTickEvent(next, [this](HexEvent* event) { updateBehaviorTick(event); }, label(__LINE__));
}

void HexCreatureBrain::updateBehaviorTick(HexEvent*) {
    updateBehavior();
    // Reports made during the decision wait under the next tick and stay.
    decisionSubscriptions.erase(TickHandler::getInstance()->getTick());
}

void HexCreatureBrain::updateBehavior() {
    unsigned long long chosen = 0;
    int best = -1;
    for (std::size_t i = 0; i < priorities.size(); ++i) {
        const int score = priorityScores[i];
        if (score > 0) {
            chosen = priorities[i];
            best = score;
            break;
        }
    }
    if (!stopped && chosen != currentBehavior) {
        logSwitch(currentBehavior, chosen);
        if (currentBehavior != 0) {
            behaviors[currentBehavior]->stop();
        }
        if (chosen != 0 && chosen != currentBehavior) {
            behaviors[chosen]->start();
        }
        currentBehavior = chosen;
    }
    currentScore = best;
    if (scoreCallback) {
        scoreCallback(best);
    }
}

void HexCreatureBrain::startBrain() {
    stopped = false;
    updateBehavior();
}

void HexCreatureBrain::stopBrain() {
    stopped = true;
    for (auto& [behaviorId, behavior] : behaviors) {
        behavior->stop();
    }
    currentBehavior = 0;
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
    logger->addPathLog(creature, 0, "Brain: " + behaviorName(from) + " -> " + behaviorName(to));
}

void HexCreatureBrain::recordScore(unsigned long long behaviorId, int score) {
    scores[behaviorId] = score;
    for (std::size_t i = 0; i < priorities.size(); ++i) {
        if (priorities[i] == behaviorId) {
            priorityScores[i] = score;
        }
    }
}

void HexCreatureBrain::addToPriorities(unsigned long long behaviorId) {
    priorities.push_back(behaviorId);
    priorityScores.push_back(scores[behaviorId]);
}

std::string HexCreatureBrain::behaviorName(unsigned long long behaviorId) const {
    if (behaviorId == 0) {
        return "none";
    }
    auto found = behaviors.find(behaviorId);
    return found != behaviors.end() ? found->second->getName() : "none";
}

namespace {

const std::string& label(int line) {
    // Main thread only, like the brains.
    static std::map<int, std::string> made;
    auto [entry, isNew] = made.try_emplace(line);
    if (isNew) entry->second = "HexCreatureBrain:" + std::to_string(line);
    return entry->second;
}

} // namespace
