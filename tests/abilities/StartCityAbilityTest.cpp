/*
 * Checks how an ability on an item founds a city where the item lies, and how a second ability on
 * the same item overrides a property of that city's citizens. The tests lay stone floor and
 * furniture on a flat world, put the item down, drain the events and run one more tick, in which
 * the founding happens. The city, its rooms, stock and inhabitants are then read from the city
 * manager. The override tests build on the same fixture and add the second ability, which finds
 * its city through the founding one. Event order matters throughout: what is put down takes effect
 * only once the events are drained.
 */
#include "abilities/StartCityAbility.h"
#include "abilities/CitizenPropertyOverrideAbility.h"

#include "../cities/ShippedCityDefinitions.h"
#include "UtilityAbilityFixture.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexRoom.h"
#include "saving/HexAbilityLoader.h"
#include "server/HexCommandParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace utility_world;
using flat_world::EventRecorder;
using flat_world::tileId;
using item_world::itemType;
using E = HexEvent;

// Level 1 is the level of the flat world's ground, where floors, furniture and creatures of these
// tests are placed.
HexCoord at(int q, int r, int z = 1) { return HexCoord(q, r, z); }

// A flat world on whose grass a patch of stone floor (a floor of the shipped
// human city) can be laid, with furniture on it; the founding kind under test
// founds human cities.
class StartCityAbilityTest : public UtilityAbilityTest {
protected:
    void SetUp() override {
        // The shipped city definitions are loaded before the founding kind is defined, because
        // that definition names human_city.
        loadShippedCityLibrary();
        UtilityAbilityTest::SetUp();
        cities = world.getCityManager();
        founderType = define("founder", "START_CITY", {{"CITY_TYPE", "human_city"}});
    }
    // Stone floor over the columns within the radius of the centre, at level 1.
    std::set<HexCoord> floorPatch(const HexCoord& centre, int radius) {
        // The cells are returned so that a test can compare them with the shape of the room.
        // Radius 0 gives a single cell.
        std::set<HexCoord> cells;
        for (const HexCoord& cell : HexCoord::generateAreaCoords(radius, centre)) {
            terrain->setTile(cell, tileId("stone_floor"));
            cells.insert(cell);
        }
        return cells;
    }
    // A wood log carrying new instances of the types, put down at the cell.
    HexItem* charterAt(const HexCoord& pos, const std::vector<uint64_t>& types) {
        // Draining announces the item to its abilities, but founds nothing yet: the city appears
        // in the tick run afterwards by foundingTick.
        HexItem* item = carrying("wood_log", types);
        mover->addItemToPos(item->getId(), pos);
        drain();
        return item;
    }
    // The index is the place of the type in the list the item was made with. The result is null
    // when the ability there is of another kind, and an index past the end throws.
    template <typename Kind>
    Kind* abilityOf(const HexItem* item, size_t index = 0) {
        return dynamic_cast<Kind*>(world.getAbility(item->getAbilities().at(index)));
    }
    // Runs the next tick with the founding's timing line kept off the test output.
    std::string foundingTick() {
        // GoogleTest captures standard output once at a time, so this must not be called while a
        // test has a capture of its own open.
        testing::internal::CaptureStdout();
        runTick(now() + 1);
        return testing::internal::GetCapturedStdout();
    }

    HexCityManager* cities = nullptr;
    uint64_t founderType = 0;
};

