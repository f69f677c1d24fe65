/*
 * Checks how a city's furniture manager counts pieces by item type and room, follows them when
 * they move and finds free spots. The tests add rooms and lay down items first, call drain() to
 * deliver the queued events, and then let initialize() take the starting stock. Later moves and
 * arrivals change the counts through events, so they too need a drain() before they can be read.
 * Counting goes by a room's whole shape, while its furniture spots decide isOnFurniturePos and
 * getAvailableFurnitureTile.
 */
#include "ShippedCityDefinitions.h"
#include "cities/HexCity.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

namespace {

using item_world::itemType;

HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// Rooms of the shipped human city: a house takes beds and chests as
// furniture, a storehouse chests only, a workshop neither.
class HexCityFurnitureManagerTest : public item_world::ItemWorldTest {
protected:
    // The shipped definitions are loaded before the city gets its type, because that type decides
    // which furniture its rooms take. The plain pointer is taken before the move, after which made
    // is null; the city manager owns the city from then on.
    void SetUp() override {
        loadShippedCityLibrary();
        item_world::ItemWorldTest::SetUp();
        auto made = std::make_unique<HexCity>(&world);
        made->setTypeId(humanCityTypeId());
        city = made.get();
        world.getCityManager()->addCity(std::move(made));
        drain();
        furniture = city->getFurnitureManager();
        bed = itemType("wooden_bed_top");
        chest = itemType("wooden_chest");
    }

    // Makes every cell of the shape a floor, but does not check that spots and walkways lie inside
    // the shape. The city owns the room afterwards, and the returned pointer is only borrowed.
    HexRoom* addRoom(const std::string& type, const std::set<HexCoord>& shape, const std::set<HexCoord>& spots = {},
                     const std::set<HexCoord>& walkways = {}) {
        auto room = std::make_unique<HexRoom>(&world);
        room->setType(type);
        room->setShape(shape);
        for (const HexCoord& cell : shape) room->addToFloors(cell);
        for (const HexCoord& cell : spots) room->addToFurnitureSpots(cell);
        for (const HexCoord& cell : walkways) room->addToWalkways(cell);
        HexRoom* raw = room.get();
        city->addRoom(std::move(room));
        return raw;
    }

