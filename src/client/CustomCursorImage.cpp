/*
 * Builds a cursor picture in two stages: one frame cut from the sheet's grid is flipped and
 * doubled into a new buffer, then a stack count above 1 is drawn straight into those pixels.
 */
#include "client/CustomCursorImage.h"

#include "graphics/DebugSpriteDrawer.h"
#include "graphics/text/DebugTextDrawer.h"

#include <string>

CustomCursorImage CustomCursorImage::fromFrame(const std::vector<uint8_t>& frame, int frameWidth, int frameHeight) {
    CustomCursorImage image;
    if (frameWidth <= 0 || frameHeight <= 0) return image;
    image.width = 2 * frameWidth;
    image.height = 2 * frameHeight;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            // Halving r and c makes each source pixel fill a 2 × 2 block, and counting rows down
            // from the last turns the picture over: with frameHeight 16, r 0 and 1 read row 15, r
            // 31 reads row 0.
            const size_t source = (static_cast<size_t>(frameWidth) * (frameHeight - 1 - r / 2) + c / 2) * 4;
            // Skipped pixels keep the zeros written by assign.
            if (source + 4 > frame.size()) continue;
            const size_t target = (static_cast<size_t>(r) * image.width + c) * 4;
            for (int i = 0; i < 4; ++i) image.pixels[target + i] = frame[source + i];
        }
    return image;
}

CustomCursorImage CustomCursorImage::fromSprite(const DebugSpriteDrawer& sheet, unsigned column, unsigned row,
                                                int stackSize) {
    const int columns = sheet.getNumColumns();
    const int rows = sheet.getNumRows();
    if (columns <= 0 || rows <= 0) return {};
    // One border pixel is taken off beside and between the frames: 4 columns in a sheet 69 pixels
    // wide give (69 - 5) / 4 = 16.
    const int frameWidth = (sheet.getImgWidth() - (columns + 1)) / columns;
    const int frameHeight = (sheet.getImgHeight() - (rows + 1)) / rows;
    CustomCursorImage image = fromFrame(sheet.getSpritePixelData(column, row), frameWidth, frameHeight);
    // An image of width 0 has no pixels to draw on.
    if (stackSize > 1 && image.width > 0) {
        // The buffer's y axis points up, so the count sits in the bottom right corner.
        const float h = static_cast<float>(image.height);
        DebugTextDrawer::drawOutlinedText2dOnPixels(std::to_string(stackSize), image.pixels.data(), image.width,
                                                    image.height,
                                                    {static_cast<float>(image.width) - 0.0625f * h, 0.0625f * h},
                                                    0.33333334f * h, {1, 1, 1}, DebugTextDrawer::BOTTOM_RIGHT);
    }
    return image;
}