// Follows one founding from the item on the floor to the stocked chest: ids, room type and shape,
// tile ownership, the citizen, the event order and the stock. It ends by showing that the same
// instance founds nothing more.
TEST_F(StartCityAbilityTest, FoundingTypesTheRoomMakesItsCitizenAndHandsTheCityOver) {
    // Radius 2 gives 19 cells. The chest at (5, 8) and the item at (9, 6) both lie on the outer
    // ring, so the whole patch has to be found from its edge.
    const std::set<HexCoord> patch = floorPatch(at(7, 7), 2);
    makeOn("wooden_bed_top", at(7, 7));
    makeOn("wooden_chest", at(5, 8));
    HexItem* item = charterAt(at(9, 6), {founderType});
    auto* founder = abilityOf<StartCityAbility>(item);
    ASSERT_NE(founder, nullptr);
    EXPECT_EQ(founder->getCityId(), 0u);
    // Created after the item was put down and drained, so it holds just the events of the founding
    // tick.
    EventRecorder events({E::CITY_ASSIGNED_EVENT, E::ROOM_ASSIGNED_EVENT, E::MAIN_CREATURE_CREATED_EVENT,
                          E::REWARD_EXPERIENCE_EVENT, E::CITY_CREATED_EVENT});

    const std::string out = foundingTick();
    EXPECT_NE(out.find("Start city time:  durations: \tt0: "), std::string::npos) << out;

    ASSERT_EQ(cities->getAllCities().size(), 1u);
    HexCity* city = cities->getAllCities().begin()->second.get();
    EXPECT_EQ(city->getId(), founder->getCityId());
    EXPECT_EQ(city->getTypeId(), humanCityTypeId());
    ASSERT_EQ(city->getAllRooms().size(), 1u);
    const HexRoom* room = city->getAllRooms().begin()->second.get();
    // A bed and a chest fit a house and barracks alike: the name that sorts first wins.
    EXPECT_EQ(room->getType(), "barracks");
    // The shape covers the whole patch, cells with furniture included, while the floors are only
    // checked to lie within it.
    EXPECT_EQ(room->getShape(), patch);
    EXPECT_EQ(city->getFloors(), room->getFloors());
    EXPECT_TRUE(room->getWalkways().empty()); // no doors
    for (const HexCoord& floor : room->getFloors()) {
        EXPECT_TRUE(patch.contains(floor));
        // Ownership is kept in two places, the world's tile tracker and the city's own map from
        // cell to room, and both must agree on each floor cell.
        EXPECT_EQ(world.getCityTileTracker()->getTileCity(floor), city->getId());
        EXPECT_EQ(city->getPosRoom(floor), room->getId());
    }
    for (uint64_t type :
         HexItemListLibrary::getInstance()->getItemList(HexItemListLibrary::getInstance()->getItemListId("weapons"))) {
        EXPECT_TRUE(room->getStockedItems().contains(type));
    }

    // One soldier per bed, placed in the first walkable column around it.
    ASSERT_EQ(city->getAllInhabitants().size(), 1u);
    const uint64_t citizen = *city->getAllInhabitants().begin();
    // The expected cell is taken from the ring generator instead of being written out, so the test
    // follows the generator's own order. The first ring offset is added to the bed's column (7,
    // 7).
    const HexCoord2d first = HexCoord2d::generateRingCoords(1, HexCoord2d(0, 0)).front();
    EXPECT_EQ(world.getCreature(citizen)->getPos(), at(7 + first.q, 7 + first.r));
    EXPECT_EQ(city->getAllInhabitantsRooms().at(citizen), room->getId());
    std::vector<E::EventType> order = events.takeTypes();
    const std::vector<E::EventType> expected = {E::CITY_ASSIGNED_EVENT, E::ROOM_ASSIGNED_EVENT,
                                                E::MAIN_CREATURE_CREATED_EVENT, E::REWARD_EXPERIENCE_EVENT,
                                                E::CITY_CREATED_EVENT};
    // Events of other types are removed before comparing, so the order of these five is what
    // counts. One sent twice would still make the lists differ.
    order.erase(std::remove_if(
                    order.begin(), order.end(),
                    [&](E::EventType t) { return std::find(expected.begin(), expected.end(), t) == expected.end(); }),
                order.end());
    EXPECT_EQ(order, expected);

    // The city stocks its weapons in the chest.
    const uint64_t sword = itemType("copper_sword");
    EXPECT_EQ(city->getStockManager()->getStockTiles(sword), std::set<HexCoord>{at(5, 8)});

    // Founded once: the item's later announcements change nothing.
    EventHandler::addEvent(E::makeAbilityItemAddEvent(item->getId(), founder->getId()));
    drain();
    foundingTick();
    EXPECT_EQ(cities->getAllCities().size(), 1u);
}

