/*
 * Checks the terrain grid through its public calls and through the events it posts on the shared
 * event bus. The fixture subscribes one recorder to tile updates, placed items and removed items,
 * and each test acts on a 6 by 6 grid and compares what drain() hands back with an exact, ordered
 * list. Events reach the recorder when the bus is processed, so a test drains after its setup
 * steps to keep them out of the next comparison. The event bus, the tile library, the tick clock
 * and the random generator are shared by the process, which is why the fixture resets the bus
 * around each test and the tests that move the clock set it back to 0.
 */
#include "terrain/HexTerrain.h"
#include "TerrainTestSupport.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// One announcement of the terrain as a subscriber sees it.
struct Posted {
    HexEvent::EventType type;
    HexCoord pos;
    uint32_t kind = 0; // TILE_UPDATE_TYPE
    int32_t value = 0; // TILE_UPDATE_VALUE
    uint64_t item = 0; // ITEM_ID

    // Compares the fields an event type does not use as well. That works because the recorder
    // leaves them at 0 and the helpers below fill in 0 too, so a tile update has item 0 and an
    // item event has kind and value 0.
    bool operator==(const Posted& o) const {
        return type == o.type && pos == o.pos && kind == o.kind && value == o.value && item == o.item;
    }
};

// Lets a failed comparison print both lists in readable form; the event type comes out as its
// number.
std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << "{" << int(p.type) << " " << p.pos << " kind " << p.kind << " value " << p.value << " item " << p.item
               << "}";
}

Posted update(HexCoord p, HexTile::TileUpdate kind, int32_t value) {
    return Posted{HexEvent::TILE_UPDATE_EVENT, p, kind, value, 0};
}
Posted placed(HexCoord p, uint64_t item) { return Posted{HexEvent::ITEM_PLACED_EVENT, p, 0, 0, item}; }
Posted removed(HexCoord p, uint64_t item) { return Posted{HexEvent::ITEM_REMOVED_EVENT, p, 0, 0, item}; }

class HexTerrainTest : public testing::Test {
protected:
    // The terrain member is built before this runs, so the grid exists before the tile types are
    // loaded and before anyone listens. The bus must be initialized before the subscriptions are
    // made.
    void SetUp() override {
        loadShippedTileTypes();
        EventHandler* bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
        auto record = [this](HexEvent* e) {
            Posted p{e->getType(), e->getValue<HexCoord>(HexEvent::POS)};
            // The payload depends on the type: tile updates carry a kind and a value, the two item
            // events an item id. A further subscribed type would need its own branch here, since
            // everything that is not a tile update is read as an item event.
            if (p.type == HexEvent::TILE_UPDATE_EVENT) {
                p.kind = e->getValue<uint32_t>(HexEvent::TILE_UPDATE_TYPE);
                p.value = e->getValue<int32_t>(HexEvent::TILE_UPDATE_VALUE);
            } else {
                p.item = e->getValue<uint64_t>(HexEvent::ITEM_ID);
            }
            posted.push_back(p);
        };
        // One recorder serves all three types and appends to one list, so tests can check the
        // order between a count update and the item event that follows it.
        for (auto type : {HexEvent::TILE_UPDATE_EVENT, HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_REMOVED_EVENT})
            subscriptions.push_back(EventHandler::subscribeToEvent(type, record, subscriptionLabel()));
    }
    void TearDown() override {
        // The recorder captures this fixture, so its subscriptions go before the bus is reset and
        // before the fixture is destroyed.
        subscriptions.clear();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->terminate();
    }

    // The events posted since the last call.
    std::vector<Posted> drain() {
        EventHandler::getInstance()->processEvents();
        // Hands the list over and leaves an empty one behind, so a second call without new events
        // returns an empty list.
        return std::exchange(posted, {});
    }

    uint64_t id(const char* name) { return HexTileLibrary::getInstance()->getTileId(name); }

    // Columns run from 0 to 5 on both axes and heights from 0 to 63.
    HexTerrain terrain{6};
    std::vector<Posted> posted;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};

} // namespace

