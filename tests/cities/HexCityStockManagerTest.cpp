/*
 * Drives a city's stock manager in an item world: rooms get floors and stocked types, items and
 * chests are laid down, and the chosen tiles, counts, claims and searches are checked. Asking for
 * a type's stock tiles makes the manager choose them from the rooms, count what lies there and
 * watch it from then on. Later changes reach the count through queued events, so a test drains the
 * queue before it reads a count. City type and rooms are set up before the first question, because
 * the choice of tiles depends on them.
 */
#include "ShippedCityDefinitions.h"
#include "cities/HexCity.h"
#include "cities/HexCityItemClaimTracker.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexRoom.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using flat_world::EventRecorder;
using flat_world::Recorded;
using item_world::itemType;

// Level 1 is the default because it is the ground in these tests; a third number is given where
// the height of a tile or item matters.
HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// Each test gets its own city without rooms or floors. The world's manager owns the city, so city
// and stock are plain pointers that live no longer than the world.
class HexCityStockManagerTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCityLibrary();
        item_world::ItemWorldTest::SetUp();
        auto made = std::make_unique<HexCity>(&world);
        // The pointer has to be read before the move in the next step, which leaves made empty.
        city = made.get();
        world.getCityManager()->addCity(std::move(made));
        // Handles the events of the hand-over now, so that they do not turn up in a recorder that
        // a test creates later.
        drain();
        stock = city->getStockManager();
        apple = itemType("apple");
        wheat = itemType("wheat");
    }

    // A room of the city whose floors are the cells and which stocks the types.
    HexRoom* addRoom(const std::set<HexCoord>& floors, const std::set<uint64_t>& stocked) {
        // A floor cell is entered twice, in the room and in the city, since the manager picks from
        // the room's floors but falls back on the city's when no room takes a type. The stocked
        // type 0 marks a room that takes anything. An empty set of types gives a room that takes
        // nothing until a test adds a type.
        auto room = std::make_unique<HexRoom>(&world);
        room->setShape(floors);
        for (const HexCoord& floor : floors) {
            room->addToFloors(floor);
            city->addToFloors(floor);
        }
        for (uint64_t type : stocked) room->addStockedItem(type);
        HexRoom* raw = room.get();
        city->addRoom(std::move(room));
        return raw;
    }
    // The counts announced since the last call, in order.
    std::vector<int32_t> announced(EventRecorder& events) {
        // Taking the events empties the recorder, so a second call without changes in between
        // returns an empty list. Each event is also checked to carry this city's id, which makes a
        // call whose result is dropped still a check.
        std::vector<int32_t> counts;
        for (const Recorded& entry : events.take()) {
            EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::CITY_ID), city->getId());
            counts.push_back(entry.event->getValue<int32_t>(HexEvent::COUNT));
        }
        return counts;
    }
    uint64_t chestOn(const HexCoord& pos) {
        HexItem* chest = makeOn("wooden_chest", pos);
        // Without the drain the arrival of the chest would still be queued and its recount would
        // mix with whatever the test does next. The id returned is that of the container; the id
        // of the chest as an item comes from getOwnerItem.
        drain();
        return chest->getContainerId();
    }
    // A chest at the cell whose every slot holds wheat: no room for apples.
    void fullChestOn(const HexCoord& pos) {
        const uint64_t chest = chestOn(pos);
        // With each slot taken by wheat, an apple finds neither an empty slot nor an apple stack
        // to join.
        for (int32_t slot = 0; slot < container(chest)->getNumSlots(); ++slot) makeIn("wheat", chest, slot, 20);
        drain();
    }

    HexCity* city = nullptr;
    HexCityStockManager* stock = nullptr;
    uint64_t apple = 0;
    uint64_t wheat = 0;
};