// Covers two reasons for founding nothing: the item was in a container when its tick came, or the
// instance already carries a city id.
TEST_F(StartCityAbilityTest, NoCityFromAnInventoryOrForAnInstanceThatHasOne) {
    // The floor and chest would do for a storehouse, and both items end up on this patch. That no
    // city appears is therefore not the fault of the place.
    floorPatch(at(7, 7), 1);
    makeOn("wooden_chest", at(7, 7));

    // In a container on the founding tick: nothing, now or when put down later.
    HexItem* carried = carrying("wood_log", {founderType});
    const uint64_t bag = addContainer(4);
    ASSERT_TRUE(mover->addItemToContainer(carried->getId(), bag, 0));
    foundingTick();
    EXPECT_TRUE(cities->getAllCities().empty());
    // The one attempt was used up in the bag, so moving the item onto good floor does not start
    // another. Two ticks are run to leave room for a late founding to show.
    mover->moveItem(carried->getId(), 1, at(7, 8), 0);
    drain();
    foundingTick();
    foundingTick();
    EXPECT_TRUE(cities->getAllCities().empty());

    // A saved instance that founded its city before does not found another.
    HexItem* restored = carrying("wood_log", {founderType});
    // The id has to be set before the item is put down, as a loaded instance would have it. No
    // city with this id exists, which shows that the stored number alone prevents the founding.
    abilityOf<StartCityAbility>(restored)->setCityId(4242);
    mover->addItemToPos(restored->getId(), at(6, 7));
    drain();
    // The timing line proves that the founding step was reached, so it was the stored id that
    // stopped it.
    EXPECT_NE(foundingTick().find("Start city time: "), std::string::npos);
    EXPECT_TRUE(cities->getAllCities().empty());
}

// Asks for the room type of a set of cells directly, without founding a city. The rows go from no
// furniture through single pieces to pairs where a second piece changes the winner.
TEST_F(StartCityAbilityTest, RoomTypesFollowScoresRequiredAndForbiddenFurnitureAndTies) {
    auto* founder = dynamic_cast<StartCityAbility*>(instance(founderType));
    ASSERT_NE(founder, nullptr);
    struct Case {
        std::vector<const char*> furniture;
        const char* type;
    };
    const std::vector<Case> cases = {
        {{}, "invalid"}, // floor tiles alone: every room needs furniture
        {{"wooden_chest"}, "storehouse"},
        {{"wooden_bed_top"}, "barracks"},              // ties with the house: equal furniture kinds, name first
        {{"wooden_bed_top", "workbench"}, "workshop"}, // the house forbids the workbench
        {{"wooden_bed_top", "cauldron"}, "tavern"},
        {{"enchanting_table", "bookcase"}, "magic_tower"},
    };
    int row = 0;
    for (const Case& c : cases) {
        // Each case gets one floor cell in every second column (1, 3, 5 and so on), with all of
        // its furniture on that cell, so the cases share no furniture.
        const std::set<HexCoord> tiles = floorPatch(at(1 + 2 * row++, 3), 0);
        for (const char* name : c.furniture) makeOn(name, *tiles.begin());
        drain();
        EXPECT_EQ(founder->findRoomType(tiles), c.type) << c.type;
    }
    // Tiles of no floor type and no furniture are no room of any kind.
    EXPECT_EQ(founder->findRoomType({at(14, 14)}), "invalid");
    // An unknown room name gives an empty definition instead of an error.
    EXPECT_EQ(founder->getRoomDef("nowhere").allFurniture.size(), 0u);
}

