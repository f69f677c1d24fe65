// The tile masks: the images whose opaque shape is stamped into the stencil
// buffer at a cell so that pieces of sprites drawn into that cell's place in
// the draw order are clipped to the cell's outline. One sprite sheet per mask
// type, loaded without recolouring, filled once when the window's graphics
// start; a type never initialised has none and clips nothing.
// Threads: main thread only, with the window's GL context current.
#pragma once

#include <string>

class DebugSpriteDrawer;

namespace TileMask {

enum MaskType {
    NO_MASK = 0,       // nothing is clipped
    TILE_MASK = 1,     // "tile_mask.png": the outline of one cell and the column above it
    TILE_TOP_MASK = 2, // "tile_top_mask.png": the cell's top face
};

// Loads the image as the type's sheet, replacing the one before. A sheet
// that fails to load raises its error and leaves the table unchanged.
void initialize(MaskType type, const std::string& path);
// The type's sheet, or null when it has none.
DebugSpriteDrawer* get(MaskType type);

} // namespace TileMask
