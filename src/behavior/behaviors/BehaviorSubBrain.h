// A whole brain held as one behaviour of another brain, under a condition:
// while the condition's score is positive it stands for its then-brain,
// otherwise for its optional else brain. Its score is the best score of the
// inner brain the condition selects. When its owner runs it, it starts that
// inner brain; when the condition changes sign while it runs, it swaps the
// inner brains at once. Inner brains keep deciding while stopped, so the
// score follows the selected brain whether or not it runs.
//
// Each level of nesting delays a decision by one tick: an inner behaviour
// that reports at tick t is decided by its brain at t + 1, which reports here
// and upward at once, and the owning brain decides at t + 2.
//
// The brain library builds it from a "subBrain" entry. Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <memory>
#include <string>

class HexCreatureBrain;

class BehaviorSubBrain : public HexBehavior {
public:
    // Takes the condition and the brains (the else brain may be null); name
    // is the then-brain's name.
    BehaviorSubBrain(HexWorld* world, std::unique_ptr<HexBehavior> condition, std::unique_ptr<HexCreatureBrain> thenBrain,
                     std::unique_ptr<HexCreatureBrain> elseBrain, std::string name);
    ~BehaviorSubBrain() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override;
    // "BehaviorSubBrain_" and the then-brain's name; the debug pages nest a
    // behaviour with this prefix under its owner.
    std::string getName() const override;
    // The then-brain, whichever inner brain runs.
    virtual HexCreatureBrain* getSubBrain() const;
    HexCreatureBrain* getElseBrain() const { return elseBrain.get(); }
    HexBehavior* getCondition() const { return condition.get(); }

    void updateSubBrainScore(int score);
    void updateElseSubBrainScore(int score);
    void updateConditionScore(unsigned long long conditionId, int score);

private:
    HexCreatureBrain* selectedBrain() const;
    void reportUpward();

    int conditionScore = -1;
    int thenBrainScore = -1;
    int elseBrainScore = -1;
    bool running = false;
    HexCreatureBrain* runningBrain = nullptr; // the inner brain this behaviour started; not owned
    std::string name;                         // the then-brain's name
    std::unique_ptr<HexBehavior> condition;
    std::unique_ptr<HexCreatureBrain> thenBrain;
    std::unique_ptr<HexCreatureBrain> elseBrain; // null when the entry names none
};
