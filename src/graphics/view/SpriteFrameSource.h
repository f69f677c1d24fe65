// Where the sprite overlap measurements read their pixels: the frame grid of
// a sprite's sheet and the RGBA bytes of single frames, and the same for the
// tile mask. The renderer provides one over the loaded sprite sheets (which
// read their textures back from the graphics context); tests provide frames
// of their own. Without one, nothing is measured: every sprite stays in its
// cell and every item fits, which is what a process without sheets draws.
#pragma once

#include <cstdint>
#include <vector>

class SpriteFrameSource {
public:
    // The frame grid of one sheet. Frames are frameWidth x frameHeight pixels.
    struct Sheet {
        int32_t columns = 0;     // frame columns
        int32_t rows = 0;        // frame rows
        int32_t frameWidth = 0;  // pixels
        int32_t frameHeight = 0; // pixels
        bool centered = false;   // the sheet's centred marker
    };

    virtual ~SpriteFrameSource() = default;

    // The sheet of a sprite id (for an id without a sheet, the sheet the
    // sprite registry draws in its place); false when there is none at all.
    virtual bool getSheet(uint64_t spriteId, Sheet& sheet) = 0;
    // One frame as frameWidth * frameHeight * 4 bytes (red, green, blue,
    // alpha), the frame's bottom row first, each row from the left.
    virtual std::vector<uint8_t> getFramePixels(uint64_t spriteId, int32_t column, int32_t row) = 0;
    // The tile mask's sheet and its first frame (column 0, row 0), laid out
    // as getFramePixels lays frames out; false when there is no mask.
    virtual bool getTileMaskFrame(Sheet& sheet, std::vector<uint8_t>& pixels) = 0;
};
