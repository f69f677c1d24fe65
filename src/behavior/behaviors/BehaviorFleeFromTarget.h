// Runs away from the creature's current target: the mover looks for a cell
// 20 or more columns from the target, and with a short search limit settles
// for the reachable cell that best increases the distance. The behaviour
// scores 1 while such a flight path exists and the target is nearer than 20,
// -1 otherwise.
//
// The low-health and when-attacked variants flee from the same target but
// only while their condition holds (isFlightWanted).
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToPath.h"

class BehaviorFleeFromTarget : public BehaviorGoToPath {
public:
    // The flight goal lies this many columns from the threat.
    static constexpr int32_t FLIGHT_DISTANCE = 20;
    static constexpr int32_t FLIGHT_SEARCH_LIMIT = 20;

    explicit BehaviorFleeFromTarget(HexWorld* world);
    ~BehaviorFleeFromTarget() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorFleeFromTarget"; }
    void updateState() override;

    void processTargetSetEvent(HexEvent* event);

    // The creature's configuration for flight: the far ring as goal, the
    // closest reachable cell when the search misses it, and never a step that
    // pushes items (that would stall the escape).
    static HexSuperPathFinder::PathFindConfig makeFlightConfig(HexWorld* world, unsigned long long creatureId);

protected:
    // Whether the creature wants to flee from its target now (it has one).
    virtual bool isFlightWanted() const;
};