TEST_F(HexTerrainTest, SizeAndBounds) {
    EXPECT_EQ(terrain.getSize(), HexCoord2d(6, 6));
    EXPECT_TRUE(terrain.checkInBounds(HexCoord(5, 5, 63)));
    // Each position breaks one limit by a single step: q and z one past the end, r and z one below
    // zero.
    for (HexCoord p : {HexCoord(6, 0, 0), HexCoord(0, -1, 0), HexCoord(0, 0, 64), HexCoord(0, 0, -1)})
        EXPECT_FALSE(terrain.checkInBounds(p)) << p;
    EXPECT_EQ(terrain.getColumn(HexCoord2d(3, 4)).getPos(), HexCoord2d(3, 4));
    // Compares addresses: a position off the grid yields the one shared placeholder column, not a
    // copy of it.
    EXPECT_EQ(&terrain.getColumn(HexCoord2d(-1, 0)), &HexColumn::getInvalidColumn());
    EXPECT_EQ(terrain.getTile(HexCoord(0, 0, 64)).getTypeByte(), 255);

    const HexColumn::TilesState& offGrid = terrain.getColumnTilesState(HexCoord2d(9, 9));
    HexColumn::TilesState zero;
    // The state read for a column off the grid matches a default-constructed one byte for byte, so
    // callers get a readable value instead of an error.
    EXPECT_EQ(std::memcmp(&offGrid, &zero, sizeof zero), 0);
    EXPECT_TRUE(terrain.getCreaturesOnColumn(HexCoord2d(9, 9)).empty());

    // Shrinking moves the limit, so index 3, valid a moment ago, is now the first one outside.
    // Tiles of the new grid start as type 0 and occupied, which other tests here rely on when they
    // count free changes.
    terrain.setSize(3);
    EXPECT_EQ(terrain.getSize(), HexCoord2d(3, 3));
    EXPECT_FALSE(terrain.checkInBounds(HexCoord2d(3, 0)));
    EXPECT_EQ(terrain.getTile(HexCoord(2, 2, 0)).getTypeByte(), 0);
    EXPECT_FALSE(terrain.getTile(HexCoord(2, 2, 0)).isFree());
}

TEST_F(HexTerrainTest, SetTileAnnouncesEveryWriteInsideTheGrid) {
    HexCoord p(1, 2, 3);
    uint64_t stone = id("stone");
    terrain.setTile(p, stone);
    terrain.setTile(p, stone);
    terrain.setTile(HexCoord(1, 2, 64), stone);
    terrain.setTile(HexCoord(-1, 2, 3), stone);
    // Four calls give two events: the repeated write of the same type is announced again, while
    // height 64 and q -1 are dropped without one.
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::TYPE_CHANGED, int32_t(stone)),
                                            update(p, HexTile::TYPE_CHANGED, int32_t(stone))}));
    EXPECT_EQ(terrain.getTile(p).getTypeId(), stone);
    // A new tile starts occupied, yet it reads as free after the type write, and the list above
    // shows no FREE_CHANGED event for that.
    EXPECT_TRUE(terrain.getTile(p).isFree());

    // An undefined id is written as type 0; the event still names the request.
    testing::internal::CaptureStdout();
    terrain.setTile(p, 200);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error. Invalid tile_id requested to be set "), std::string::npos);
    EXPECT_EQ(terrain.getTile(p).getTypeByte(), 0);
    // The stored byte is 0 while the event carries 200, so a subscriber that needs the real type
    // has to read the tile.
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::TYPE_CHANGED, 200)}));
}

// Unlike setTile, these two setters compare with the current state first. Of the eight calls below
// three change something, and those three are announced.
TEST_F(HexTerrainTest, FreeAndOverlayAnnounceChangesOnly) {
    HexCoord p(2, 2, 5);
    terrain.setTileFree(p, false); // already occupied
    terrain.setTileFree(p, true);
    terrain.setTileFree(p, true);
    terrain.setTileOverlay(p, 0); // no overlay to remove
    terrain.setTileOverlay(p, 7);
    terrain.setTileOverlay(p, 7);
    // Passing 0 removes the overlay, and the event reports 255, the byte that a tile without an
    // overlay holds.
    terrain.setTileOverlay(p, 0);
    terrain.setTileOverlay(HexCoord(2, 2, 70), 7);
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::FREE_CHANGED, 1), update(p, HexTile::OVERLAY_CHANGED, 7),
                                            update(p, HexTile::OVERLAY_CHANGED, 255)}));
}

