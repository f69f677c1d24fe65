/*
 * Runs spawn_item command lines through the parser and checks which items then lie on the ground
 * of a flat world. The fixture gives the parser a controlled creature by posting a control event
 * and draining the queue, and the tests rely on that creature's place and facing. Each test then
 * calls the parser directly and reads the cell ahead without another drain.
 */
#include "../items/ItemWorldFixture.h"

#include "control/HexCommandParser.h"
#include "events/HexEvent.h"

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
        // Control is taken when the event is dispatched, not when it is posted, so the drain must
        // come before the first command. Connection 0 stands for the server's own player.
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 700));
        drain();
    }
    void TearDown() override {
        // The parser was given a pointer to the world, so it goes before the base class tears its
        // fixture down.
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
    EXPECT_EQ(apple->getProperty(HexItem::ORIENTATION), 2);
    EXPECT_EQ(stackOf(apple), 1);
    EXPECT_EQ(apple->getPosTerrain(), front);

    // The count is the stack size of one new item: the cell goes from one item to two, not to six.
    parser->processCommand("spawn_item apple 5");
    ASSERT_EQ(itemsAt(front).size(), 2u) << "placed, not merged";
    EXPECT_EQ(stackOf(world.getItem(itemsAt(front)[1])), 5);
}

TEST_F(HexCommandParserSpawnItemTest, BadNamesAndCountsMakeNothing) {
    // In turn: no name, an unknown name, a count that is not a number, a doubled space before the
    // name, and a count too large for 32 bits.
    for (const char* line : {"spawn_item", "spawn_item pebble", "spawn_item apple many", "spawn_item  apple",
                             "spawn_item apple 99999999999"}) {
        parser->processCommand(line);
        EXPECT_TRUE(itemsAt(front).empty()) << line;
    }
    EXPECT_TRUE(world.getAllItems().empty());
}
