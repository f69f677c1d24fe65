// Threat levels crawled outward from a start on the flat world: walking
// steps, jumps, drops, ladders, the position limit and the far-end search.
#include "FlatWorldFixture.h"
#include "terrain_generation/HexThreatLevelCrawler.h"

#include <gtest/gtest.h>

namespace {

using flat_world::tileId;
namespace Crawler = HexThreatLevelCrawler;

class HexThreatLevelCrawlerTest : public flat_world::FlatWorldTest {
protected:
    Crawler::ThreatLevels crawl(const HexCoord& start, bool jump = true, int32_t limit = Crawler::NO_POSITION_LIMIT) {
        Crawler::Params params;
        params.start = start;
        params.useJump = jump;
        params.maxPositions = limit;
        return Crawler::calculateThreatLevels(&world, params);
    }
    int32_t levelOf(const Crawler::ThreatLevels& threats, const HexCoord& pos) {
        auto found = threats.levels.find(pos);
        return found == threats.levels.end() ? -1 : found->second;
    }
    // A wall too high to jump across q = 8, open only at r >= 13: cells
    // beyond it are reached by the detour around its end.
    void buildWallWithADetour() {
        for (int r = 0; r < 13; ++r)
            for (int z = 2; z <= 9; ++z) terrain->setTile(HexCoord(8, r, z), tileId("stone"));
    }
};

TEST_F(HexThreatLevelCrawlerTest, OnFlatGroundTheLevelIsTheWalkingDistanceWhileJumpsRaiseTheMaximum) {
    const HexCoord start(8, 8, 1);
    const Crawler::ThreatLevels threats = crawl(start);
    EXPECT_EQ(threats.levels.size(), 256u) << "every ground cell of the 16 x 16 world";
    for (const auto& [pos, level] : threats.levels) {
        ASSERT_EQ(pos.z, 1);
        EXPECT_EQ(level, pos.getDistance2d(start)) << pos;
    }
    // The first neighbour was offered by a jump (+100) before the walk lowered it to 1.
    EXPECT_GE(threats.maxLevel, Crawler::JUMP_COST);
    EXPECT_EQ(levelOf(threats, HexCoord(9, 8, 1)), 1);
}

TEST_F(HexThreatLevelCrawlerTest, AnEnclosedStartHasOnlyItself) {
    const HexCoord start(8, 8, 20); // high in the air: nothing within a step or a jump
    const Crawler::ThreatLevels threats = crawl(start);
    EXPECT_EQ(threats.levels, (std::map<HexCoord, int32_t>{{start, 0}}));
    EXPECT_EQ(threats.maxLevel, 0);
    EXPECT_TRUE(Crawler::getHighThreatPositions(&world, start, {start}, 75).empty());
}

TEST_F(HexThreatLevelCrawlerTest, ADropOfThreeLevelsNeedsAJump) {
    // A plateau three levels above the ground over the columns q < 8.
    for (int q = 0; q < 8; ++q)
        for (int r = 0; r < 16; ++r)
            for (int z = 2; z <= 4; ++z) terrain->setTile(HexCoord(q, r, z), tileId("dirt"));
    const HexCoord start(4, 8, 4);
    const Crawler::ThreatLevels walking = crawl(start, false);
    EXPECT_EQ(walking.levels.size(), 128u) << "the plateau only";
    EXPECT_EQ(levelOf(walking, HexCoord(8, 8, 1)), -1);

    const Crawler::ThreatLevels jumping = crawl(start, true);
    EXPECT_EQ(jumping.levels.size(), 256u);
    // Off the edge at (7, 8, 4) by one jump, then walking on below.
    EXPECT_EQ(levelOf(jumping, HexCoord(8, 8, 1)), 3 + Crawler::JUMP_COST);
    EXPECT_EQ(levelOf(jumping, HexCoord(9, 8, 1)), 4 + Crawler::JUMP_COST);
}

TEST_F(HexThreatLevelCrawlerTest, LaddersAreFoundOneLevelAroundTheHeightOfTheNeighbour) {
    for (int z = 2; z <= 5; ++z) terrain->setTile(HexCoord(9, 8, z), tileId("ladder"));
    const auto direction = HexCoord2d::HexDirection(1); // (+1, 0)
    for (int z : {1, 3, 6}) {
        const Crawler::LadderCheck ladder = Crawler::checkLadder(&world, HexCoord(8, 8, z), direction);
        ASSERT_TRUE(ladder.found) << z;
        EXPECT_EQ(ladder.base, HexCoord(9, 8, 1));
        EXPECT_EQ(ladder.top, HexCoord(9, 8, 5));
    }
    for (int z : {-1, 7, 8}) {
        const Crawler::LadderCheck ladder = Crawler::checkLadder(&world, HexCoord(8, 8, z), direction);
        EXPECT_FALSE(ladder.found) << z;
        EXPECT_EQ(ladder.base, HexCoord(0, 0, 0));
    }
    EXPECT_FALSE(Crawler::checkLadder(&world, HexCoord(8, 8, 3), HexCoord2d::HexDirection(4)).found);

    // The crawl reaches the ladder's top from the ground beside it.
    const Crawler::ThreatLevels threats = crawl(HexCoord(8, 8, 1), false);
    EXPECT_EQ(levelOf(threats, HexCoord(9, 8, 5)), 1);
}

TEST_F(HexThreatLevelCrawlerTest, ThePositionLimitStopsTheCrawl) {
    EXPECT_EQ(crawl(HexCoord(8, 8, 1), true, 1).levels.size(), 1u) << "before the first expansion";
    const Crawler::ThreatLevels limited = crawl(HexCoord(8, 8, 1), true, 50);
    EXPECT_EQ(limited.levels.size(), 50u);
    EXPECT_EQ(crawl(HexCoord(8, 8, 1), true, 50).levels, limited.levels) << "the same crawl every time";
}

TEST_F(HexThreatLevelCrawlerTest, HighThreatPositionsAreTheReachedCandidatesNearTheHighestLevel) {
    const HexCoord start(2, 2, 1);
    std::set<HexCoord> candidates = {HexCoord(2, 2, 30)}; // never reached
    for (int k = 0; k <= 8; ++k) candidates.insert(HexCoord(2 + k, 2, 1));
    // Highest candidate level 8; 75 % of it is 6.
    EXPECT_EQ(Crawler::getHighThreatPositions(&world, start, candidates, 75),
              (std::vector<HexCoord>{HexCoord(8, 2, 1), HexCoord(9, 2, 1), HexCoord(10, 2, 1)}));
    // Three levels at 75 %: 2.25 truncates to 2.
    const std::set<HexCoord> near = {HexCoord(2, 2, 1), HexCoord(3, 2, 1), HexCoord(4, 2, 1), HexCoord(5, 2, 1)};
    EXPECT_EQ(Crawler::getHighThreatPositions(&world, start, near, 75),
              (std::vector<HexCoord>{HexCoord(4, 2, 1), HexCoord(5, 2, 1)}));
}

TEST_F(HexThreatLevelCrawlerTest, HighThreatPositionsMatchThoseOfTheWholeCrawl) {
    // A plateau three levels up over q < 8, left only by a jump, and a pit
    // of one cell closed in by rock: walkable, yet never reached.
    for (int q = 0; q < 8; ++q)
        for (int r = 0; r < 16; ++r)
            for (int z = 2; z <= 4; ++z) terrain->setTile(HexCoord(q, r, z), tileId("dirt"));
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(1, HexCoord2d(12, 12)))
        for (int z = 2; z <= 9; ++z) terrain->setTile(HexCoord(column.q, column.r, z), tileId("dirt"));
    terrain->setTile(HexCoord(12, 12, 2), tileId("air"));
    terrain->setTile(HexCoord(12, 12, 3), tileId("air"));
    const HexCoord start(4, 8, 4);
    const Crawler::ThreatLevels whole = crawl(start);
    ASSERT_EQ(levelOf(whole, HexCoord(12, 12, 1)), -1) << "the pit is walkable but closed";

