// The pixel source of the sprite overlap measurements in a process with a
// window: the frame grids of the loaded sprite sheets and their frames read
// back from the textures, and the tile mask's first frame. The world
// manager installs one into the world's SpriteOverlapManager once the
// sheets are loaded; each sprite is measured once and kept.
//
// Threads: main thread, with the window's GL context current.
#pragma once

#include "graphics/view/SpriteFrameSource.h"

class SpriteSheets;

class SheetFrameSource : public SpriteFrameSource {
public:
    explicit SheetFrameSource(SpriteSheets* sprites) : sprites(sprites) {}

    bool getSheet(uint64_t spriteId, Sheet& sheet) override;
    std::vector<uint8_t> getFramePixels(uint64_t spriteId, int32_t column, int32_t row) override;
    bool getTileMaskFrame(Sheet& sheet, std::vector<uint8_t>& pixels) override;

private:
    SpriteSheets* sprites; // not owned; the process-wide sheets
};
