/*
 * Runs spawn_item against a controlled creature with a known place and facing, then looks at the
 * items on the cell in front of it. Good lines are checked by the item's properties, and bad ones
 * by the exact answer and an empty cell. The item is in place when processCommand returns, so the
 * tests do not drain the bus after a command.
 */
#include "../items/ItemWorldFixture.h"

#include "events/HexEvent.h"
#include "items/HexItemLibrary.h"
#include "server/HexCommandParser.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace item_world;

namespace {

// A parser on the flat world whose controlled creature stands at (5, 5, 1)
// facing direction 2, so "in front" is the cell (5, 6, 1).
class HexCommandParserSpawnItemTest : public ItemWorldTest {
protected:
    void SetUp() override {
        ItemWorldTest::SetUp();
        parser = std::make_unique<HexCommandParser>(&world, nullptr, std::make_shared<std::istringstream>(""));
        HexCreature* creature = addCreature(700, ground);
        creature->setProperty(HexCreature::ORIENTATION, 2, flat_world::EFFECTIVE);
        // The creature must be under control before a test runs its first line, as the spawn cell
        // is worked out from it.
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 700));
        drain();
    }
    void TearDown() override {
        // Dropped before the base teardown, because the parser was given the world's address.
        parser.reset();
        ItemWorldTest::TearDown();
    }

    std::unique_ptr<HexCommandParser> parser;
    const HexCoord front{5, 6, 1};
};

} // namespace

TEST_F(HexCommandParserSpawnItemTest, MakesOneItemInFrontOfTheControlledCreature) {
    parser->processCommand("spawn_item apple");
    ASSERT_EQ(itemsAt(front).size(), 1u);
    const HexItem* apple = world.getItem(itemsAt(front)[0]);
    EXPECT_EQ(apple->getProperty(HexItem::TYPE), static_cast<int32_t>(itemType("apple")));
    // The item takes over the creature's facing.
    EXPECT_EQ(apple->getProperty(HexItem::ORIENTATION), 2);
    EXPECT_EQ(stackOf(apple), 1);
    EXPECT_EQ(apple->getPosTerrain(), front);

    parser->processCommand("spawn_item apple 5");
    ASSERT_EQ(itemsAt(front).size(), 2u) << "placed, not merged";
    // Index 1 is the later of the two items; the first keeps its place at index 0.
    EXPECT_EQ(stackOf(world.getItem(itemsAt(front)[1])), 5);
}

TEST_F(HexCommandParserSpawnItemTest, BadNamesAndCountsMakeNothingAndSayWhy) {
    // Starts with the quote that closes the refused word, so "'0" plus this text reads "'0' is not
    // a count (a whole number from 1)".
    const std::string notACount = "' is not a count (a whole number from 1)\n";
    // Two spaces in a row leave an empty piece between them, so "spawn_item  apple" asks for a
    // type with an empty name. 99999999999 does not fit 32 bits and is refused like a word, not
    // lowered to the stack size.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"spawn_item", "usage: spawn_item <item type> [count]\n"},
        {"spawn_item pebble", "spawn_item: no item type is named 'pebble'\n"},
        {"spawn_item  apple", "spawn_item: no item type is named ''\n"},
        {"spawn_item apple many", "spawn_item: 'many" + notACount},
        {"spawn_item apple 99999999999", "spawn_item: '99999999999" + notACount},
        {"spawn_item apple 0", "spawn_item: '0" + notACount},
        {"spawn_item apple -3", "spawn_item: '-3" + notACount},
        {"spawn_item apple -2147483648", "spawn_item: '-2147483648" + notACount},
    };
    for (const auto& [line, answer] : cases) {
        testing::internal::CaptureStdout();
        parser->processCommand(line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), answer) << line;
        EXPECT_TRUE(itemsAt(front).empty()) << line;
    }
    // Looks at the whole world, so an item put on some other cell would be noticed too.
    EXPECT_TRUE(world.getAllItems().empty());
}

// A count above the type's stack size would be saved as it is, and the
// stack's weight would overflow; it is lowered to the stack size.
TEST_F(HexCommandParserSpawnItemTest, CountsAboveTheStackSizeAreLoweredToIt) {
    const int32_t largest =
        HexItemLibrary::getInstance()->getItemTypeProperties(itemType("apple"))[HexItem::MAX_STACK_SIZE];
    const int32_t unitWeight = HexItemLibrary::getInstance()->getItemTypeProperties(itemType("apple"))[HexItem::WEIGHT];
    // With a stack size of 1, a lowered count could not be told from the default of one item.
    ASSERT_GT(largest, 1);
    testing::internal::CaptureStdout();
    parser->processCommand("spawn_item apple 2147483647");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "spawn_item: count 2147483647 lowered to the stack size " + std::to_string(largest) + "\n");
    ASSERT_EQ(itemsAt(front).size(), 1u);
    const HexItem* apples = world.getItem(itemsAt(front)[0]);
    EXPECT_EQ(stackOf(apples), largest);
    // The item's weight is that of the whole stack: the type's weight times the lowered count.
    EXPECT_EQ(apples->getProperty(HexItem::WEIGHT), unitWeight * largest);

    testing::internal::CaptureStdout();
    parser->processCommand("spawn_item apple " + std::to_string(largest));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the stack size itself is taken as it is";
    // The first stack is already full, and the second is placed beside it on the same cell.
    ASSERT_EQ(itemsAt(front).size(), 2u);
    EXPECT_EQ(stackOf(world.getItem(itemsAt(front)[1])), largest);
}
