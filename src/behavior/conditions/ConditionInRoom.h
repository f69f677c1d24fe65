// True while the creature stands in the room its city assigned to it (height
// included). Follows the creature's ROOM_ASSIGNED_EVENTs and re-checks after
// each of its steps; scores -1 until its first event, and while no room is
// assigned or the ids name no city or room.
#pragma once

#include "behavior/HexBehavior.h"
#include "geometry/HexCoord.h"

#include <set>

class HexEvent;

class ConditionInRoom : public HexBehavior {
public:
    // The cells of a room of a city; empty for ids that name none.
    static const std::set<HexCoord>& getRoomShape(HexWorld* world, uint64_t cityId, uint64_t roomId);

    explicit ConditionInRoom(HexWorld* world) : HexBehavior(world) {}

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    int getScore() override { return score; }
    std::string getName() const override { return "ConditionInRoom"; }

    void processRoomAssignedEvent(HexEvent* event);
    void processSelfEndMoveEvent(HexEvent* event);

private:
    void updateScore();

    uint64_t cityId = 0; // from the last ROOM_ASSIGNED_EVENT
    uint64_t roomId = 0;
    int score = -1;
};
