// The draw order: the packed cell keys (depth, level, across the view), their
// clamps, and the sort of the draw list by cell, kind rank, source and item index.
#include "graphics/view/HexDrawVisibilityCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace HexDrawVisibilityCalculator;
using Dir = HexCoord2d::HexDirection;

namespace {

uint64_t depthOf(uint64_t key) { return key >> 30; }
uint64_t levelOf(uint64_t key) { return key >> 24 & 63; }
int64_t dqOf(uint64_t key) { return 2047 - static_cast<int64_t>(key >> 12 & 4095); }
int64_t drOf(uint64_t key) { return static_cast<int64_t>(key & 4095) - 2048; }

} // namespace

TEST(HexDrawOrderTest, TheCellKeyPacksDepthLevelAndOffsetsWithTheirClamps) {
    const HexCoord centre(500, 500, 10);
    struct Case {
        HexCoord cell;
        Dir direction;
        uint64_t depth;
        uint64_t level;
        int64_t dq;
        int64_t dr;
    };
    const Case cases[] = {
        {HexCoord(500, 500, 10), Dir::DIRECTION_2, 8192, 10, 0, 0},
        {HexCoord(500, 501, 10), Dir::DIRECTION_2, 8190, 10, 0, 1},  // one step ahead in the view direction
        {HexCoord(500, 499, 10), Dir::DIRECTION_2, 8194, 10, 0, -1}, // one step behind
        {HexCoord(3500, 500, 0), Dir::DIRECTION_0, 8192 - 2047, 0, 2047, 0},
        {HexCoord(-2500, 500, 0), Dir::DIRECTION_4, 8192 - 4096, 0, -2048, 0},
        {HexCoord(500, 500, 70), Dir::DIRECTION_1, 8192, 63, 0, 0},
        {HexCoord(500, 500, -1), Dir::DIRECTION_1, 8192, 0, 0, 0},
        {HexCoord(501, 502, 3), static_cast<Dir>(6), 8192, 3, 1, 2}, // no direction: one depth for all
        {HexCoord(501, 502, 3), Dir::DIRECTION_5, 8192 + 1 + 4, 3, 1, 2},
        {HexCoord(501, 502, 3), Dir::DIRECTION_3, 8192 + 1 - 2, 3, 1, 2},
    };
    for (const Case& c : cases) {
        const uint64_t key = packCoordKey(c.cell, centre, c.direction);
        EXPECT_EQ(depthOf(key), c.depth) << c.cell << " dir " << c.direction;
        EXPECT_EQ(levelOf(key), c.level) << c.cell;
        EXPECT_EQ(dqOf(key), c.dq) << c.cell;
        EXPECT_EQ(drOf(key), c.dr) << c.cell;
    }
    // A cell far beyond the clamp has the key of the clamp limit.
    EXPECT_EQ(packCoordKey(HexCoord(3500, 500, 1), centre, Dir::DIRECTION_1),
              packCoordKey(HexCoord(500 + 2047, 500, 1), centre, Dir::DIRECTION_1));
    // For every direction one step ahead lowers the depth by 2.
    for (Dir d : HexCoord2d::DIRECTIONS) {
        const HexCoord ahead = centre + HexCoord(HexCoord2d::HexCoord2dFromDirection(d));
        EXPECT_EQ(depthOf(packCoordKey(ahead, centre, d)), 8190u) << d;
    }
}

TEST(HexDrawOrderTest, EntriesSortFarToNearThenUpwardsThenByKindRankSourceAndItemIndex) {
    const HexCoord centre(10, 10, 5);
    const Dir dir = Dir::DIRECTION_2; // ahead is +r
    const HexCoord here(10, 10, 5);
    const HexCoord ahead(10, 11, 5);
    const HexCoord behind(10, 9, 5);
    const HexCoord above(10, 10, 6);

    auto entry = [](HexCoord cell, uint32_t kind, HexCoord source, int32_t index = 0, uint64_t creature = 0) {
        DrawInfo info;
        info.cell = cell;
        info.kind = kind;
        info.source = source;
        info.itemIndex = index;
        info.creatureId = creature;
        info.itemId = kind == ITEM ? 40 + static_cast<uint64_t>(index) : 0;
        return info;
    };
    const std::vector<DrawInfo> expected = {
        entry(ahead, TILE, ahead),
        entry(here, TILE, here),
        entry(here, ITEM, here, 0),
        entry(here, ITEM, here, 1),
        entry(here, OV_BACK, here),     // overlay back and creature share a rank; same source: kind 5 first
        entry(here, CREATURE, here, 0, 7),
        entry(here, OV_BACK, behind),   // a source nearer the viewer sorts later
        entry(here, EFFECT, here),
        entry(above, SPRITE, above),    // a higher level at the same depth comes later
        entry(behind, TILE, behind),
    };
    std::vector<DrawInfo> shuffled(expected.rbegin(), expected.rend());
    std::swap(shuffled[1], shuffled[4]);
    EXPECT_EQ(sortDrawInfoList(shuffled, centre, dir), expected);

    // An index beyond 65535 is clamped: carried over, it would turn kind 5
    // into 6 and sort the overlay back after the creature.
    const std::vector<DrawInfo> clamped = {entry(here, CREATURE, here, 0, 7), entry(here, OV_BACK, here, 70000)};
    EXPECT_EQ(sortDrawInfoList(clamped, centre, dir)[0].kind, OV_BACK);
}

// Creatures sharing a cell tie on every key of the cell: they must not swap
// from one frame to the next, whatever order the frame listed them in.
TEST(HexDrawOrderTest, CreaturesOnOneCellAreDrawnInTheSameOrderEveryFrame) {
    const HexCoord centre(10, 10, 5);
    const HexCoord here(10, 11, 5);
    std::vector<DrawInfo> list;
    for (uint64_t id : {905u, 17u, 402u, 3u, 77u, 650u, 12u, 999u, 58u, 240u, 31u, 111u, 8u, 500u, 61u, 700u, 2u}) {
        DrawInfo info;
        info.cell = here;
        info.source = here;
        info.kind = CREATURE;
        info.creatureId = id;
        list.push_back(info);
    }
    std::vector<uint64_t> first;
    for (const DrawInfo& info : sortDrawInfoList(list, centre, HexCoord2d::DIRECTION_2)) first.push_back(info.creatureId);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    for (int turn = 0; turn < 6; ++turn) {
        std::rotate(list.begin(), list.begin() + 5, list.end());
        std::reverse(list.begin(), list.begin() + turn + 2);
        std::vector<uint64_t> again;
        for (const DrawInfo& info : sortDrawInfoList(list, centre, HexCoord2d::DIRECTION_2)) {
            again.push_back(info.creatureId);
        }
        EXPECT_EQ(again, first) << "turn " << turn;
    }
}
