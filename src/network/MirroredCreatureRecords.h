// What one client holds of the creatures its server mirrors to it: the last
// property record the server sent of each (a client takes a record of either
// set as its creature's values), turned since by the steps it was told of.
// The server's connection asks it whether a changed creature's record carries
// anything the client lacks: a record that changes nothing, or only the
// facing and move state that the step events already carry, is 403 bytes the
// client does not need.
//
// stepFacing is the one rule by which a client turns a creature to the step
// it is told of; the server applies the same rule here, so that both agree on
// the facing without a record.
//
// Main thread only (the server's connection, the client's remote actions).
#pragma once

#include "geometry/HexCoord.h"
#include "kinds/CreatureKinds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

class MirroredCreatureRecords {
public:
    using Properties = std::array<int32_t, CreatureKinds::NUM_PROPERTIES>;

    // The facing a creature takes for a step from one cell to the other: the
    // direction of the step when it leads to a neighbouring column, none when
    // it stays in its column (a climb keeps the facing) or jumps further.
    static std::optional<HexCoord2d::HexDirection> stepFacing(const HexCoord& from, const HexCoord& to);

    // The client now holds these values of the creature.
    void noteSent(uint64_t creatureId, const Properties& values);
    // The client was told of a step of the creature, and turns it by stepFacing.
    void noteStep(uint64_t creatureId, const HexCoord& from, const HexCoord& to);
    // Whether the values differ from the client's in anything but the move
    // state, which the client's own step keeps; true for a creature it does
    // not hold.
    bool carriesChange(uint64_t creatureId, const Properties& values) const;
    // The client no longer follows the creature; its next record goes in full.
    void forget(uint64_t creatureId) { held.erase(creatureId); }
    bool holds(uint64_t creatureId) const { return held.count(creatureId) != 0; }

private:
    std::unordered_map<uint64_t, Properties> held; // creature id to the values the client holds
};
