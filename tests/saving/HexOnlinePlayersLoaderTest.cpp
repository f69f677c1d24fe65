/*
 * Checks that the ids of the stored players are saved as creature lines of one section and read
 * back into the world's remote creature handler. The single test writes an empty and a filled set,
 * reloads the latter, then loads text with foreign parts and damaged text, each step building on
 * the set the one before left.
 */
#include "saving/HexOnlinePlayersLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "control/RemoteCreatureHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

using namespace flat_world;

class HexOnlinePlayersLoaderTest : public FlatWorldTest {
protected:
    RemoteCreatureHandler& remote() { return *world.getRemoteCreatureHandler(); }

    TemporaryFolder folder;
    HexOnlinePlayersLoader loader{&world};
};

} // namespace

TEST_F(HexOnlinePlayersLoaderTest, TheStoredPlayersRoundTripAndADamagedListChangesNothing) {
    const std::string path = folder.file("online_players.txt");
    ASSERT_TRUE(loader.saveOnlinePlayersToDisk(path));
    EXPECT_EQ(TemporaryFolder::read(path), "") << "no one plays: no section";

    remote().setStoredWithSave({42, 7});
    ASSERT_TRUE(loader.saveOnlinePlayersToDisk(path));
    EXPECT_EQ(TemporaryFolder::read(path), "online_players\n{\n    creature: 7\n    creature: 42\n}\n");
    // Emptied first, so that the ids checked next can only have come from the file.
    remote().setStoredWithSave({});
    loader.loadOnlinePlayersFromDisk(path);
    EXPECT_EQ(remote().getStoredWithSave(), (std::set<uint64_t>{7, 42}));

    // Other sections and keys are passed over; a value that is no id stops
    // the load, naming the file, and leaves the list as it was.
    loader.loadOnlinePlayersFromDisk(
        folder.write("other.txt", "other\n{\n    creature: 5\n}\nonline_players\n{\n    name: x\n    creature: 9\n}\n"));
    // A load replaces the set rather than adding to it: 7 and 42 are gone.
    EXPECT_EQ(remote().getStoredWithSave(), (std::set<uint64_t>{9}));
    // The valid 3 stands before the bad value, so a loader that stored ids as it read them would
    // be caught by the last check.
    const std::string damaged = folder.write("damaged.txt", "online_players\n{\n    creature: 3\n    creature: x\n}\n");
    EXPECT_NE(errorText([&] { loader.loadOnlinePlayersFromDisk(damaged); }).find(damaged), std::string::npos);
    EXPECT_EQ(remote().getStoredWithSave(), (std::set<uint64_t>{9}));
}
