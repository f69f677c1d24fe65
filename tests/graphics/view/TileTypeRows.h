// Tile types made up for the view tests, written into the process-wide type
// table for the life of one test and put back afterwards, so that the
// shipped types other tests load stay as they were.
#pragma once

#include "terrain/HexTile.h"

#include <array>
#include <cstdint>

class TileTypeRows {
public:
    // Type bytes of the made-up types.
    static constexpr uint8_t GROUND = 200;    // visible, opaque, drawn FULL
    static constexpr uint8_t WALL = 201;      // visible, opaque, drawn as a wall
    static constexpr uint8_t TREE = 202;      // visible, not opaque, drawn as a sprite
    static constexpr uint8_t GLASS = 203;     // invisible, opaque
    static constexpr uint8_t BACKED = 204;    // visible, not opaque, FULL, with back graphics
    static constexpr uint8_t OVERLAY = 205;   // an overlay type
    static constexpr uint8_t DOOR = 206;      // visible, not opaque, drawn as a door
    static constexpr uint8_t UNDEFINED = 207; // not defined (VALID 0)

    static constexpr int32_t TREE_SPRITE = 77;      // GRAPHICS of TREE
    static constexpr int32_t OVERLAY_SPRITE = 78;   // GRAPHICS of OVERLAY
    static constexpr int32_t OVERLAY_BACK = 79;     // BACK_GRAPHICS of OVERLAY

    TileTypeRows() : saved(HexTile::type_properties) {
        define(GROUND, HexTile::FULL, 1, 1);
        define(WALL, HexTile::WALL, 1, 1);
        define(TREE, HexTile::SPRITE, 1, 0)[HexTile::GRAPHICS] = TREE_SPRITE;
        define(GLASS, HexTile::FULL, 0, 1);
        define(BACKED, HexTile::FULL, 1, 0)[HexTile::BACK_GRAPHICS] = 90;
        HexTile::PropertyRow& overlay = define(OVERLAY, HexTile::FULL, 1, 0);
        overlay[HexTile::GRAPHICS] = OVERLAY_SPRITE;
        overlay[HexTile::BACK_GRAPHICS] = OVERLAY_BACK;
        overlay[HexTile::LAYER] = 1;
        define(DOOR, HexTile::DOOR, 1, 0);
        HexTile::type_properties[UNDEFINED] = {};
    }
    ~TileTypeRows() { HexTile::type_properties = saved; }
    TileTypeRows(const TileTypeRows&) = delete;
    TileTypeRows& operator=(const TileTypeRows&) = delete;

private:
    static HexTile::PropertyRow& define(uint8_t id, int32_t drawType, int32_t visible, int32_t opaque) {
        HexTile::PropertyRow& row = HexTile::type_properties[id];
        row = {};
        row[HexTile::TYPE_ID] = id;
        row[HexTile::VALID] = 1;
        row[HexTile::DRAW_TYPE] = drawType;
        row[HexTile::VISIBLE] = visible;
        row[HexTile::OPAQUE] = opaque;
        return row;
    }

    std::array<HexTile::PropertyRow, HexTile::NUM_TYPES> saved;
};
