// What the one-shot item target setters share: a chosen item published under
// a target name of the creature's brain. A new choice raises the score to 1;
// started, the setter writes the named target (0 included) and reports -1;
// while it runs, a new choice is written at once. Subclasses decide which
// items are candidates and which of them to choose.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <set>

class BehaviorItemTargetSetter : public HexBehavior {
public:
    BehaviorItemTargetSetter(HexWorld* world, unsigned long long targetNameId);

    void start() override;
    void stop() override;
    int getScore() override { return score; }
    // Whether the item may be chosen; the plain setters take any listed item.
    virtual bool custom_target_constraint(unsigned long long itemId);

    unsigned long long getTargetNameId() const { return targetNameId; }
    uint64_t getChosenItem() const { return chosenItem; }
    const std::set<uint64_t>& getCandidates() const { return candidates; }

protected:
    // Makes the item (0 for none) the choice: nothing happens when it already
    // is; otherwise it is published at once while the setter runs, or
    // announced with a score of 1.
    void choose(uint64_t itemId);

    std::set<uint64_t> candidates;

private:
    // Publishes the choice and reports -1.
    void setTarget();

    int score = -1;
    bool started = false;
    unsigned long long targetNameId; // interned text of the target name
    uint64_t chosenItem = 0;         // 0 for none
};
