// Walks a city inhabitant from one random floor position of its city to the
// next: a new floor each time it is started and each time it arrives while
// running. After a failed walk it withdraws (score -1) for 2000 ticks and
// then offers itself again with a fresh floor. A creature without a city,
// or whose city has no floors, stays at -1 and does not walk.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToLocation.h"
#include "geometry/HexCoord.h"

#include <set>

class BehaviorIdleOnCity : public BehaviorGoToLocation {
public:
    explicit BehaviorIdleOnCity(HexWorld* world);
    ~BehaviorIdleOnCity() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorIdleOnCity"; }
    void updateState() override;

    void processRoomAssignedEvent(HexEvent* event);

    unsigned long long getCityId() const { return cityId; }

protected:
    // The floor positions of the city; empty for a city the city model does not know.
    virtual const std::set<HexCoord>& cityFloors(unsigned long long cityId) const;

private:
    unsigned long long cityId = 0;
};
