// Keeps one named creature target of the creature (brain keyword
// setCreatureTarget: target name, creature list) pointed at the nearest
// creature within 15 columns whose own looks (not its master's) are on the
// list: nearest by columns plus levels apart, ties to the lowest id. The
// named target lives in the world's creature target manager, whose
// announcements tell the other behaviours of the brain whom to act on; the
// creature's combat target is not touched. A named target that leaves, or
// changes its looks, is replaced by the nearest candidate, or by 0 when none
// is left.
//
// A one-shot setter: a better choice raises the score to 1; started, it
// writes the named target and reports -1; while it runs, a choice is written
// at once.
//
// Main thread only (event and proximity callbacks, brain calls).
#pragma once

#include "behavior/HexBehavior.h"
#include "behavior/IdWatchMap.h"
#include "proximity/SortedIdSet.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class HexEvent;

class BehaviorSetCreatureTarget : public HexBehavior {
public:
    static constexpr int32_t SEARCH_RANGE = 15; // columns

    BehaviorSetCreatureTarget(HexWorld* world, unsigned long long creatureListId, unsigned long long targetNameId);
    ~BehaviorSetCreatureTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    void start() override;
    void stop() override;
    int getScore() override { return score; }
    std::string getName() const override { return "BehaviorSetCreatureTarget"; }
    // A hook for narrower kinds of this behaviour; nothing here consults it.
    virtual bool custom_target_constraint(unsigned long long creatureId);

    void processTargetSetEvent(HexEvent* event);
    void processCreatureProximityEvent(HexEvent* event);
    void processLookChangeEvent(HexEvent* event);

    // Whether the creature's own looks are on the list.
    bool isOnTargetList(uint64_t creatureId) const;
    // The nearest candidate; 0 without candidates.
    uint64_t getClosestTarget() const;

    unsigned long long getCreatureListId() const { return creatureListId; }
    unsigned long long getTargetNameId() const { return targetNameId; }
    uint64_t getChosenTarget() const { return chosenTarget; }
    uint64_t getKnownNamedTarget() const { return knownNamedTarget; }
    std::set<uint64_t> getCandidates() const { return {candidates.begin(), candidates.end()}; }

private:
    void setTarget();
    void updateScore();
    void addCreatureToTargets(uint64_t creatureId);
    void removeCreatureFromTargets(uint64_t creatureId);
    void writeNamedTarget(uint64_t target);

    int score = -1;
    bool running = false;
    unsigned long long creatureListId; // the creatures worth naming; 0 matches nobody
    unsigned long long targetNameId;   // interned text of the target name
    uint64_t knownNamedTarget = 0;     // the target of the creature's last named-target announcement
    uint64_t chosenTarget = 0;         // written by the next start
    SortedIdSet candidates;            // listed creatures near, other than the creature; ascending
    IdWatchMap lookSubscriptions;      // every creature near
};
