/*
 * Pins the behaviour of a 64-high terrain column and the tile views onto it: type bytes and free
 * bits, per-height records of items, creatures and overlays, and column-wide sets of creatures and
 * items. Records and sets are made on first need and given back by explicit release calls, so many
 * tests check both what a read returns and whether storage exists. Departures are tied to the
 * global tick, which tests set by hand. Later tests cover the tile type table, which is shared by
 * the whole process and has to be restored after a change.
 */
#include "TickHandler.h"
#include "terrain/HexColumn.h"
#include "terrain/HexDetachedTile.h"
#include "terrain/HexTile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Items = HexColumn::ItemList;

// Sets the global tick for one test and puts it back to 0 on leaving the scope, also when a failed
// ASSERT returns early, so that no later test starts on a leftover tick.
class TickScope {
public:
    explicit TickScope(uint32_t tick) { set(tick); }
    ~TickScope() { set(0); }
    void set(uint32_t tick) { TickHandler::getInstance()->setTick(tick); }
};

} // namespace

TEST(HexColumnTest, NewColumnIsEmptyAndOccupied) {
    HexColumn column;
    EXPECT_EQ(column.getHeight(), 64u);
    for (int h = 0; h < 64; ++h) {
        HexColumn::TileState s = column.getTileState(h);
        EXPECT_EQ(s.type, 0);
        // Type 0 alone does not make a tile free: all free bits start clear, and a height becomes
        // free once a type or a state says so.
        EXPECT_EQ(s.free, 0);
        EXPECT_EQ(s.overlay, 255);
        EXPECT_EQ(column.getTileOverlay(h), 255);
        EXPECT_EQ(column.getTileNumItems(h), 0);
        EXPECT_TRUE(column.getTileCreatures(h).empty());
        // Checked after the reads above, so it also shows that reading a height makes no record
        // for it.
        EXPECT_FALSE(column.hasTileContents(h));
    }
}

TEST(HexColumnTest, SetTileTypeMarksTheTileFree) {
    HexColumn column;
    column.setTileFree(7, false);
    column.setTileType(7, 3);
    EXPECT_TRUE(column.isTileFree(7));
    EXPECT_EQ(column.getTileTypeByte(7), 3);
    // Comparing the whole mask, 1 << 7 = 128, shows that no neighbouring height was freed along
    // with height 7.
    EXPECT_EQ(column.getFreeMask(), uint64_t{1} << 7);
}

TEST(HexColumnTest, AddTileItemInsertsBeforeIndexAndRefusesDuplicates) {
    struct Case {
        uint64_t id;
        int index;
        bool added;
        Items expected;
    };
    const uint64_t a = 11, b = 12, x = 99;
    // All cases start from {11, 12}. Index 1 puts 99 between the two; index 2 equals the size and
    // so appends, as does -1. The duplicate 11 is refused although its index is valid, and the
    // list stays as it was.
    const Case cases[] = {
        {x, 0, true, {x, a, b}},
        {x, 1, true, {a, x, b}},
        {x, 2, true, {a, b, x}},
        {x, -1, true, {a, b, x}},
        {x, 17, true, {a, b, x}}, // past the end appends
        {a, 0, false, {a, b}},
    };
    for (const Case& c : cases) {
        HexColumn column;
        column.setTileItems(4, {a, b});
        EXPECT_EQ(column.addTileItem(4, c.id, c.index), c.added) << "index " << c.index;
        EXPECT_EQ(column.getTileItems(4), c.expected) << "index " << c.index;
    }
}