// Five calls, three of which take effect: the second add of 50 is a duplicate and item 99 is not
// on the tile. Each effective call posts the new count first and the item event after it, so the
// counts read 1, 2, 1.
TEST_F(HexTerrainTest, ItemsOnATile) {
    HexCoord p(0, 1, 2);
    terrain.addItemToTile(p, 50, -1);
    terrain.addItemToTile(p, 50, -1);
    terrain.addItemToTile(p, 51, 0);
    terrain.removeItemFromTile(p, 99);
    terrain.removeItemFromTile(p, 50);
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::NUM_ITEMS_CHANGED, 1), placed(p, 50),
                                            update(p, HexTile::NUM_ITEMS_CHANGED, 2), placed(p, 51),
                                            update(p, HexTile::NUM_ITEMS_CHANGED, 1), removed(p, 50)}));
    EXPECT_EQ(terrain.getTile(p).getItems(), (HexColumn::ItemList{51}));
}

TEST_F(HexTerrainTest, SetTileItemsAnnouncesTheDifference) {
    HexCoord p(3, 3, 3);
    terrain.setTileItems(p, {1, 2});
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::NUM_ITEMS_CHANGED, 2), placed(p, 1), placed(p, 2)}));
    terrain.setTileItems(p, {2, 3});
    // Going from {1, 2} to {2, 3} keeps the count at 2, so no count update is posted. Item 2 stays
    // and is not mentioned; the removal of 1 comes before the placing of 3.
    EXPECT_EQ(drain(), (std::vector<Posted>{removed(p, 1), placed(p, 3)}));
    // The same items in another order are no difference and post nothing, but the new order is
    // stored: the removals below come as 3, then 2.
    terrain.setTileItems(p, {3, 2});
    EXPECT_EQ(drain(), std::vector<Posted>{});
    terrain.setTileItems(p, {});
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::NUM_ITEMS_CHANGED, 0), removed(p, 3), removed(p, 2)}));
}

TEST_F(HexTerrainTest, OffGridPositionsFromOutsideAreIgnoredWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(HexTerrain&, const HexCoord&)> call;
    };
    // The names identify the failing call in the messages, since all cases run through the same
    // checks.
    const Case cases[] = {
        {"setTileFree", [](HexTerrain& t, const HexCoord& p) { t.setTileFree(p, true); }},
        {"addItemToTile", [](HexTerrain& t, const HexCoord& p) { t.addItemToTile(p, 5, -1); }},
        {"removeItemFromTile", [](HexTerrain& t, const HexCoord& p) { t.removeItemFromTile(p, 5); }},
        {"setTileItems",
         [](HexTerrain& t, const HexCoord& p) {
             t.setTileItems(p, {5, 6});
         }},
    };
    for (const Case& c : cases) {
        for (HexCoord p : {HexCoord(6, 0, 0), HexCoord(0, -1, 0), HexCoord(0, 0, 64), HexCoord(0, 0, -5)}) {
            testing::internal::CaptureStdout();
            c.call(terrain, p);
            std::string out = testing::internal::GetCapturedStdout();
            // Searching backwards from position 0 can match at the very start alone, so this tests
            // that the output begins with the warning.
            EXPECT_EQ(out.rfind("Warning. HexTerrain:", 0), 0u) << c.what << " " << out;
            EXPECT_NE(out.find("Position outside the terrain ignored"), std::string::npos) << c.what;
            // The warning takes the place of the event; a rejected call must not announce a change
            // that did not happen.
            EXPECT_EQ(drain(), std::vector<Posted>{}) << c.what << " " << p;
        }
    }
    // Nothing was written into a neighbouring column or the placeholders.
    EXPECT_EQ(HexTile::getInvalidTile().getItems().size(), 0u);
    // The placeholders are shared by all reads off the grid, so an item or a free bit written into
    // one would show up at every such position.
    EXPECT_EQ(HexColumn::getInvalidColumn().getTileNumItems(0), 0);
    EXPECT_EQ(HexColumn::getInvalidTileColumn().getFreeMask(), 0u);
    // Nothing in this test frees a valid tile, so each mask must still be 0. A set bit would mean
    // that a position such as height 64 or q 6 had wrapped into another tile.
    for (int q = 0; q < 6; ++q)
        for (int r = 0; r < 6; ++r) EXPECT_EQ(terrain.getColumn(HexCoord2d(q, r)).getFreeMask(), 0u);
}

