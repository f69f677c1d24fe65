// The behaviours that use what the creature carries or stands next to: a
// listed carried item every 100 ticks while running, a listed neighbouring
// tile after each step, and the ground abilities of a carried item on a
// listed tile beside the creature.
#include "ActionBehaviorTestSupport.h"

#include "abilities/HexAbility.h"
#include "behavior/behaviors/BehaviorUseItem.h"
#include "behavior/behaviors/BehaviorUseItemsOnTiles.h"
#include "behavior/behaviors/BehaviorUseTiles.h"
#include "terrain/HexTileListLibrary.h"

namespace {

using namespace action_test;
using CS = HexContainer;

// Gives the id of the soil tile list, looked up once per test process and kept in a static. The
// library is shared, so it is loaded only when the lookup returns 0, meaning that no earlier test
// has loaded it. The path is held in a std::string because argv needs writable characters.
uint64_t soil() {
    static const uint64_t id = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data(), nullptr};
        if (HexTileListLibrary::getInstance()->getTileListId("soil") == 0) {
            // Whatever the library prints while loading is captured and dropped, to keep it out of
            // the test output. The capture has to be closed by the matching GetCapturedStdout
            // before another one can begin.
            testing::internal::CaptureStdout();
            HexTileListLibrary::getInstance()->initialize(1, argv);
            testing::internal::GetCapturedStdout();
        }
        return HexTileListLibrary::getInstance()->getTileListId("soil"); // dirt and grass
    }();
    return id;
}

class ItemAndTileUseBehaviorsTest : public ActionBehaviorTest {
protected:
    // Posts the end of a step without moving the creature. The tile behaviours look for a tile at
    // this point, so a test can repeat the search from the same place.
    void stepEnded() { post(E::makeCreatureEndMoveEvent(SELF)); }
};

TEST_F(ItemAndTileUseBehaviorsTest, UseItemUsesTheFirstListedItemInSearchOrderEveryHundredTicks) {
    const uint64_t inventory = giveInventory({CS::GENERIC_SLOT, CS::GENERIC_SLOT});
    HexItem* bag = makeIn("leather_bag", inventory, 0);
    HexItem* loose = makeIn("apple", inventory, 1);
    auto* use = adopt(std::make_unique<BehaviorUseItem>(&world, listOf({"apple"})));
    EXPECT_TRUE(takeReports().empty()) << "carried items are not seen before an update";
    HexItem* bagged = makeIn("apple", bag->getContainerId(), 0);
    // The update names the bag, not the apple inside it. The behaviour still finds the apple,
    // because it searches the carried items slot by slot and enters a bag before going on to the
    // next slot. The loose apple in slot 1 therefore loses, although it was made first.
    inventoryUpdate(0, bag->getId());
    EXPECT_EQ(use->getChosenItem(), bagged->getId()) << "inside the bag in slot 0 comes before slot 1";
    EXPECT_EQ(takeReports(), std::vector<int>{1});

    use->start();
    drain();
    auto uses = takeRequests(E::ITEM_USE_REQUEST_EVENT);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].event->getValue<uint64_t>(E::ITEM_ID), bagged->getId());
    EXPECT_EQ(takeReports(), std::vector<int>{-1});
    // One full interval passes, so exactly one more request is due. After the stop, the same wait
    // must bring none.
    runUntil(now() + 100);
    EXPECT_EQ(takeRequests(E::ITEM_USE_REQUEST_EVENT).size(), 1u) << "again while running";
    use->stop();
    runUntil(now() + 100);
    EXPECT_TRUE(takeRequests(E::ITEM_USE_REQUEST_EVENT).empty());
    (void)loose;
}

