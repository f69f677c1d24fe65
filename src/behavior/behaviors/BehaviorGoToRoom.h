// Walks a city inhabitant into the room it is assigned to, and wants to run
// while it stands outside that room. It heads for a cell two cells in from
// the room's edge, or one where the room is too narrow; a room of width one
// or two has no such cell and the behaviour never walks. At home, or after a
// failed trip, it looks again 2000 ticks later.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorGoToLocation.h"
#include "geometry/HexCoord.h"

#include <optional>
#include <set>

class BehaviorGoToRoom : public BehaviorGoToLocation {
public:
    explicit BehaviorGoToRoom(HexWorld* world);
    ~BehaviorGoToRoom() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorGoToRoom"; }
    void updateState() override;

    void setRoom(unsigned long long cityId, unsigned long long roomId);
    void processRoomAssignedEvent(HexEvent* event);

    bool hasRoomTarget() const { return hasTarget; }
    const HexCoord& getRoomTarget() const { return roomTarget; }
    // The cell two cells in from the edge of the shape, else one cell in;
    // none for a shape without interior.
    static std::optional<HexCoord> chooseRoomTarget(const std::set<HexCoord>& shape);

protected:
    // The cells of the room; empty for a room the city model does not know.
    virtual const std::set<HexCoord>& roomShape(unsigned long long cityId, unsigned long long roomId) const;

private:
    unsigned long long cityId = 0;
    unsigned long long roomId = 0;
    HexCoord roomTarget{0, 0, 0};
    bool hasTarget = false;
};
