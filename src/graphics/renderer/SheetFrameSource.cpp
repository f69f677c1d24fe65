#include "graphics/renderer/SheetFrameSource.h"

#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/sprites/TileMask.h"

namespace {

bool describe(const DebugSpriteDrawer* drawer, SpriteFrameSource::Sheet& sheet) {
    if (drawer == nullptr || drawer->getNumColumns() < 1 || drawer->getNumRows() < 1) {
        return false;
    }
    sheet.columns = drawer->getNumColumns();
    sheet.rows = drawer->getNumRows();
    sheet.frameWidth = (drawer->getImgWidth() - sheet.columns - 1) / sheet.columns;
    sheet.frameHeight = (drawer->getImgHeight() - sheet.rows - 1) / sheet.rows;
    sheet.centered = drawer->isCentered();
    return sheet.frameWidth > 0 && sheet.frameHeight > 0;
}

} // namespace

bool SheetFrameSource::getSheet(uint64_t spriteId, Sheet& sheet) {
    return describe(sprites->getSprite(spriteId), sheet);
}

std::vector<uint8_t> SheetFrameSource::getFramePixels(uint64_t spriteId, int32_t column, int32_t row) {
    const DebugSpriteDrawer* drawer = sprites->getSprite(spriteId);
    if (drawer == nullptr || column < 0 || row < 0) {
        return {};
    }
    return drawer->getSpritePixelData(static_cast<unsigned>(column), static_cast<unsigned>(row));
}

bool SheetFrameSource::getTileMaskFrame(Sheet& sheet, std::vector<uint8_t>& pixels) {
    const DebugSpriteDrawer* mask = TileMask::get(TileMask::TILE_MASK);
    if (!describe(mask, sheet)) {
        return false;
    }
    pixels = mask->getSpritePixelData(0, 0);
    return !pixels.empty();
}