// The search for rooms starts at the item in the northern or southern patch alone, so the other
// room can be reached only by way of the door.
TEST_F(StartCityAbilityTest, ADoorSeedsTheNextRoomAndItsPathsBecomeWalkways) {
    // Two floor patches joined by a door in a wall: each is its own room.
    for (int q = 0; q < 16; ++q) {
        // The wall fills row 8 over columns 0 to 15 on levels 2 and 3. The patches cover rows 5 to
        // 7 and 9 to 11, so they do not touch.
        for (int z = 2; z <= 3; ++z) terrain->setTile(at(q, 8, z), tileId("stone_wall"));
    }
    // The door replaces one wall tile, so it must be set after the loop, which would otherwise
    // wall it up. The floor under it joins the two patches.
    terrain->setTile(at(7, 8, 2), tileId("wooden_door_closed"));
    terrain->setTile(at(7, 8, 1), tileId("stone_floor"));
    floorPatch(at(7, 6), 1);
    floorPatch(at(7, 10), 1);
    makeOn("wooden_chest", at(7, 6));
    makeOn("wooden_chest", at(7, 10));
    charterAt(at(6, 6), {founderType});
    foundingTick();
    ASSERT_EQ(cities->getAllCities().size(), 1u);
    HexCity* city = cities->getAllCities().begin()->second.get();
    ASSERT_GE(city->getAllRooms().size(), 2u);
    for (const auto& [id, room] : city->getAllRooms()) {
        EXPECT_EQ(room->getType(), "storehouse");
        // A path may pass a chest but not run over it: no walkway cell may be a furniture cell.
        for (const HexCoord& walkway : room->getWalkways()) {
            EXPECT_FALSE(room->getFurnitureSpots().contains(walkway)) << walkway;
        }
    }
    // One room with walkways is enough here. A room without doors has none, as the first founding
    // test shows, so these come from the door.
    const bool someWalkways = std::any_of(city->getAllRooms().begin(), city->getAllRooms().end(),
                                          [](const auto& entry) { return !entry.second->getWalkways().empty(); });
    EXPECT_TRUE(someWalkways);
}

// Goes through the console command instead of building the item in code, so the shipped
// city_charter item and its ability are tested too. Afterwards the city's crawler is run until it
// reports a floor tile.
TEST_F(StartCityAbilityTest, AHumanFoundsACityFromTheConsoleAndItsCrawlerThreadsRun) {
    floorPatch(at(8, 8), 2);
    makeOn("wooden_bed_top", at(9, 7));
    makeOn("wooden_chest", at(9, 8));
    HexCreature* human = spawn("human", at(7, 9)); // facing direction 0, towards (8, 8)
    // The orientation is set in the base and in the effective properties, so the human faces the
    // floor patch whichever of them is read.
    human->setProperty(HexCreature::ORIENTATION, 0, HexCreature::BASE_PROPERTIES);
    human->setProperty(HexCreature::ORIENTATION, 0, ability_world::EFFECTIVE);
    drain();
    // The parser's input stream is empty; the command is passed to it directly below.
    HexCommandParser parser(&world, nullptr, std::make_shared<std::istringstream>(""));
    // The human has to be under control before the command is given, hence the drain in between.
    EventHandler::addEvent(E::makeCreatureControlEvent(0, human->getId()));
    drain();
    // One capture spans the command and the tick after it. foundingTick is not used here because
    // captures cannot be nested.
    testing::internal::CaptureStdout();
    parser.processCommand("spawn_item city_charter");
    drain();
    runTick(now() + 1);
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(cities->getAllCities().size(), 1u);
    HexCity* city = cities->getAllCities().begin()->second.get();
    EXPECT_FALSE(city->getFloors().empty());
    for (const HexCoord& floor : city->getFloors()) {
        // The city must stop at the edge of the stone floor and take none of the grass around it.
        EXPECT_EQ(terrain->getTile(floor).getTypeId(), tileId("stone_floor"));
        EXPECT_EQ(world.getCityTileTracker()->getTileCity(floor), city->getId());
    }
    EXPECT_FALSE(city->getStockManager()->getStockTiles(itemType("copper_sword")).empty());

    // The city's crawler thread runs: it hands over the floor tiles it finds.
    std::set<HexCoord> found;
    const uint64_t floors = HexTileListLibrary::getInstance()->getTileListId("floors");
    // The callback writes into found by reference, so the subscription must end before that set
    // does.
    auto subscription = city->getCityCrawler()->subscribeToTileList(
        floors, [&found](const HexCoord& cell, uint64_t, int32_t) { found.insert(cell); });
    // The crawler's progress is not tied to a fixed number of ticks, so the loop stops at the
    // first tile reported. The upper bound turns a crawler that finds nothing into a failed check
    // instead of an endless loop.
    for (int tick = 0; tick < 200000 && found.empty(); ++tick) runTick(now() + 1);
    EXPECT_FALSE(found.empty());
    for (const HexCoord& cell : found) EXPECT_EQ(terrain->getTile(cell).getTypeId(), tileId("stone_floor")) << cell;
    // The subscription is given up first, while the city and its crawler still exist, and the city
    // manager is terminated after it.
    subscription.reset();
    cities->terminate();
}

