// "respawns.txt": checkpoints and creature bindings interleaved by name, the
// exact bytes, the round trip, and how a section's keys decide its kind.
#include "saving/HexRespawnLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "creatures/HexRespawnManager.h"

#include <gtest/gtest.h>

namespace {

using Checkpoint = HexRespawnManager::RespawnCheckpointDef;

// Saves and loads through files in a temporary folder, with a new loader for each call, so that
// state is carried only by the world's respawn manager and the text itself.
class HexRespawnLoaderTest : public flat_world::FlatWorldTest {
protected:
    HexRespawnManager& respawns() { return *world.getRespawnManager(); }
    std::string save(const std::string& name) {
        EXPECT_TRUE(HexRespawnLoader(&world).saveRespawnsToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& text) {
        HexRespawnLoader(&world).loadRespawnsFromDisk(folder.write("respawns.txt", text));
    }

    TemporaryFolder folder;
};

} // namespace

TEST_F(HexRespawnLoaderTest, CheckpointsAndBindingsAreWrittenByIdAndReadBack) {
    EXPECT_EQ(save("none.txt"), "");
    // A checkpoint is a cell and a reach, filed under its own id. A reach of 0 is valid and must
    // be written like any other.
    respawns().addRespawnCheckpoint(10, Checkpoint{HexCoord(4, 5, 1), 0});
    respawns().addRespawnCheckpoint(200, Checkpoint{HexCoord(1, 0, 2), 8});
    respawns().setCreatureCheckpoint(3, 200);
    respawns().setCreatureCheckpoint(9, 10);
    const std::string text = save("full.txt");
    // Both kinds share one sorting by name as text: 10, 200, 3, 9. A checkpoint's section is named
    // by its id, a binding's by the creature's id, which is written a second time under
    // creature_id.
    EXPECT_EQ(text, "10\n{\n    pos: 4,5,1\n    dist: 0\n}\n"
                    "200\n{\n    pos: 1,0,2\n    dist: 8\n}\n"
                    "3\n{\n    creature_id: 3\n    checkpoint_id: 200\n}\n"
                    "9\n{\n    creature_id: 9\n    checkpoint_id: 10\n}\n");

    HexWorld other(16, true, "other_world", 0, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    HexRespawnLoader(&other).loadRespawnsFromDisk(folder.file("full.txt"));
    EXPECT_EQ(other.getRespawnManager()->getAllCheckpointsDefs(), respawns().getAllCheckpointsDefs());
    EXPECT_EQ(other.getRespawnManager()->getAllCreaturesCheckpoints(), respawns().getAllCreaturesCheckpoints());
    // Answering this takes both loaded maps: creature 3 is bound to checkpoint 200, whose cell is
    // 1,0,2.
    EXPECT_EQ(other.getRespawnManager()->getCreatureRespawnPos(3), HexCoord(1, 0, 2));
}

TEST_F(HexRespawnLoaderTest, ACheckpointOffTheWorldOrABindingToNoCheckpointStopsTheLoad) {
    // The checkpoint may stand in any section, before or after the binding.
    load("1\n{\n    creature_id: 5\n    checkpoint_id: 9\n}\n9\n{\n    pos: 15,15,63\n    dist: 2\n}\n");
    EXPECT_EQ(respawns().getAllCreaturesCheckpoints(), (std::map<uint64_t, uint64_t>{{5, 9}}));
    // The two cells miss the world by one each, with q just below 0 and r just past 15.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2\n{\n    creature_id: 6\n    checkpoint_id: 77\n}\n", "Error: no checkpoint 77."},
        {"3\n{\n    pos: -1,0,2\n    dist: 2\n}\n", "Error: position outside the world: -1,0,2."},
        {"3\n{\n    pos: 0,16,2\n    dist: 2\n}\n", "Error: position outside the world: 0,16,2."},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(errorText([&] { load(text); }), error) << text;
    }
    // Neither the binding nor the checkpoint of a refused file may stay behind in the manager.
    EXPECT_EQ(respawns().getAllCreaturesCheckpoints().count(6), 0u);
    EXPECT_EQ(respawns().getAllCheckpointsDefs().count(3), 0u);
}

TEST_F(HexRespawnLoaderTest, OnlyTwoNonZeroIdsMakeABinding) {
    // Section 1 has a zero checkpoint_id, so it is read as checkpoint 1, with cell 0,0,0 and reach
    // 0 standing in for the keys it lacks. Section 2 has a zero creature_id and becomes a
    // checkpoint with its own cell. Section 4 has two non-zero ids, so it binds creature 8 to
    // checkpoint 2, and its pos and dist are passed over.
    load("1\n{\n    creature_id: 5\n    checkpoint_id: 0\n}\n"
         "2\n{\n    creature_id: 0\n    checkpoint_id: 4\n    pos: 1,1,1\n    dist: 0\n}\n"
         "4\n{\n    pos: 2,2,2\n    dist: 6\n    creature_id: 8\n    checkpoint_id: 2\n}\n");
    EXPECT_EQ(respawns().getAllCheckpointsDefs(),
              (std::map<uint64_t, Checkpoint>{{1, Checkpoint{HexCoord(0, 0, 0), 0}},
                                              {2, Checkpoint{HexCoord(1, 1, 1), 0}}}));
    EXPECT_EQ(respawns().getAllCreaturesCheckpoints(), (std::map<uint64_t, uint64_t>{{8, 2}}));
    EXPECT_EQ(errorText([&] { load("5\n{\n    pos: 1,1,1\n    dist: far\n}\n"); }), "stoull");
    // A section is a checkpoint with its reach, or a creature's link with its checkpoint.
    EXPECT_EQ(errorText([&] { load("5\n{\n    dist: 4\n}\n"); }), "Error: key \"pos\" or \"creature_id\" is missing.");
    EXPECT_EQ(errorText([&] { load("5\n{\n    pos: 1,1,1\n}\n"); }), "Error: key \"dist\" is missing.");
    // A creature_id is enough to be past the check for "pos" or "creature_id", so here it is the
    // other half of the binding that is reported.
    EXPECT_EQ(errorText([&] { load("5\n{\n    creature_id: 3\n}\n"); }), "Error: key \"checkpoint_id\" is missing.");
    // A reach is never negative.
    EXPECT_EQ(errorText([&] { load("5\n{\n    pos: 1,1,1\n    dist: -2147483648\n}\n"); }),
              "Error: the distance is a whole number from 0 to 2147483647.");
    // Each refused text above used the name 5, so this one check covers them all.
    EXPECT_EQ(respawns().getAllCheckpointsDefs().count(5), 0u);
}
