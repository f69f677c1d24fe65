/*
 * Checks that items survive being saved as text sections and loaded again, and that damaged
 * sections stop the load with a set error. Some tests make items in the world and inspect the
 * entry or file the loader produces. Others hand section text to the fixture's load, which writes
 * it to a file, runs the loader and drains the world before the test looks at cells, containers
 * and items. An item's place is given either by a cell and a stack index or by a container and a
 * slot, and both forms are covered.
 */
#include "saving/HexItemLoader.h"

#include "../TemporaryFolder.h"
#include "../items/ItemWorldFixture.h"
#include "SavingTestSupport.h"
#include "saving/HexAbilityLoader.h"
#include "saving/HexContainerLoader.h"

#include <gtest/gtest.h>

namespace {

class HexItemLoaderTest : public item_world::ItemWorldTest {
protected:
    TemporaryFolder folder;
    HexItemLoader loader{&world};

    // Lets the loader's exception through, in which case drain is not reached. The error tests
    // rely on this when they wrap the call in errorText.
    void load(const std::string& text) {
        loader.loadItemsFromDisk(folder.write("items.txt", text));
        drain();
    }
    // A section of an item of the type at the cell's stack index.
    static std::string onTile(uint64_t id, const std::string& type, const HexCoord& pos, int index) {
        // The leading 1 marks the item as valid, and the list has exactly 25 values because the
        // loader refuses any other count. The second value, the numeric type, stays 0 here: the
        // name under the type key decides, so a section naming bread loads as bread.
        return std::to_string(id) + "\n{\n    properties: 1,0,0,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n    pos: " +
               std::to_string(pos.q) + "," + std::to_string(pos.r) + "," + std::to_string(pos.z) +
               "\n    pos_index: " + std::to_string(index) + "\n    type: " + type + "\n}\n";
    }
};

TEST_F(HexItemLoaderTest, SectionsNameTheirDefinitionsAndLeaveOutImplicitAbilities) {
    HexItem* armour = makeIn("leather_armor", addContainer(2), 1);
    ASSERT_FALSE(armour->getAbilities().empty()) << "the armour's stats make an implicit ability";
    const HexFileLoader::Entries entry = loader.createItemEntry(armour);
    // Stops the test before the indexing below could run past the end of a shorter entry.
    ASSERT_GE(entry.size(), 4u);
    EXPECT_EQ(entry[0].first, "properties");
    EXPECT_EQ(entry[1], (HexFileLoader::Entry{"container", std::to_string(armour->getPosContainerId())}));
    EXPECT_EQ(entry[2], (HexFileLoader::Entry{"slot", "1"}));
    EXPECT_EQ(entry[3], (HexFileLoader::Entry{"type", "leather_armor"}));
    // The ability that comes from the armour's stats must not be written, because a load makes it
    // anew from the item itself.
    for (const auto& [key, value] : entry) EXPECT_NE(key, "ability") << value;

    // A terrain item its cell does not list has nothing to put it back with.
    HexItem* apple = makeOn("apple", ground);
    // On a cell the place is pos and pos_index, so the index is the third pair, after properties
    // and pos. The apple is alone on the ground cell and gets index 0.
    EXPECT_EQ(loader.createItemEntry(apple)[2], (HexFileLoader::Entry{"pos_index", "0"}));
    terrain->removeItemFromTile(ground, apple->getId());
    EXPECT_TRUE(loader.createItemEntry(apple).empty());
}

TEST_F(HexItemLoaderTest, TerrainStacksComeBackInOrderWhateverTheSectionOrder) {
    const HexCoord cell(6, 6, 1);
    // Sections in text order: 9003 (index 2), 9010 (index 0), 9100 (index 1).
    load(onTile(9010, "apple", cell, 0) + onTile(9100, "bread", cell, 1) + onTile(9003, "copper_sword", cell, 2));
    EXPECT_EQ(itemsAt(cell), (HexColumn::ItemList{9010, 9100, 9003}));
    EXPECT_EQ(world.getItem(9100)->getProperty(HexItem::TYPE), static_cast<int32_t>(item_world::itemType("bread")));
    EXPECT_EQ(world.getItem(9003)->getLocationType(), HexItem::ON_TERRAIN);

    // An item below that is not recreated (VALID 0) leaves no placeholder.
    const HexCoord other(7, 6, 1);
    std::string gone = onTile(9200, "apple", other, 0);
    // Swaps 13 characters for 13, changing only the first value from 1 to 0, so the section still
    // has its 25 values and is skipped as not valid rather than refused as malformed. The bread
    // saved at index 1 then ends up alone at the bottom.
    gone.replace(gone.find("properties: 1"), 13, "properties: 0");
    load(gone + onTile(9300, "bread", other, 1));
    EXPECT_EQ(itemsAt(other), (HexColumn::ItemList{9300}));
    EXPECT_FALSE(world.isItem(9200));
}

TEST_F(HexItemLoaderTest, AnItemErasedButNotYetGoneIsNotSaved) {
    // Erased items linger a few ticks; a load would drop them, so a save that
    // wrote them would not come back the same when saved again.
    HexItem* kept = makeIn("apple", addContainer(2), 0);
    HexItem* eaten = makeIn("bread", addContainer(2), 1);
    world.eraseItem(eaten->getId());
    // Without this the test could pass for the wrong reason: an item already removed from the
    // world would be missing from the file anyway.
    ASSERT_EQ(world.getAllItems().count(eaten->getId()), 1u) << "still held until its erasure runs";
    const std::string path = (folder.path() / "saved_items.txt").string();
    ASSERT_TRUE(loader.saveItemsToDisk(path));
    const std::string saved = TemporaryFolder::read(path);
    // The id is searched together with the line break and brace that follow a section's name, so
    // that the same digits standing as a value do not count as a match.
    EXPECT_NE(saved.find(std::to_string(kept->getId()) + "\n{"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(std::to_string(eaten->getId()) + "\n{"), std::string::npos) << saved;
}

TEST_F(HexItemLoaderTest, ABagErasedButNotYetGoneTakesItsContainersAndWhatTheyHoldOutOfTheSave) {
    // The bag's container follows the bag a few ticks later. Saved in that
    // time, it would name an owner the items file does not hold, and a load
    // would refuse the save.
    const uint64_t chest = addContainer(2);
    // Builds a chain three deep: the chest holds the bag, the bag's container holds the quiver,
    // and the quiver's container holds the apple. The bread lies directly in the chest and must
    // stay in the save.
    HexItem* bag = makeIn("leather_bag", chest, 0);
    ASSERT_NE(bag->getContainerId(), 0u);
    HexItem* quiver = makeIn("quiver", bag->getContainerId(), 0);
    ASSERT_NE(quiver->getContainerId(), 0u);
    HexItem* inQuiver = makeIn("apple", quiver->getContainerId(), 0);
    HexItem* kept = makeIn("bread", chest, 1);
    // The container ids are taken before the erasure, so the checks at the end do not depend on
    // what erasing does to the items' own fields.
    const uint64_t bagBox = bag->getContainerId();
    const uint64_t quiverBox = quiver->getContainerId();
    mover->eraseItem(bag->getId());
    ASSERT_TRUE(containers->isContainer(bagBox)) << "still filed until the bag's erasure runs";

    const std::string itemsPath = (folder.path() / "saved_items.txt").string();
    const std::string containersPath = (folder.path() / "saved_containers.txt").string();
    // Both files are written with no drain between them, so they describe the same moment. They
    // have to agree with each other: no saved container may name an owner that the items file
    // leaves out.
    ASSERT_TRUE(loader.saveItemsToDisk(itemsPath));
    ASSERT_TRUE(HexContainerLoader(&world).saveContainersToDisk(containersPath));
    const HexFileLoader::FileContents items = HexFileLoader::loadFileContents(itemsPath);
    const HexFileLoader::FileContents saved = HexFileLoader::loadFileContents(containersPath);
    EXPECT_EQ(items.count(std::to_string(kept->getId())), 1u);
    EXPECT_EQ(saved.count(std::to_string(chest)), 1u);
    // Only the bag was passed to eraseItem. The quiver one level down and the apple two levels
    // down must be left out with it.
    for (const HexItem* gone : {bag, quiver, inQuiver}) {
        EXPECT_EQ(items.count(std::to_string(gone->getId())), 0u) << gone->getId();
    }
    EXPECT_EQ(saved.count(std::to_string(bagBox)), 0u);
    EXPECT_EQ(saved.count(std::to_string(quiverBox)), 0u);
}

TEST_F(HexItemLoaderTest, MalformedValuesStopTheLoadWithTheirErrors) {
    struct Case {
        std::string section;
        std::string message;
    };
    // One value short of the 25 an item needs. Alone it is refused for its count, as it is with
    // two more values. With one more it is complete, so a case can place its fault in the last
    // value or in a later key.
    const std::string props24 = "1,0,0,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // Where a number cannot be read, the message is just the name of a conversion function.
    // 4294967296 is 2^32, one past the largest 32-bit value; 18446744073709551616 is 2^64, one
    // past the largest 64-bit id; x is no number at all.
    for (const Case& c : {
             Case{"9500\n{\n    properties: " + props24 + "\n}\n", "Error: invalid item properties: " + props24 + "."},
             Case{"9501\n{\n    properties: " + props24 + ",0,0\n}\n",
                  "Error: invalid item properties: " + props24 + ",0,0."},
             Case{"9502\n{\n    properties: " + props24 + ",4294967296\n}\n", "stoul"},
             Case{"9503\n{\n    properties: " + props24 + ",x\n}\n", "stoul"},
             Case{"9504\n{\n    properties: " + props24 + ",0\n    container: 18446744073709551616\n}\n", "stoull"},
             Case{"9508\n{\n    container: 1\n    slot: 0\n}\n", "Error: key \"properties\" is missing."},
             Case{"x9505\n{\n    container: 1\n}\n", "stoull"},
             Case{"9506\n{\n    properties: " + props24 + ",0\n    pos: 1,2\n}\n", "Error: invalid coord: 1,2."},
             Case{"9507\n{\n    properties: " + props24 + ",0\n    pos: 1,2,1\n    pos_index: 1001\n}\n",
                  "Error: invalid item pos_index: 1001."},
         }) {
        EXPECT_EQ(errorText([&] { load(c.section); }), c.message) << c.section;
    }
    // A value that only comes back modulo 2^32 keeps its bits.
    load("9600\n{\n    properties: 1,0,0,0,-5,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4294967295\n"
         "    container: 0\n    pos: 3,3,1\n    pos_index: 0\n}\n");
    EXPECT_EQ(world.getItem(9600)->getProperty(HexItem::WEIGHT), -5);
    EXPECT_EQ(world.getItem(9600)->getProperty(HexItem::DEFENSE_EFFECT), -1);
}

TEST_F(HexItemLoaderTest, AnItemOffTheWorldOrInAContainerOrSlotThatIsNotThereStopsTheLoad) {
    // The properties of a valid item whose own container is the given one.
    const auto properties = [](uint64_t ownContainer) {
        // The item's own container is the ninth value, and the 16 zeros after it complete the 25.
        // Passing 0 gives an item that has no container of its own.
        return "    properties: 1,0,0,0,1,1,1,0," + std::to_string(ownContainer) +
               ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n";
    };
    const uint64_t box = addContainer(3);
    const uint64_t first = addContainer(1);
    const uint64_t second = addContainer(1);
    // Each container exists and already names its bag as owner, so only the ring can stop the
    // load. 9801 goes into the second container, which 9802 owns. Putting 9802 into the first,
    // which 9801 owns, would then close the ring, and so the error names 9802.
    container(first)->setItemOwner(9801);
    container(second)->setItemOwner(9802);
    const std::string inBox = "    container: " + std::to_string(box) + "\n";
    // The world's q and r run from 0 to 15, so 16 is the first value outside, and a level below 0
    // is outside too. The box has slots 0 to 2, which makes slot 3 the first one past its end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"9800\n{\n" + properties(0) + "    pos: 16,0,1\n    pos_index: 0\n}\n",
         "Error: position outside the world: 16,0,1."},
        {"9800\n{\n" + properties(0) + "    pos: 2,2,-1\n    pos_index: 0\n}\n",
         "Error: position outside the world: 2,2,-1."},
        {"9800\n{\n" + properties(0) + "    container: 424242\n    slot: 0\n}\n", "Error: no container 424242."},
        {"9800\n{\n" + properties(0) + inBox + "    slot: 3\n}\n",
         "Error: slot 3 is past the 3 slots of container " + std::to_string(box) + "."},
        {"9800\n{\n" + properties(0) + inBox + "    slot: -1\n}\n", "Error: negative index: -1."},
        // Numbers are bounded before they are narrowed: 2^32 is no slot 0 nor place 0.
        {"9800\n{\n" + properties(0) + inBox + "    slot: 4294967296\n}\n",
         "Error: slot 4294967296 is past the 3 slots of container " + std::to_string(box) + "."},
        {"9800\n{\n" + properties(0) + "    pos: 1,1,1\n    pos_index: 4294967296\n}\n",
         "Error: invalid item pos_index: 4294967296."},
        // A negative place was read as none, and the item dropped without a word.
        {"9800\n{\n" + properties(0) + "    pos: 1,1,1\n    pos_index: -1\n}\n", "Error: negative index: -1."},
        {"9800\n{\n" + properties(0) + "    container: -7\n    slot: 0\n}\n", "Error: negative id: -7."},
        // Two bags, each in the other's container: carried by no one.
        {"9801\n{\n" + properties(first) + "    container: " + std::to_string(second) + "\n    slot: 0\n}\n"
         "9802\n{\n" + properties(second) + "    container: " + std::to_string(first) + "\n    slot: 0\n}\n",
         "Error: item 9802 would lie inside itself in container " + std::to_string(first) + "."},
        {"-9800\n{\n" + properties(0) + inBox + "    slot: 0\n}\n", "Error: negative id: -9800."},
    };
    for (const auto& [text, error] : cases) {
        EXPECT_EQ(errorText([&] { load(text); }), error) << text;
    }
    EXPECT_FALSE(world.isItem(9800));
    // The id that was refused in the cases above now loads into the last slot of the same box, so
    // the failed attempts left neither the id nor the slot taken.
    load("9800\n{\n" + properties(0) + inBox + "    slot: 2\n}\n");
    EXPECT_EQ(container(box)->getItemOnSlot(2), 9800u);
}