// The counterpart of the restored instance above: the id that prevents a second founding is
// written out with the ability, as decimal text under its own key.
TEST_F(StartCityAbilityTest, TheFoundedCityIdIsSavedWithTheAbility) {
    auto* founder = dynamic_cast<StartCityAbility*>(instance(founderType));
    founder->setCityId(9876);
    const HexFileLoader::Entries entries = HexAbilityLoader::createAbilityEntry(founder);
    EXPECT_NE(std::find(entries.begin(), entries.end(), HexFileLoader::Entry{"current_city_id", "9876"}),
              entries.end());
}

// ---------------------------------------------------------------- citizen override

class CitizenPropertyOverrideAbilityTest : public StartCityAbilityTest {
protected:
    void SetUp() override {
        StartCityAbilityTest::SetUp();
        // The spaces around people check that the list name is trimmed. The tests rely on this
        // list holding humans and not goblins.
        overrideType = define("override", "CITIZEN_PROPERTY_OVERRIDE",
                              {{"CREATURE_LIST", " people "}, {"PROPERTY", "NAME_HEIGHT"}, {"VALUE", "7"}});
    }
    // Reads the base value, so a change that reached only the effective properties would not count
    // as an override.
    static int32_t nameHeight(const HexCreature* creature) {
        return creature->getProperty(HexCreature::NAME_HEIGHT, HexCreature::BASE_PROPERTIES);
    }
    uint64_t overrideType = 0;
};

// Covers the citizen made by the founding, one who joins later, and one of a type outside the
// list.
TEST_F(CitizenPropertyOverrideAbilityTest, CitizensOfTheListedTypesAreOverriddenNowAndWhenTheyJoin) {
    floorPatch(at(7, 7), 2);
    makeOn("wooden_bed_top", at(7, 7));
    // Both abilities sit on one item, founder at index 0 and override at index 1, which is how the
    // override comes to know the city.
    HexItem* item = charterAt(at(6, 7), {founderType, overrideType});
    foundingTick();
    ASSERT_EQ(cities->getAllCities().size(), 1u);
    HexCity* city = cities->getAllCities().begin()->second.get();
    ASSERT_EQ(abilityOf<CitizenPropertyOverrideAbility>(item, 1)->getCityId(), city->getId());
    ASSERT_EQ(city->getAllInhabitants().size(), 1u);
    EXPECT_EQ(nameHeight(world.getCreature(*city->getAllInhabitants().begin())), 7);

    HexCreature* newcomer = spawn("human", at(2, 2));
    HexCreature* goblin = spawn("goblin", at(3, 3));
    const int32_t goblinHeight = nameHeight(goblin);
    // If goblins already had the value 7, the check that theirs stays unchanged would prove
    // nothing.
    ASSERT_NE(goblinHeight, 7);
    // Joining is announced by an event, so the override reaches the newcomer during the drain
    // below and not within this call.
    city->addInhabitant(newcomer->getId());
    city->addInhabitant(goblin->getId());
    drain();
    EXPECT_EQ(nameHeight(newcomer), 7);
    EXPECT_EQ(nameHeight(goblin), goblinHeight);

    // A citizen already at the value is not announced again.
    EventRecorder updates({E::CREATURE_UPDATE_PROPERTY_EVENT});
    // Applies the override a second time by hand. The value is already 7, so no property update
    // may be sent.
    abilityOf<CitizenPropertyOverrideAbility>(item, 1)->applyOverride(newcomer->getId());
    drain();
    EXPECT_TRUE(updates.take().empty());
}

