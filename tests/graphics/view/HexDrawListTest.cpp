// The draw list of a small client world (48 x 48 columns, so the view stays on it) seen from above in view direction 2:
// one entry per ground tile, walls and sprite tiles, the clipped copies of a
// large sprite in the neighbours nearer the viewer, overlays, back graphics,
// items, creatures (selected and stepping) and visual effects, and the drawn
// tiles marked explored.
#include "graphics/view/HexDrawVisibilityCalculator.h"

#include "FakeFrameSource.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "TileTypeRows.h"
#include "control/HexExploredMap.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/effects/TextVisualEffect.h"
#include "graphics/view/SpriteOverlapManager.h"
#include "items/HexItem.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <optional>

using namespace HexDrawVisibilityCalculator;
using Dir = HexCoord2d::HexDirection;

namespace {

// Ahead in this direction is +r, so cells with a smaller r lie nearer the viewer and are drawn
// later.
constexpr Dir VIEW = Dir::DIRECTION_2;
const HexCoord CENTRE(24, 24, 5);
// SetUp fills levels 0 to 4 of each column with ground, so level 5 is the first cell above it and
// (24, 24, 4) is the ground tile underneath.
const HexCoord SPOT(24, 24, 5); // the cell on the ground in the middle
constexpr int DRAW_HEIGHT = 10;

// Turns a direction number into an offset to add to a cell, which lets the tests loop over 0 to 5
// or name a neighbour by its number.
HexCoord worldStep(int direction) {
    return HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<Dir>(direction)));
}

class HexDrawListTest : public testing::Test {
protected:
    // The order matters: the event bus is opened first, then the effect manager subscribes to it,
    // and the terrain pointer is fetched only once the world has been initialized.
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        effects.emplace(&world); // subscribes to the bus opened above
        ASSERT_TRUE(world.initializeWithoutEvents(GENERATED_TERRAIN));
        terrain = world.getTerrain();
        // Flattens the whole world to the same ground, so that anything else in a draw list comes
        // from what the test itself placed.
        for (int q = 0; q < 48; ++q)
            for (int r = 0; r < 48; ++r) terrain->getColumn(HexCoord2d(q, r)).setTileTypes(0, 5, TileTypeRows::GROUND);
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }

    // Computes the list afresh from the current world, so a test can change a tile or creature and
    // call it again. The default id 0 stands for no selected creature and no target.
    std::vector<DrawInfo> drawList(uint64_t selected = 0, uint64_t target = 0) {
        return calculateVisibleTiles(terrain, &world, &*effects, CENTRE, DRAW_HEIGHT, VIEW, selected, target);
    }
    // Filters by source, not by cell: a copy drawn in a neighbour has that neighbour as its cell
    // but keeps the source it was copied from. The list's order is kept.
    static std::vector<DrawInfo> entriesFrom(const std::vector<DrawInfo>& list, const HexCoord& source,
                                             uint32_t kind) {
        std::vector<DrawInfo> found;
        for (const DrawInfo& info : list)
            if (info.source == source && info.kind == kind) found.push_back(info);
        return found;
    }
    // Sorts the cells so that comparisons don't depend on drawing order. Duplicates stay in, so an
    // entry listed twice for one cell makes a comparison fail.
    static std::vector<HexCoord> cellsOf(const std::vector<DrawInfo>& entries) {
        std::vector<HexCoord> cells;
        for (const DrawInfo& info : entries) cells.push_back(info.cell);
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    void put(const HexCoord& cell, uint8_t type) { terrain->getColumn(HexCoord2d(cell)).setTileType(cell.z, type); }
    // The world neighbours of a cell nearer the viewer in view direction 2:
    // directions 0, 4 and 5, whose keys are greater.
    static std::vector<HexCoord> nearerNeighbours(const HexCoord& c) {
        // Sorted to match what cellsOf returns; a test that appends further cells has to sort
        // again.
        std::vector<HexCoord> cells = {c + worldStep(0), c + worldStep(4), c + worldStep(5)};
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // Declared before the world, so it is constructed first and destroyed last.
    TileTypeRows types;
    HexWorld world{48, false, "", 0, nullptr};
    // Borrowed from the world and null until SetUp has run.
    HexTerrain* terrain = nullptr;
    // Optional because fixture members are constructed before SetUp runs, while the manager has to
    // subscribe to a bus that SetUp opens.
    std::optional<HexVisualEffectManager> effects;
};

} // namespace

