/*
 * Chooses between two inner brains by the sign of a condition and passes the chosen one's score
 * upward. The condition and both brains report through callbacks into three stored scores, and
 * each report ends in reportUpward. runningBrain remembers which brain was started, so that stop
 * and a swap halt exactly that one.
 */
#include "behavior/behaviors/BehaviorSubBrain.h"

#include "behavior/HexCreatureBrain.h"

BehaviorSubBrain::BehaviorSubBrain(HexWorld* world, std::unique_ptr<HexBehavior> condition,
                                   std::unique_ptr<HexCreatureBrain> thenBrain,
                                   std::unique_ptr<HexCreatureBrain> elseBrain, std::string name)
    : HexBehavior(world),
      name(std::move(name)),
      condition(std::move(condition)),
      thenBrain(std::move(thenBrain)),
      elseBrain(std::move(elseBrain)) {
    // The parameter of the same name has been moved from and is empty here, so this-> is needed to
    // reach the member.
    if (this->thenBrain) {
        this->thenBrain->setScoreCallback([this](int score) { updateSubBrainScore(score); });
    }
    if (this->elseBrain) {
        this->elseBrain->setScoreCallback([this](int score) { updateElseSubBrainScore(score); });
    }
}

BehaviorSubBrain::~BehaviorSubBrain() {
    // Inner brains go without being stopped.
    elseBrain.reset();
    thenBrain.reset();
    condition.reset();
}

void BehaviorSubBrain::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    condition->initialize(creatureId,
                          [this](unsigned long long conditionId, int score) { updateConditionScore(conditionId, score); });
    // The score is read directly as well, so the first selection does not depend on the condition
    // having reported during its initialize.
    conditionScore = condition->getScore();
}

HexCreatureBrain* BehaviorSubBrain::selectedBrain() const {
    return conditionScore > 0 ? thenBrain.get() : elseBrain.get();
}

void BehaviorSubBrain::start() {
    running = true;
    // This is null when the condition is not positive and there is no else brain; the behaviour
    // then runs with nothing inside it.
    runningBrain = selectedBrain();
    if (runningBrain != nullptr) {
        runningBrain->startBrain();
    }
}

void BehaviorSubBrain::stop() {
    running = false;
    if (runningBrain != nullptr) {
        runningBrain->stopBrain();
        runningBrain = nullptr;
    }
    // Until an inner brain reports again, an existing selected brain reads as
    // wanting to run.
    thenBrainScore = 1;
    if (elseBrain) {
        elseBrainScore = 1;
    }
}

int BehaviorSubBrain::getScore() {
    if (conditionScore > 0) {
        return thenBrainScore;
    }
    return elseBrain ? elseBrainScore : -1;
}

std::string BehaviorSubBrain::getName() const { return "BehaviorSubBrain_" + name; }

HexCreatureBrain* BehaviorSubBrain::getSubBrain() const { return thenBrain.get(); }

// A report from the brain that is not selected is stored too, but what goes upward is still the
// selected brain's score.
void BehaviorSubBrain::updateSubBrainScore(int score) {
    thenBrainScore = score;
    reportUpward();
}

void BehaviorSubBrain::updateElseSubBrainScore(int score) {
    elseBrainScore = score;
    reportUpward();
}

void BehaviorSubBrain::updateConditionScore(unsigned long long, int score) {
    const bool wasTrue = conditionScore > 0;
    conditionScore = score;
    // Only a change of sign swaps brains: 1 to 5 keeps the running one, 1 to 0 switches to the
    // else brain. While stopped, only the stored score changes and start makes the selection.
    if (running && wasTrue != (score > 0)) {
        // The old brain is stopped before the new one starts, so the two never run side by side.
        if (runningBrain != nullptr) {
            runningBrain->stopBrain();
        }
        runningBrain = selectedBrain();
        if (runningBrain != nullptr) {
            runningBrain->startBrain();
        }
    }
    reportUpward();
}

void BehaviorSubBrain::reportUpward() { reportScore(getScore()); }
