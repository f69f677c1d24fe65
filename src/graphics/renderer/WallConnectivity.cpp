#include "graphics/renderer/WallConnectivity.h"

#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <bit>

namespace WallConnectivity {

namespace {

constexpr uint32_t SIDES = 0x3F;
constexpr uint32_t TOP_BIT = 1u << 0;
constexpr uint32_t BOTTOM_BIT = 1u << 7;

bool isWallLike(int32_t drawType) {
    return drawType == HexTile::WALL || drawType == HexTile::DOOR || drawType == HexTile::FRAME ||
           drawType == HexTile::ROOF;
}

// The four questions that make one neighbour walk serve walls and roofs.
struct Rules {
    bool roof = false;
    uint64_t ownType = 0; // the wall tile's own type id

    bool joinsWith(int32_t drawType) const {
        return roof ? drawType == HexTile::ROOF
                    : drawType == HexTile::WALL || drawType == HexTile::DOOR || drawType == HexTile::FRAME;
    }
    bool isOpening(int32_t drawType) const {
        return roof ? drawType == HexTile::ROOF : drawType == HexTile::DOOR || drawType == HexTile::FRAME;
    }
    bool isIgnored(int32_t drawType) const { return !roof && drawType == HexTile::ROOF; }
    bool isSameKind(const HexTile& neighbour) const {
        return roof || static_cast<uint64_t>(neighbour.getProperty(HexTile::TYPE_ID)) == ownType;
    }
    // A wall-like piece above or below that belongs to the same wall.
    bool stacksWith(const HexTile& other) const {
        const int32_t drawType = other.getProperty(HexTile::DRAW_TYPE);
        return other.getProperty(HexTile::VISIBLE) == 1 && !isIgnored(drawType) && isWallLike(drawType) &&
               isSameKind(other);
    }
};

Masks computeMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns, const Rules& rules) {
    const uint32_t top = rules.stacksWith(terrain->getTile(cell + HexCoord(0, 0, 1))) ? TOP_BIT : 0;
    uint32_t frame = 0;
    uint32_t joined = 0;
    uint32_t joinedUp = 0;
    uint32_t solidUp = 0;
    uint32_t same = 0;
    for (int d = 0; d < 6; ++d) {
        const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(d));
        const HexTile neighbour = terrain->getTile(cell + HexCoord(step));
        const int32_t drawType = neighbour.getProperty(HexTile::DRAW_TYPE);
        const int b = (((d + turns + 1) % 6) + 6) % 6;
        const bool counts = !rules.isIgnored(drawType) && neighbour.getProperty(HexTile::VISIBLE) == 1;
        if (counts && rules.joinsWith(drawType)) {
            frame |= 1u << b;
            joined |= 1u << b;
            joinedUp |= 1u << (b + 1);
            solidUp |= 1u << (b + 1);
        } else if (counts && neighbour.getProperty(HexTile::OPAQUE) == 1) {
            frame |= 1u << b;
            solidUp |= 1u << (b + 1);
        }
        if (rules.isSameKind(neighbour)) {
            same |= 1u << (b + 1);
        }
    }
    Masks masks;
    // An opening between pieces it joins is drawn against those pieces only,
    // not against the ground around it.
    if (rules.isOpening(tile.getProperty(HexTile::DRAW_TYPE)) && std::popcount(joinedUp) > 1) {
        masks.frame = joined;
        masks.connections = (same & joinedUp) | top;
    } else {
        masks.frame = frame;
        masks.connections = (same & solidUp) | top;
    }
    if (rules.stacksWith(terrain->getTile(cell - HexCoord(0, 0, 1)))) {
        masks.connections |= BOTTOM_BIT;
    }
    return masks;
}

} // namespace

Masks computeWallMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns) {
    return computeMasks(terrain, tile, cell, turns, Rules{false, static_cast<uint64_t>(tile.getProperty(HexTile::TYPE_ID))});
}

Masks computeRoofMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns) {
    return computeMasks(terrain, tile, cell, turns, Rules{true, 0});
}

uint32_t combineRoofFrames(uint32_t own, uint32_t above) {
    uint32_t frame = own & SIDES;
    for (int i = 0; i < 6; ++i) {
        if ((above & (1u << ((i + 3) % 6))) != 0) {
            frame &= ~(1u << i);
        }
    }
    if (std::popcount(above & SIDES) == 1) {
        const int j = std::countr_zero(above & SIDES);
        frame &= (1u << ((j + 1) % 6)) | (1u << ((j + 5) % 6));
    }
    return frame | above;
}

Masks computeStackedRoofMasks(HexTerrain* terrain, const HexTile& tile, const HexCoord& cell, int turns) {
    const Masks own = computeRoofMasks(terrain, tile, cell, turns);
    const Masks above = computeRoofMasks(terrain, tile, cell + HexCoord(0, 0, 1), turns);
    const Masks below = computeRoofMasks(terrain, tile, cell - HexCoord(0, 0, 1), turns);
    return {combineRoofFrames(own.frame, above.frame), own.connections | above.connections | below.connections};
}

} // namespace WallConnectivity
