#include "saving/HexWorldLoader.h"

#include "../TemporaryFolder.h"
#include "HexWorld.h"
#include "SavingTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct WorldFileFixture : testing::Test {
    TemporaryFolder folder;
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
    HexWorld world{8, true, "w1", 1, argv};
    HexWorldLoader loader{&world};

    void load(const std::string& text) { loader.loadWorldFromDisk(folder.write("world.txt", text)); }
};

} // namespace

TEST_F(WorldFileFixture, WritesVersionSeedAndUid) {
    world.setSeed(4000000000u);
    world.setWorldUid(uidOf('k'));
    ASSERT_TRUE(loader.saveWorldToDisk(folder.file("world.txt")));
    EXPECT_EQ(TemporaryFolder::read(folder.file("world.txt")),
              "seed\n{\n    seed: 4000000000\n}\n"
              "version\n{\n    major: 0\n    minor: 1\n    patch: 2169\n    dirty: 0\n}\n"
              "world_uid\n{\n    world_uid: " + uidOf('k') + "\n}\n");

    HexWorld other(8, true, "w2", 1, argv);
    other.setSaveVersion(HexVersionNumber{9, 9, 9, true});
    HexWorldLoader(&other).loadWorldFromDisk(folder.file("world.txt"));
    EXPECT_EQ(other.getSeed(), 4000000000u);
    EXPECT_EQ(other.getWorldUid(), uidOf('k'));
    EXPECT_EQ(other.getSaveVersion(), (HexVersionNumber{0, 1, 2169, false}));
}

TEST_F(WorldFileFixture, ReadsLooselyAndTakesLowBits) {
    world.setSaveVersion(HexVersionNumber{9, 9, 9, true});
    load("seed\n{\n    seed: 4294967296\n}\nstray\n{\n    x: y\n}\n");
    EXPECT_EQ(world.getSeed(), 0u);
    EXPECT_EQ(world.getSaveVersion(), (HexVersionNumber{0, 0, 0, false}));
    load("version\n{\n    major: 3\n    major: 4\n    dirty: 7\n    other: 1\n}\n");
    EXPECT_EQ(world.getSaveVersion(), (HexVersionNumber{4, 0, 0, true}));
}

TEST_F(WorldFileFixture, BadValuesRaise) {
    world.setSaveVersion(HexVersionNumber{9, 9, 9, true});
    EXPECT_THROW(load("version\n{\n    major: x\n}\n"), std::invalid_argument);
    EXPECT_EQ(world.getSaveVersion(), (HexVersionNumber{9, 9, 9, true}));
    EXPECT_THROW(load("seed\n{\n    seed: -\n}\n"), std::invalid_argument);
    // A uid that could climb out of the save folder never reaches the world.
    EXPECT_THROW(load("world_uid\n{\n    world_uid: ../../etc\n}\n"), std::runtime_error);
    EXPECT_EQ(world.getWorldUid(), "");
    try {
        loader.loadWorldFromDisk(folder.file("missing.txt"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Error. Could not open file " + folder.file("missing.txt") + ".");
    }
}