TEST_F(HexTerrainTest, CreaturesKeepTheFreeFlag) {
    HexCoord p(4, 4, 2);
    terrain.setTileFree(p, true);
    drain();
    terrain.addCreatureToTile(1, p);
    terrain.addCreatureToTile(2, p);
    // The first creature occupies the tile and the second finds it occupied already, so two
    // arrivals give one event.
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::FREE_CHANGED, 0)}));
    EXPECT_EQ(terrain.getCreaturesOnColumn(HexCoord2d(4, 4)), (std::set<uint64_t>{1, 2}));
    terrain.removeCreatureFromTile(1, p);
    // Creature 2 still stands there, so the tile stays occupied; the last one to leave frees it.
    EXPECT_EQ(drain(), std::vector<Posted>{});
    EXPECT_FALSE(terrain.getTile(p).isFree());
    terrain.removeCreatureFromTile(2, p);
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::FREE_CHANGED, 1)}));
    EXPECT_TRUE(terrain.getCreaturesOnColumn(HexCoord2d(4, 4)).empty());

    // A reserved step target holds no creature; removing any creature frees it.
    terrain.setTileFree(p, false);
    drain();
    terrain.removeCreatureFromTile(9, p);
    EXPECT_EQ(drain(), (std::vector<Posted>{update(p, HexTile::FREE_CHANGED, 1)}));

    // The column exists but the height does not, so the creature must not enter the set of the
    // column either.
    terrain.addCreatureToTile(3, HexCoord(4, 4, 64));
    EXPECT_TRUE(terrain.getCreaturesOnColumn(HexCoord2d(4, 4)).empty());
}

TEST_F(HexTerrainTest, ClearingAColumnFreesEveryHeightQuietlyForItems) {
    HexCoord2d c(1, 1);
    // Frees height 0 beforehand, so clearing has nothing to change there and 63 of the 64 heights
    // are left to announce.
    terrain.setTileFree(HexCoord(1, 1, 0), true);
    terrain.addCreatureToTile(7, HexCoord(1, 1, 4));
    terrain.addItemToTile(HexCoord(1, 1, 4), 70, -1);
    // The item list of a tile and the item set of its column are filled by separate calls;
    // clearing has to empty both.
    terrain.addItemToColumn(70, c);
    terrain.setTileOverlay(HexCoord(1, 1, 4), 9);
    drain();
    terrain.clearCreaturesAndItemsOnColumn(c);
    std::vector<Posted> events = drain();
    EXPECT_EQ(events.size(), 63u); // every height but 0 was occupied
    // Item 70 and the overlay disappear without a count, item or overlay event, so subscribers
    // learn of the clearing through the free flags.
    for (const Posted& e : events) EXPECT_EQ(e.kind, uint32_t(HexTile::FREE_CHANGED));
    HexColumn& column = terrain.getColumn(c);
    EXPECT_EQ(column.getFreeMask(), ~uint64_t{0});
    EXPECT_TRUE(column.getCreatures().empty());
    EXPECT_TRUE(column.getItems().empty());
    EXPECT_EQ(column.getTileNumItems(4), 0);
    EXPECT_EQ(column.getTileOverlay(4), 255);
}

// These calls take over state as given instead of changing it step by step. The column at q 7 and
// the tile at height 64 lie outside and are dropped.
TEST_F(HexTerrainTest, ClientUpdatesAnnounceNothing) {
    HexColumn::TilesState s;
    s.types[10] = 4;
    s.freeMask = uint64_t{1} << 63;
    terrain.updateColumn(HexCoord2d(2, 3), s);
    terrain.updateColumn(HexCoord2d(7, 3), s);
    terrain.updateTile(HexCoord(2, 3, 11), HexColumn::TileState{5, 1, 6});
    terrain.updateTile(HexCoord(2, 3, 64), HexColumn::TileState{5, 1, 6});
    EXPECT_EQ(drain(), std::vector<Posted>{});
    HexColumn& column = terrain.getColumn(HexCoord2d(2, 3));
    EXPECT_EQ(column.getTileTypeByte(10), 4);
    EXPECT_EQ(column.getTileTypeByte(11), 5);
    // Bit z of the mask stands for height z. Bit 63 comes from the column update and bit 11 from
    // the tile update, which leaves the other bits as they were.
    EXPECT_EQ(column.getFreeMask(), (uint64_t{1} << 63) | (uint64_t{1} << 11));
    EXPECT_EQ(column.getTileOverlay(11), 6);
}

