/*
 * Measures sprite frames pixel by pixel to find which of the six neighbouring cells a sprite
 * reaches and whether an item stays inside a disc around its cell's centre. The two cached queries
 * look in their maps first and run a calculate function on a miss; that function walks every frame
 * of the sheet and passes the pixels to a static measurement. Overlap also needs the tile mask's
 * width and top row, which are loaded before the first sheet is read; the item test works from the
 * frame size alone. Rows count from the bottom, so a larger row index lies higher on the screen.
 */
#include "graphics/view/SpriteOverlapManager.h"

#include <array>
#include <set>

namespace {

// Pixel offset of each neighbour's centre from a cell's centre in sprite
// pixels (x to the right, y up), by screen direction.
constexpr std::array<std::array<int32_t, 2>, 6> TILING_OFFSETS = {{
    {21, 12},
    {0, 24},
    {-21, 12},
    {-21, -12},
    {0, -24},
    {21, -12},
}};

// An item sprite fits when its opaque pixels stay within this many pixels of
// the frame's reference point (squared).
constexpr double ITEM_RADIUS_SQUARED = 144.0;

// Alpha is the fourth byte of a pixel, and a value other than 0 counts as opaque, however faint.
// In a frame 32 wide, column 3 of row 2 is pixel 67, so its alpha is byte 67 * 4 + 3 = 271. An
// index past the end of the buffer reads as transparent.
bool isOpaque(const std::vector<uint8_t>& pixels, int32_t width, int32_t column, int32_t row) {
    const size_t alpha = (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)) * 4 + 3;
    return alpha < pixels.size() && pixels[alpha] != 0;
}

// The sizes are tested for being positive first, because a negative one would turn into a huge
// number in the cast. A buffer longer than needed passes.
bool frameIsComplete(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    return width > 0 && height > 0 &&
           pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

} // namespace

SpriteOverlapManager::SpriteOverlapManager() = default;

SpriteOverlapManager::SpriteOverlapManager(std::unique_ptr<SpriteFrameSource> source) : source(std::move(source)) {}

SpriteOverlapManager::~SpriteOverlapManager() = default;

// The tile mask's measurements stay as well: maskLoaded is not reset here, so a mask already
// measured from the previous source remains in use.
void SpriteOverlapManager::setFrameSource(std::unique_ptr<SpriteFrameSource> replacement) {
    source = std::move(replacement);
}

const std::vector<HexCoord2d>& SpriteOverlapManager::getAdjacentSpriteOverlap(uint64_t spriteId) {
    if (source == nullptr) {
        // A reference is returned, so the empty answer must be a member that outlives the call.
        return none;
    }
    auto found = spriteOverlaps.find(spriteId);
    if (found == spriteOverlaps.end()) {
        // Adding to a std::map does not move its other entries, so references handed out for
        // earlier ids survive. A container that relocates its elements would break them.
        found = spriteOverlaps.emplace(spriteId, calculateSpriteOverlap(spriteId)).first;
    }
    return found->second;
}

bool SpriteOverlapManager::itemFitsInTile(uint64_t spriteId, bool directional) {
    if (source == nullptr) {
        return true;
    }
    // The flag belongs to the key because it moves the reference point: the same sprite may fit as
    // a plain item and not as a directional one.
    const auto key = std::make_pair(spriteId, directional);
    auto found = itemFits.find(key);
    if (found == itemFits.end()) {
        found = itemFits.emplace(key, calculateItemFitsInTile(spriteId, directional)).first;
    }
    return found->second;
}

// On failure maskLoaded stays false, so the next call asks the source again. The fields are
// written only after a complete frame has arrived.
bool SpriteOverlapManager::loadTileMask() {
    if (maskLoaded) {
        return true;
    }
    SpriteFrameSource::Sheet mask;
    std::vector<uint8_t> pixels;
    if (source == nullptr || !source->getTileMaskFrame(mask, pixels) ||
        !frameIsComplete(pixels, mask.frameWidth, mask.frameHeight)) {
        return false;
    }
    maskWidth = mask.frameWidth;
    maskTopRow = findMaskTopRow(pixels, mask.frameWidth, mask.frameHeight);
    maskLoaded = true;
    return true;
}

std::vector<HexCoord2d> SpriteOverlapManager::calculateSpriteOverlap(uint64_t spriteId) {
    SpriteFrameSource::Sheet sheet;
    if (source == nullptr || !loadTileMask() || !source->getSheet(spriteId, sheet)) {
        return {};
    }
    // Merges the steps of all frames, so one frame reaching a neighbour is enough for the whole
    // sprite. The set also drops duplicates and gives the order that getAdjacentSpriteOverlap
    // promises.
    std::set<HexCoord2d> steps;
    for (int32_t row = 0; row < sheet.rows; ++row) {
        for (int32_t column = 0; column < sheet.columns; ++column) {
            const std::vector<uint8_t> pixels = source->getFramePixels(spriteId, column, row);
            for (const HexCoord2d& step :
                 calculateFrameOverlap(pixels, sheet.frameWidth, sheet.frameHeight, maskWidth, maskTopRow)) {
                steps.insert(step);
            }
        }
    }
    return {steps.begin(), steps.end()};
}