TEST(HexColumnTest, RemoveTileItemKeepsTheOrderOfTheOthers) {
    HexColumn column;
    EXPECT_FALSE(column.removeTileItem(2, 5)); // no contents yet
    // A removal that finds nothing must not leave an empty record behind.
    EXPECT_FALSE(column.hasTileContents(2));
    column.setTileItems(2, {1, 2, 3});
    EXPECT_FALSE(column.removeTileItem(2, 9));
    EXPECT_TRUE(column.removeTileItem(2, 1));
    EXPECT_EQ(column.getTileItems(2), (Items{2, 3}));
    EXPECT_EQ(column.getTileItemsCopy(2), (Items{2, 3}));
    EXPECT_EQ(column.getTileNumItems(2), 2);
}

TEST(HexColumnTest, EmptyItemListOnAHeightWithoutContentsCreatesNothing) {
    HexColumn column;
    column.setTileItems(9, {});
    column.clearTileItems(9);
    column.clearTileCreatures(9);
    EXPECT_FALSE(column.hasTileContents(9));
    column.setTileItems(9, {4});
    column.setTileItems(9, {});
    // Emptying a list keeps the record that the item 4 had made. Giving it back is a separate
    // step, releaseTileContentsIfEmpty.
    EXPECT_TRUE(column.hasTileContents(9));
    EXPECT_EQ(column.getTileNumItems(9), 0);
}

TEST(HexColumnTest, OverlaySequenceKeepsTheCount) {
    HexColumn column;
    struct Step {
        unsigned char overlay;
        bool changed;
        int count;
    };
    // The count is of heights that hold an overlay, not of writes: replacing 7 by 9 leaves it at
    // 1, and 255, which means no overlay, brings it to 0. Writing the value already there reports
    // no change.
    const Step steps[] = {{7, true, 1}, {7, false, 1}, {9, true, 1}, {255, true, 0}, {255, false, 0}};
    for (const Step& s : steps) {
        EXPECT_EQ(column.setTileOverlay(3, s.overlay), s.changed) << int(s.overlay);
        EXPECT_EQ(column.getOverlayCount(), s.count) << int(s.overlay);
        EXPECT_EQ(column.getTileOverlay(3), s.overlay);
    }
    EXPECT_FALSE(column.setTileOverlay(5, 255));
    EXPECT_FALSE(column.hasTileContents(5));
}

TEST(HexColumnTest, TileStateWritesTypeFreeAndOverlay) {
    HexColumn column;
    // A free value of 2 still reads as free, since any non-zero value sets the height's single
    // bit. Overlay 255 is the absence of one, so no record is made.
    column.setTileState(6, HexColumn::TileState{4, 2, 255});
    EXPECT_TRUE(column.isTileFree(6));
    EXPECT_EQ(column.getTileTypeByte(6), 4);
    EXPECT_FALSE(column.hasTileContents(6));

    // Unlike setTileType, which always frees the tile, writing a state takes the free flag from
    // the caller, so type 5 ends up not free.
    column.setTileState(6, HexColumn::TileState{5, 0, 8});
    HexColumn::TileState s = column.getTileState(6);
    EXPECT_EQ(s.type, 5);
    EXPECT_EQ(s.free, 0);
    EXPECT_EQ(s.overlay, 8);
    EXPECT_EQ(column.getOverlayCount(), 1);
}

TEST(HexColumnTest, TilesStateRoundTripsAndLeavesOverlays) {
    HexColumn source;
    // The largest value is 63 * 3 = 189, so each type survives the cast to a byte. Setting the
    // types also frees all 64 heights, and the next two lines take 0 and 62 out again.
    for (int h = 0; h < 64; ++h) source.setTileType(h, static_cast<unsigned char>(h * 3));
    source.setTileFree(0, false);
    source.setTileFree(62, false);
    ASSERT_TRUE(source.isTileFree(63));

    HexColumn target;
    target.setTileOverlay(10, 42);
    target.setTilesState(source.getTilesState());
    EXPECT_EQ(std::memcmp(&target.getTilesState(), &source.getTilesState(), sizeof(HexColumn::TilesState)), 0);
    EXPECT_EQ(target.getFreeMask(), ~((uint64_t{1} << 0) | (uint64_t{1} << 62)));
    // Overlays are not part of the tiles state, so the one set on the target beforehand survives
    // the overwrite.
    EXPECT_EQ(target.getTileOverlay(10), 42);

    // The free mask travels little-endian right after the 64 type bytes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&source.getTilesState());
    // Height 5 was given type 5 * 3 = 15, and type bytes are indexed directly by height.
    EXPECT_EQ(bytes[5], 15);
    EXPECT_EQ(bytes[64], 0xFE);  // heights 1..7 free, 0 not
    // Byte 71 is the last of the mask's eight bytes, 64 + 7, and covers heights 56 to 63. Height
    // 62 is its bit 6, and 0xFF without 0x40 is 0xBF.
    EXPECT_EQ(bytes[71], 0xBF);  // height 63 free, 62 not
}

