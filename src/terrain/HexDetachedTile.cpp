/*
 * Binds a tile handle to height 0 of a column the object owns, so changing the column's type
 * changes what the handle shows.
 */
#include "terrain/HexDetachedTile.h"

HexDetachedTile::HexDetachedTile() : tile(&column, 0) {}

void HexDetachedTile::setType(uint64_t id) {
    column.setTileType(0, static_cast<unsigned char>(id));
}
