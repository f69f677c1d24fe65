// Rope anchors and their links on the flat world (grass at height 1 is a
// rope anchor; the dirt under it is buried and anchors nothing), the
// published snapshot, the jump ability that follows ropes, and a creature
// that climbs a ledge it could never walk onto.
#include "../abilities/BeamWorldFixture.h"
#include "abilities/JumpAbility.h"
#include "pathfinding/HexSuperPathFinder.h"
#include "terrain/HexRopeManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using beam_world::BeamWorldTest;
using flat_world::EFFECTIVE;
using Finder = HexSuperPathFinder;
using Link = HexRopeManager::RopeLink;
using Links = std::vector<Link>;

class HexRopeManagerTest : public BeamWorldTest {
protected:
    void SetUp() override {
        BeamWorldTest::SetUp();
        ropes = world.getRopeManager();
        stone = tile("stone");
    }
    // Stacks stone on the grass of a column up to height top; returns the ledge's cell.
    HexCoord pillar(int32_t q, int32_t r, int32_t top) {
        for (int32_t z = 2; z <= top; ++z) terrain->setTile(HexCoord(q, r, z), stone);
        drain();
        return HexCoord(q, r, top);
    }
    JumpAbility* jump(int32_t height, bool fromInventory = false) {
        HexFileLoader::Entries lines{{"TYPE", "JUMP"}, {"MAX_HEIGHT", std::to_string(height)}};
        if (fromInventory) lines.push_back({"USABLE_FROM_INVENTORY", "1"});
        return define<JumpAbility>("test_jump_" + std::to_string(height) + (fromInventory ? "_inv" : ""), lines);
    }

    HexRopeManager* ropes = nullptr;
    uint64_t stone = 0;
    const HexCoord anchor{5, 5, 1};
};

TEST_F(HexRopeManagerTest, ALedgeTwoToSixLevelsUpLinksBothWays) {
    // Direction 1 of the anchor leads to (6, 5); the other five columns are level grass.
    struct Case {
        int32_t top;
        bool linked;
    };
    for (const Case c : {Case{2, false}, Case{3, true}, Case{7, true}, Case{8, false}}) {
        const HexCoord ledge = pillar(6, 5, c.top);
        const Links found = ropes->findAnchorLinks(anchor);
        if (c.linked) {
            EXPECT_EQ(found, (Links{{anchor, ledge}, {ledge, anchor}})) << "ledge at " << c.top;
        } else {
            EXPECT_TRUE(found.empty()) << "ledge at " << c.top;
        }
        for (int32_t z = 2; z <= c.top; ++z) terrain->setTile(HexCoord(6, 5, z), tile("air"));
        drain();
    }
    EXPECT_TRUE(ropes->findAnchorLinks(anchor).empty()) << "level ground links nothing";
    EXPECT_TRUE(ropes->findAnchorLinks(HexCoord(5, 5, 0)).empty()) << "buried dirt links nothing";
}

TEST_F(HexRopeManagerTest, OnlyACellACreatureStandsOnAnchorsARope) {
    // The ledge is four levels above the grass and five above the dirt under
    // it: the jump search from either finds it, but no creature stands in
    // the dirt, nor in the pillar's own stone below its top.
    const HexCoord ledge = pillar(6, 5, 5);
    const HexCoord buried(5, 5, 0);
    EXPECT_EQ(ropes->findAnchorLinks(anchor), (Links{{anchor, ledge}, {ledge, anchor}}));
    EXPECT_TRUE(ropes->findAnchorLinks(buried).empty());
    for (int32_t z = 2; z < 5; ++z) EXPECT_TRUE(ropes->findAnchorLinks(HexCoord(6, 5, z)).empty()) << z;

    ropes->initialize();
    EXPECT_FALSE(ropes->getAnchorLinks().contains(buried));
    EXPECT_FALSE(ropes->getRopeLinks()->contains(buried));
    // Uncovered, the dirt is a floor and anchors its rope; covered again, it does not.
    terrain->setTile(anchor, tile("air"));
    drain();
    ASSERT_TRUE(ropes->getRopeLinks()->contains(buried));
    EXPECT_EQ(ropes->getRopeLinks()->at(buried), std::vector<HexCoord>{ledge});
    terrain->setTile(anchor, tile("grass"));
    drain();
    EXPECT_FALSE(ropes->getRopeLinks()->contains(buried));
    EXPECT_TRUE(ropes->getRopeLinks()->contains(anchor));
}