// Flat terrain is dirt at height 0, grass at 1 and air from 2 to 63, with every tile free.
// Generating it posts nothing, although setTile would announce each write.
TEST_F(HexTerrainTest, FlatTerrainAndItsWalkableSurface) {
    terrain.generateFlatTerrain();
    EXPECT_EQ(drain(), std::vector<Posted>{});
    for (int q = 0; q < 6; ++q) {
        for (int r = 0; r < 6; ++r) {
            HexColumn& column = terrain.getColumn(HexCoord2d(q, r));
            EXPECT_EQ(column.getPos(), HexCoord2d(q, r));
            EXPECT_EQ(column[0].getTypeId(), id("dirt"));
            EXPECT_EQ(column[1].getTypeId(), id("grass"));
            // Stops at the first wrong tile, where a plain expectation could report 62 failures
            // for each of the 36 columns.
            for (int z = 2; z < 64; ++z) ASSERT_EQ(column[z].getTypeId(), id("air"));
            EXPECT_EQ(column.getFreeMask(), ~uint64_t{0});
        }
    }
    // The search includes its start height and goes down: from 63 through the air to the grass at
    // 1. It returns -1 when it finds nothing, when the start is below 0 and when the column is off
    // the grid.
    EXPECT_EQ(terrain.findFirstWalkableHeightBelow(HexCoord2d(2, 2), 63), 1);
    EXPECT_EQ(terrain.findFirstWalkableHeightBelow(HexCoord2d(2, 2), 0), -1); // grass does not let creatures in
    EXPECT_EQ(terrain.findFirstWalkableHeightBelow(HexCoord2d(2, 2), -1), -1);
    EXPECT_EQ(terrain.findFirstWalkableHeightBelow(HexCoord2d(2, 2), 2147483647), 1); // starts at the top tile
    EXPECT_EQ(terrain.findFirstWalkableHeightBelow(HexCoord2d(9, 2), 63), -1);
    // Air above the grass has room but is no ground to stand on.
    EXPECT_FALSE(terrain.isTileWalkable(HexCoord(2, 2, 2)));

    // Height 63 needs nothing above it; height 62 needs room at 63.
    terrain.setTile(HexCoord(0, 0, 63), id("stone"));
    terrain.setTile(HexCoord(0, 0, 62), id("stone"));
    EXPECT_TRUE(terrain.isTileWalkable(HexCoord(0, 0, 63)));
    // The stone at 63 fills the room above, so 62 fails until that tile becomes air below.
    EXPECT_FALSE(terrain.isTileWalkable(HexCoord(0, 0, 62)));
    terrain.setTile(HexCoord(0, 0, 63), id("air"));
    EXPECT_TRUE(terrain.isTileWalkable(HexCoord(0, 0, 62)));
}

TEST_F(HexTerrainTest, ScaffoldingTerrain) {
    terrain.generateScaffoldingTerrain();
    uint64_t scaffolding = id("scaffolding");
    uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    HexColumn& column = terrain.getColumn(HexCoord2d(5, 0));
    for (int z = 0; z < 64; ++z) {
        // Height 32 still belongs to the scaffolding, which makes 33 filled tiles with air from 33
        // up. The per-height lookup must give the same answer as the generated grid.
        uint64_t expected = z <= 32 ? scaffolding : air;
        EXPECT_EQ(column[z].getTypeId(), expected) << z;
        EXPECT_EQ(terrain.getScaffoldingTerrainTileId(z), expected) << z;
    }
    EXPECT_EQ(drain(), std::vector<Posted>{});
}

TEST_F(HexTerrainTest, RandomPositionsDrawQThenRThenZ) {
    HexRandom::seed(1234);
    HexCoord p = terrain.getRandomPos();
    HexRandom::seed(1234);
    // The same seed repeats the sequence, so the draws must come in the same order and with the
    // same ranges. They are separate statements because C++ does not fix the order in which call
    // arguments are evaluated.
    int q = HexRandom::getUniformInt(0, 5);
    int r = HexRandom::getUniformInt(0, 5);
    int z = HexRandom::getUniformInt(0, 63);
    EXPECT_EQ(p, HexCoord(q, r, z));
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(terrain.checkInBounds(terrain.getRandomPos()));
}

