/*
 * Checks how HexWorldLoader writes a world's seed, version and uid to a text file and reads them
 * back. Each test sets values on a small world, saves or loads through the loader, and compares
 * either the exact bytes or the world's getters. Reading is loose about unknown sections, unknown
 * keys and a missing version, but the seed and the uid are required. A load that throws must leave
 * all three values as they were.
 */
#include "saving/HexWorldLoader.h"

#include "../TemporaryFolder.h"
#include "HexWorld.h"
#include "SavingTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The members depend on their order: argv points into executable's buffer, world is given argv,
// and loader is given world's address. Moving one above what it uses would hand over something not
// yet constructed.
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
    // The sections are in alphabetical order, while the version's keys are not. The test sets no
    // version itself, so a change of the program's version means changing the numbers here and in
    // the last check.
    EXPECT_EQ(TemporaryFolder::read(folder.file("world.txt")),
              "seed\n{\n    seed: 4000000000\n}\n"
              "version\n{\n    major: 0\n    minor: 1\n    patch: 2169\n    dirty: 0\n}\n"
              "world_uid\n{\n    world_uid: " + uidOf('k') + "\n}\n");

    HexWorld other(8, true, "w2", 1, argv);
    // Every field differs from the saved version, so a field the load failed to set would show.
    other.setSaveVersion(HexVersionNumber{9, 9, 9, true});
    HexWorldLoader(&other).loadWorldFromDisk(folder.file("world.txt"));
    EXPECT_EQ(other.getSeed(), 4000000000u);
    EXPECT_EQ(other.getWorldUid(), uidOf('k'));
    EXPECT_EQ(other.getSaveVersion(), (HexVersionNumber{0, 1, 2169, false}));
}

TEST_F(WorldFileFixture, ReadsLooselyAndTakesLowBits) {
    world.setSaveVersion(HexVersionNumber{9, 9, 9, true});
    // The seed is 2^32, whose low 32 bits are 0. With no version section the version becomes 0.0.0
    // and not dirty; the 9.9.9 set above does not stay.
    load("seed\n{\n    seed: 4294967296\n}\nstray\n{\n    x: y\n}\nworld_uid\n{\n    world_uid: " + uidOf('u') + "\n}\n");
    EXPECT_EQ(world.getSeed(), 0u);
    EXPECT_EQ(world.getSaveVersion(), (HexVersionNumber{0, 0, 0, false}));
    // A later major number than the program's is refused (below); within the
    // program's own, the last of a repeated key holds.
    load("version\n{\n    major: 3\n    major: 0\n    minor: 1\n    dirty: 7\n    other: 1\n}\nseed\n{\n    seed: 1\n}\n"
         "world_uid\n{\n    world_uid: " + uidOf('u') + "\n}\n");
    // The missing patch reads as 0 and a dirty of 7 counts as true.
    EXPECT_EQ(world.getSaveVersion(), (HexVersionNumber{0, 1, 0, true}));
}

TEST_F(WorldFileFixture, DamagedFilesStopTheLoadNamingFileAndKeyAndChangeNothing) {
    world.setSaveVersion(HexVersionNumber{9, 9, 9, true});
    world.setSeed(31);
    // Valid sections that the cases combine with a broken one or leave out, so that mostly one
    // thing is wrong at a time.
    const std::string seed = "seed\n{\n    seed: 5\n}\n";
    const std::string uid = "world_uid\n{\n    world_uid: " + uidOf('u') + "\n}\n";
    struct Case {
        std::string text;
        std::string key; // named in the error
    };
    // A patch of 2147483648 is one more than a signed 32-bit int holds and is refused, unlike a
    // seed too large, which is cut. The empty text lacks both required keys, and the seed is the
    // one named.
    const std::vector<Case> cases = {
        {"version\n{\n    major: x\n}\n" + seed + uid, "\"major\""},
        {"version\n{\n    patch: 2147483648\n}\n" + seed + uid, "\"patch\""},
        {"seed\n{\n    seed: -\n}\n" + uid, "\"seed\""},
        // A uid that could climb out of the save folder never reaches the world.
        {seed + "world_uid\n{\n    world_uid: ../../etc\n}\n", "\"world_uid\""},
        {uid, "\"seed\""},
        {seed, "\"world_uid\""},
        {"", "\"seed\""},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write("world.txt", c.text);
        try {
            loader.loadWorldFromDisk(path);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Error. " + path + ": key " + c.key, 0), 0u) << message;
        }
        // In the first two cases the seed and uid are valid, so these checks fail if the loader
        // sets values as it reads instead of after the whole file has passed.
        EXPECT_EQ(world.getSaveVersion(), (HexVersionNumber{9, 9, 9, true}));
        EXPECT_EQ(world.getSeed(), 31u);
        EXPECT_EQ(world.getWorldUid(), "");
    }
    try {
        // A file that cannot be opened has its own message without a key, compared here in full.
        loader.loadWorldFromDisk(folder.file("missing.txt"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Error. Could not open file " + folder.file("missing.txt") + ".");
    }
}
