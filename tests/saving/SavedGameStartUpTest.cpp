// The game started on saved folders that are damaged, half made or in the
// way: it stops with one clear error and status 1 and leaves the folder as it
// was, or starts a new world after saying what it did with the old folder.
#include "../GameProcess.h"

#include "saving/SaveFileHandler.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> CREATE = {"--disable_graphics", "--flat_terrain", "--world_size", "16",
                                         "--world_name", "w1", "--create_only"};

std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string()] = TemporaryFolder::read(entry.path().string());
    }
    return files;
}

std::string noise(std::size_t size) {
    std::string bytes;
    uint32_t state = 99;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace

TEST(SavedGameStartUpTest, DamagedSaveFilesStopTheStartUpAndLeaveTheSaveAsItWas) {
    auto root = std::make_shared<GameRoot>();
    {
        GameProcess first(CREATE, root);
        ASSERT_EQ(first.wait(), 0) << first.errors();
    }
    const fs::path save = root->saves() / "w1";
    ASSERT_TRUE(fs::exists(save / "tick.txt"));
    const std::string tick = TemporaryFolder::read((save / "tick.txt").string());
    const std::string world = TemporaryFolder::read((save / "world.txt").string());

    struct Case {
        std::string file;    // under the save folder
        std::string bytes;   // written in its place
        std::string error;   // the start of the error line, after "Error. " and the path
    };
    const std::vector<Case> cases = {
        {"tick.txt", noise(4000), ": key \"tick\" of section \"tick\" is missing"},
        {"tick.txt", "tick\n{\n    tick: soon\n}\nuid\n{\n    0: 5\n}\n", ": key \"tick\" of section \"tick\" holds"},
        {"tick.txt", "tick\n{\n    tick: 5\n}\nuid\n{\n    0: -3\n}\n", ": key \"0\" of section \"uid\" holds"},
        {"world.txt", "version\n{\n    major: 0\n}\n", ": key \"seed\" of section \"seed\" is missing"},
    };
    for (const Case& c : cases) {
        std::ofstream(save / c.file, std::ios::binary) << c.bytes;
        const auto before = contents(root->saves());
        GameProcess again(CREATE, root);
        EXPECT_EQ(again.wait(), 1) << c.file;
        const std::string err = again.errors();
        // The game names the folder as it builds it, beside its own folder.
        const fs::path named = root->path() / "bin" / ".." / "saves" / "w1" / c.file;
        EXPECT_EQ(err.rfind("Error. " + named.string() + c.error, 0), 0u) << err;
        EXPECT_EQ(err.find("signal"), std::string::npos) << err;
        EXPECT_EQ(again.output().find("Saving world"), std::string::npos);
        EXPECT_EQ(contents(root->saves()), before) << c.file;
        std::ofstream(save / "tick.txt", std::ios::binary) << tick;
        std::ofstream(save / "world.txt", std::ios::binary) << world;
    }
}

TEST(SavedGameStartUpTest, AFolderWithoutAWorldFileIsSetAsideAndANewWorldStarts) {
    auto root = std::make_shared<GameRoot>();
    const std::string stored = "players/" + std::string(100, 'p') + "/creatures.txt";
    const std::string path = root->file("saves/w1/" + stored);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "stored";

    GameProcess process(CREATE, root);
    ASSERT_EQ(process.wait(), 0) << process.errors();
    const std::string out = process.output();
    const fs::path aside = root->path() / "bin" / ".." / "saves" / SAVE_WORK_FOLDER / "w1.set-aside-1";
    EXPECT_NE(out.find("holds no complete save (no world.txt); moved it to " + aside.string()), std::string::npos)
        << out;
    EXPECT_NE(out.find("Saving world...done.\n"), std::string::npos) << out;
    EXPECT_EQ(TemporaryFolder::read((aside / stored).string()), "stored");
    EXPECT_TRUE(fs::exists(root->saves() / "w1" / "world.txt"));
}

TEST(SavedGameStartUpTest, TheSaveLineSaysWhenThereIsNoPreviousSave) {
    auto root = std::make_shared<GameRoot>();
    fs::create_directories(root->saves());
    std::ofstream(root->saves() / "w1") << "a file where the save folder belongs";
    GameProcess process(CREATE, root);
    ASSERT_EQ(process.wait(), 0) << process.errors();
    EXPECT_NE(process.output().find("failed; there is no previous save.\n"), std::string::npos) << process.output();
    EXPECT_EQ(TemporaryFolder::read((root->saves() / "w1").string()), "a file where the save folder belongs");
}

TEST(SavedGameStartUpTest, TheCommandLineRefusesWorldsLargerThanASaveMayHold) {
    std::string err;
    EXPECT_EQ(GameProcess::run({"--disable_graphics", "--flat_terrain", "--world_size", "8192", "--create_only"},
                               nullptr, &err),
              1);
    EXPECT_NE(err.find("the largest world size is 2048"), std::string::npos) << err;
}
