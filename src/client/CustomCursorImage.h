// The picture of a custom mouse cursor: while the player drags an item, the
// item's sprite frame at twice its size, upright, with the dragged stack's
// count written in its bottom right corner. The window input handler builds
// one on CURSOR_CUSTOM_UPDATE_EVENT and hands it to the window, whose hot
// spot is the image centre.
// Threads: main thread only (fromSprite reads the texture back and draws the
// count through the window's GL context).
#pragma once

#include <cstdint>
#include <vector>

class DebugSpriteDrawer;

struct CustomCursorImage {
    std::vector<uint8_t> pixels; // RGBA, 4 bytes a pixel, top row first
    int width = 0;               // pixels
    int height = 0;              // pixels

    // Every pixel of a frame (RGBA bytes, bottom row first, frameWidth ×
    // frameHeight) as a 2 × 2 block, the rows turned so that the picture
    // stands upright. Missing frame bytes stay transparent.
    static CustomCursorImage fromFrame(const std::vector<uint8_t>& frame, int frameWidth, int frameHeight);
    // The image of frame (column, row) of a sheet; a stack size above 1 is
    // written on it in white with a black outline, a third of the image high.
    static CustomCursorImage fromSprite(const DebugSpriteDrawer& sheet, unsigned column, unsigned row, int stackSize);
};
