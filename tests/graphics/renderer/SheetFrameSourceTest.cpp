// The pixel source of the sprite overlaps over loaded sheets: the frame grid
// of a sheet, one frame's pixels read back from its texture, the tile mask's
// first frame, and nothing for a process without sheets.
#include "graphics/renderer/SheetFrameSource.h"

#include "TestPaths.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/view/SpriteOverlapManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(SheetFrameSourceTest, WithoutLoadedSheetsThereIsNothingToMeasure) {
    SpriteManager sprites;
    SpriteSheets sheets(sprites);
    SheetFrameSource source(&sheets);
    SpriteFrameSource::Sheet sheet;
    EXPECT_FALSE(source.getSheet(1, sheet));
    EXPECT_TRUE(source.getFramePixels(1, 0, 0).empty());
}

TEST(SheetFrameSourceTest, ShippedSheetsGiveTheirGridsFramesAndTheTileMask) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager sprites;
    sprites.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
    SpriteSheets sheets(sprites);
    sheets.initializeGraphics();
    SheetFrameSource source(&sheets);

    const uint64_t tree = sprites.getImageId("pine_tree.png");
    const DebugSpriteDrawer* drawer = sheets.getSprite(tree);
    SpriteFrameSource::Sheet sheet;
    ASSERT_TRUE(source.getSheet(tree, sheet));
    EXPECT_EQ(sheet.columns, drawer->getNumColumns());
    EXPECT_EQ(sheet.rows, drawer->getNumRows());
    EXPECT_EQ(sheet.columns * (sheet.frameWidth + 1) + 1, drawer->getImgWidth());
    EXPECT_EQ(sheet.rows * (sheet.frameHeight + 1) + 1, drawer->getImgHeight());
    const std::vector<uint8_t> pixels = source.getFramePixels(tree, 0, 0);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(sheet.frameWidth * sheet.frameHeight * 4));
    bool opaque = false;
    for (size_t i = 3; i < pixels.size(); i += 4) opaque = opaque || pixels[i] != 0;
    EXPECT_TRUE(opaque) << "the tree's frame has pixels";

    SpriteFrameSource::Sheet mask;
    std::vector<uint8_t> maskPixels;
    ASSERT_TRUE(source.getTileMaskFrame(mask, maskPixels));
    EXPECT_EQ(maskPixels.size(), static_cast<size_t>(mask.frameWidth * mask.frameHeight * 4));

    // The overlap measurements run on it: a tree taller than its cell reaches a neighbour.
    SpriteOverlapManager overlaps(std::make_unique<SheetFrameSource>(&sheets));
    EXPECT_FALSE(overlaps.getAdjacentSpriteOverlap(tree).empty());
    EXPECT_TRUE(overlaps.itemFitsInTile(sprites.getImageId("apple.png"), false));
}

} // namespace
