/*
 * Checks saving and loading of effects that raise a tile for a time and then give it back its
 * former type. Effects are started through the manager or read from section text, and the clock is
 * then run to the ticks where the tile should change. A section describes the effect, while the
 * raised tile itself stays in the terrain, so the terrain has to be in its raised state already
 * when the effects are loaded. The damage cases show that a load stops with an error while effects
 * read earlier stay.
 */
#include "saving/HexEffectLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "terrain_effects/EffectAddTerrain.h"
#include "terrain_effects/HexEffectManager.h"

#include <gtest/gtest.h>

namespace {

using namespace flat_world;

class HexEffectLoaderTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        stone = tileId("stone");
        grass = tileId("grass");
    }
    HexEffectManager* effects() { return world.getEffectManager(); }
    uint64_t raise(const HexCoord& pos, uint32_t duration) {
        auto effect = std::make_unique<EffectAddTerrain>(&world, pos, stone, duration);
        // The id is taken first because the move leaves the pointer empty.
        const uint64_t id = effect->getId();
        effects()->addEffect(std::move(effect));
        // The events queued by the new effect run here, so the tile is already stone when the id
        // is returned.
        drain();
        return id;
    }
    std::string save() {
        const std::string path = (folder.path() / "effects.txt").string();
        EXPECT_TRUE(loader.saveEffectsToDisk(path));
        return TemporaryFolder::read(path);
    }
    void load(const std::string& text) { loader.loadEffectsFromDisk(folder.write("in.txt", text)); }
    const EffectAddTerrain* effect(uint64_t id) {
        return dynamic_cast<const EffectAddTerrain*>(effects()->getAllEffects().at(id).get());
    }
    uint64_t typeAt(const HexCoord& pos) { return terrain->getTile(pos).getTypeId(); }

    TemporaryFolder folder;
    HexEffectLoader loader{&world};
    uint64_t stone = 0;
    uint64_t grass = 0;
};

TEST_F(HexEffectLoaderTest, RaisedTilesAreWrittenInFullAndReturnOnTheirDueTickAfterALoad) {
    EXPECT_EQ(save(), "") << "no running effect: a file without sections";
    const uint64_t first = raise(HexCoord(3, 4, 1), 40);
    runUntil(1010);
    // Started at 1010 with a duration of 25, it ends at 1035, before the first one, which runs
    // from 1000 to 1040.
    const uint64_t second = raise(HexCoord(5, 6, 1), 25);
    const std::string file = save();
    EXPECT_EQ(file, std::to_string(first) + "\n{\n    type: EffectAddTerrain\n    pos: 3,4,1\n    duration: 40\n"
                        "    end_tick: 1040\n    original_tile: grass\n}\n" +
                        std::to_string(second) + "\n{\n    type: EffectAddTerrain\n    pos: 5,6,1\n    duration: 25\n"
                        "    end_tick: 1035\n    original_tile: grass\n}\n");

    // The terrain keeps the raised tiles; a fresh effect manager takes the
    // effects back under their ids and ends them on the same ticks.
    effects()->removeEffect(first);
    // Removing an effect leaves its tile raised, so the world is now like a loaded terrain whose
    // effects have not been read yet.
    effects()->removeEffect(second);
    runTick(1011);
    ASSERT_TRUE(effects()->getAllEffects().empty());
    EXPECT_EQ(typeAt(HexCoord(3, 4, 1)), stone);
    load(file);
    EXPECT_EQ(effect(first)->getEndTick(), 1040u);
    EXPECT_EQ(effect(second)->getOriginalTypeId(), grass);
    EXPECT_EQ(save(), file) << "saved again byte for byte";
    runUntil(1034);
    EXPECT_EQ(typeAt(HexCoord(5, 6, 1)), stone);
    runTick(1035);
    EXPECT_EQ(typeAt(HexCoord(5, 6, 1)), grass);
    // The first closing brace ends the section of the first effect, the one still running, so that
    // section alone is expected.
    EXPECT_EQ(save(), file.substr(0, file.find("}\n") + 2)) << "an ended effect is not saved";
    runUntil(1039);
    EXPECT_EQ(typeAt(HexCoord(3, 4, 1)), stone);
    runTick(1040);
    EXPECT_EQ(typeAt(HexCoord(3, 4, 1)), grass);
    runTick(1041);
    EXPECT_TRUE(effects()->getAllEffects().empty());
}