// Sets the same pair of abilities on two items and founds one city inside and one outside the ten
// ticks of searching. The early city appears after 5 ticks and is found on the 6th; the late one
// appears after 5 + 8 = 13 ticks, when the search is over.
TEST_F(CitizenPropertyOverrideAbilityTest, TheCityIsLookedForOnTenTicksOnly) {
    // Items kept in a bag found nothing themselves; their cities are founded by hand.
    const uint64_t bag = addContainer(4);
    HexItem* early = carrying("wood_log", {founderType, overrideType});
    HexItem* late = carrying("wood_log", {founderType, overrideType});
    // In the bag the founders use up their own attempt without a city, so createCity alone decides
    // when each city appears.
    ASSERT_TRUE(mover->addItemToContainer(early->getId(), bag, 0));
    ASSERT_TRUE(mover->addItemToContainer(late->getId(), bag, 1));
    // Both cities are founded on the same floor: each finds its own citizen there.
    floorPatch(at(7, 7), 1);
    makeOn("wooden_bed_top", at(7, 7));
    for (int tick = 0; tick < 5; ++tick) foundingTick();
    abilityOf<StartCityAbility>(early)->createCity(at(7, 8));
    drain();
    for (int tick = 0; tick < 8; ++tick) foundingTick();
    abilityOf<StartCityAbility>(late)->createCity(at(7, 8));
    drain();
    foundingTick();
    ASSERT_EQ(cities->getAllCities().size(), 2u);
    const HexCity* earlyCity = cities->getCity(abilityOf<StartCityAbility>(early)->getCityId());
    const HexCity* lateCity = cities->getCity(abilityOf<StartCityAbility>(late)->getCityId());
    // Also guards the lines below, which dereference the first inhabitant of each city.
    ASSERT_EQ(earlyCity->getAllInhabitants().size(), 1u);
    ASSERT_EQ(lateCity->getAllInhabitants().size(), 1u);
    EXPECT_EQ(nameHeight(world.getCreature(*earlyCity->getAllInhabitants().begin())), 7);
    EXPECT_NE(nameHeight(world.getCreature(*lateCity->getAllInhabitants().begin())), 7);
    // The late city has its citizen, so the untouched name height comes from the override never
    // having taken up a city id.
    EXPECT_EQ(abilityOf<CitizenPropertyOverrideAbility>(late, 1)->getCityId(), 0u);
}

// The two mistakes surface at different times: a missing PROPERTY stops the definition from
// loading, while an unknown creature list is noticed only when an instance is made.
TEST_F(CitizenPropertyOverrideAbilityTest, DefinitionsNeedAPropertyAndInstancesAKnownList) {
    try {
        define("no_property", "CITIZEN_PROPERTY_OVERRIDE", {{"CREATURE_LIST", "people"}});
        ADD_FAILURE() << "a definition without PROPERTY loaded";
    } catch (const std::runtime_error& error) {
        // Searches within the message, since loading may put its own prefix before the loader's
        // text. The error from makeAbility further down is compared whole.
        EXPECT_NE(std::string(error.what()).find("CITIZEN_PROPERTY_OVERRIDE ability needs a PROPERTY"),
                  std::string::npos)
            << error.what();
    }
    // This define has to succeed although no list is called nobody; the name is resolved later.
    const uint64_t unknown =
        define("unknown_list", "CITIZEN_PROPERTY_OVERRIDE", {{"CREATURE_LIST", "nobody"}, {"PROPERTY", "NAME_HEIGHT"}});
    try {
        library.makeAbility(&world, unknown, 0);
        ADD_FAILURE() << "an instance with an unknown creature list was made";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "CITIZEN_PROPERTY_OVERRIDE ability has an invalid CREATURE_LIST: nobody");
    }
}

} // namespace