TEST_F(HexDrawListTest, GroundTilesGiveOneEntryEachAndAreMarkedExplored) {
    const std::vector<DrawInfo> list = drawList();
    // Without this check an empty list would pass the loop below without testing anything.
    ASSERT_FALSE(list.empty());
    for (const DrawInfo& info : list) {
        EXPECT_EQ(info.kind, TILE);
        EXPECT_EQ(info.cell.z, 4);
        EXPECT_EQ(info.source, info.cell);
        EXPECT_TRUE(isDrawnTile(info));
    }
    // Sorting the returned list once more must change nothing.
    EXPECT_EQ(list, sortDrawInfoList(list, CENTRE, VIEW)) << "returned in drawing order";

    HexExploredMap& explored = *world.getExploredMap();
    markDrawnTilesExplored(list, explored);
    EXPECT_TRUE(explored.isExplored(HexCoord(24, 24, 4)));
    EXPECT_FALSE(explored.isExplored(HexCoord(24, 24, 3))) << "hidden under the top";

    put(SPOT, TileTypeRows::WALL);
    // The wall gives a single unmasked entry in its own cell and no copies.
    const std::vector<DrawInfo> walled = entriesFrom(drawList(), SPOT, SPRITE);
    ASSERT_EQ(walled.size(), 1u);
    EXPECT_EQ(walled[0].mask, NO_MASK);
}

TEST_F(HexDrawListTest, ALargeSpriteTileIsCopiedOneLevelDownIntoTheNeighboursNearerTheViewer) {
    auto source = std::make_unique<FakeFrameSource>();
    // The tree's pixels reach all six neighbours on the screen.
    FakeFrameSource::Frame tree(44, 60);
    // Offsets from the cell's centre at column 22, row 30 of the frame. The farthest still fit: 22
    // + 21 = 43 is the last of 44 columns, and 30 + 24 = 54 is within 60 rows.
    const int offsets[6][2] = {{21, 12}, {0, 24}, {-21, 12}, {-21, -12}, {0, -24}, {21, -12}};
    for (const auto& o : offsets) tree.opaque(22 + o[0], 30 + o[1]);
    source->add(TileTypeRows::TREE_SPRITE, 0, 0, tree);
    // The manager takes ownership and the local pointer is null afterwards, so the frames must be
    // added before this call.
    world.getSpriteOverlapManager()->setFrameSource(std::move(source));
    put(SPOT, TileTypeRows::TREE);

    const std::vector<DrawInfo> list = drawList();
    std::vector<DrawInfo> copies;
    // The tile mask tells the clipped copies from the tree's own entry, which has the same source
    // and kind.
    for (const DrawInfo& info : entriesFrom(list, SPOT, SPRITE))
        if (info.mask == TILE_MASK) copies.push_back(info);
    const HexCoord below(24, 24, 4);
    // Only three copies are expected although the sprite reaches six neighbours; the three farther
    // from the viewer get none.
    EXPECT_EQ(cellsOf(copies), nearerNeighbours(below));
    for (const DrawInfo& copy : copies) {
        // Depth sits above the level in the key, so a copy one level down still sorts after the
        // tree's own cell.
        EXPECT_GT(packCoordKey(copy.cell, CENTRE, VIEW), packCoordKey(SPOT, CENTRE, VIEW));
    }
}