TEST_F(HexRopeManagerTest, TheSnapshotFollowsTileChangesOnlyOnceInitialized) {
    const HexCoord ledge = pillar(6, 5, 3);
    EXPECT_TRUE(ropes->getRopeLinks()->empty()) << "nothing before the first scan";

    ropes->initialize();
    const auto first = ropes->getRopeLinks();
    ASSERT_TRUE(first->contains(anchor));
    const std::vector<HexCoord>& up = first->at(anchor);
    EXPECT_NE(std::find(up.begin(), up.end(), ledge), up.end());
    ASSERT_TRUE(first->contains(ledge));
    EXPECT_NE(std::find(first->at(ledge).begin(), first->at(ledge).end(), anchor), first->at(ledge).end());

    // A change that alters no link publishes nothing new.
    terrain->setTile(HexCoord(12, 12, 30), stone);
    drain();
    EXPECT_EQ(ropes->getRopeLinks(), first);

    // The anchor stops being one: its links go, and a holder of the old
    // snapshot keeps reading it unchanged.
    terrain->setTile(anchor, tile("stone_floor"));
    drain();
    const auto second = ropes->getRopeLinks();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->contains(anchor));
    EXPECT_FALSE(ropes->getAnchorLinks().contains(anchor));
    EXPECT_TRUE(first->contains(anchor));

    // Growing the ledge out of reach removes the links of every anchor around it.
    pillar(6, 5, 8);
    EXPECT_FALSE(ropes->getRopeLinks()->contains(HexCoord(6, 5, 8)));
    EXPECT_FALSE(ropes->getRopeLinks()->contains(HexCoord(6, 5, 3)));
    EXPECT_FALSE(ropes->getAnchorLinks().contains(HexCoord(6, 5, 8)));
}

// Each tile change publishes only the cells whose links changed; the result
// must equal what a publication of every stored link gives, lists in order.
TEST_F(HexRopeManagerTest, EachTileChangePublishesWhatAFullPublicationWould) {
    auto expectFull = [&](const char* step) {
        HexRopeManager::RopeLinks full;
        for (const auto& [cell, cellLinks] : ropes->getAnchorLinks()) {
            for (const Link& link : cellLinks) full[link.from].push_back(link.to);
        }
        const auto published = ropes->getRopeLinks();
        EXPECT_EQ(published->size(), full.size()) << step;
        for (const auto& [from, reached] : full) {
            ASSERT_TRUE(published->contains(from)) << step;
            EXPECT_EQ(published->at(from), reached) << step << " from " << from.q << "," << from.r << "," << from.z;
        }
    };
    // Ledges of several heights on both sides of a block boundary (columns 7
    // and 8), so that one change touches links in two blocks.
    const int32_t tops[] = {3, 5, 4, 7, 2, 6};
    for (int32_t i = 0; i < 6; ++i) pillar(5 + i, 6, tops[i]);
    ropes->initialize();
    expectFull("initialized");
    ASSERT_GT(ropes->getRopeLinks()->size(), 4u);

    struct Change {
        HexCoord cell;
        const char* type;
    };
    const std::vector<Change> changes = {
        {HexCoord(7, 6, 6), "stone"},  {HexCoord(8, 6, 7), "air"},   {HexCoord(8, 6, 6), "air"},
        {HexCoord(6, 7, 2), "stone"},  {HexCoord(7, 5, 1), "stone_floor"}, {HexCoord(9, 6, 4), "stone"},
        {HexCoord(10, 6, 6), "air"},   {HexCoord(7, 6, 6), "air"},   {HexCoord(7, 5, 1), "grass"}};
    for (const Change& change : changes) {
        terrain->setTile(change.cell, tile(change.type));
        drain();
        expectFull(change.type);
    }

    // Links published from outside are replaced as a whole by the next change.
    const HexCoord far(2, 2, 1);
    ropes->publishRopeLinks({{far, {HexCoord(3, 2, 4)}}});
    terrain->setTile(HexCoord(9, 6, 5), stone);
    drain();
    EXPECT_FALSE(ropes->getRopeLinks()->contains(far));
    expectFull("after an outside publication");
}