    HexCity* city = nullptr;
    HexCityFurnitureManager* furniture = nullptr;
    uint64_t bed = 0;
    uint64_t chest = 0;
};

TEST_F(HexCityFurnitureManagerTest, FurnitureCountsWhereverItStandsInTheRoomAndFollowsItsMoves) {
    const HexRoom* house = addRoom("house", {at(2, 2), at(2, 3), at(2, 4)}, {at(2, 2)}, {at(2, 4)});
    HexItem* piece = makeOn("wooden_bed_top", at(2, 4)); // on the walkway
    drain();
    furniture->initialize();
    EXPECT_EQ(furniture->getCurrentStock(bed), 1);
    EXPECT_EQ(furniture->getCurrentStockOnRoom(bed, house->getId()), 1);
    // Listed types get an entry even when none stands there.
    EXPECT_EQ(furniture->getRoomStocks(house->getId()).count(chest), 1u);
    EXPECT_EQ(furniture->getCurrentStockOnRoom(chest, house->getId()), 0);

    // Both ends of this move lie in the house, so the departure and the arrival must cancel out
    // and leave 1, not 0 or 2.
    mover->moveItem(piece->getId(), 1, at(2, 3), 0);
    drain();
    EXPECT_EQ(furniture->getCurrentStock(bed), 1);
    EXPECT_EQ(furniture->getCurrentStockOnRoom(bed, house->getId()), 1);

    // No room covers (9, 9), so the bed leaves the city's total too, although it still exists in
    // the world.
    mover->moveItem(piece->getId(), 1, at(9, 9), 0);
    makeOn("apple", at(2, 2)); // not furniture of a house
    drain();
    EXPECT_EQ(furniture->getCurrentStock(bed), 0);
    EXPECT_EQ(furniture->getCurrentStock(itemType("apple")), 0);
    EXPECT_EQ(furniture->getRoomStocks(house->getId()).count(itemType("apple")), 0u);
    EXPECT_EQ(furniture->getCurrentStockOnRoom(bed, 424242), 0);
    EXPECT_TRUE(furniture->getRoomStocks(424242).empty());
}

TEST_F(HexCityFurnitureManagerTest, ATypeOfTwoRoomsHasBothRoomsSpotsAndEachRoomCountsItsOwnPieces) {
    const HexRoom* house = addRoom("house", {at(2, 2), at(2, 3)}, {at(2, 2)});
    const HexRoom* store = addRoom("storehouse", {at(6, 6), at(6, 7), at(2, 3)}, {at(6, 6)});
    const HexRoom* workshop = addRoom("workshop", {at(10, 10)}, {at(10, 10)});
    makeOn("wooden_chest", at(2, 2));
    makeOn("wooden_chest", at(6, 7));
    makeOn("wooden_chest", at(2, 3)); // in both shapes
    drain();
    furniture->initialize();
    EXPECT_EQ(furniture->getCurrentStockOnRoom(chest, house->getId()), 2);
    EXPECT_EQ(furniture->getCurrentStockOnRoom(chest, store->getId()), 2);
    // The total adds up the rooms, not the pieces. The house counts (2, 2) and (2, 3), the
    // storehouse (6, 7) and (2, 3), so three chests give 2 + 2 = 4.
    EXPECT_EQ(furniture->getCurrentStock(chest), 4);
    EXPECT_TRUE(furniture->isOnFurniturePos(chest, at(2, 2)));
    EXPECT_TRUE(furniture->isOnFurniturePos(chest, at(6, 6)));
    // The chest here counts as stock of the storehouse, yet the cell is not one of its furniture
    // spots.
    EXPECT_FALSE(furniture->isOnFurniturePos(chest, at(6, 7)));
    EXPECT_FALSE(furniture->isOnFurniturePos(chest, at(10, 10))); // the workshop takes no chests
    EXPECT_TRUE(furniture->getRoomStocks(workshop->getId()).count(chest) == 0);

    // A shared cell counts later arrivals for the room with the higher id only.
    makeOn("wooden_chest", at(2, 3));
    drain();
    EXPECT_EQ(furniture->getCurrentStockOnRoom(chest, house->getId()), 2);
    EXPECT_EQ(furniture->getCurrentStockOnRoom(chest, store->getId()), 3);
    // This counts pieces on the cell itself: two chests, although the house counts one of them and
    // the storehouse both.
    EXPECT_EQ(furniture->getItemCountOnPos(chest, at(2, 3)), 2);
}

TEST_F(HexCityFurnitureManagerTest, AFreeFurnitureSpotIsAnEmptySpotOrNone) {
    const HexRoom* full = addRoom("house", {at(2, 2), at(2, 3)}, {at(2, 2), at(2, 3)});
    const HexRoom* single = addRoom("house", {at(6, 6)}, {at(6, 6)});
    const HexRoom* bare = addRoom("house", {at(9, 9)});
    // The bed blocks one spot and the apple the other: an item that is no furniture also makes a
    // spot unavailable.
    makeOn("wooden_bed_top", at(2, 2));
    makeOn("apple", at(2, 3));
    drain();
    furniture->initialize();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(furniture->getAvailableFurnitureTile(full->getId()), std::nullopt);
        EXPECT_EQ(furniture->getAvailableFurnitureTile(single->getId()), at(6, 6));
    }
    // Keeps a copy of the generator's state. A question without a spot to choose from must draw no
    // random number, or later random results would shift.
    const HexRandom::Generator before = HexRandom::getGenerator();
    EXPECT_EQ(furniture->getAvailableFurnitureTile(bare->getId()), std::nullopt);
    EXPECT_EQ(furniture->getAvailableFurnitureTile(777), std::nullopt);
    EXPECT_EQ(HexRandom::getGenerator(), before);
}

TEST_F(HexCityFurnitureManagerTest, StartingTheCityStartsItsFurnitureOnce) {
    const HexRoom* house = addRoom("house", {at(2, 2)}, {at(2, 2)});
    city->addToFloors(at(2, 2));
    makeOn("wooden_bed_top", at(2, 2));
    drain();
    city->initialize();
    // A second scan that added to the first would raise the count of the single bed to 2.
    city->initialize();
    EXPECT_EQ(furniture->getCurrentStockOnRoom(bed, house->getId()), 1);
    city->terminate();
}

} // namespace