TEST_F(HexCityStockManagerTest, RoomsNamingATypeTakeItsStockBeforeRoomsThatTakeAnything) {
    // The room for anything is added first, so that it would win if the order of adding decided.
    // The room at (8,8) names only wheat and must not appear for apples either.
    addRoom({at(1, 1)}, {0});
    const HexRoom* first = addRoom({at(3, 3), at(3, 4)}, {apple});
    addRoom({at(8, 8)}, {wheat});
    const HexRoom* second = addRoom({at(5, 5)}, {apple, wheat});

    // One tile per naming room, at (type id mod size) of the room's free floor.
    const auto pick = [this](const HexRoom* room) {
        // The set is walked in coordinate order, so the result does not depend on the order in
        // which cells were added. In the room with two cells an even type id gives (3,3) and an
        // odd one (3,4); in a room with one cell the remainder is 0.
        auto it = room->getFloors().begin();
        std::advance(it, static_cast<long>(apple % room->getFloors().size()));
        return *it;
    };
    EXPECT_EQ(stock->getStockTiles(apple), (std::set<HexCoord>{pick(first), pick(second)}));

    // A type no room names goes to the room that takes anything.
    EXPECT_EQ(stock->getStockTiles(itemType("bread")), std::set<HexCoord>{at(1, 1)});
}

TEST_F(HexCityStockManagerTest, ChoiceInsideARoomFollowsTheTypeIdOverItsFreeFloor) {
    // Five cells, of which two are walkway and furniture spot: the type picks
    // among the three others; with everything taken, among all floors.
    HexRoom* room = addRoom({at(2, 2), at(2, 3), at(2, 4), at(2, 5), at(2, 6)}, {apple, wheat});
    room->addToWalkways(at(2, 2));
    room->addToFurnitureSpots(at(2, 4));
    // Written in the order of the room's own set, because the remainder is used as an index: a
    // type id that leaves 1 when divided by 3 lands on (2,5), not on the walkway (2,2) or the
    // furniture spot (2,4).
    const std::vector<HexCoord> free = {at(2, 3), at(2, 5), at(2, 6)};
    EXPECT_EQ(stock->getStockTiles(apple), std::set<HexCoord>{free[apple % 3]});

    HexRoom* cramped = addRoom({at(9, 2), at(9, 3)}, {});
    cramped->addToWalkways(at(9, 2));
    cramped->addToFurnitureSpots(at(9, 3));
    // Bread is added only after both cells are marked, so the first choice for bread already finds
    // no free floor. The remainder then runs over both cells: 0 gives (9,2), 1 gives (9,3).
    cramped->addStockedItem(itemType("bread"));
    const std::vector<HexCoord> all = {at(9, 2), at(9, 3)};
    EXPECT_EQ(stock->getStockTiles(itemType("bread")), std::set<HexCoord>{all[itemType("bread") % 2]});
}