// A client's grid is rebuilt when its server's size comes, between the
// release that kept a column that creatures left for the next tick and that
// next release: the rebuild must leave it nothing of the old grid to reach.
TEST_F(HexTerrainTest, ARebuildBetweenTwoReleasesLeavesNoColumnOfTheOldGridToRelease) {
    TickHandler* clock = TickHandler::getInstance();
    // Covers a rebuild to the same size and one to a larger size; the build count must rise by one
    // in both cases.
    for (const int newSize : {16, 40}) {
        terrain.setSize(16);
        const uint32_t builds = terrain.getGridBuilds();
        clock->setTick(40);
        const HexCoord walked(2, 2, 3);
        terrain.addCreatureToTile(1, walked);
        terrain.addItemToTile(HexCoord(4, 4, 2), 70, -1);
        clock->setTick(41);
        terrain.removeCreatureFromTile(1, walked);
        terrain.removeItemFromTile(HexCoord(4, 4, 2), 70);
        // The creature left during tick 41, so this release keeps the sets of the column and puts
        // them off to a later tick. That pending column is what the rebuild has to forget.
        terrain.releaseEmptyTileContents();
        ASSERT_TRUE(terrain.getColumn(HexCoord2d(2, 2)).hasColumnSets()) << "kept for the next release";
        terrain.setSize(newSize);
        EXPECT_EQ(terrain.getGridBuilds(), builds + 1);
        // On tick 42 the postponed release falls due, now with a new grid in place. The creature
        // added afterwards at the same coordinates must be the only one found there.
        clock->setTick(42);
        terrain.releaseEmptyTileContents();
        terrain.addCreatureToTile(2, walked);
        EXPECT_EQ(terrain.getTile(walked).getCreaturesCopy(), (std::set<uint64_t>{2})) << newSize;
        EXPECT_EQ(terrain.getCreaturesOnColumn(HexCoord2d(2, 2)), (std::set<uint64_t>{2})) << newSize;
        terrain.removeCreatureFromTile(2, walked);
        drain();
    }
    clock->setTick(0);
}

TEST_F(HexTerrainTest, RegionStartsAndThreatLevels) {
    terrain.setRegionStarts({HexCoord(3, 3, 1)});
    EXPECT_EQ(terrain.getRegionStarts(), (std::set<HexCoord>{HexCoord(3, 3, 1)}));
    EXPECT_TRUE(terrain.getThreatLevels().empty());
    // The map comes back by reference, so writing through it changes the terrain itself.
    terrain.getThreatLevels()[HexCoord(1, 1, 1)] = 4;
    terrain.clearThreatLevels();
    EXPECT_TRUE(terrain.getThreatLevels().empty());
}

TEST_F(HexTerrainTest, TilesLeftEmptyGiveTheirRecordsBackBetweenTicks) {
    // The first two positions share column (2, 2), so one record can be released while the other
    // has to stay; the remaining three have a column each.
    const HexCoord walked(2, 2, 3), pile(2, 2, 5), dropped(3, 1, 2), listed(0, 0, 1), reserved(5, 5, 4);
    terrain.addCreatureToTile(1, walked);
    terrain.addItemToTile(pile, 60, -1);
    terrain.addItemToTile(dropped, 61, -1);
    terrain.addItemToColumn(61, HexCoord2d(dropped.q, dropped.r));
    terrain.setTileItems(listed, {62});
    drain();
    terrain.releaseEmptyTileContents(); // nothing was left yet
    for (const HexCoord& p : {walked, pile, dropped, listed})
        EXPECT_TRUE(terrain.getColumn(HexCoord2d(p.q, p.r)).hasTileContents(p.z)) << p;

    terrain.removeCreatureFromTile(1, walked);
    // As the item movement does: off the tile, then off the column.
    terrain.removeItemFromTile(dropped, 61);
    terrain.removeItemFromColumn(61, HexCoord2d(dropped.q, dropped.r));
    terrain.setTileItems(listed, {});
    // The tile is occupied from the start, so this posts nothing; the removal that follows frees
    // it and posts one event.
    terrain.setTileFree(reserved, false);
    terrain.removeCreatureFromTile(9, reserved); // a reservation: no record to give back
    const std::vector<Posted> before = drain();
    terrain.releaseEmptyTileContents();
    EXPECT_EQ(drain(), std::vector<Posted>{}); // the release announces nothing
    // One free change for the walked tile, a count and a removal for each of the two items, and
    // one free change for the reservation make six. Taking item 61 off its column adds none.
    EXPECT_EQ(before.size(), 6u);

    const HexColumn& shared = terrain.getColumn(HexCoord2d(2, 2));
    EXPECT_FALSE(shared.hasTileContents(walked.z));
    EXPECT_TRUE(shared.hasTileContents(pile.z));
    // The table belongs to the whole column and goes when none of its tiles has a record left, as
    // in the three columns below.
    EXPECT_TRUE(shared.hasContentsArray()); // the pile keeps the table
    EXPECT_FALSE(terrain.getColumn(HexCoord2d(3, 1)).hasContentsArray());
    EXPECT_FALSE(terrain.getColumn(HexCoord2d(0, 0)).hasContentsArray());
    EXPECT_FALSE(terrain.getColumn(HexCoord2d(5, 5)).hasContentsArray());

    // The tiles read as they did before the release.
    EXPECT_TRUE(terrain.getTile(walked).isFree());
    EXPECT_TRUE(terrain.getTile(walked).getCreatures().empty());
    EXPECT_TRUE(terrain.getTile(dropped).getItems().empty());
    EXPECT_EQ(terrain.getTile(pile).getItems(), (HexColumn::ItemList{60}));
    EXPECT_TRUE(terrain.getCreaturesOnColumn(HexCoord2d(2, 2)).empty());

    // A creature stepping back on makes a new record.
    terrain.addCreatureToTile(1, walked);
    EXPECT_EQ(terrain.getTile(walked).getCreaturesCopy(), (std::set<uint64_t>{1}));
    EXPECT_FALSE(terrain.getTile(walked).isFree());
}