TEST(HexColumnTest, RecentCreaturesBelongToTheCurrentTickOnly) {
    TickScope tick(10);
    HexColumn column;
    column.addCreature(1);
    column.addCreature(2);
    column.addCreature(3);
    column.removeCreature(1);
    column.removeCreature(2);
    EXPECT_EQ(column.getRecentCreatures(), (std::vector<uint64_t>{1, 2}));
    // Activity counts the creatures now on the column plus those that left during the current
    // tick: 3 is present and 1 and 2 have left, which makes 3. One tick later the departures no
    // longer count, leaving 1.
    EXPECT_EQ(column.getCreatureActivity(), 3);

    tick.set(11);
    EXPECT_TRUE(column.getRecentCreatures().empty());
    EXPECT_EQ(column.getCreatureActivity(), 1);

    column.removeCreature(3);
    tick.set(12);
    column.removeCreature(77); // not on the column: the list of tick 11 stays
    // At tick 12 the answer would be empty either way. Stepping back to 11 is what shows that the
    // failed removal neither cleared the list nor gave it a new tick.
    tick.set(11);
    EXPECT_EQ(column.getRecentCreatures(), (std::vector<uint64_t>{3}));
}

TEST(HexColumnTest, RecentCreaturesAreNotReturnedStaleWhileTheColumnIsBusy) {
    TickScope tick(20);
    HexColumn column;
    column.addCreature(1);
    column.removeCreature(1);
    // The stored list still belongs to tick 20, so a read at tick 21 has to come back empty even
    // with the column locked.
    tick.set(21);
    auto lock = column.lockColumn();
    // The holder itself may still read (the column mutex is recursive).
    EXPECT_TRUE(column.getRecentCreatures().empty());
}

TEST(HexColumnTest, ColumnItemSetKeepsItsCount) {
    HexColumn column;
    column.addItem(5);
    column.addItem(6);
    // Adding 5 a second time must not raise the count, otherwise one removal would leave it at 2
    // and not 1.
    column.addItem(5);
    EXPECT_EQ(column.getItemCount(), 2);
    column.removeItem(5);
    EXPECT_EQ(column.getItemCount(), 1);
    column.clearItems();
    EXPECT_EQ(column.getItemCount(), 0);
    EXPECT_TRUE(column.getItems().empty());
}