TEST_F(HexRopeManagerTest, TheJumpAbilityIsTheCreaturesOwnBeforeAnyCarriedOne) {
    EXPECT_EQ(HexRopeManager::findRopeAbility(&world, USER), 0u);
    Finder::PathFindConfig config = Finder::createPathConfig(&world, USER);
    EXPECT_FALSE(config.uses_ropes);
    EXPECT_EQ(config.rope_step_height, 0);

    // A carried jump counts only when it may be used from the inventory.
    const uint64_t inventory = addContainer(4);
    user->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), EFFECTIVE);
    HexItem* boots = makeIn("leather_boots", inventory, 0);
    HexItem* charm = makeIn("bone_charm", inventory, 1);
    boots->addAbility(jump(3)->getId());
    EXPECT_EQ(HexRopeManager::findRopeAbility(&world, USER), 0u);
    JumpAbility* carried = jump(4, true);
    charm->addAbility(carried->getId());
    EXPECT_EQ(HexRopeManager::findRopeAbility(&world, USER), carried->getId());

    JumpAbility* own = jump(5);
    user->addAbility(own->getId());
    EXPECT_EQ(HexRopeManager::findRopeAbility(&world, USER), own->getId());

    // The path configuration reads the height of the jump found; a refresh
    // touches nothing else.
    config.step_height = 9;
    Finder::refreshCreatureConfig(&world, USER, config);
    EXPECT_TRUE(config.uses_ropes);
    EXPECT_EQ(config.rope_step_height, 5);
    EXPECT_EQ(config.step_height, 9);
}

TEST_F(HexRopeManagerTest, ACreatureWithAJumpClimbsALedgeOnlyARopeReaches) {
    // A pillar two levels above the grass next to the user: no walking step reaches it.
    const HexCoord ledge = pillar(USER_POS.q, USER_POS.r + 1, 3);
    ropes->initialize();
    EXPECT_TRUE(Finder::findPath(&world, USER_POS, ledge, Finder::createPathConfig(&world, USER)).empty());

    user->addAbility(jump(2)->getId());
    const Finder::PathFindConfig config = Finder::createPathConfig(&world, USER);
    ASSERT_TRUE(config.uses_ropes);
    const Finder::PathSteps path = Finder::findPath(&world, USER_POS, ledge, config);
    const Finder::PathStep rope{Finder::USE_ROPE, ledge};
    EXPECT_NE(std::find(path.begin(), path.end(), rope), path.end());

    // The step as a path mover takes it: face the ledge, use the jump.
    const uint64_t ropeAbility = HexRopeManager::findRopeAbility(&world, USER);
    EventHandler::addEvent(HexEvent::makeCreatureRotateRequestEvent(USER, HexCoord2d::DIRECTION_2));
    EventHandler::addEvent(HexEvent::makeAbilityUseRequestEvent(USER, ropeAbility, USER_POS, HexFace::FACE_TOP, USER));
    drain();
    runUntil(now() + 400);
    EXPECT_EQ(user->getPos(), ledge);
}

} // namespace
