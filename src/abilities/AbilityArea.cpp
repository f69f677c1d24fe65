/*
 * Turns ability pattern offsets into world cells and parses those offsets from definition text.
 * getFacingCells joins the other two world helpers: it takes the centre from getAreaCentre and
 * passes each offset through placeOffset.
 */
#include "abilities/AbilityArea.h"

#include "abilities/BeamTileDef.h"
#include "creatures/HexCreature.h"

namespace AbilityArea {

HexCoord placeOffset(const HexCoord& anchor, const HexCoord2d& offset, int32_t direction) {
    return placeBeamTile(anchor, direction, offset);
}

HexCoord getAreaCentre(const HexCreature* creature) {
    if (creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
        return creature->getTargetPos();
    }
    return creature->getPos();
}

// Centre and facing are read once, before the loop, so one call's cells share the same anchor and
// turn. Duplicate offsets give duplicate cells, and an empty pattern gives an empty result.
std::vector<HexCoord> getFacingCells(const HexCreature* creature, const std::vector<HexCoord2d>& offsets) {
    const HexCoord centre = getAreaCentre(creature);
    const int32_t direction = creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES);
    std::vector<HexCoord> cells;
    cells.reserve(offsets.size());
    for (const HexCoord2d& offset : offsets) {
        cells.push_back(placeOffset(centre, offset, direction));
    }
    return cells;
}

} // namespace AbilityArea

#include "HexFileLoader.h"

#include <stdexcept>

namespace AbilityArea {

HexCoord2d readTileOffset(const std::string& value) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
    if (pieces.size() != 2) {
        throw std::runtime_error("Error. Wrong number of parameters for TILE.");
    }
    // std::stoi stops at the first character that is no digit, so a piece "3x" reads as 3 without
    // an error.
    return HexCoord2d(std::stoi(pieces[0]), std::stoi(pieces[1]));
}

} // namespace AbilityArea