// One overlay gives two entries with different sources: the back belongs to the ground cell at
// level 4, the front to the overlay's cell at level 5. overlayTilePos must lead from either one to
// the overlay's cell.
TEST_F(HexDrawListTest, AnOverlayDrawsItsBackBelowAndItsFrontInItsOwnCell) {
    const HexCoord ground(24, 24, 4);
    terrain->setTileOverlay(SPOT, TileTypeRows::OVERLAY);
    const std::vector<DrawInfo> list = drawList();
    const std::vector<DrawInfo> back = entriesFrom(list, ground, OV_BACK);
    const std::vector<DrawInfo> front = entriesFrom(list, SPOT, OVERLAY);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(back[0].cell, ground);
    EXPECT_EQ(front[0].cell, SPOT);
    EXPECT_EQ(overlayTilePos(back[0]), SPOT);
    EXPECT_EQ(overlayTilePos(front[0]), SPOT);
}

TEST_F(HexDrawListTest, BackGraphicsShowOnTheTileBelowAndOnAWallAhead) {
    put(SPOT, TileTypeRows::BACKED);
    // With no wall ahead, the graphic appears only on the ground tile below, while its source
    // remains the cell that has it.
    EXPECT_EQ(cellsOf(entriesFrom(drawList(), SPOT, BACK)), (std::vector<HexCoord>{HexCoord(24, 24, 4)}));
    const HexCoord ahead = SPOT + worldStep(VIEW);
    put(ahead, TileTypeRows::WALL);
    EXPECT_EQ(cellsOf(entriesFrom(drawList(), SPOT, BACK)), (std::vector<HexCoord>{HexCoord(24, 24, 4), ahead}));
    // Doors below are passed over on the way down.
    put(HexCoord(24, 24, 4), TileTypeRows::DOOR);
    // The door replaces the ground at level 4, so the graphic moves down to level 3; the entry on
    // the wall ahead is unaffected.
    EXPECT_EQ(cellsOf(entriesFrom(drawList(), SPOT, BACK)), (std::vector<HexCoord>{HexCoord(24, 24, 3), ahead}));
}

// Item 31 is added first and gets index 0, item 32 gets index 1, and the entries come out in that
// order.
TEST_F(HexDrawListTest, ItemsCarryTheirIndexAndTheTileMask) {
    world.addItem(std::make_unique<HexItem>(31));
    world.addItem(std::make_unique<HexItem>(32));
    terrain->addItemToTile(SPOT, 31, -1);
    terrain->addItemToTile(SPOT, 32, -1);
    put(SPOT, TileTypeRows::TREE); // something visible to stand the items in
    const std::vector<DrawInfo> items = entriesFrom(drawList(), SPOT, ITEM);
    ASSERT_EQ(items.size(), 2u) << "items that fit have no copies";
    EXPECT_EQ(items[0].itemId, 31u);
    EXPECT_EQ(items[0].itemIndex, 0);
    EXPECT_EQ(items[1].itemId, 32u);
    EXPECT_EQ(items[1].itemIndex, 1);
    EXPECT_EQ(items[0].mask, TILE_MASK);
}

TEST_F(HexDrawListTest, AnItemTooLargeForItsTileIsCopiedAroundAndUpTheSolidTilesInFront) {
    auto source = std::make_unique<FakeFrameSource>();
    FakeFrameSource::Frame large(25, 25);
    // Every pixel is opaque, so the sprite spills over on all sides, unlike the tree's six single
    // pixels.
    source->add(0, 0, 0, large.fill()); // the item's sprite (graphics 0) fills its frame
    world.getSpriteOverlapManager()->setFrameSource(std::move(source));
    world.addItem(std::make_unique<HexItem>(31));
    terrain->addItemToTile(SPOT, 31, -1);
    put(SPOT, TileTypeRows::TREE);
    // Walls stand on two neighbours: one in front (direction 1), one behind (direction 5).
    const HexCoord front = SPOT + worldStep(1);
    const HexCoord back = SPOT + worldStep(5);
    put(front + HexCoord(0, 0, 1), TileTypeRows::WALL);
    put(back + HexCoord(0, 0, 1), TileTypeRows::WALL);

    // Eight cells in all: the item's own, its six neighbours on the same level, and the top of the
    // front wall at level 6. The wall behind adds no cell at level 6.
    std::vector<HexCoord> expected = {SPOT, front + HexCoord(0, 0, 1)};
    for (int d = 0; d < 6; ++d) expected.push_back(SPOT + worldStep(d));
    std::sort(expected.begin(), expected.end());
    const std::vector<DrawInfo> items = entriesFrom(drawList(), SPOT, ITEM);
    EXPECT_EQ(cellsOf(items), expected);
    for (const DrawInfo& item : items) {
        EXPECT_EQ(item.mask, TILE_MASK);
        EXPECT_EQ(item.itemId, 31u);
    }
}

