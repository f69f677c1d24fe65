// Tile actions: their definitions, the per-tick sampling and the five kinds,
// on the flat world (dirt at 0, grass at 1, air above) with the shipped
// tiles, plants and creature types.
#include "../abilities/BeamWorldFixture.h"
#include "SkippedEntryLines.h"
#include "../creatures/ShippedCreatureTypes.h"
#include "TemporaryFolder.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"
#include "terrain/HexTileActionLibrary.h"
#include "terrain/HexTileActionManager.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using beam_world::BeamWorldTest;
using flat_world::EventRecorder;
using flat_world::Recorded;
using Library = HexTileActionLibrary;
using Def = Library::TileActionDef;
using E = HexEvent;

// The library starts empty and is not handed to the manager in actions, which is built from the
// world alone. Tests that use actions therefore pass their definitions in directly, while the tick
// test builds a second manager bound to this library.
class HexTileActionTest : public BeamWorldTest {
protected:
    // The manager is created last because it is given the world, which the base set-up has to
    // prepare first.
    void SetUp() override {
        loadShippedCreatureTypes();
        BeamWorldTest::SetUp();
        // The world has its own; this one is driven by hand.
        actions = std::make_unique<HexTileActionManager>(&world);
    }
    // The returned text holds what the library printed about blocks it dropped, and it is empty
    // when nothing was reported. Expected messages name actions.txt, so the file name here and in
    // the tests must stay the same.
    std::string load(const std::string& text) {
        folder.write("actions.txt", text);
        testing::internal::CaptureStdout();
        library.loadFolder(folder.path().string());
        return testing::internal::GetCapturedStdout();
    }
    // The library hands out an iterator range keyed by tile type id, and the order of that range
    // is kept. The pointers refer to the library's own entries, so they hold only as long as those
    // entries do.
    std::vector<const Def*> defsOf(const std::string& tileName) const {
        std::vector<const Def*> out;
        auto [first, last] = library.getTileActions(tile(tileName));
        for (auto it = first; it != last; ++it) out.push_back(&it->second);
        return out;
    }
    // A definition whose rate draw always succeeds.
    static Def def(Library::TileActionType kind, std::map<Library::TileActionParameters, Library::ParameterValue> more = {}) {
        // ACTION and RATE_FACTOR are written after the caller's parameters are moved in, so they
        // replace entries of the same key in more. A test that wants another rate has to set it on
        // the returned definition.
        Def d{"test_action", std::move(more)};
        d.parameters[Library::ACTION] = kind;
        d.parameters[Library::RATE_FACTOR] = int32_t{0};
        return d;
    }
    // An empty result means that nothing was thrown. That covers an action that ran as well as one
    // whose rate draw failed, so it does not prove that the action took effect.
    std::string executeError(const Def& d, const HexCoord& cell) {
        try {
            actions->executeAction(cell, d);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    TemporaryFolder folder;
    Library library;
    std::unique_ptr<HexTileActionManager> actions;
};

TEST_F(HexTileActionTest, DefinitionsAreBoundToTheirTileTypeAndBadBlocksAreDropped) {
    // The block names start with a to k so that name order and text order agree, which fixes the
    // order of the expected messages. Only a_spread, b_convert and j_nest survive. For c_rate
    // there is no leading number to read, while 99999999999 in i_big is a number but exceeds the
    // 32-bit maximum of 2147483647.
    const std::string out = load("a_spread\n{\n    TILE_TYPE: dirt\n    ACTION: SPREAD_TILE\n    TARGET_TILE_TYPE: grass\n"
                                 "    RATE_FACTOR: 12abc\n}\n"
                                 "b_convert\n{\n    TILE_TYPE: dirt\n    ACTION: CONVERT_TILE\n    TARGET_TILE_TYPE: stone\n}\n"
                                 "c_rate\n{\n    TILE_TYPE: dirt\n    RATE_FACTOR: abc\n}\n"
                                 "d_tile\n{\n    TILE_TYPE: marble\n}\n"
                                 "e_kind\n{\n    TILE_TYPE: dirt\n    ACTION: GROW\n}\n"
                                 "f_plant\n{\n    TILE_TYPE: grass\n    PLANT: cactus\n}\n"
                                 "g_creature\n{\n    TILE_TYPE: grass\n    CREATURE: dragon\n}\n"
                                 "h_none\n{\n    ACTION: CONVERT_TILE\n}\n"
                                 "i_big\n{\n    TILE_TYPE: grass\n    SPREAD_RANGE: 99999999999\n}\n"
                                 "j_nest\n{\n    TILE_TYPE: grass\n    ACTION: SPAWN_CREATURE\n    CREATURE: alpaca\n"
                                 "    PLANT: wheat\n    NO_COVER: 2\n}\n"
                                 "k_colour\n{\n    TILE_TYPE: dirt\n    COLOUR: green\n}\n");
    auto line = [](const std::string& entry, const std::string& reason) {
        return skippedLine("HexTileActionLibrary", "actions.txt", entry,
                           "Error. Failed to parse tile action " + entry + ". " + reason);
    };
    // The whole output is compared, so a missing, additional or reordered message fails the test.
    // An unknown property such as COLOUR costs the block its place here, although its TILE_TYPE is
    // valid.
    EXPECT_EQ(withFileNamesOnly(out), line("c_rate", notANumber("stoi")) +
                                          line("d_tile", "Invalid tile type name marble.") +
                                          line("e_kind", "Invalid tile action type GROW.") +
                                          line("f_plant", "Invalid plant name cactus.") +
                                          line("g_creature", "Invalid creature name dragon.") +
                                          line("h_none", "No tile type defined.") + line("i_big", notANumber("stoi")) +
                                          line("k_colour", "Error. Unknown property COLOUR."));
    // The size is asserted rather than expected, because the lines below index into the vector.
    const std::vector<const Def*> dirt = defsOf("dirt");
    ASSERT_EQ(dirt.size(), 2u) << "both actions of one type stay, in block order";
    EXPECT_EQ(dirt[0]->name, "a_spread");
    EXPECT_EQ(std::get<int32_t>(dirt[0]->parameters.at(Library::RATE_FACTOR)), 12) << "the leading number";
    EXPECT_EQ(std::get<uint64_t>(dirt[0]->parameters.at(Library::TARGET_TILE_TYPE)), tile("grass"));
    // std::get throws when the variant holds another alternative, so these reads check the stored
    // type along with the value.
    EXPECT_EQ(std::get<Library::TileActionType>(dirt[0]->parameters.at(Library::ACTION)), Library::SPREAD_TILE);
    EXPECT_EQ(dirt[1]->name, "b_convert");
    const std::vector<const Def*> grass = defsOf("grass");
    // Only j_nest is left for grass, as f_plant, g_creature and i_big were dropped.
    ASSERT_EQ(grass.size(), 1u);
    EXPECT_EQ(std::get<uint64_t>(grass[0]->parameters.at(Library::CREATURE)),
              HexCreatureLibrary::getInstance()->getCreatureId("alpaca"));
    // Stone appears above only as the target of b_convert, so an empty range shows that
    // definitions are filed under TILE_TYPE and not under their target.
    EXPECT_TRUE(defsOf("stone").empty());
}

TEST_F(HexTileActionTest, TheShippedActionsLoadCleanly) {
    // The program is not run; its path only serves to derive the folder of the action files from
    // it.
    std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    testing::internal::CaptureStdout();
    library.loadFolder(HexDefinitionLibrary::pathBesideProgram(executable, Library::RELATIVE_PATH_TO_TILE_ACTIONS_FOLDER));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(defsOf("dirt").empty());
}

TEST_F(HexTileActionTest, CellsPerTickFollowTheTerrainSizeAndPausedTicksSampleNothing) {
    // The expected values fit one cell per 156.25 columns, rounded down: 144 columns give 0.92 and
    // so 0, 169 give 1.08 and so 1, and 62500 give exactly 400.
    EXPECT_EQ(HexTileActionManager::computeCellsPerTick(12, 12), 0);
    EXPECT_EQ(HexTileActionManager::computeCellsPerTick(13, 13), 1);
    EXPECT_EQ(HexTileActionManager::computeCellsPerTick(250, 250), 400);
    // The column count is 10000000000 here, which does not fit in 32 bits, so the product has to
    // be formed in a wider type.
    EXPECT_EQ(HexTileActionManager::computeCellsPerTick(100000, 100000), 64000000) << "no wrap";
    EXPECT_EQ(actions->getCellsPerTick(), 1); // 16 x 16 columns

    // Sampling draws a cell; a tick number seen last time draws nothing.
    HexTileActionManager fresh(&world);
    // The deduced return type drops a reference, so a call yields a copy of the generator. Without
    // the copy, the comparisons below would set the generator against itself.
    const auto state = [] { return HexRandom::getGenerator(); };
    auto before = state();
    // A new manager treats tick 0 as already seen, so this event counts as a repeat and leaves the
    // generator alone.
    fresh.processTickEvent(HexEvent::makeTickEvent(0).get());
    EXPECT_EQ(state(), before) << "tick 0 right after construction";
    fresh.processTickEvent(HexEvent::makeTickEvent(7).get());
    EXPECT_NE(state(), before);
    before = state();
    fresh.processTickEvent(HexEvent::makeTickEvent(7).get());
    EXPECT_EQ(state(), before) << "paused";
}

// A tick's cells are the ones HexTerrain::getRandomPos draws, one after the
// other, with the draws of each cell's actions in between: on a terrain where
// most cells draw and change what later cells hold, the tick leaves the
// terrain and the random sequence exactly as that plain walk does.
TEST_F(HexTileActionTest, ATickDrawsItsCellsInTurnWithTheActionsDrawsBetween) {
    // With rate factors 2, 1 and 5 the draws succeed one time in three, two and six. Dirt and
    // stone turn into each other, so a cell can change more than once, and stone carries two
    // actions, so one sampled cell can use several draws.
    load("to_stone\n{\n    TILE_TYPE: dirt\n    ACTION: CONVERT_TILE\n    TARGET_TILE_TYPE: stone\n    RATE_FACTOR: 2\n}\n"
         "to_dirt\n{\n    TILE_TYPE: stone\n    ACTION: CONVERT_TILE\n    TARGET_TILE_TYPE: dirt\n    RATE_FACTOR: 1\n}\n"
         "to_grass\n{\n    TILE_TYPE: stone\n    ACTION: CONVERT_TILE\n    TARGET_TILE_TYPE: grass\n    RATE_FACTOR: 5\n}\n");
    // The world's proximity workers may still be working off the set-up's
    // requests, reading columns; the terrain is resized only once they are
    // done, as a game only sizes its terrain before its workers start.
    const auto resize = [this](int32_t size) {
        world.getProximityDetector()->waitEmptyQueue();
        terrain->setSize(size);
    };
    resize(64);
    // Both runs start from this same terrain. Dirt fills levels 0 to 39 and air levels 40 to 63,
    // so five in eight cells hold a tile that has an action.
    const auto fill = [this] {
        const HexTileLibrary* tiles = HexTileLibrary::getInstance();
        for (int32_t q = 0; q < 64; ++q) {
            for (int32_t r = 0; r < 64; ++r) {
                HexColumn& column = terrain->getColumn(HexCoord2d(q, r));
                tiles->setTiles(column, 0, 40, tile("dirt"));
                tiles->setTiles(column, 40, 64, tile("air"));
            }
        }
    };
    // Copies the type bytes of the 64 x 64 columns in a fixed order, so two snapshots are equal
    // exactly when these cells hold the same types.
    const auto snapshot = [this] {
        std::vector<uint8_t> bytes;
        for (int32_t q = 0; q < 64; ++q) {
            for (int32_t r = 0; r < 64; ++r) {
                const auto& types = terrain->getColumnTilesState(HexCoord2d(q, r)).types;
                bytes.insert(bytes.end(), std::begin(types), std::end(types));
            }
        }
        return bytes;
    };
    HexTileActionManager sampler(&world, &library);
    // 4096 columns divided by 156.25 give 26.2, rounded down to 26. The plain walk below relies on
    // this number, so a different value has to stop the test here.
    ASSERT_EQ(sampler.getCellsPerTick(), 26);
    constexpr uint32_t TICKS = 40;

    fill();
    const std::vector<uint8_t> before = snapshot();
    // The seed is set after the terrain is filled and is repeated before the plain walk, so both
    // runs begin with the same generator state.
    HexRandom::seed(77);
    for (uint32_t t = 1; t <= TICKS; ++t) {
        // The tick number must change from one event to the next, as a repeated number is taken
        // for a paused tick and samples nothing.
        sampler.processTickEvent(HexEvent::makeTickEvent(START_TICK + t).get());
    }
    const HexRandom::Generator ticked = HexRandom::getGenerator();
    const std::vector<uint8_t> afterTicks = snapshot();
    // Guards the final comparison: if no tick had changed a tile, two untouched terrains would
    // match without proving anything.
    EXPECT_NE(afterTicks, before);

    fill();
    HexRandom::seed(77);
    // 40 ticks of 26 cells make 1040 cells, walked here without tick boundaries.
    for (uint32_t i = 0; i < TICKS * 26; ++i) {
        const HexCoord cell = terrain->getRandomPos();
        // The range is looked up once per cell, from the type the cell has before its actions run.
        // When a stone cell becomes dirt through to_dirt, to_grass is still executed on it and
        // still makes its draw. A tick has to do the same to end in the same state.
        const auto [first, last] = library.getTileActions(terrain->getTile(cell).getTypeId());
        for (auto it = first; it != last; ++it) {
            sampler.executeAction(cell, it->second);
        }
    }
    // Equal generators show that the number of draws agrees too, which the terrain alone could not
    // tell.
    EXPECT_EQ(HexRandom::getGenerator(), ticked);
    EXPECT_EQ(snapshot(), afterTicks);

    // A terrain left without columns: each cell draws its height only.
    resize(0);
    HexRandom::Generator expected = HexRandom::getGenerator();
    // The sampler still works through 26 cells although the terrain has shrunk, so its count does
    // not follow the resize. One height draw per cell moves the generator by 26 steps.
    expected.discard(26);
    sampler.processTickEvent(HexEvent::makeTickEvent(START_TICK + TICKS + 1).get());
    EXPECT_EQ(HexRandom::getGenerator(), expected);
}

TEST_F(HexTileActionTest, TheRateFactorSetsTheChanceOfEachSample) {
    // CONVERT_TILE on a dirt cell: count how often it runs.
    const HexCoord cell(3, 3, 1);
    // The fixed seed makes the counts repeatable from run to run.
    HexRandom::seed(21);
    // A rate factor of n lets one draw in n + 1 succeed. Over 1000 samples, 0 gives exactly 1000
    // runs, 1 gives about 500 and 9 about 100, and the bounds leave room for chance around the
    // last two.
    for (const auto& [rate, low, high] : {std::tuple{0, 1000, 1000}, std::tuple{1, 430, 570}, std::tuple{9, 70, 130}}) {
        Def d = def(Library::CONVERT_TILE, {{Library::TARGET_TILE_TYPE, tile("stone")}});
        d.parameters[Library::RATE_FACTOR] = int32_t{rate};
        int runs = 0;
        for (int i = 0; i < 1000; ++i) {
            // The cell is set back before each sample. Otherwise one conversion to stone would be
            // counted again in the samples that follow it.
            terrain->setTile(cell, tile("dirt"));
            actions->executeAction(cell, d);
            runs += tileAt(cell) == tile("stone") ? 1 : 0;
        }
        EXPECT_GE(runs, low) << "rate " << rate;
        EXPECT_LE(runs, high) << "rate " << rate;
    }
    drain();
}

TEST_F(HexTileActionTest, AMissingParameterFailsWhenTheActionRuns) {
    const HexCoord cell(3, 3, 2);
    // def() always sets ACTION, so the only way to get a definition without one is to erase it
    // afterwards.
    Def noKind = def(Library::CONVERT_TILE);
    noKind.parameters.erase(Library::ACTION);
    EXPECT_EQ(executeError(noKind, cell), "Error. No action defined.");
    EXPECT_EQ(executeError(def(Library::SPAWN_PLANT), cell), "Error. No plant defined.");
    EXPECT_EQ(executeError(def(Library::SPREAD_PLANT), cell), "Error. No plant defined.");
    EXPECT_EQ(executeError(def(Library::SPAWN_CREATURE), cell), "Error. No creature defined.");
    EXPECT_EQ(executeError(def(Library::SPREAD_TILE), cell), "Error. No TARGET_TILE_TYPE defined.");
    EXPECT_EQ(executeError(def(Library::CONVERT_TILE), cell), "Error. No TARGET_TILE_TYPE defined.");
    // A failed draw runs nothing, so it cannot fail.
    noKind.parameters[Library::RATE_FACTOR] = int32_t{1000000};
    EXPECT_EQ(executeError(noKind, cell), "");
}

TEST_F(HexTileActionTest, TilesSpreadFromTheirNeighboursAndConvertUnderOpenSky) {
    const uint64_t stone = tile("stone");
    // NO_COVER 2 asks for two open levels above the cell, which are z 2 and z 3 for the cell at z
    // 1 used here.
    const Def spread = def(Library::SPREAD_TILE, {{Library::TARGET_TILE_TYPE, stone}, {Library::NO_COVER, int32_t{2}}});
    const HexCoord cell(5, 5, 1);

    actions->executeSpreadTileAction(cell, spread);
    EXPECT_EQ(tileAt(cell), tile("grass")) << "no stone next to it";

    // A stone one level up in a neighbouring column counts; the neighbour stays.
    terrain->setTile(HexCoord(6, 5, 2), stone);
    // The source in the neighbouring column is in place by now, so the cover at z 3 is the only
    // thing that holds the next attempt back. Clearing it lets the same call succeed.
    terrain->setTile(cell + HexCoord(0, 0, 2), stone); // covered two levels up
    actions->executeSpreadTileAction(cell, spread);
    EXPECT_EQ(tileAt(cell), tile("grass"));
    terrain->setTile(cell + HexCoord(0, 0, 2), tile("air"));
    actions->executeSpreadTileAction(cell, spread);
    EXPECT_EQ(tileAt(cell), stone);
    EXPECT_EQ(tileAt(HexCoord(6, 5, 2)), stone);

    // Near the top only the levels that exist are tested.
    const Def convert = def(Library::CONVERT_TILE, {{Library::TARGET_TILE_TYPE, stone}, {Library::NO_COVER, int32_t{2}}});
    // For the cell at 62 the two levels would be 63 and 64, and the terrain ends at 63. The stone
    // there still counts as cover, while a cell at 63 has no level above it and converts.
    terrain->setTile(HexCoord(2, 2, 63), stone);
    actions->executeConvertTileAction(HexCoord(2, 2, 62), convert);
    EXPECT_EQ(tileAt(HexCoord(2, 2, 62)), tile("air"));
    actions->executeConvertTileAction(HexCoord(2, 3, 63), convert);
    EXPECT_EQ(tileAt(HexCoord(2, 3, 63)), stone);
    drain();
}

TEST_F(HexTileActionTest, PlantsSpreadToTheSoilOfNearbyColumnsNeverTheirOwn) {
    const uint64_t wheat = HexPlantLibrary::getInstance()->getPlantId("wheat");
    ASSERT_NE(wheat, 0u);
    // The recorder is set up before the first action so that it is listening when the drain
    // delivers the planting events.
    EventRecorder planted({E::PLANT_PLANTED_EVENT});
    const HexCoord cell(8, 8, 2); // the air over the grass
    // Range 1 allows only the adjacent columns and range 3 reaches further. The lower bound of 1
    // is what keeps the plant's own column out in both cases.
    for (const int32_t range : {1, 3}) {
        const Def d = def(Library::SPREAD_PLANT, {{Library::PLANT, wheat}, {Library::SPREAD_RANGE, range}});
        for (int i = 0; i < 30; ++i) actions->executeSpreadPlantAction(cell, d);
        drain();
        const std::vector<Recorded> got = planted.take();
        // The checks sit in a loop over the events, so with no events they would pass without
        // testing anything.
        ASSERT_FALSE(got.empty());
        for (const Recorded& e : got) {
            const HexCoord at = e.event->getValue<HexCoord>(E::POS);
            // The distance is taken between columns and ignores height, which is checked
            // separately.
            const int32_t distance = HexCoord2d(at).getDistance(HexCoord2d(cell));
            EXPECT_GE(distance, 1);
            EXPECT_LE(distance, range);
            EXPECT_EQ(at.z, 2) << "on the grass";
        }
    }
}

TEST_F(HexTileActionTest, CreaturesAppearOnlyOnAFreeCellOverWalkableGround) {
    const uint64_t alpaca = HexCreatureLibrary::getInstance()->getCreatureId("alpaca");
    ASSERT_NE(alpaca, 0u);
    const Def nest = def(Library::SPAWN_CREATURE, {{Library::CREATURE, alpaca}});
    // The world already holds creatures such as the user, so the test counts from here and not
    // from zero.
    const std::size_t before = world.getAllCreatures().size();

    actions->executeSpawnCreatureAction(USER_POS, nest); // the user stands there
    EXPECT_EQ(world.getAllCreatures().size(), before);
    // The cells used are in different columns, two steps apart, so a creature placed earlier does
    // not occupy a later cell.
    actions->executeSpawnCreatureAction(HexCoord(3, 3, 1), nest);
    EXPECT_EQ(world.getAllCreatures().size(), before + 1);
    // Air over grass is stood on through the grass below it.
    actions->executeSpawnCreatureAction(HexCoord(3, 5, 2), nest);
    EXPECT_EQ(world.getAllCreatures().size(), before + 2);
    // Air over air is no ground.
    actions->executeSpawnCreatureAction(HexCoord(3, 7, 5), nest);
    EXPECT_EQ(world.getAllCreatures().size(), before + 2);
    drain();
}

} // namespace
