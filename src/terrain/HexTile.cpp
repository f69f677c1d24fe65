#include "terrain/HexTile.h"

#include "Diagnostics.h"

namespace {

std::array<HexTile::PropertyRow, HexTile::NUM_TYPES> makeInitialTypeProperties() {
    std::array<HexTile::PropertyRow, HexTile::NUM_TYPES> table{};
    // Type byte 0: empty space that creatures and projectiles pass but nobody stands on.
    table[0][HexTile::WALK_SPEED] = 100;
    table[0][HexTile::VALID] = 1;
    table[0][HexTile::PASSABLE_CREATURES] = 1;
    table[0][HexTile::PASSABLE_PROJECTILES] = 1;
    // Type byte 255: the invalid tile, nothing passes; the walk speed stays
    // positive because step delays are divided by it.
    table[HexTile::INVALID_TYPE_BYTE][HexTile::WALK_SPEED] = 100;
    return table;
}

} // namespace

std::array<HexTile::PropertyRow, HexTile::NUM_TYPES> HexTile::type_properties = makeInitialTypeProperties();

HexTile HexTile::getInvalidTile() {
    return HexTile(&HexColumn::getInvalidTileColumn(), 0);
}

uint64_t HexTile::getOverlayTypeId() const {
    unsigned char overlay = column->getTileOverlay(height);
    if (overlay == HexColumn::NO_OVERLAY) return 0;
    return static_cast<uint64_t>(getTypeProperties(overlay)[TYPE_ID]);
}

void HexTile::setTypeProperties(uint64_t id, const PropertyRow& row) {
    if (id >= static_cast<uint64_t>(NUM_TYPES)) {
        DiagnosticLine("HexTile", "setTypeProperties", __LINE__).value("type", id)
            << "Error. Tile type does not fit the tile type field ";
        return;
    }
    type_properties[id] = row;
}