// Assigns each opaque pixel to the nearest of seven centres, the cell's own and its six
// neighbours', and reports the neighbours that received at least one pixel. An incomplete frame
// reaches nothing.
std::vector<HexCoord2d> SpriteOverlapManager::calculateFrameOverlap(const std::vector<uint8_t>& pixels,
                                                                    int32_t width, int32_t height,
                                                                    int32_t maskWidth, int32_t maskTopRow) {
    if (!frameIsComplete(pixels, width, height)) {
        return {};
    }
    // The cell's centre: horizontally in the middle of the tile mask centred
    // in the frame, vertically 20 rows below the mask's top row.
    const double centreX = (width - maskWidth) / 2 + maskWidth * 0.5;
    // Example: a frame 64 wide with a mask 32 wide whose top row is 31 has its centre at x = 16 +
    // 16 = 32, y = 11.
    const double centreY = maskTopRow - 20.0;
    std::array<bool, 6> reached{};
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            if (!isOpaque(pixels, width, j, i)) {
                continue;
            }
            const double dx = j - centreX;
            const double dy = i - centreY;
            double best = dx * dx + dy * dy;
            // -1 stands for the cell itself. With the centre at (32, 11), the pixel at column 32,
            // row 30 has dy = 19: 361 from its own centre but 25 from neighbour 1 at (0, 24), so
            // direction 1 is reached. At row 23 both distances are 144 and the pixel stays in its
            // own cell.
            int direction = -1;
            for (int d = 0; d < 6; ++d) {
                const double ox = dx - TILING_OFFSETS[d][0];
                const double oy = dy - TILING_OFFSETS[d][1];
                const double distance = ox * ox + oy * oy;
                // Strictly nearer: a pixel halfway stays with its own cell,
                // and the lower direction wins a tie between neighbours.
                if (distance < best) {
                    best = distance;
                    direction = d;
                }
            }
            if (direction >= 0) {
                reached[static_cast<size_t>(direction)] = true;
            }
        }
    }
    std::vector<HexCoord2d> steps;
    // The flags were set by index into TILING_OFFSETS and are read here by HexDirection value, so
    // both must number the directions alike.
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        if (reached[static_cast<size_t>(d)]) {
            steps.push_back(HexCoord2d::HexCoord2dFromDirection(d));
        }
    }
    return steps;
}

// The bottom row is stored first, so the search starts at the last row and its first hit is the
// topmost one.
int32_t SpriteOverlapManager::findMaskTopRow(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    for (int32_t i = height - 1; i >= 0; --i) {
        for (int32_t j = 0; j < width; ++j) {
            if (isOpaque(pixels, width, j, i)) {
                return i;
            }
        }
    }
    return height - 1;
}

bool SpriteOverlapManager::frameFitsInTile(const std::vector<uint8_t>& pixels, const SpriteFrameSource::Sheet& sheet,
                                           bool directional) {
    const int32_t fw = sheet.frameWidth;
    const int32_t fh = sheet.frameHeight;
    // A frame that cannot be measured counts as fitting.
    if (!frameIsComplete(pixels, fw, fh)) {
        return true;
    }
    // Vertical shift of the reference point. For a directional sheet that is not centred the
    // height cancels out: heights 32 and 48 give shifts of 4 and 12, and row 0 ends up at y =
    // -11.5 in both.
    double v = 0.0;
    if (directional) {
        // Directional items stand on the tile: a centred sheet is measured
        // from 4 rows below its centre, any other from 11.5 rows above its bottom.
        v = sheet.centered ? 4.0 : (fh - 24) * 0.5;
    } else if (fh % 2 != 0) {
        v = -0.5;
    }
    // The shift for odd sizes keeps pixels at half positions, as even sizes have them. Width 32
    // starts at x = -15.5; width 33 starts at -16.5, which puts columns 16 and 17 at -0.5 and 0.5.
    double h = (1 - fw) * 0.5;
    if (fw % 2 != 0) {
        h -= 0.5;
    }
    const double rowOffset = (1 - fh) * 0.5 + v;
    for (int32_t i = 0; i < fh; ++i) {
        for (int32_t j = 0; j < fw; ++j) {
            if (!isOpaque(pixels, fw, j, i)) {
                continue;
            }
            const double x = j + h;
            const double y = i + rowOffset;
            // A single pixel outside decides the frame. An offset of (7.5, 8.5) gives 128.5 and
            // fits; (8.5, 8.5) gives 144.5 and does not.
            if (x * x + y * y > ITEM_RADIUS_SQUARED) {
                return false;
            }
        }
    }
    return true;
}

// Every frame has to fit, and the walk stops at the first that does not, which saves fetching the
// rest. A sprite without a sheet fits.
bool SpriteOverlapManager::calculateItemFitsInTile(uint64_t spriteId, bool directional) {
    SpriteFrameSource::Sheet sheet;
    if (source == nullptr || !source->getSheet(spriteId, sheet)) {
        return true;
    }
    for (int32_t row = 0; row < sheet.rows; ++row) {
        for (int32_t column = 0; column < sheet.columns; ++column) {
            if (!frameFitsInTile(source->getFramePixels(spriteId, column, row), sheet, directional)) {
                return false;
            }
        }
    }
    return true;
}