TEST_F(HexEffectLoaderTest, AnEffectDueNowEndsAtTheNextTickAndAnOccupiedTileWaitsItsDuration) {
    terrain->setTile(HexCoord(2, 2, 1), stone);
    terrain->setTile(HexCoord(8, 8, 1), stone);
    addCreature(5001, HexCoord(8, 8, 1));
    // Neither end tick lies after the current tick 1000, so both effects fall due at 1001. Effect
    // 10 ends there; effect 9 finds its tile occupied and tries again after its duration, at 1001
    // + 30 = 1031.
    load("10\n{\n    type: EffectAddTerrain\n    pos: 2,2,1\n    duration: 5\n    end_tick: 1000\n"
         "    original_tile: grass\n}\n"
         "9\n{\n    type: EffectAddTerrain\n    pos: 8,8,1\n    duration: 30\n    end_tick: 900\n"
         "    original_tile: grass\n}\n");
    EXPECT_EQ(effect(10)->getEndTick(), 1001u);
    runTick(1001);
    EXPECT_EQ(typeAt(HexCoord(2, 2, 1)), grass);
    EXPECT_EQ(typeAt(HexCoord(8, 8, 1)), stone) << "a creature stands on it";
    EXPECT_EQ(effect(9)->getEndTick(), 1031u);
}

// The writer gives every effect its one kind: a section of another kind, or
// of none, would be dropped by the next save and leave its tile changed for
// good, so it stops the load. Before, such sections were passed over.
TEST_F(HexEffectLoaderTest, SectionsOfOtherKindsOrOfNoneStopTheLoadAndABareOneTakesTheDefaults) {
    struct Case {
        std::string section;
        std::string error;
    };
    // When a key is given twice the last value counts, so the section with two types is refused
    // for its second one.
    const Case cases[] = {
        {"1\n{\n    type: EffectOther\n    pos: 2,2,1\n}\n", "Error: unknown effect type: EffectOther."},
        {"2\n{\n    pos: 2,2,1\n}\n", "Error: key \"type\" is missing."},
        {"4\n{\n    type: effectaddterrain\n}\n", "Error: unknown effect type: effectaddterrain."},
        {"5\n{\n    type: EffectAddTerrain\n    type: EffectOther\n}\n", "Error: unknown effect type: EffectOther."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { load(c.section); }), c.error) << c.section;
        EXPECT_TRUE(effects()->getAllEffects().empty()) << c.section;
    }
    // The type is the one key that cannot be left out: position, duration and original tile fall
    // back to zeros, and the tile id 0 is written as "unwritten".
    load("3\n{\n    type: EffectAddTerrain\n}\n");
    ASSERT_EQ(effects()->getAllEffects().size(), 1u);
    EXPECT_EQ(effect(3)->getPos(), HexCoord(0, 0, 0));
    EXPECT_EQ(effect(3)->getDuration(), 0u);
    EXPECT_EQ(effect(3)->getOriginalTypeId(), 0u);
    EXPECT_EQ(loader.createEffectEntry(effects()->getAllEffects().at(3).get()).back(),
              (HexFileLoader::Entry{"original_tile", "unwritten"}));
}

TEST_F(HexEffectLoaderTest, DamagedSectionsStopTheLoadAndKeepTheEarlierEffects) {
    const std::string good = "1\n{\n    type: EffectAddTerrain\n    pos: 2,2,1\n    end_tick: 1500\n}\n";
    struct Case {
        std::string body;
        std::string error;
    };
    // A position needs three numbers and must lie inside the terrain; 400 and -1 are read as
    // numbers without trouble and then refused by the bounds.
    const Case cases[] = {
        {"    pos: 2,2\n", "Error: invalid coord: 2,2."},
        {"    original_tile: marble_of_nowhere\n", "Error: unknown tile name in save: marble_of_nowhere."},
        {"    duration: soon\n", "stoull"},
        {"    pos: 2,2,400\n", "Error: effect outside the terrain: 2,2,400."},
        {"    pos: -1,2,1\n", "Error: effect outside the terrain: -1,2,1."},
    };
    for (const Case& c : cases) {
        // The good section comes first and is already restored when the damaged one throws;
        // nothing is rolled back.
        EXPECT_EQ(errorText([&] { load(good + "2\n{\n    type: EffectAddTerrain\n" + c.body + "}\n"); }), c.error)
            << c.body;
        EXPECT_EQ(effects()->getAllEffects().count(1), 1u);
        EXPECT_EQ(effects()->getAllEffects().count(2), 0u);
    }
    // The section name is the effect's id, so a name that is no number stops the load as well.
    EXPECT_EQ(errorText([&] { load("x\n{\n    type: EffectAddTerrain\n}\n"); }), "stoull");
    EXPECT_NE(errorText([&] { loader.loadEffectsFromDisk((folder.path() / "none.txt").string()); }), "");
}

} // namespace