// The column-wide sets are made on first need: a column that never held a
// creature or an item answers empty and takes removals, clears and a locked
// reader without making them.
TEST(HexColumnTest, ColumnWideSetsAreMadeOnFirstNeed) {
    TickScope tick(5);
    HexColumn column;
    column.removeCreature(1);
    column.removeItem(1);
    column.clearCreatures();
    column.clearItems();
    EXPECT_TRUE(column.getCreatures().empty());
    EXPECT_TRUE(column.getItems().empty());
    EXPECT_TRUE(column.getRecentCreatures().empty());
    EXPECT_EQ(column.getCreatureActivity(), 0);
    EXPECT_EQ(column.getItemCount(), 0);
    {
        auto lock = column.lockColumn();
        EXPECT_TRUE(column.getCreatures().empty());
        EXPECT_TRUE(column.getRecentCreatures().empty());
    }
    // Asked after all the calls above, so it covers each of them: had any one made the sets, this
    // would be true.
    EXPECT_FALSE(column.hasColumnSets());
    column.addCreature(7);
    column.addItem(8);
    column.addCreature(9);
    column.removeCreature(9);
    auto lock = column.lockColumn();
    EXPECT_EQ(column.getCreatures(), (HexColumn::CreatureSet{7}));
    EXPECT_EQ(column.getItems(), (HexColumn::ItemSet{8}));
    // Creature 9 arrived and left within tick 5, so it is listed as a departure. With 7 still
    // present the activity is 1 + 1 = 2.
    EXPECT_EQ(column.getRecentCreatures(), (std::vector<uint64_t>{9}));
    EXPECT_EQ(column.getCreatureActivity(), 2);
}

// A worker locking a fresh column while the main thread makes its sets and
// adds to them: the worker sees no sets or whole ones, and no creature added
// meanwhile is lost.
TEST(HexColumnThreadsTest, FirstLockerAndFirstWriterShareTheColumnSets) {
    // The sets of a column are first made just once, so each round needs a fresh column to run
    // into that moment again.
    for (int round = 0; round < 40; ++round) {
        HexColumn column;
        std::atomic<bool> go{false};
        // Needs no atomic: the reader thread alone writes it, and the main thread reads it after
        // join, which orders the two.
        std::size_t seen = 0;
        std::thread reader([&] {
            // Spinning on the flag lets both threads start at about the same time, where the
            // thread's start-up time would otherwise put the writer well ahead.
            while (!go.load()) {
            }
            for (int i = 0; i < 50; ++i) {
                // Taken anew on each pass so that the writer can get in between; the size is read
                // while the lock is held.
                auto lock = column.lockColumn();
                seen = std::max(seen, column.getCreatures().size());
            }
        });
        go.store(true);
        for (uint64_t id = 1; id <= 50; ++id) {
            column.addCreature(id);
        }
        reader.join();
        auto lock = column.lockColumn();
        EXPECT_EQ(column.getCreatures().size(), 50u);
        // Only an upper bound can be checked, as what the reader sees depends on timing and may be
        // 0. The exact check is the 50 creatures above, after the join.
        EXPECT_LE(seen, 50u);
    }
}

// Emptied column-wide sets are freed, but not during a tick in which a
// creature left (that tick's readers still learn who left); the column then
// reads as one that never held anything, and makes them again on need.
TEST(HexColumnTest, EmptyColumnSetsAreReleasedAfterTheTickACreatureLeft) {
    using Release = HexColumn::ColumnSetsRelease;
    TickScope tick(30);
    HexColumn column;
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::GONE); // none made yet
    column.addCreature(1);
    column.addItem(2);
    // IN_USE is returned as long as an item or a creature is present. The item is taken away first
    // to show that the creature alone is enough.
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::IN_USE);
    column.removeItem(2);
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::IN_USE); // the creature
    column.removeCreature(1);
    // Both sets are empty now, but creature 1 left at tick 30, the current one. The caller has to
    // ask again on a later tick, as done below at 31.
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::RECENT);
    {
        auto lock = column.lockColumn();
        EXPECT_EQ(column.getRecentCreatures(), (std::vector<uint64_t>{1}));
        EXPECT_EQ(column.getCreatureActivity(), 1);
    }

    tick.set(31);
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::GONE);
    EXPECT_FALSE(column.hasColumnSets());
    EXPECT_EQ(column.getCreatureActivity(), 0);
    EXPECT_EQ(column.getItemCount(), 0);
    {
        auto lock = column.lockColumn();
        EXPECT_TRUE(column.getCreatures().empty());
        EXPECT_TRUE(column.getRecentCreatures().empty());
        EXPECT_TRUE(column.getItems().empty());
    }
    EXPECT_FALSE(column.hasColumnSets()); // a locked reader made none

    // An item alone keeps them; gone with it, they go at once (no creature left).
    column.addItem(3);
    EXPECT_EQ(column.getItemCount(), 1);
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::IN_USE);
    column.removeItem(3);
    // No tick has to pass here: RECENT depends on a creature having left, and removing an item
    // records no departure.
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::GONE);

    // Made again on need, and a departure of this tick counts as before.
    column.addCreature(5);
    column.addCreature(6);
    column.removeCreature(6);
    auto lock = column.lockColumn();
    EXPECT_EQ(column.getCreatures(), (HexColumn::CreatureSet{5}));
    EXPECT_EQ(column.getRecentCreatures(), (std::vector<uint64_t>{6}));
    EXPECT_EQ(column.getCreatureActivity(), 2);
}

