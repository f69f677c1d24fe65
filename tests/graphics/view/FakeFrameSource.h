// A pixel source of hand-made frames for the overlap measurements: sheets of
// one frame per sprite id, a 42-pixel-wide tile mask whose top opaque row is
// 50 (so a cell's centre lies at row 30, with room below it for the lower
// neighbours), and a count of the sheets asked for.
#pragma once

#include "graphics/view/SpriteFrameSource.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

class FakeFrameSource : public SpriteFrameSource {
public:
    static constexpr int32_t MASK_WIDTH = 42;
    static constexpr int32_t MASK_TOP_ROW = 50;
    static constexpr int32_t CENTRE_ROW = MASK_TOP_ROW - 20;

    // A transparent frame of the given size.
    struct Frame {
        Sheet sheet;
        std::vector<uint8_t> pixels;

        Frame(int32_t width, int32_t height, bool centered = false)
            : sheet{1, 1, width, height, centered}, pixels(static_cast<size_t>(width * height * 4), 0) {}
        Frame& opaque(int32_t column, int32_t row) {
            pixels[static_cast<size_t>((row * sheet.frameWidth + column) * 4 + 3)] = 255;
            return *this;
        }
        Frame& fill() {
            for (int32_t row = 0; row < sheet.frameHeight; ++row)
                for (int32_t column = 0; column < sheet.frameWidth; ++column) opaque(column, row);
            return *this;
        }
    };

    // Frames of one sprite, by (column, row); the sheet's grid is their extent.
    void add(uint64_t spriteId, int32_t column, int32_t row, const Frame& frame) {
        Sheet& sheet = sheets[spriteId];
        sheet = frame.sheet;
        frames[{spriteId, column, row}] = frame.pixels;
        for (const auto& [key, pixels] : frames) {
            if (std::get<0>(key) == spriteId) {
                sheet.columns = std::max(sheet.columns, std::get<1>(key) + 1);
                sheet.rows = std::max(sheet.rows, std::get<2>(key) + 1);
            }
        }
    }

    bool getSheet(uint64_t spriteId, Sheet& sheet) override {
        ++sheetRequests;
        const auto found = sheets.find(spriteId);
        if (found == sheets.end()) {
            return false;
        }
        sheet = found->second;
        return true;
    }
    std::vector<uint8_t> getFramePixels(uint64_t spriteId, int32_t column, int32_t row) override {
        const auto found = frames.find({spriteId, column, row});
        return found != frames.end() ? found->second : std::vector<uint8_t>{};
    }
    bool getTileMaskFrame(Sheet& sheet, std::vector<uint8_t>& pixels) override {
        Frame mask(MASK_WIDTH, MASK_TOP_ROW + 5);
        for (int32_t row = 0; row <= MASK_TOP_ROW; ++row) mask.opaque(MASK_WIDTH / 2, row);
        sheet = mask.sheet;
        pixels = mask.pixels;
        return true;
    }

    int sheetRequests = 0;

private:
    std::map<uint64_t, Sheet> sheets;
    std::map<std::tuple<uint64_t, int32_t, int32_t>, std::vector<uint8_t>> frames;
};