    const std::vector<std::set<HexCoord>> candidateSets = {
            {HexCoord(2, 8, 4), HexCoord(6, 3, 4), HexCoord(9, 8, 1), HexCoord(15, 15, 1)},
            {HexCoord(2, 8, 4), HexCoord(9, 8, 1), HexCoord(12, 12, 1)}, // one never settles
            {HexCoord(4, 8, 4), HexCoord(5, 8, 4), HexCoord(6, 8, 4)},   // all on the plateau
    };
    for (const std::set<HexCoord>& candidates : candidateSets) {
        int32_t highest = 0;
        for (const HexCoord& c : candidates) highest = std::max(highest, std::max(levelOf(whole, c), 0));
        std::vector<HexCoord> expected;
        for (const HexCoord& c : candidates)
            if (levelOf(whole, c) >= static_cast<int32_t>(highest * 0.75) && levelOf(whole, c) >= 0)
                expected.push_back(c);
        EXPECT_EQ(Crawler::getHighThreatPositions(&world, start, candidates, 75), expected) << candidates.size();
    }
}

TEST_F(HexThreatLevelCrawlerTest, ACrawlForTargetsStopsEarlyWithTheLevelsOfTheWholeCrawl) {
    buildWallWithADetour();
    const HexCoord start(6, 4, 1);
    const Crawler::ThreatLevels whole = crawl(start);
    Crawler::Params params;
    params.start = start;

    const std::set<HexCoord> targets = {HexCoord(10, 4, 1), HexCoord(11, 6, 1), HexCoord(5, 4, 1)};
    const Crawler::ThreatLevels partial = Crawler::calculateThreatLevelsOf(&world, params, targets);
    for (const HexCoord& target : targets) {
        ASSERT_NE(levelOf(whole, target), -1) << target;
        EXPECT_EQ(levelOf(partial, target), levelOf(whole, target)) << target;
    }
    EXPECT_GT(levelOf(whole, HexCoord(10, 4, 1)), HexCoord(10, 4, 1).getDistance2d(start)) << "the detour";
    EXPECT_LT(partial.levels.size(), whole.levels.size());

    // A target no route reaches lets the crawl run to its end.
    const Crawler::ThreatLevels unreachable =
            Crawler::calculateThreatLevelsOf(&world, params, {HexCoord(10, 4, 1), HexCoord(8, 4, 5)});
    EXPECT_EQ(unreachable.levels, whole.levels);
    // No target: only the start.
    EXPECT_EQ(Crawler::calculateThreatLevelsOf(&world, params, {}).levels,
              (std::map<HexCoord, int32_t>{{start, 0}}));
}