// Items keep the column-wide sets for as long as they lie there; the list of
// who left does not outlive its tick's readers in them. A column creatures
// only crossed (its items stay) once kept that list's block for good.
TEST(HexColumnTest, ItemsKeepTheSetsButNotAnEarlierTicksDepartures) {
    using Release = HexColumn::ColumnSetsRelease;
    TickScope tick(50);
    HexColumn column;
    column.addItem(9);
    // Forty arrivals and departures make the list of departures allocate storage, which the
    // capacity check further down needs in order to mean anything.
    for (uint64_t id = 1; id <= 40; ++id) column.addCreature(id);
    for (uint64_t id = 1; id <= 40; ++id) column.removeCreature(id);
    // This tick's readers still learn who left, so the release comes back.
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::RECENT);
    {
        auto lock = column.lockColumn();
        EXPECT_EQ(column.getRecentCreatures().size(), 40u);
        EXPECT_EQ(column.getCreatureActivity(), 40);
    }

    tick.set(51);
    // The item keeps the sets, hence IN_USE, but the same call drops the departures of tick 50.
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::IN_USE);
    EXPECT_EQ(column.getCreatureActivity(), 0);
    EXPECT_EQ(column.getItemCount(), 1);
    {
        auto lock = column.lockColumn();
        EXPECT_EQ(column.getItems(), (HexColumn::ItemSet{9}));
        EXPECT_TRUE(column.getRecentCreatures().empty());
        // Being empty is not enough, since a cleared vector keeps its block. A capacity of 0 shows
        // that the memory itself was given back.
        EXPECT_EQ(column.getRecentCreatures().capacity(), 0u);
    }

    // A creature standing there keeps the list as it is, and departures
    // are recorded afresh.
    column.addCreature(41);
    column.removeCreature(41);
    column.addCreature(42);
    // Creature 41 left in this very tick, yet the answer is not RECENT: a creature still standing
    // on the column outranks recent departures, whereas an item alone did not.
    EXPECT_EQ(column.releaseColumnSetsIfEmpty(), Release::IN_USE);
    auto lock = column.lockColumn();
    EXPECT_EQ(column.getRecentCreatures(), (std::vector<uint64_t>{41}));
    EXPECT_EQ(column.getCreatureActivity(), 2);
}

TEST(HexColumnTest, HeightsOfType) {
    HexColumn column;
    column.setTileType(0, 3);
    column.setTileType(5, 3);
    column.setTileType(63, 2);
    // Heights 0 and 5 give bits 1 + 32 = 33.
    EXPECT_EQ(column.getHeightsOfType(3), 33u);
    EXPECT_EQ(column.getHeightsOfType(256), 0u);
    // 259 cut down to a byte would be 3 and match two heights. Types beyond the byte must find
    // nothing.
    EXPECT_EQ(column.getHeightsOfType(3 + 256), 0u);
    EXPECT_EQ(column.getHeightsOfType(2), uint64_t{1} << 63);
    // On an ordinary new column type 0 would match all the heights; the invalid column has a
    // height of 0 and so matches none.
    EXPECT_EQ(HexColumn::getInvalidColumn().getHeightsOfType(0), 0u);
}

