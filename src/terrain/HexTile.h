// A light value handle on one tile of the terrain: a column and a height.
// Every part of the system reads tiles through it. The class also owns the
// process-wide table of tile type properties (one row of 22 integers per
// tile type id), which the tile type library fills at start-up and everyone
// reads afterwards, worker threads included, without locks.
#pragma once

#include "kinds/TileKinds.h"
#include "terrain/HexColumn.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

class HexTile : public TileKinds {
public:
    // The slots of a tile type's row in the property table.
    enum Property : int32_t {
        GRAPHICS = 0,             // sprite id of the tile's image
        TYPE_ID = 1,              // the type's own id
        UNUSED_SLOT_2 = 2,        // never read
        WALK_SPEED = 3,           // speed of walking on and through the tile (100 normal)
        DRAW_TYPE = 4,            // how the renderer draws the tile (HexTile::DrawType)
        VALID = 5,                // 1 for every defined type; generators overwrite only these
        WALKABLE = 6,             // 1: creatures can stand on the tile
        PASSABLE_CREATURES = 7,   // 1: creatures can occupy the tile's space
        PASSABLE_PROJECTILES = 8, // 1: projectiles and sight pass
        VISIBLE = 9,              // 1: the tile is drawn
        SELECTABLE = 10,          // 1: the mouse can pick the tile
        OPAQUE = 11,              // 1: hides what lies behind it
        ITEM_TILE = 12,           // 1: stands for an item lying on the tile below
        NAME = 13,                // string id of the type's name
        DESCRIPTION = 14,         // string id of the description, 0 when none
        BACK_GRAPHICS = 15,       // sprite id of the image drawn behind the tile
        LOOT = 16,                // loot id, 0 when none
        DOOR_TO = 17,             // type id a door switches to, 0 for no door
        LADDER = 18,              // not 0: the tile is a ladder
        ROPE_ANCHOR = 19,         // not 0: ropes can be anchored here
        LOOTABLE = 20,            // not 0: using the tile loots it
        LAYER = 21,               // 1: an overlay type, 0: a base type
    };
    static constexpr int NUM_PROPERTIES = 22;
    static constexpr int NUM_TYPES = 256;
    static constexpr unsigned char INVALID_TYPE_BYTE = 255; // the invalid tile's type byte

    enum DrawType : int32_t { FULL = 0, WALL = 1, DOOR = 2, FRAME = 3, SPRITE = 4, ROOF = 5 };
    enum Layer : int32_t { BASE = 0, OVERLAY = 1 };

    // The kinds of change a TILE_UPDATE_EVENT announces come from TileKinds (kinds/TileKinds.h), which
    // events and data files include without this class; they are reached under this class's name as before
    // (HexTile::...).

    using PropertyRow = std::array<int32_t, NUM_PROPERTIES>;

    HexTile(HexColumn* column, int height) : column(column), height(height) {}

    // Height 0 of a column whose every type byte is 255: reads as type id 0,
    // never free, no items, no creatures, no overlay.
    static HexTile getInvalidTile();

    HexColumn* getColumn() const { return column; }
    int getHeight() const { return height; }

    // The stored type byte (255 for the invalid tile).
    unsigned char getTypeByte() const { return column->getTileTypeByte(height); }
    // Slot TYPE_ID of the row of the stored type byte: bytes 0 and 255 both read 0.
    uint64_t getTypeId() const { return static_cast<uint64_t>(getTypeProperties(getTypeByte())[TYPE_ID]); }
    // Slot p of the row of the stored type byte.
    int32_t getProperty(Property p) const { return getTypeProperties(getTypeByte())[p]; }

    bool isFree() const { return column->isTileFree(height); }
    HexColumn::TileState getState() const { return column->getTileState(height); }
    // The references are for the main thread; other threads take the copies.
    const std::set<uint64_t>& getCreatures() const { return column->getTileCreatures(height); }
    std::set<uint64_t> getCreaturesCopy() const { return column->getTileCreaturesCopy(height); }
    const HexColumn::ItemList& getItems() const { return column->getTileItems(height); }
    HexColumn::ItemList getItemsCopy() const { return column->getTileItemsCopy(height); }
    // 0 when the tile has no overlay, else the overlay type's id.
    uint64_t getOverlayTypeId() const;

    // Row id of the type table; ids above 255 read row 255 (the invalid type).
    static const PropertyRow& getTypeProperties(uint64_t id) {
        return type_properties[id < NUM_TYPES ? id : INVALID_TYPE_BYTE];
    }
    // Replaces row id; an id above 255 is refused with a diagnostic.
    static void setTypeProperties(uint64_t id, const PropertyRow& row);

    // Rows 0 (empty passable space) and 255 (the invalid type) are preset;
    // rows 1 to 254 belong to the tile type library. Written only during
    // start-up, read by every thread.
    static std::array<PropertyRow, NUM_TYPES> type_properties;

private:
    HexColumn* column; // never null
    int height;        // 0..63 on a terrain column
};