TEST_F(HexDrawListTest, TheSelectedCreatureIsCopiedIntoNeighboursAndAStepperAlsoIntoItsTarget) {
    put(SPOT, TileTypeRows::TREE);
    auto creature = std::make_unique<HexCreature>(50);
    world.addCreature(std::move(creature));
    terrain->addCreatureToTile(50, SPOT);

    // Neither selected nor stepping, the creature has one entry; this is the baseline for the
    // cases below.
    EXPECT_EQ(cellsOf(entriesFrom(drawList(), SPOT, CREATURE)), (std::vector<HexCoord>{SPOT}));
    std::vector<HexCoord> selected = nearerNeighbours(SPOT);
    selected.push_back(SPOT);
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(cellsOf(entriesFrom(drawList(50, 0), SPOT, CREATURE)), selected);
    EXPECT_EQ(cellsOf(entriesFrom(drawList(0, 50), SPOT, CREATURE)), selected) << "the target likewise";

    // Stepping from its own cell: its other end is the target cell.
    HexCreature* stepper = world.getCreature(50);
    const HexCoord target = SPOT + worldStep(1);
    stepper->setMove(SPOT, target, 1000, 1010);
    // Reads all properties and changes one, so the others are written back as they were.
    HexCreature::Properties values = stepper->getAllProperties(HexCreature::EFFECTIVE_PROPERTIES);
    values[HexCreature::MOVE_STATE] = 1;
    stepper->setAllProperties(values, HexCreature::EFFECTIVE_PROPERTIES);
    const std::vector<DrawInfo> stepping = entriesFrom(drawList(), SPOT, CREATURE);
    // Nothing is selected in this call, so the second cell comes from the step alone.
    EXPECT_EQ(cellsOf(stepping), (std::vector<HexCoord>{SPOT, target}));

    // Standing on neither end of its step (put down elsewhere mid-step): it
    // is drawn where it stands only, not also at the step it left.
    stepper->setMove(SPOT + worldStep(3) + worldStep(3), SPOT + worldStep(3), 1000, 1010);
    // MOVE_STATE is still 1 here, so it is the creature's position, not a finished step, that
    // rules out a second entry.
    EXPECT_EQ(cellsOf(entriesFrom(drawList(), SPOT, CREATURE)), (std::vector<HexCoord>{SPOT}));
}

// Three effects share the cell, yet four entries are expected rather than twelve: one for the cell
// and one for each nearer neighbour.
TEST_F(HexDrawListTest, EffectsOfACellGiveOneEntryAndThreeCopiesBehind) {
    const HexCoord ground(24, 24, 4);
    for (int i = 0; i < 3; ++i) {
        effects->addEffect(HexVisualEffectManager::CellFactory([](HexCoord) {
                              return std::make_shared<TextVisualEffect>(WorldPoint{}, "x",
                                                                        VisualEffectPainter::Colour{1, 1, 1}, 50);
                          }),
                          ground);
    }
    const std::vector<DrawInfo> entries = entriesFrom(drawList(), ground, EFFECT);
    std::vector<HexCoord> expected = nearerNeighbours(ground);
    expected.push_back(ground);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cellsOf(entries), expected);
}

TEST_F(HexDrawListTest, NothingVisibleGivesAnEmptyList) {
    // Calls the calculator directly because drawList always passes DRAW_HEIGHT; a height of 0
    // leaves no level to show.
    EXPECT_TRUE(calculateVisibleTiles(terrain, &world, &*effects, CENTRE, 0, VIEW, 0, 0).empty());
}