TEST(HexColumnTest, HeightsOutsideTheColumnAreIgnored) {
    HexColumn column;
    EXPECT_FALSE(column.addTileItem(64, 1, -1));
    EXPECT_FALSE(column.addTileItem(-1, 1, -1));
    column.setTileItems(70, {1, 2});
    column.addTileCreature(-3, 1);
    column.setTileType(64, 9);
    EXPECT_FALSE(column.setTileOverlay(64, 3));
    EXPECT_EQ(column.getTileNumItems(70), 0);
    EXPECT_TRUE(column.getTileItems(70).empty());
    // Shifting a 64-bit value by 64 is undefined in C++ and may end up on bit 0, so a type write
    // at height 64 has to be turned away before the mask is touched.
    EXPECT_EQ(column.getFreeMask(), 0u);
    // Indexing outside the column gives a tile that reads as type byte 255, so callers can query
    // it without checking the height first.
    EXPECT_EQ(column[64].getTypeByte(), 255);
    EXPECT_EQ(column[-1].getTypeByte(), 255);
}

TEST(HexTileTest, InvalidTileAndTypeTableEdges) {
    HexTile invalid = HexTile::getInvalidTile();
    HexColumn::TileState s = invalid.getState();
    EXPECT_EQ(s.type, 255);
    EXPECT_EQ(s.free, 0);
    EXPECT_EQ(s.overlay, 255);
    // The type byte and the type id are different things: the byte is 255 here, while the id reads
    // 0.
    EXPECT_EQ(invalid.getTypeId(), 0u);
    EXPECT_EQ(invalid.getOverlayTypeId(), 0u);
    EXPECT_FALSE(invalid.isFree());
    EXPECT_TRUE(invalid.getItems().empty());
    EXPECT_TRUE(invalid.getCreatures().empty());

    // Ids above 255 share the row of 255. Comparing addresses shows that it is the same row and
    // not an equal copy.
    EXPECT_EQ(&HexTile::getTypeProperties(300), &HexTile::getTypeProperties(255));
    EXPECT_EQ(HexTile::getTypeProperties(255)[HexTile::WALK_SPEED], 100);
    EXPECT_EQ(HexTile::getTypeProperties(255)[HexTile::PASSABLE_CREATURES], 0);
    // Type 0 lets creatures and projectiles through but cannot be walked on, whereas type 255
    // blocks creatures.
    const HexTile::PropertyRow& empty = HexTile::getTypeProperties(0);
    EXPECT_EQ(empty[HexTile::WALK_SPEED], 100);
    EXPECT_EQ(empty[HexTile::VALID], 1);
    EXPECT_EQ(empty[HexTile::PASSABLE_CREATURES], 1);
    EXPECT_EQ(empty[HexTile::PASSABLE_PROJECTILES], 1);
    EXPECT_EQ(empty[HexTile::WALKABLE], 0);

    HexColumn& offGrid = HexColumn::getInvalidColumn();
    EXPECT_EQ(offGrid.getHeight(), 0u);
    EXPECT_EQ(offGrid[0].getTypeByte(), 255);
}

TEST(HexTileTest, SetTypePropertiesRefusesIdsAboveTheTypeByte) {
    HexTile::PropertyRow row{};
    row[HexTile::WALK_SPEED] = 7;
    // The refusal is reported on standard output, so capturing has to start before the call and be
    // ended before the text can be examined.
    testing::internal::CaptureStdout();
    HexTile::setTypeProperties(256, row);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("HexTile:setTypeProperties:"), std::string::npos);
    EXPECT_NE(out.find("type: 256 "), std::string::npos);
    EXPECT_NE(out.find("Error. Tile type does not fit the tile type field "), std::string::npos);
    // These are the two rows that a wrong write would hit: limiting 256 to the largest id gives
    // 255, and cutting it to a byte gives 0. Either would now show a walk speed of 7.
    EXPECT_EQ(HexTile::getTypeProperties(255)[HexTile::WALK_SPEED], 100);
    EXPECT_EQ(HexTile::getTypeProperties(0)[HexTile::WALK_SPEED], 100);
}