TEST_F(HexItemLoaderTest, ContainerItemsFindTheirSlotsAndKeepOnlyAbilitiesTheWorldHolds) {
    const uint64_t box = addContainer(3);
    HexItem* armour = make("leather_armor");
    // A separate armour supplies the expected ability type. Types are compared rather than ability
    // ids because the loaded item gets an ability of its own, with its own id.
    const uint64_t implicitType = world.getAbility(armour->getAbilities().front())->getTypeId();
    // There is no type key here, so the second value gives the type. The section names both a
    // container slot and a cell, and the container wins: the item is found in slot 2 with
    // ON_CONTAINER as its location.
    load("9700\n{\n    properties: 1," + std::to_string(item_world::itemType("leather_armor")) +
         ",0,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n    container: " + std::to_string(box) +
         "\n    slot: 2\n    pos: 1,1,1\n    pos_index: 0\n    ability: 424242\n}\n");
    HexItem* loaded = world.getItem(9700);
    EXPECT_EQ(container(box)->getItemOnSlot(2), 9700u);
    EXPECT_EQ(loaded->getLocationType(), HexItem::ON_CONTAINER);
    ASSERT_EQ(loaded->getAbilities().size(), 1u) << "the unknown ability is dropped, the implicit one made anew";
    EXPECT_EQ(world.getAbility(loaded->getAbilities().front())->getTypeId(), implicitType);
}

} // namespace
