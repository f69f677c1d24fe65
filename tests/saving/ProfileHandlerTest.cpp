/*
 * Checks the text form of a uid, the generator that makes one and the profile file that keeps it.
 * ProfileHandler finds that file through argv[0], in a saves folder beside bin, so the fixture
 * gives each test a temporary folder with that layout. The first getProfileUniqueId call creates
 * the file and later ones read it, even from a new handler. loadProfileFromDisk reads a given path
 * and returns an empty uid for a file without a profile section, where getProfileUniqueId throws.
 */
#include "saving/ProfileHandler.h"

#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "saving/SaveFileHandler.h"
#include "saving/UniqueIdText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct ProfileFixture : testing::Test {
    TemporaryFolder folder;
    std::string executable = (folder.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
    // "bin/../saves" resolves only once "bin" exists, as it does beside a real executable.
    ProfileFixture() { fs::create_directories(folder.path() / "bin"); }
};

} // namespace

TEST(UniqueIdTextTest, OnlyHundredLowerCaseLetters) {
    EXPECT_TRUE(isUniqueIdText(uidOf('q')));
    EXPECT_FALSE(isUniqueIdText(std::string(99, 'a')));
    EXPECT_FALSE(isUniqueIdText(std::string(101, 'a')));
    // These two are 100 characters long (99 + 1 and 97 + 3), so it is their characters that get
    // them refused, not their length.
    EXPECT_FALSE(isUniqueIdText(std::string(99, 'a') + "A"));
    EXPECT_FALSE(isUniqueIdText(std::string(97, 'a') + "/.."));
    EXPECT_FALSE(isUniqueIdText(""));
    try {
        requireUniqueIdText("profile uid", std::string(98, 'a') + "..");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error: invalid profile uid: it must be exactly 100 letters a to z.");
    }
}

TEST(ProfileHandlerTest, GeneratedUidsAreRandomLetters) {
    const std::string first = ProfileHandler::generateUniqueId();
    const std::string second = ProfileHandler::generateUniqueId();
    EXPECT_TRUE(isUniqueIdText(first));
    EXPECT_TRUE(isUniqueIdText(second));
    // Two calls in the same second differ: the uid does not come from the clock.
    EXPECT_NE(first, second);
    // Every letter occurs over a few thousand draws.
    std::string many;
    // Thirty uids give 3000 letters. With even draws, the chance that a given letter is missing is
    // (25/26)^3000, far too small to make the test fail by luck.
    for (int i = 0; i < 30; ++i) many += ProfileHandler::generateUniqueId();
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_NE(many.find(c), std::string::npos) << c;
}

TEST_F(ProfileFixture, FirstCallMakesAnOwnerOnlyProfileThatLasts) {
    ProfileHandler handler(1, argv);
    const std::string uid = handler.getProfileUniqueId();
    EXPECT_TRUE(isUniqueIdText(uid));
    const fs::path file = folder.path() / "bin" / ".." / "saves" / "user_profile.txt";
    ASSERT_TRUE(fs::is_regular_file(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TemporaryFolder::read(file.string()), "profile\n{\n    uid: " + uid + "\n}\n");
    EXPECT_EQ(ProfileHandler(1, argv).getProfileUniqueId(), uid);
    // The profile file is no saved game.
    EXPECT_TRUE(SaveFileHandler::getSavedGames(1, argv).empty());
}

TEST_F(ProfileFixture, LastUidEntryWinsAndBadProfilesAreRefused) {
    const std::string file = folder.write("saves/user_profile.txt",
                                          "profile\n{\n    uid: " + uidOf('a') + "\n    uid: " + uidOf('b') + "\n}\n");
    EXPECT_EQ(ProfileHandler::loadProfileFromDisk(file).uid, uidOf('b'));
    EXPECT_EQ(ProfileHandler(1, argv).getProfileUniqueId(), uidOf('b'));
    // A profile readable by others (an older installation's) is closed to them on use.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    EXPECT_EQ(ProfileHandler(1, argv).getProfileUniqueId(), uidOf('b'));
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // Each refusal is one stopping line like every other: "Error. ", then the file.
    const auto refusal = [&] {
        // Each call tries again with a new handler and returns the error text. Without an
        // exception it returns "no error", which fails the prefix checks below.
        try {
            ProfileHandler(1, argv).getProfileUniqueId();
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    // The message spells the path as the handler builds it, with "bin/..", so the shorter path in
    // file would not match.
    const std::string named = (folder.path() / "bin" / ".." / "saves" / "user_profile.txt").string();
    folder.write("saves/user_profile.txt", "other\n{\n    uid: x\n}\n");
    EXPECT_EQ(ProfileHandler::loadProfileFromDisk(file).uid, "");
    EXPECT_EQ(refusal().rfind("Error. The user profile " + named + " holds no valid uid", 0), 0u) << refusal();

    fs::remove(file);
    // A directory under the file's name makes opening fail even for a user whom file permissions
    // don't stop. The old file has to go first to free the name.
    fs::create_directory(file);
    EXPECT_EQ(refusal().rfind("Error. Could not open file " + named, 0), 0u) << refusal();
}