TEST(HexTileTest, OverlayTypeIdReadsTheOverlayRow) {
    // Copied by value, since a reference would show the new row after the write below. The last
    // line puts the copy back because the table outlives this test.
    HexTile::PropertyRow saved = HexTile::getTypeProperties(200);
    HexTile::PropertyRow row{};
    row[HexTile::TYPE_ID] = 200;
    HexTile::setTypeProperties(200, row);
    HexColumn column;
    column.setTileOverlay(2, 200);
    EXPECT_EQ(column[2].getOverlayTypeId(), 200u);
    // Height 3 has no overlay, which reads as id 0.
    EXPECT_EQ(column[3].getOverlayTypeId(), 0u);
    HexTile::setTypeProperties(200, saved);
}

TEST(HexTileTest, DetachedTileHasATypeOfItsOwn) {
    HexDetachedTile detached;
    // 0x105 is 261, and its low byte is 5. Setting a type also marks the detached tile free, as it
    // does in a column.
    detached.setType(0x105); // truncated to a byte
    HexTile tile = detached;
    EXPECT_EQ(tile.getTypeByte(), 5);
    EXPECT_TRUE(tile.isFree());
    EXPECT_EQ(tile.getHeight(), 0);
}

// Writing a run of heights, or a set of heights, at once gives the very type
// bytes and free bits that writing them one by one gives.
TEST(HexColumnTest, BulkTypeWritesMatchSingleWrites) {
    struct Range {
        int first;
        int end;
    };
    // Ranges include first and exclude end. {5, 5} and {9, 4} write nothing, {-3, 2} comes down to
    // heights 0 and 1, and {60, 70} to 60 to 63. {0, 64} covers the full width, where a mask built
    // by shifting by the length would shift by 64.
    for (Range range : {Range{0, 64}, Range{2, 64}, Range{0, 1}, Range{63, 64}, Range{5, 5}, Range{-3, 2},
                        Range{60, 70}, Range{9, 4}}) {
        SCOPED_TRACE(std::to_string(range.first) + ".." + std::to_string(range.end));
        HexColumn bulk;
        HexColumn single;
        bulk.setTileFree(3, false);
        single.setTileFree(3, false);
        bulk.setTileTypes(range.first, range.end, 9);
        // Heights outside the column are passed on too: setTileType ignores them, so this loop
        // defines what the bulk call must do with a range that sticks out.
        for (int h = range.first; h < range.end; ++h) single.setTileType(h, 9);
        EXPECT_EQ(std::memcmp(&bulk.getTilesState(), &single.getTilesState(), sizeof(HexColumn::TilesState)), 0);
    }

    HexColumn bulk;
    HexColumn single;
    unsigned char ids[64] = {};
    for (int h = 0; h < 64; ++h) ids[h] = static_cast<unsigned char>(h + 1);
    // Takes in both ends of the mask and one height between them. The ids are looked up by height,
    // not by position in the set: height 17 gets ids[17] = 18 and height 63 gets 64.
    const uint64_t heights = (uint64_t{1} << 0) | (uint64_t{1} << 17) | (uint64_t{1} << 63);
    bulk.setTileTypes(heights, ids);
    for (int h : {0, 17, 63}) single.setTileType(h, ids[h]);
    EXPECT_EQ(std::memcmp(&bulk.getTilesState(), &single.getTilesState(), sizeof(HexColumn::TilesState)), 0);
    unsigned char bytes[64];
    bulk.getTileTypeBytes(bytes);
    for (int h = 0; h < 64; ++h) EXPECT_EQ(bytes[h], bulk.getTileTypeByte(h));
}