TEST_F(HexCityStockManagerTest, ATypeNoRoomTakesLiesUnwatchedOnTheFirstFloor) {
    // The greater coordinate goes in first, which shows that "first" means the smallest in set
    // order and not the earliest added: q 3 comes before q 4.
    city->addToFloors(at(4, 4));
    city->addToFloors(at(3, 9));
    makeOn("apple", at(3, 9), 5);
    drain();
    EventRecorder events({HexEvent::CITY_STOCK_UPDATE_EVENT});
    EXPECT_EQ(stock->getStockTiles(apple), std::set<HexCoord>{at(3, 9)});
    EXPECT_FALSE(stock->isStockTile(at(3, 9)));
    // Seven apples lie on the tile by now, five from before the question and two from after it.
    // The count stays 0 and no event is sent, since a fallback tile is an answer to where to put
    // things and not a stock tile.
    makeOn("apple", at(3, 9), 2);
    drain();
    EXPECT_EQ(stock->getCurrentStock(apple), 0);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(HexCityStockManagerTest, ACityThatStocksInContainersPrefersTheRoomWithAChest) {
    // The city type decides whether stock goes into containers, so it is set before the rooms are
    // added and before any tile is chosen.
    city->setTypeId(humanCityTypeId());
    ASSERT_TRUE(stock->stocksInContainers());
    addRoom({at(2, 2), at(2, 3)}, {apple});
    addRoom({at(6, 6), at(6, 7), at(6, 8)}, {apple});
    // Both rooms name apples, and in a city that stocks on the floor each would give one tile.
    // Here the chest room alone answers, and with the cell of the chest rather than one picked by
    // type id.
    chestOn(at(6, 8));
    EXPECT_EQ(stock->getStockTiles(apple), std::set<HexCoord>{at(6, 8)});
}

// A room's upper storey is reached by its stairs alone: its stock goes into
// the chests of its lowest level, whatever the type, while one stands there,
// and onto the floor of its lowest level in a room without a chest.
TEST_F(HexCityStockManagerTest, AStockInContainersTakesTheChestsOfTheRoomsLowestLevel) {
    city->setTypeId(humanCityTypeId());
    // Two storeys of three cells, at levels 1 and 5. The upper one gets two chests and the ground
    // one, so a choice over all chests would have three candidates. Two types are asked because a
    // single type id could hit the ground chest by chance.
    addRoom({at(6, 6), at(6, 7), at(6, 8), at(6, 6, 5), at(6, 7, 5), at(6, 8, 5)}, {apple, wheat});
    chestOn(at(6, 7, 5));
    chestOn(at(6, 8, 5));
    chestOn(at(6, 6));
    EXPECT_EQ(stock->getStockTiles(apple), std::set<HexCoord>{at(6, 6)});
    EXPECT_EQ(stock->getStockTiles(wheat), std::set<HexCoord>{at(6, 6)});

    // A room without a chest keeps it on the free floor of its lowest level.
    const uint64_t bread = itemType("bread");
    addRoom({at(9, 2, 5), at(9, 3, 5), at(9, 4, 5), at(9, 5, 5), at(9, 3), at(9, 4)}, {bread});
    const std::set<HexCoord> ground = {at(9, 3), at(9, 4)};
    // Either ground cell is accepted, as the pick depends on the id of bread; what matters is that
    // it is one tile and none of the four cells on level 5.
    EXPECT_TRUE(ground.contains(*stock->getStockTiles(bread).begin()));
    EXPECT_EQ(stock->getStockTiles(bread).size(), 1u);
}

TEST_F(HexCityStockManagerTest, CountsFollowItemsOnTheTileAndTwoLevelsAboveAndAreClaimed) {
    const HexCoord tile = at(4, 4);
    addRoom({tile}, {apple});
    // Laid down before the tiles are chosen, so these three apples can enter the count only
    // through the choice itself, not through an event.
    HexItem* early = makeOn("apple", tile, 3);
    drain();
    EventRecorder events({HexEvent::CITY_STOCK_UPDATE_EVENT});

    // Choosing the tiles counts at once without an announcement.
    ASSERT_EQ(stock->getStockTiles(apple), std::set<HexCoord>{tile});
    EXPECT_EQ(stock->getCurrentStock(apple), 3);
    EXPECT_TRUE(announced(events).empty());
    // An apple lying directly on a stock tile is claimed by the city as part of that same first
    // count.
    EXPECT_EQ(world.getCityItemClaimTracker()->getItemClaimer(early->getId()), city->getId());

    makeOn("apple", at(4, 4, 3), 2);
    drain();
    // The count covers levels 1 to 3 here, the tile and two above it: 3 apples on the tile and 2
    // at level 3 make 5.
    EXPECT_EQ(announced(events), std::vector<int32_t>{5});
    makeOn("apple", at(4, 4, 4), 7); // three above: not stock
    makeOn("wheat", tile, 4);        // not a stocked type here
    drain();
    EXPECT_TRUE(announced(events).empty());

    // One of the three apples leaves, but the stack keeps its id and place, so the manager has to
    // notice the smaller amount and not a removed item. The new count is 2 + 2 = 4.
    mover->moveItem(early->getId(), 1, at(9, 9), 0); // a split: the stack shrinks in place
    drain();
    EXPECT_EQ(announced(events), std::vector<int32_t>{4});
    EXPECT_EQ(stock->getCurrentStock(apple), 4);
    EXPECT_EQ(stock->getAllStocks().at(apple), 4);
}

TEST_F(HexCityStockManagerTest, ItemsInChestsAndBagsOnAStockTileCountButOnlyTheChestIsClaimed) {
    const HexCoord tile = at(4, 4);
    addRoom({tile}, {apple});
    // The question is also what starts the watching; without it the chest placed below would go
    // unnoticed.
    ASSERT_EQ(stock->getStockTiles(apple).size(), 1u);
    EventRecorder events({HexEvent::CITY_STOCK_UPDATE_EVENT});

    // A chest arriving recounts at once, and so does what is put into it.
    const uint64_t chest = chestOn(tile);
    // The announcement comes although the count is 0 before and after: a recount caused by a
    // container is reported even when the number stays the same.
    EXPECT_EQ(announced(events), std::vector<int32_t>{0});
    HexItem* inChest = makeIn("apple", chest, 0, 6);
    drain();
    EXPECT_EQ(announced(events), std::vector<int32_t>{6});
    HexItem* bag = makeIn("leather_bag", chest, 1);
    drain();
    // Throws away what the arrival of the bag announced, so that the next check sees only the
    // apples put into it.
    announced(events);
    makeIn("apple", bag->getContainerId(), 0, 2);
    drain();
    // Six apples lie in the chest and two in the bag inside it, so a container nested in a watched
    // one is watched as well.
    EXPECT_EQ(announced(events), std::vector<int32_t>{8});
    // The claim stops at the chest: what lies inside is counted but keeps claimer 0, while the
    // chest as an item belongs to the city.
    EXPECT_EQ(world.getCityItemClaimTracker()->getItemClaimer(inChest->getId()), 0u);
    EXPECT_EQ(world.getCityItemClaimTracker()->getItemClaimer(container(chest)->getOwnerItem()), city->getId());

    // Taking the chest away stops watching it and the bag inside.
    const uint64_t chestItem = container(chest)->getOwnerItem();
    mover->moveItem(chestItem, 1, at(12, 12), 0);
    drain();
    // Six and two apples leave with one move, and the count falls from 8 to 0 in a single
    // announcement.
    EXPECT_EQ(announced(events), std::vector<int32_t>{0});
    // The bag is still in the chest, now far from the stock tile. Silence here proves that the
    // watch was dropped for the nested bag too, not just for the chest that was moved.
    makeIn("apple", bag->getContainerId(), 1, 2);
    drain();
    EXPECT_TRUE(announced(events).empty());
}

TEST_F(HexCityStockManagerTest, StockTilesSharingLevelsCountEachItemOnce) {
    // Restored stock tiles may stand one above the other in one column.
    stock->addStockTile(apple, at(4, 4, 1), false);
    // The first tile covers levels 1 to 3 and the second 2 to 4, so both see the five apples at
    // level 2. Adding up tile by tile would give 10.
    stock->addStockTile(apple, at(4, 4, 2), false);
    EXPECT_EQ(stock->getCurrentStock(apple), 0);
    makeOn("apple", at(4, 4, 2), 5);
    drain();
    EXPECT_EQ(stock->getCurrentStock(apple), 5);
    // The wanted 100 exceeds what is there, so the search goes through both tiles and would list
    // the stack twice if it did not remember what it had found.
    const auto [items, count] = stock->getItemsInStock(apple, 100, &HexCityStockManager::defaultFilter);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(count, 5u);
}

TEST_F(HexCityStockManagerTest, TheSaveLoadersTileResetsTheCountUntilTheNextRecount) {
    const HexCoord tile = at(4, 4);
    addRoom({tile}, {apple});
    makeOn("apple", tile, 3);
    drain();
    ASSERT_EQ(stock->getStockTiles(apple).size(), 1u);
    ASSERT_EQ(stock->getCurrentStock(apple), 3);
    // Adding a tile by hand sets the count of the type to 0 and does not look at what lies there,
    // even if the tile was already known.
    stock->addStockTile(apple, tile, false);
    EXPECT_EQ(stock->getCurrentStock(apple), 0);
    makeOn("apple", tile, 1);
    drain();
    // The next placement recounts the whole tile, which gives 3 + 1 = 4; a manager that merely
    // added the new apple to the reset count would answer 1.
    EXPECT_EQ(stock->getCurrentStock(apple), 4);
}

TEST_F(HexCityStockManagerTest, RoomForAnItemIsLooseGroundOrAChestWithASlotOrAnOpenStack) {
    // One tile per case. Once a chest stands on a tile, only the chest decides: the ground beside
    // it no longer offers room, as the fourth case shows.
    struct Case {
        const char* what;
        std::vector<const char*> loose; // loose items laid on the tile
        int chest;                      // 0 none, 1 with room, 2 full of wheat, 3 full with one open apple stack
        bool room;
    };
    const std::vector<Case> cases = {
        {"bare tile", {}, 0, true},
        {"loose item", {"wheat"}, 0, true},
        {"chest with room", {}, 1, true},
        {"full chest and a loose item", {"apple"}, 2, false},
        {"full chest with an open apple stack", {}, 3, true},
    };
    int column = 0;
    for (const Case& c : cases) {
        // Each case gets its own column, q 2 to 6, so that a chest of one case cannot be seen from
        // the tile of another.
        const HexCoord tile = at(2 + column++, 10);
        for (const char* name : c.loose) makeOn(name, tile);
        if (c.chest == 1) chestOn(tile);
        if (c.chest == 2) fullChestOn(tile);
        if (c.chest == 3) {
            const uint64_t chest = chestOn(tile);
            for (int32_t slot = 0; slot < container(chest)->getNumSlots(); ++slot) {
                // Slot 5 gets four apples, a stack that can still grow, while the other slots are
                // blocked by wheat. The room found here can only come from joining that stack.
                makeIn(slot == 5 ? "apple" : "wheat", chest, slot, slot == 5 ? 4 : 20);
            }
        }
        drain();
        EXPECT_EQ(stock->hasRoomFor(apple, tile), c.room) << c.what;
    }
}

TEST_F(HexCityStockManagerTest, ARandomStockTilePrefersRoomAndAnswersNoneWhenAllAreExcluded) {
    addRoom({at(3, 3)}, {apple});
    addRoom({at(6, 6)}, {apple});
    ASSERT_EQ(stock->getStockTiles(apple), (std::set<HexCoord>{at(3, 3), at(6, 6)}));
    fullChestOn(at(3, 3));

    // A copy of the generator's state. If it is equal afterwards, no random number was drawn, so a
    // question without candidates does not shift later random results.
    const HexRandom::Generator before = HexRandom::getGenerator();
    EXPECT_EQ(stock->getRandomStockTile(apple, {at(3, 3), at(6, 6)}), std::nullopt);
    EXPECT_EQ(HexRandom::getGenerator(), before);

    // The only tile left is full: it is still the answer.
    EXPECT_EQ(stock->getRandomStockTile(apple, {at(6, 6)}), at(3, 3));
    // One call could hit (6,6) by luck. If both tiles were equally likely, ten hits in a row would
    // happen about once in 1024 runs.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(stock->getRandomStockTile(apple, {}), at(6, 6));
    }
}

