/*
 * Checks how item creators are written to and read back from text, where each section is named by
 * an item id and holds one creator_id. The single test drives one loader over the fixture's world:
 * it saves what the creator manager holds, then loads hand-written text into the same manager. The
 * steps share that manager, so the later checks depend on entries set earlier.
 */
#include "saving/HexItemCreatorLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "items/HexItemCreatorManager.h"

#include <gtest/gtest.h>

namespace {

class HexItemCreatorLoaderTest : public flat_world::FlatWorldTest {
protected:
    TemporaryFolder folder;
    HexItemCreatorLoader loader{&world};
};

TEST_F(HexItemCreatorLoaderTest, TheRecordRoundTripsAndAMissingFileIsNoError) {
    HexItemCreatorManager* creators = world.getItemCreatorManager();
    EXPECT_NO_THROW(loader.loadItemCreatorsFromDisk(folder.file("item_creators.txt")));
    ASSERT_TRUE(loader.saveItemCreatorsToDisk(folder.file("empty.txt")));
    EXPECT_TRUE(HexFileLoader::loadFileContents(folder.file("empty.txt")).empty());

    creators->setCreator(9999, 2401);
    creators->setCreator(10010, 2402);
    ASSERT_TRUE(loader.saveItemCreatorsToDisk(folder.file("saved.txt")));
    // Sections are sorted as text, not as numbers, so "10010" comes before "9999".
    EXPECT_EQ(TemporaryFolder::read(folder.file("saved.txt")),
              HexFileLoader::formatFileContents({{"10010", {{"creator_id", "2402"}}}, {"9999", {{"creator_id", "2401"}}}}));
    EXPECT_LT(TemporaryFolder::read(folder.file("saved.txt")).find("10010"),
              TemporaryFolder::read(folder.file("saved.txt")).find("9999"));

    loader.loadItemCreatorsFromDisk(folder.write("load.txt", "5001\n{\n    creator_id: 0\n}\n"
                                                             "5003\n{\n    creator_id: 7\n    creator_id: 8\n}\n"));
    // A stored creator of 0 reads the same as no entry at all, as 5002 shows below. In 5003 the
    // key is repeated and the later value, 8, wins.
    EXPECT_EQ(creators->getCreator(5001), 0u);
    EXPECT_EQ(errorText([&] { loader.loadItemCreatorsFromDisk(folder.write("bare.txt", "5002\n{\n    maker: 3\n}\n")); }),
              "Error: key \"creator_id\" is missing.");
    EXPECT_EQ(creators->getCreator(5002), 0u);
    EXPECT_EQ(creators->getCreator(5003), 8u);
    EXPECT_EQ(creators->getCreator(9999), 2401u) << "loading only adds";
    EXPECT_EQ(errorText([&] { loader.loadItemCreatorsFromDisk(folder.write("bad.txt", "5004\n{\n    creator_id: x\n}\n")); }),
              "stoull");
}

} // namespace
