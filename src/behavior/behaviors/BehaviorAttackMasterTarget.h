// Makes a follower fight whatever its master fights (brain keyword
// attackMasterTarget): whenever the master's target changes, and whenever the
// creature gets a new master, it asks for the master's target as its own
// (0 included, so a master without a target calls its follower off). It never
// asks for the creature itself. Released by its master, the creature keeps
// whatever target it has.
//
// Works through its event handlers alone: its score stays 0, so the brain
// never runs it and its place in the brain file does not matter.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <memory>
#include <string>

class HexEvent;

class BehaviorAttackMasterTarget : public HexBehavior {
public:
    explicit BehaviorAttackMasterTarget(HexWorld* world);
    ~BehaviorAttackMasterTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorAttackMasterTarget"; }

    void processMasterTargetSetEvent(HexEvent* event);
    void processMasterChangedEvent(HexEvent* event);

    bool isFollowingMaster() const { return masterSubscription != nullptr; }

private:
    void subscribeToMaster(uint64_t master);
    void matchMasterTarget(uint64_t master);
    void requestTarget(uint64_t target) const;

    std::unique_ptr<EventSubscription> masterSubscription; // the current master's target changes; empty without one
};