TEST_F(HexCityStockManagerTest, TheStockSearchStopsAtTheWantedCountAndSearchesContainersOfRejectedItems) {
    const HexCoord tile = at(4, 4);
    addRoom({tile}, {apple});
    ASSERT_EQ(stock->getStockTiles(apple).size(), 1u);
    HexItem* a = makeOn("apple", tile, 4);
    HexItem* b = makeOn("apple", at(4, 4, 2), 4);
    // Level 3 is the highest that still belongs to the tile at level 1, so the chest is searched
    // along with the loose stacks.
    const uint64_t chest = chestOn(at(4, 4, 3));
    HexItem* c = makeIn("apple", chest, 3, 4);
    drain();
    auto [items, count] = stock->getItemsInStock(apple, 10, &HexCityStockManager::defaultFilter);
    EXPECT_EQ(items, (std::vector<uint64_t>{a->getId(), b->getId(), c->getId()}));
    // The search takes whole stacks: after two it has 8, less than the wanted 10, so the third is
    // taken and the count ends at 12. With 5 wanted, 4 is too few and the second stack ends it at
    // 8.
    EXPECT_EQ(count, 12u);
    std::tie(items, count) = stock->getItemsInStock(apple, 5, &HexCityStockManager::defaultFilter);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(count, 8u);

    // A bag of apples that the filter refuses is still searched.
    HexItem* bag = makeOn("leather_bag", at(4, 4, 2));
    // Gives the bag itself the type of an apple, so it is a candidate for the search and reaches
    // the filter instead of being passed over for its type.
    bag->setProperty(HexItem::TYPE, static_cast<int32_t>(apple));
    HexItem* inBag = makeIn("apple", bag->getContainerId(), 0, 1);
    drain();
    const uint64_t refused = bag->getId();
    // The filter refuses the bag and the three older stacks, which leaves the single apple in the
    // bag as the one possible result.
    std::tie(items, count) = stock->getItemsInStock(
        apple, 100, [refused, a, b, c](uint64_t id) { return id != refused && id != a->getId() && id != b->getId() && id != c->getId(); });
    EXPECT_EQ(items, std::vector<uint64_t>{inBag->getId()});
    EXPECT_EQ(count, 1u);
}