TEST_F(HexThreatLevelCrawlerTest, TargetLevelsAreTheWholeCrawlsLevelsOfTheTargetsReached) {
    // One target behind the wall, one beside the start, the start itself, a
    // cell in the air and one walled in, which no route reaches.
    buildWallWithADetour();
    const HexCoord start(6, 4, 1);
    const Crawler::ThreatLevels whole = crawl(start);
    Crawler::Params params;
    params.start = start;
    const std::set<HexCoord> targets = {start, HexCoord(5, 4, 1), HexCoord(10, 4, 1), HexCoord(6, 4, 5),
                                        HexCoord(8, 4, 9)};
    std::map<HexCoord, int32_t> expected;
    for (const HexCoord& target : targets) {
        if (levelOf(whole, target) != -1) expected[target] = levelOf(whole, target);
    }
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(Crawler::calculateTargetLevels(&world, params, targets), expected);
    EXPECT_TRUE(Crawler::calculateTargetLevels(&world, params, {}).empty());
}

TEST_F(HexThreatLevelCrawlerTest, EveryPositionACrawlReachesMayHoldOne) {
    for (int z = 2; z <= 5; ++z) terrain->setTile(HexCoord(9, 8, z), tileId("ladder"));
    terrain->setTile(HexCoord(4, 4, 2), tileId("wooden_door_closed"));
    terrain->setTile(HexCoord(4, 4, 3), tileId("wooden_door_closed"));
    const struct {
        HexCoord cell;
        bool holds;
    } cases[] = {
        {HexCoord(8, 8, 1), true},   // ground
        {HexCoord(8, 8, 2), false},  // air over the ground
        {HexCoord(8, 8, 0), false},  // under the ground
        {HexCoord(9, 8, 1), true},   // a ladder's base
        {HexCoord(9, 8, 5), true},   // its top tile
        {HexCoord(9, 8, 6), false},  // air over it
        {HexCoord(4, 4, 1), true},   // under a door
        {HexCoord(4, 4, 2), false},  // its lower tile
        {HexCoord(9, 8, 3), false},  // a ladder tile below the top
        {HexCoord(4, 4, 5), false},  // air over the door
    };
    for (const auto& c : cases) EXPECT_EQ(Crawler::mayHoldPosition(&world, c.cell), c.holds) << c.cell;
    // The crawl's positions, the ladder's top included, all pass.
    for (const auto& [pos, level] : crawl(HexCoord(8, 8, 1)).levels)
        EXPECT_TRUE(Crawler::mayHoldPosition(&world, pos)) << pos;
}

} // namespace