// The column-wide sets of a column that creatures and items left go with the
// release after the tick they left in; a column still holding an item keeps
// them, and the release never announces anything.
TEST_F(HexTerrainTest, ColumnsLeftEmptyGiveTheirSetsBackOnTheNextTick) {
    TickHandler* clock = TickHandler::getInstance();
    const HexCoord walked(2, 2, 3), lying(4, 1, 2);
    clock->setTick(40);
    terrain.addCreatureToTile(1, walked);
    terrain.addItemToTile(lying, 70, -1);
    terrain.addItemToColumn(70, HexCoord2d(lying.q, lying.r));
    // Item 71 is entered in the column set alone, so the column still holds something after item
    // 70 leaves.
    terrain.addItemToColumn(71, HexCoord2d(lying.q, lying.r));
    drain();

    clock->setTick(41);
    terrain.removeCreatureFromTile(1, walked);
    // A creature crosses the column that keeps an item.
    const HexCoord crossing(lying.q, lying.r, lying.z + 3);
    terrain.addCreatureToTile(2, crossing);
    terrain.removeCreatureFromTile(2, crossing);
    terrain.removeItemFromTile(lying, 70);
    terrain.removeItemFromColumn(70, HexCoord2d(lying.q, lying.r));
    drain();
    terrain.releaseEmptyTileContents();
    const HexColumn& left = terrain.getColumn(HexCoord2d(walked.q, walked.r));
    const HexColumn& holding = terrain.getColumn(HexCoord2d(lying.q, lying.r));
    EXPECT_TRUE(left.hasColumnSets()); // tick 41's readers still learn who left
    // The count covers a creature that left during the current tick, so it is 1 although nobody
    // stands in the column.
    EXPECT_EQ(left.getCreatureActivity(), 1);
    EXPECT_TRUE(holding.hasColumnSets());

    clock->setTick(42);
    // The columns put off on tick 41 are handled here without any new departure to trigger it. The
    // references taken above stay usable, because the release frees the sets of a column and not
    // the column.
    terrain.releaseEmptyTileContents(); // nothing left during tick 42
    EXPECT_EQ(drain(), std::vector<Posted>{});
    EXPECT_FALSE(left.hasColumnSets());
    EXPECT_EQ(left.getCreatureActivity(), 0);
    EXPECT_TRUE(terrain.getCreaturesOnColumn(HexCoord2d(walked.q, walked.r)).empty());
    EXPECT_TRUE(holding.hasColumnSets());
    EXPECT_EQ(holding.getItems(), (HexColumn::ItemSet{71}));
    EXPECT_EQ(holding.getCreatureActivity(), 0); // who crossed it on tick 41 is forgotten

    terrain.removeItemFromColumn(71, HexCoord2d(lying.q, lying.r));
    // The clock still shows 42, the tick in which the last item left, and the sets go at once. A
    // departing creature delays the release by a tick; a departing item does not.
    terrain.releaseEmptyTileContents();
    EXPECT_FALSE(holding.hasColumnSets());
    clock->setTick(0);
}