TEST_F(HexCityStockManagerTest, StockPositionsReachTwoLevelsBelowAndAboveAStockTile) {
    // Nobody asks for stock tiles first: the position check has to choose them itself. Around a
    // tile at level 5 it accepts levels 3 to 7, and in no other column.
    addRoom({at(4, 4, 5)}, {apple});
    const std::vector<std::pair<HexCoord, bool>> cases = {
        {at(4, 4, 3), true}, {at(4, 4, 7), true}, {at(4, 4, 8), false}, {at(4, 4, 2), false}, {at(4, 5, 5), false}};
    for (const auto& [cell, inside] : cases) {
        EXPECT_EQ(stock->isOnStockPos(apple, cell), inside) << cell;
    }
}

TEST_F(HexCityStockManagerTest, ACityWithoutFloorsAnswersNoneEverywhereWithoutDrawing) {
    // The state before all questions, compared once after them, so a draw in any one of the calls
    // would show.
    const HexRandom::Generator before = HexRandom::getGenerator();
    EXPECT_TRUE(stock->getStockTiles(apple).empty());
    EXPECT_EQ(stock->getRandomStockTile(apple, {}), std::nullopt);
    EXPECT_EQ(stock->getItemInStock(apple), 0u);
    const auto [items, count] = stock->getItemsInStock(apple, 3, &HexCityStockManager::defaultFilter);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(stock->isOnStockPos(apple, at(0, 0)));
    EXPECT_EQ(stock->getCurrentStock(apple), 0);
    EXPECT_EQ(HexRandom::getGenerator(), before);
    // The questions above must not have left entries behind either: with no room and no floor
    // there is no tile to record.
    EXPECT_TRUE(stock->getAllStockTiles().empty());
}