TEST_F(ItemAndTileUseBehaviorsTest, UseTilesLooksBelowThenLevelThenAboveInRingOrderAfterAStep) {
    auto* use = adopt(std::make_unique<BehaviorUseTiles>(&world, soil()));
    EXPECT_TRUE(takeReports().empty()) << "nothing before the first step";
    stepEnded();
    EXPECT_TRUE(use->isTileFound());
    EXPECT_EQ(use->getTargetTile(), HexCoord(7, 8, 0)) << "the first ring column, one level below";
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    use->start();
    drain();
    const auto uses = takeRequests(E::TILE_USE_REQUEST_EVENT);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].event->getValue<HexCoord>(E::POS), HexCoord(7, 8, 0));
    EXPECT_EQ(uses[0].event->getValue<int32_t>(E::TILE_FACE), 6);
    EXPECT_EQ(takeReports(), std::vector<int>{-1});
    // No new start is needed here: the behaviour is still running, so the step leads to a search
    // and a request in one go.
    stepEnded();
    EXPECT_EQ(takeRequests(E::TILE_USE_REQUEST_EVENT).size(), 1u) << "while running, a step acts at once";
}

TEST_F(ItemAndTileUseBehaviorsTest, UseTilesWithAnUnknownListNeverWantsToRun) {
    // 0 is also what the lookup in soil() returns for a list that is not loaded, so no tile can
    // match.
    adopt(std::make_unique<BehaviorUseTiles>(&world, 0));
    stepEnded();
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(ItemAndTileUseBehaviorsTest, UseItemsOnTilesAimsEachGroundAbilityOfTheItemAtALevelTile) {
    const uint64_t inventory = giveInventory({CS::GENERIC_SLOT, CS::GENERIC_SLOT});
    HexItem* tool = makeIn("apple", inventory, 0);
    // The heal sits between two bombs so that the result shows both the filter and the order: the
    // heal is left out, and the bombs follow in the order in which they were added.
    HexAbility* bomb = makeAbility("fire_bomb");
    HexAbility* heal = makeAbility("minor_heal");
    HexAbility* second = makeAbility("fire_bomb");
    for (HexAbility* ability : {bomb, heal, second}) tool->addAbility(ability->getId());
    drain();
    auto* use = adopt(std::make_unique<BehaviorUseItemsOnTiles>(&world, listOf({"apple"}), soil()));
    // Item and tile are found by separate events, the inventory update and the end of a step. The
    // score rises once both are known, which is why the item alone reports nothing.
    inventoryUpdate(0, tool->getId());
    EXPECT_EQ(use->getChosenItem(), tool->getId());
    EXPECT_TRUE(takeReports().empty()) << "no tile yet";
    stepEnded();
    // The same ring column gave (7, 8, 0) to the tile behaviour above, which begins one level
    // lower; here the search stays on level 1.
    EXPECT_EQ(use->getTargetTile(), HexCoord(7, 8, 1)) << "the creature's own level only";
    EXPECT_EQ(takeReports(), std::vector<int>{1});
    use->start();
    drain();
    std::vector<uint64_t> used;
    for (const Recorded& entry : takeRequests(E::ABILITY_USE_REQUEST_EVENT)) {
        used.push_back(entry.event->getValue<uint64_t>(E::ABILITY_ID));
        EXPECT_EQ(entry.event->getValue<HexCoord>(E::TARGET_POS), HexCoord(7, 8, 1));
        // The ability is aimed at a position, so the request carries no target creature.
        EXPECT_EQ(entry.event->getValue<uint64_t>(E::TARGET_ID), 0u);
    }
    EXPECT_EQ(used, (std::vector<uint64_t>{bomb->getId(), second->getId()}));

    // The spare arrives without an inventory update of its own. It is found when the loss of the
    // tool makes the behaviour search the carried items again.
    HexItem* spare = makeIn("apple", inventory, 1);
    use->stop();
    mover->moveItem(tool->getId(), 1, HexCoord(9, 8, 1), 0);
    inventoryUpdate(tool->getId(), 0);
    EXPECT_EQ(use->getChosenItem(), spare->getId()) << "another listed item still carried";
}

} // namespace
