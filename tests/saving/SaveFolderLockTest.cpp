// One server a world: a second server started on a world that another one
// runs is refused at once, with one line and status 1, before it builds
// anything; a server that was killed leaves the world open to the next.
#include "saving/SaveFolderLock.h"

#include "../GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

std::vector<std::string> serverOn(const std::string& world) {
    return {"--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", world};
}

// A second game root whose saves folder is the first's: a second program
// beside the same saves, with its own console files.
std::shared_ptr<GameRoot> rootSharingSaves(const GameRoot& first) {
    auto second = std::make_shared<GameRoot>();
    fs::create_directories(first.saves());
    fs::create_directory_symlink(first.saves(), second->saves());
    return second;
}

} // namespace

TEST(SaveFolderLockTest, ASecondServerOnTheWorldIsRefusedAtOnceAndAKilledOneLeavesItOpen) {
    auto root = std::make_shared<GameRoot>();
    auto other = rootSharingSaves(*root);
    GameProcess running(serverOn("w1"), root);
    ASSERT_TRUE(running.waitForOutput("World initialization complete.", 60s)) << running.output() << running.errors();

    GameProcess second(serverOn("w1"), other);
    EXPECT_EQ(second.wait(30s), 1) << second.output();
    const std::string err = second.errors();
    EXPECT_EQ(err.rfind("Error. The world w1 is in use by another server", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(second.output().find("Initializing HexWorld"), std::string::npos) << "refused before building";

    // Another world of the same saves is free.
    GameProcess elsewhere([] {
        std::vector<std::string> arguments = serverOn("w2");
        arguments.push_back("--create_only");
        return arguments;
    }(), other);
    EXPECT_EQ(elsewhere.wait(60s), 0) << elsewhere.errors();

    // A killed server holds nothing: the next one runs the world and saves it.
    running.signal(SIGKILL);
    EXPECT_EQ(running.wait(30s), 128 + SIGKILL);
    std::vector<std::string> create = serverOn("w1");
    create.push_back("--create_only");
    GameProcess next(create, other);
    EXPECT_EQ(next.wait(60s), 0) << next.errors();
    EXPECT_TRUE(fs::is_regular_file(root->saves() / "w1" / "world.txt"));
}

TEST(SaveFolderLockTest, TheLockIsTheHoldersUntilItGoesAndOneWorldsLockLeavesTheOthers) {
    TemporaryFolder saves;
    {
        const std::unique_ptr<SaveFolderLock> held = SaveFolderLock::take(saves.path(), "w1");
        // The lock belongs to the open file, so a second take in the same
        // process is refused as another process's would be.
        EXPECT_THROW(SaveFolderLock::take(saves.path(), "w1"), std::runtime_error);
        EXPECT_NE(SaveFolderLock::take(saves.path(), "w2"), nullptr);
    }
    EXPECT_NE(SaveFolderLock::take(saves.path(), "w1"), nullptr) << "released with its holder";
    // A name that is no plain folder name never becomes a path.
    EXPECT_THROW(SaveFolderLock::take(saves.path(), "../w1"), std::runtime_error);
}