TEST_F(HexCityStockManagerTest, OneItemFromStockAndListTotals) {
    addRoom({at(4, 4)}, {apple, wheat});
    ASSERT_EQ(stock->getItemInStock(apple), 0u);
    // The tile is taken from the manager's answer, so the fruit lies where stock is counted. Room
    // (4,4) has one cell, so apples and wheat share it.
    HexItem* fruit = makeOn("apple", *stock->getStockTiles(apple).begin(), 2);
    makeOn("wheat", *stock->getStockTiles(wheat).begin(), 5);
    drain();
    EXPECT_EQ(stock->getItemInStock(apple), fruit->getId());
    // List 0 names no types, so it totals 0 even though apples and wheat are in stock by now.
    EXPECT_EQ(stock->getListCurrentStock(0), 0);
    const uint64_t food = HexItemListLibrary::getInstance()->getItemListId("omnivore_food");
    const std::set<uint64_t>& listed = HexItemListLibrary::getInstance()->getItemList(food);
    ASSERT_TRUE(listed.contains(apple));
    // The total adds up the counts of the types in the list: 2 with apples alone, 7 if wheat is
    // listed as well. The test reads this from the shipped list, so it holds for either content.
    EXPECT_EQ(stock->getListCurrentStock(food), 2 + (listed.contains(wheat) ? 5 : 0));
}

} // namespace
