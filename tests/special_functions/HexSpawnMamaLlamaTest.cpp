/*
 * Tests two things against the shipped data and the event queue: a dying alpaca with a ring of six
 * corpses around it brings a mama llama, and item creators are remembered until their item is
 * deleted. The spawn tests lay corpses around a cell, kill a creature on it through a death event,
 * and count mama llamas in the whole world afterwards. The world is shared by the cases of one
 * test, so what an earlier case leaves behind is still there for the later ones. The creator test
 * needs no world and sets up the event handler itself.
 */
#include "../creatures/ShippedCreatureTypes.h"
#include "../items/ItemWorldFixture.h"

#include "creatures/HexCreatureLibrary.h"
#include "events/HexEvent.h"
#include "items/HexItemCreatorManager.h"
#include "special_functions/HexSpecialFunctionManager.h"

#include <gtest/gtest.h>

using namespace item_world;

namespace {

class HexSpawnMamaLlamaTest : public ItemWorldTest {
protected:
    void SetUp() override {
        // The types must be loaded before the two lookups below, which find them by name.
        loadShippedItems();
        loadShippedCreatureTypes();
        alpaca = HexCreatureLibrary::getInstance()->getCreatureId("alpaca");
        mamaLlama = HexCreatureLibrary::getInstance()->getCreatureId("mama_llama");
        ItemWorldTest::SetUp();
    }
    // A creature of the type at the cell dies there; the mama llamas then in the world.
    int dieAndCount(uint64_t id, uint64_t type, const HexCoord& pos) {
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::TYPE] = static_cast<int32_t>(type);
        // Alive and fed, so only the death below kills it.
        values[HexCreature::MAX_HEALTH] = 1;
        values[HexCreature::CURRENT_HEALTH] = 1;
        values[HexCreature::MAX_NUTRITION] = 1;
        values[HexCreature::CURRENT_NUTRITION] = 1;
        world.addCreature(std::make_unique<HexCreature>(id, values));
        world.setCreature(id, pos);
        // Events from placing the creature are worked off first, so the next drain handles the
        // death with the creature already in place.
        drain();
        EventHandler::addEvent(HexEvent::makeDeathEvent(id));
        testing::internal::CaptureStdout();
        drain();
        testing::internal::GetCapturedStdout();
        return mamaLlamasAt(pos);
    }
    // Counts across the whole world, not just at pos: a mama llama anywhere else raises the count
    // and also fails the position check.
    int mamaLlamasAt(const HexCoord& pos) {
        int count = 0;
        for (const auto& [id, creature] : world.getAllCreatures()) {
            if (creature->getProperty(HexCreature::TYPE, flat_world::EFFECTIVE) == static_cast<int32_t>(mamaLlama)) {
                EXPECT_EQ(creature->getPos(), pos);
                ++count;
            }
        }
        return count;
    }
    // Lays corpses on the first count of the six cells around the centre, at the given height
    // rather than the centre's own. With clutter, each corpse lies between an apple put down
    // before it and bread put down after, so it is neither the first nor the last item on its
    // cell.
    void ringOfCorpses(const HexCoord& centre, int count, int32_t height, bool withClutter = false) {
        int placed = 0;
        for (const HexCoord2d& column : HexCoord2d::generateRingCoords(1, HexCoord2d(centre.q, centre.r))) {
            if (placed++ == count) break;
            const HexCoord cell(column.q, column.r, height);
            if (withClutter) makeOn("apple", cell);
            makeOn("alpaca_corpse", cell);
            if (withClutter) makeOn("bread", cell);
        }
    }

    uint64_t alpaca = 0;
    uint64_t mamaLlama = 0;
};

} // namespace

TEST_F(HexSpawnMamaLlamaTest, SixCorpsesAroundADyingAlpacaBringAMamaLlama) {
    ASSERT_NE(alpaca, 0u);
    ASSERT_NE(mamaLlama, 0u);
    struct Case {
        const char* what;
        // 0 stands for the alpaca, any other value for the goblin; these are not creature type
        // ids.
        uint64_t type;
        int corpses;
        int32_t height; // of the corpses; the dying creature stands at 1
        bool clutter;
        int expected;
    };
    const std::vector<Case> cases = {
        {"five corpses", 0, 5, 1, false, 0},
        {"corpses one level higher", 0, 6, 2, false, 0},
        {"another kind of creature", 1, 6, 1, false, 0},
        {"six corpses among other items", 0, 6, 1, true, 1},
    };
    // Each case at a place of its own, checked in order: only the last brings one.
    const std::vector<HexCoord> places = {HexCoord(3, 3, 1), HexCoord(9, 3, 1), HexCoord(3, 9, 1), HexCoord(9, 9, 1)};
    // Each case needs a fresh creature id, here 400 to 403.
    uint64_t id = 400;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ringOfCorpses(places[i], c.corpses, c.height, c.clutter);
        const uint64_t type = c.type == 0 ? alpaca : HexCreatureLibrary::getInstance()->getCreatureId("goblin");
        EXPECT_EQ(dieAndCount(id++, type, places[i]), c.expected) << c.what;
    }
}

TEST_F(HexSpawnMamaLlamaTest, AnAlpacaAtTheEdgeOfTheWorldBringsNothing) {
    const HexCoord edge(0, 5, 1);
    testing::internal::CaptureStdout(); // the columns off the grid take no corpse
    ringOfCorpses(edge, 6, 1);
    // This capture must end before dieAndCount starts its own, as googletest allows only one on
    // stdout at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dieAndCount(410, alpaca, edge), 0);
}

TEST(HexItemCreatorManagerTest, CreatorsAreKeptUntilTheItemIsDeleted) {
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    {
        HexItemCreatorManager creators;
        creators.setCreator(30, 5);
        creators.setCreator(30, 6);
        creators.setCreator(10, 7);
        creators.setCreator(20, 8);
        EXPECT_EQ(creators.getCreator(30), 6u) << "the second creator counts";
        EXPECT_EQ(creators.getCreator(99), 0u);
        std::vector<uint64_t> order;
        for (const auto& [item, creature] : creators.getAllCreators()) order.push_back(item);
        // Creators are listed by ascending item id, not in the order they were set.
        EXPECT_EQ(order, (std::vector<uint64_t>{10, 20, 30}));

        EventHandler::addEvent(HexEvent::makeItemDeletedEvent(30));
        // Item 55 never had a creator; deleting it must leave 10 and 20 untouched.
        EventHandler::addEvent(HexEvent::makeItemDeletedEvent(55));
        EventHandler::getInstance()->processEvents();
        EXPECT_EQ(creators.getCreator(30), 0u);
        EXPECT_EQ(creators.getAllCreators().size(), 2u);
    }
    EventHandler::getInstance()->reset();
}
