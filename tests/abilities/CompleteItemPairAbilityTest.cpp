/*
 * Checks an ability that answers the placing of its item by putting a matching second item in a
 * neighbouring cell or in the cell above. Most tests go through place(), which sets the
 * orientation, moves the item and drains the events so that the ability can react, and then look
 * for the partner with ofType(). The ability comes either with a shipped item type, such as the
 * table halves, or from define(), which sets up a type with the pair item and offset a test needs.
 */
#include "abilities/CompleteItemPairAbility.h"

#include "UtilityAbilityFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace utility_world;

class CompleteItemPairAbilityTest : public UtilityAbilityTest {
protected:
    // The items of the type on the tile, bottom first.
    std::vector<HexItem*> ofType(const HexCoord& pos, const std::string& name) {
        std::vector<HexItem*> found;
        for (uint64_t id : itemsAt(pos)) {
            HexItem* item = world.getItem(id);
            if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == item_world::itemType(name)) {
                found.push_back(item);
            }
        }
        return found;
    }
    // Puts the item down facing the orientation and dispatches what follows.
    void place(HexItem* item, const HexCoord& pos, int orientation) {
        // The orientation has to be set before the move, because the partner's cell and facing are
        // worked out from it when the placement is handled.
        item->setProperty(HexItem::ORIENTATION, orientation);
        mover->addItemToPos(item->getId(), pos);
        drain();
    }
    static HexCoord step(const HexCoord& pos, int direction) {
        return pos + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::HexDirection(direction)));
    }

    const HexCoord tablePos{7, 7, 1};
};

TEST_F(CompleteItemPairAbilityTest, ATableHalfSetDownBringsItsOtherHalfBesideItFacingTheSameWay) {
    HexItem* left = make("long_table_left");
    // Lets the ability learn which item carries it; a placement made before that would not be
    // completed.
    drain();
    place(left, tablePos, 2);
    // Direction 0 turned by the orientation 2: the neighbour in direction 2.
    const std::vector<HexItem*> right = ofType(step(tablePos, 2), "long_table_right");
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0]->getProperty(HexItem::ORIENTATION), 2);
    // The right half's own completion found the left one in place (3 + 2 = 5 back).
    EXPECT_EQ(ofType(tablePos, "long_table_left"), std::vector<HexItem*>{left});
    // No further half appears, so the two abilities do not go on answering each other's
    // placements.
    EXPECT_EQ(ofType(tablePos, "long_table_right").size(), 0u);
    EXPECT_EQ(left->getProperty(HexItem::VALID), 1);
}

TEST_F(CompleteItemPairAbilityTest, AnExistingPairWithTheSameOrientationIsEnoughAnotherOrientationIsNot) {
    const uint64_t breadPair =
        define("bread_pair", "COMPLETE_ITEM_PAIR", {{"PAIR_ITEM", "bread"}, {"PAIR_DIRECTION", "0"}});
    struct Case {
        HexCoord pos;
        int breadOrientation;
        size_t breadsAfter;
    };
    // The apple faces 0 in both cases. Bread facing 0 counts as its partner, so one bread remains;
    // bread facing 4 does not, so a second one is added and two lie there.
    for (const Case& c : {Case{HexCoord(3, 3, 1), 0, 1}, Case{HexCoord(3, 10, 1), 4, 2}}) {
        HexItem* bread = make("bread");
        bread->setProperty(HexItem::ORIENTATION, c.breadOrientation);
        mover->addItemToPos(bread->getId(), step(c.pos, 0));
        HexItem* apple = carrying("apple", {breadPair});
        place(apple, c.pos, 0);
        EXPECT_EQ(ofType(step(c.pos, 0), "bread").size(), c.breadsAfter) << c.breadOrientation;
        EXPECT_EQ(apple->getProperty(HexItem::VALID), 1);
    }
}

TEST_F(CompleteItemPairAbilityTest, WithoutDirectionThePairGoesUpTheItemsOwnColumn) {
    const uint64_t stacked = define("stacked", "COMPLETE_ITEM_PAIR", {{"PAIR_ITEM", "bread"}, {"PAIR_HEIGHT_OFFSET", "1"}});
    // A ledge: the grass one level up is where the pair can lie.
    const HexCoord below(9, 4, 1);
    terrain->setTile(below + HexCoord(0, 0, 1), flat_world::tileId("grass"));
    drain();
    HexItem* apple = carrying("apple", {stacked});
    // With no direction given, the orientation 5 does not shift the cell sideways, but the partner
    // still takes it over.
    place(apple, below, 5);
    const std::vector<HexItem*> pair = ofType(below + HexCoord(0, 0, 1), "bread");
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0]->getProperty(HexItem::ORIENTATION), 5);
    EXPECT_EQ(apple->getProperty(HexItem::VALID), 1);
}

TEST_F(CompleteItemPairAbilityTest, APairCellThatCannotTakeThePairErasesThePlacedItem) {
    // The wall stands one level above the partner's cell, not in it, and that is enough to keep
    // the right half out.
    terrain->setTile(step(tablePos, 0) + HexCoord(0, 0, 1), flat_world::tileId("stone_wall"));
    drain();
    HexItem* left = make("long_table_left");
    drain();
    place(left, tablePos, 0);
    // Half a pair is never left lying: the placed half becomes invalid and disappears from its
    // tile.
    EXPECT_EQ(left->getProperty(HexItem::VALID), 0);
    EXPECT_TRUE(itemsAt(tablePos).empty());
    EXPECT_TRUE(ofType(step(tablePos, 0), "long_table_right").empty());
}

TEST_F(CompleteItemPairAbilityTest, OnlyPlacementsAfterTheItemIsLearnedAreCompleted) {
    const uint64_t breadPair = define("later", "COMPLETE_ITEM_PAIR", {{"PAIR_ITEM", "bread"}, {"PAIR_DIRECTION", "0"}});
    HexItem* apple = make("apple");
    mover->addItemToPos(apple->getId(), tablePos);
    drain();
    std::unique_ptr<HexAbility> ability = library.makeAbility(&world, breadPair, 0);
    // The id is read before the move below, after which this pointer is empty.
    const uint64_t abilityId = ability->getId();
    world.addAbility(std::move(ability));
    // The apple already lies on the tile here. Learning the item does not count as a placement, so
    // no bread appears until the next move.
    apple->addAbility(abilityId);
    drain();
    EXPECT_TRUE(ofType(step(tablePos, 0), "bread").empty());
    mover->moveItem(apple->getId(), 1, tablePos + HexCoord(1, 1, 0), 0);
    drain();
    EXPECT_EQ(ofType(step(tablePos + HexCoord(1, 1, 0), 0), "bread").size(), 1u);
}

} // namespace