TEST(HexColumnTest, EmptyRecordsAreReleasedAndTheTableWithTheLast) {
    HexColumn column;
    column.addTileCreature(3, 1);
    column.setTileItems(5, {40, 41});

    // A record that still holds something stays.
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(3));
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(5));
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(9)); // no record at all
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(-1));
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(64));
    EXPECT_TRUE(column.hasTileContents(3));
    EXPECT_TRUE(column.hasTileContents(5));

    // Emptied, height 3 goes; the table stays for height 5.
    column.removeTileCreature(3, 1);
    // False although the record does go: true is kept for the release of the column's last record,
    // which is the sign that the table can be freed too.
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(3));
    EXPECT_FALSE(column.hasTileContents(3));
    EXPECT_TRUE(column.getTileCreatures(3).empty());
    EXPECT_TRUE(column.getTileCreaturesCopy(3).empty());
    std::vector<HexColumn*> columns{&column};
    // The result counts the tables freed, not the columns passed in, and the record at height 5
    // keeps this one alive.
    EXPECT_EQ(HexColumn::releaseEmptyContentsArrays(columns), 0u);
    EXPECT_TRUE(column.hasContentsArray());
    EXPECT_EQ(column.getTileItems(5), (Items{40, 41}));

    // The last record goes, then its table; the column reads as a new one.
    EXPECT_TRUE(column.removeTileItem(5, 40));
    EXPECT_TRUE(column.removeTileItem(5, 41));
    EXPECT_TRUE(column.releaseTileContentsIfEmpty(5));
    columns.push_back(&column); // listed twice: freed once
    EXPECT_EQ(HexColumn::releaseEmptyContentsArrays(columns), 1u);
    EXPECT_FALSE(column.hasContentsArray());
    // With the table gone, each height must read as on a new column, with no items and overlay
    // 255.
    for (int h = 0; h < 64; ++h) {
        EXPECT_FALSE(column.hasTileContents(h));
        EXPECT_EQ(column.getTileNumItems(h), 0);
        EXPECT_EQ(column.getTileOverlay(h), 255);
    }

    // Records come back on the next need, in the same order as ever.
    column.addTileCreature(3, 2);
    EXPECT_TRUE(column.addTileItem(5, 42, -1));
    // Index 0 puts 43 before 42, so a list in a newly made record keeps the same insertion rule.
    EXPECT_TRUE(column.addTileItem(5, 43, 0));
    EXPECT_EQ(column.getTileCreaturesCopy(3), (HexColumn::CreatureSet{2}));
    EXPECT_EQ(column.getTileItems(5), (Items{43, 42}));
}

TEST(HexColumnTest, AColumnThatHeldAnOverlayKeepsItsRecords) {
    // Other threads read overlays without a lock, so once a column has held
    // one its records stay, even after the overlay is gone.
    HexColumn column;
    EXPECT_TRUE(column.setTileOverlay(6, 9));
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(6)); // holds the overlay
    EXPECT_TRUE(column.setTileOverlay(6, HexColumn::NO_OVERLAY));
    column.addTileCreature(2, 7);
    column.removeTileCreature(2, 7);
    // Nothing is left at height 6, yet its record stays. Height 2 never had an overlay and is kept
    // as well, because the rule applies to the whole column and not to the single height.
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(6));
    EXPECT_FALSE(column.releaseTileContentsIfEmpty(2));
    std::vector<HexColumn*> columns{&column};
    // With records still in place the table cannot go either, so no table is counted as freed.
    EXPECT_EQ(HexColumn::releaseEmptyContentsArrays(columns), 0u);
    EXPECT_TRUE(column.hasTileContents(6));
    EXPECT_TRUE(column.hasTileContents(2));
    EXPECT_EQ(column.getTileOverlay(6), 255);
}
