// Sprite overlaps: which neighbours a sprite's pixels reach (nearest centre,
// strict ties), the union over frames, the item disc of 12 pixels, and the
// caches per sprite id and per (sprite id, directional flag).
#include "graphics/view/SpriteOverlapManager.h"

#include "FakeFrameSource.h"

#include <gtest/gtest.h>

namespace {

using Frame = FakeFrameSource::Frame;
constexpr int32_t X = 21;                             // the cell's centre column in a 42-pixel frame
constexpr int32_t Y = FakeFrameSource::CENTRE_ROW;    // and its row

// Screen steps of the directions, as HexCoord2dFromDirection gives them.
HexCoord2d step(int direction) {
    return HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction));
}

std::vector<HexCoord2d> frameOverlap(const Frame& frame) {
    return SpriteOverlapManager::calculateFrameOverlap(frame.pixels, frame.sheet.frameWidth, frame.sheet.frameHeight,
                                                       FakeFrameSource::MASK_WIDTH, FakeFrameSource::MASK_TOP_ROW);
}

} // namespace

TEST(SpriteOverlapManagerTest, APixelBelongsToTheNearestCentreItsOwnCellWinningTies) {
    EXPECT_TRUE(frameOverlap(Frame(42, 60).opaque(X, Y).opaque(X + 5, Y + 5)).empty()) << "inside its own cell";
    EXPECT_EQ(frameOverlap(Frame(42, 60).opaque(X, Y).opaque(X, Y + 24)), (std::vector<HexCoord2d>{step(1)}))
        << "a tall sprite reaching the centre 24 rows up";
    EXPECT_TRUE(frameOverlap(Frame(42, 60).opaque(X, Y + 12)).empty()) << "exactly halfway stays home";
    EXPECT_EQ(frameOverlap(Frame(42, 60).opaque(X, Y + 13)), (std::vector<HexCoord2d>{step(1)}));
    // Each neighbour's own centre, all six, ascending by direction.
    // A wider frame centres the mask (centre column 22); every neighbour's centre is in the frame.
    Frame all(44, 60);
    const int offsets[6][2] = {{21, 12}, {0, 24}, {-21, 12}, {-21, -12}, {0, -24}, {21, -12}};
    for (const auto& o : offsets) all.opaque(22 + o[0], 30 + o[1]);
    const std::vector<HexCoord2d> reached =
        SpriteOverlapManager::calculateFrameOverlap(all.pixels, 44, 60, FakeFrameSource::MASK_WIDTH,
                                                    FakeFrameSource::MASK_TOP_ROW);
    EXPECT_EQ(reached, (std::vector<HexCoord2d>{step(0), step(1), step(2), step(3), step(4), step(5)}));
    // The mask's top row is the topmost row with an opaque pixel.
    EXPECT_EQ(SpriteOverlapManager::findMaskTopRow(Frame(4, 6).opaque(1, 2).opaque(3, 4).pixels, 4, 6), 4);
    EXPECT_EQ(SpriteOverlapManager::findMaskTopRow(Frame(4, 6).pixels, 4, 6), 5);
}

TEST(SpriteOverlapManagerTest, ASpriteReachesTheUnionOfItsFramesCachedUnderItsId) {
    auto source = std::make_unique<FakeFrameSource>();
    FakeFrameSource* frames = source.get();
    frames->add(5, 0, 0, Frame(42, 60).opaque(X, Y + 24));            // up
    frames->add(5, 1, 0, Frame(42, 60).opaque(X, Y + 20).opaque(X - 21, Y - 12)); // up again, and down-left
    SpriteOverlapManager manager(std::move(source));

    const std::vector<HexCoord2d> expected = {step(3), step(1)}; // (-1, 1) before (1, 0)
    const std::vector<HexCoord2d>& reached = manager.getAdjacentSpriteOverlap(5);
    EXPECT_EQ(reached, expected);
    const int asked = frames->sheetRequests;
    EXPECT_EQ(&manager.getAdjacentSpriteOverlap(5), &reached) << "the cached vector, not measured again";
    EXPECT_EQ(frames->sheetRequests, asked);
    EXPECT_TRUE(manager.getAdjacentSpriteOverlap(99).empty()) << "no sheet at all: nothing reached";
}

TEST(SpriteOverlapManagerTest, AnItemFitsWhenItsPixelsStayWithinTwelvePixelsOfTheReferencePoint) {
    Frame full(25, 25);
    full.fill();
    EXPECT_FALSE(SpriteOverlapManager::frameFitsInTile(full.pixels, full.sheet, false)) << "corners 17.7 px away";
    Frame small(25, 25);
    for (int row = 6; row <= 18; ++row)
        for (int column = 6; column <= 18; ++column) small.opaque(column, row);
    EXPECT_TRUE(SpriteOverlapManager::frameFitsInTile(small.pixels, small.sheet, false));
    // A directional item of an uncentred sheet is measured from 11.5 rows
    // above the frame's bottom: a pixel 12 rows above that point fits, 13 not.
    Frame tall(1, 40);
    EXPECT_TRUE(SpriteOverlapManager::frameFitsInTile(tall.opaque(0, 23).pixels, tall.sheet, true));
    EXPECT_FALSE(SpriteOverlapManager::frameFitsInTile(tall.opaque(0, 24).pixels, tall.sheet, true));

    auto source = std::make_unique<FakeFrameSource>();
    FakeFrameSource* frames = source.get();
    frames->add(8, 0, 0, full);
    SpriteOverlapManager manager(std::move(source));
    EXPECT_FALSE(manager.itemFitsInTile(8, false));
    EXPECT_FALSE(manager.itemFitsInTile(8, false));
    EXPECT_EQ(frames->sheetRequests, 1) << "cached per sprite id and flag";
    manager.itemFitsInTile(8, true);
    EXPECT_EQ(frames->sheetRequests, 2) << "the directional answer is measured on its own";
}

TEST(SpriteOverlapManagerTest, WithoutPixelsNothingReachesOutAndEveryItemFits) {
    SpriteOverlapManager manager;
    EXPECT_TRUE(manager.getAdjacentSpriteOverlap(5).empty());
    EXPECT_TRUE(manager.itemFitsInTile(5, false));
}
