/*
 * Resolves items to sprites and draws the parts of an item slot in the caller's current transform.
 * Sprite ids come from a placed item or an item type through one shared rule, and the drawing then
 * looks the id up in the sheet source and picks a frame by the game tick. The replaceable sheet
 * source is the only state kept here, and it is shared by all callers.
 */
#include "graphics/items/ItemSlotDrawing.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/text/DebugTextDrawer.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <string>
#include <utility>

#include <GL/gl.h>

namespace ItemSlotDrawing {

namespace {
SheetSource& sheetSource() {
    static SheetSource source;
    return source;
}

// A tile id other than 0 decides alone, even if the tile's graphics are 0. The casts through
// uint32_t keep a negative property within 32 bits: -1 becomes 4294967295 and is not sign-extended
// to 64 bits.
uint64_t spriteFor(int32_t tileId, int32_t graphics) {
    if (tileId != 0) {
        return static_cast<uint32_t>(
            HexTileLibrary::getInstance()->getTileTypeProperty(static_cast<uint32_t>(tileId), HexTile::GRAPHICS));
    }
    return static_cast<uint32_t>(graphics);
}
} // namespace

void setSheetSource(SheetSource source) { sheetSource() = std::move(source); }

uint64_t itemSpriteId(HexWorld* world, uint64_t itemId) {
    const HexItem* item = world->getItem(itemId);
    return spriteFor(item->getProperty(HexItem::TILE_ID), item->getProperty(HexItem::GRAPHICS));
}

uint64_t itemTypeSpriteId(uint64_t itemTypeId) {
    const auto& properties = HexItemLibrary::getInstance()->getItemTypeProperties(itemTypeId);
    return spriteFor(properties[HexItem::TILE_ID], properties[HexItem::GRAPHICS]);
}

uint32_t animationStep(int32_t rows, uint32_t tick) {
    // This also keeps the modulo below from dividing by 0. With 4 rows at tick 57, 57 % 40 = 17
    // and 17 / 10 gives row 1.
    if (rows < 2) return 0;
    return (tick % (static_cast<uint32_t>(rows) * 10u)) / 10u;
}

int32_t findHoveredSlot(const std::vector<HexDraw::vec2d>& centres, int32_t x, int32_t y) {
    const double mx = static_cast<float>(x);
    const double my = static_cast<float>(y);
    int32_t found = -1;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const double dx = centres[i].x - mx;
        const double dy = centres[i].y - my;
        // The limit is exclusive: an offset of (18, 24) gives 324 + 576 = 900 and misses, while
        // (17, 24) gives 865 and hits.
        if (static_cast<float>(dx * dx + dy * dy) < 900.0f) found = static_cast<int32_t>(i);
    }
    return found;
}

void drawHexagon() {
    // A line strip does not join its last point to its first, so the outline closes only if
    // HEX_POINTS ends where it begins.
    glBegin(GL_LINE_STRIP);
    for (const auto& p : HexDraw::HEX_POINTS) glVertex3d(p.x, p.y, 0);
    glEnd();
}

void drawSpriteOnHexagon(uint64_t spriteId, bool animated) {
    if (spriteId == 0) return;
    DebugSpriteDrawer* sheet =
        sheetSource() ? sheetSource()(spriteId) : SpriteSheets::getInstance()->getSprite(spriteId);
    if (sheet == nullptr) return;
    const uint32_t row = animated ? animationStep(sheet->getNumRows(), TickHandler::getInstance()->getTick()) : 0;
    sheet->draw2dHexagon(0, row);
}

void drawStackCount(int32_t count, double x, double y) {
    if (count <= 1) return;
    DebugTextDrawer::drawOutlinedText2dRightAligned(std::to_string(count),
                                                    {static_cast<float>(x), static_cast<float>(y)}, 0, {1, 1, 1});
}

} // namespace ItemSlotDrawing
