/*
 * Keeps a copy of the values the client is taken to hold for each creature, so that a change can
 * be weighed before it is sent. noteSent replaces the whole copy, noteStep turns just its facing,
 * and carriesChange compares new values with it.
 */
#include "network/MirroredCreatureRecords.h"

std::optional<HexCoord2d::HexDirection> MirroredCreatureRecords::stepFacing(const HexCoord& from, const HexCoord& to) {
    if (from.getDistance2d(to) != 1) {
        return std::nullopt;
    }
    return HexCoord2d::directionFromHexCoord2d(HexCoord2d(to.q - from.q, to.r - from.r));
}

void MirroredCreatureRecords::noteSent(uint64_t creatureId, const Properties& values) { held[creatureId] = values; }

void MirroredCreatureRecords::noteStep(uint64_t creatureId, const HexCoord& from, const HexCoord& to) {
    const auto found = held.find(creatureId);
    // Without a copy there is nothing to turn, and carriesChange reports a change for such a
    // creature anyway.
    if (found == held.end()) {
        return;
    }
    if (const std::optional<HexCoord2d::HexDirection> facing = stepFacing(from, to)) {
        found->second[CreatureKinds::ORIENTATION] = static_cast<int32_t>(*facing);
    }
}

bool MirroredCreatureRecords::carriesChange(uint64_t creatureId, const Properties& values) const {
    const auto found = held.find(creatureId);
    if (found == held.end()) {
        return true;
    }
    for (uint32_t property = 0; property < CreatureKinds::NUM_PROPERTIES; ++property) {
        if (property != CreatureKinds::MOVE_STATE && values[property] != found->second[property]) {
            return true;
        }
    }
    return false;
}
