/*
 * Checks how item containers are turned into text sections and made again from them, and which
 * damaged sections are refused. A test either builds containers in the fixture's world and looks
 * at the written entries, or passes hand-written text through a temporary file and inspects the
 * containers that result. Loads within one test add to the same world, so the cases use different
 * ids to stay apart. The player save starts from creature ids and follows bags into the containers
 * they carry.
 */
#include "saving/HexContainerLoader.h"

#include "../TemporaryFolder.h"
#include "../items/ItemWorldFixture.h"
#include "SavingTestSupport.h"
#include "HexIdMaker.h"
#include "items/HexContainerLimits.h"

#include <gtest/gtest.h>

namespace {

class HexContainerLoaderTest : public item_world::ItemWorldTest {
protected:
    TemporaryFolder folder;
    // Holds a pointer to the world of the base fixture, which is constructed before this member
    // and destroyed after it.
    HexContainerLoader loader{&world};

    // Drains after loading so that the queued events have taken effect before a test looks at the
    // containers. When the loader throws, the drain is skipped and the exception reaches the
    // caller.
    HexFileLoader::FileContents load(const std::string& text) {
        loader.loadContainersFromDisk(folder.write("containers.txt", text));
        drain();
        return HexFileLoader::parseFileContents(text);
    }
    // Saves and parses the file again, so tests compare sections and not bytes. The ids given are
    // the creatures whose containers the save starts from.
    HexFileLoader::FileContents saved(const std::set<uint64_t>& creatures) {
        EXPECT_TRUE(loader.savePlayerContainersToDisk(folder.file("player.txt"), creatures));
        return HexFileLoader::loadFileContents(folder.file("player.txt"));
    }
};

TEST_F(HexContainerLoaderTest, SectionsHoldTheOwnerAndEverySlotAndComeBackUnderTheirIds) {
    const uint64_t id = addContainer(3);
    container(id)->setCreatureOwner(17);
    container(id)->setSlotType(2, HexContainer::HEAD_SLOT);
    HexItem* coin = makeIn("apple", id, 1);
    const HexFileLoader::Entries entry = HexContainerLoader::createContainerEntry(container(id));
    // A slot line has the slot type as its key and the item id as its value, with 0 for an empty
    // slot. The order of lines is the order of slots: the coin sits in slot 1 and so fills the
    // second line, and the head slot, type 4, comes last.
    EXPECT_EQ(entry, (HexFileLoader::Entries{{"owner_creature_id", "17"},
                                             {"7", "0"},
                                             {"7", std::to_string(coin->getId())},
                                             {"4", "0"}}));
    // No owner at all is still written as a creature owner 0.
    EXPECT_EQ(HexContainerLoader::createContainerEntry(container(addContainer(0))),
              (HexFileLoader::Entries{{"owner_creature_id", "0"}}));

    // Ids sort as text; a slot type outside 1 to 7 is kept as it is.
    addCreature(3, HexCoord(3, 3, 1));
    // Creature 4 exists so that section 100 further down fails for its lack of slots and not for a
    // missing owner.
    addCreature(4, HexCoord(4, 4, 1));
    load("9\n{\n    owner_item_id: 55\n    7: 412\n}\n10\n{\n    owner_creature_id: 3\n    12: 0\n}\n"
         "5000\n{\n    owner_creature_id: 0\n    7: 0\n}\n");
    // An item owner and a creature owner exclude each other: the section names item 55, so the
    // creature owner reads 0.
    EXPECT_EQ(container(9)->getItemOwner(), 55u);
    EXPECT_EQ(container(9)->getCreatureOwner(), 0u);
    EXPECT_EQ(container(9)->getItemOnSlot(0), 412u);
    EXPECT_EQ(container(10)->getSlotType(0), static_cast<HexContainer::ContainerSlotType>(12));
    // Owner creature 0 stands for no owner, so this section loads although no creature has that
    // id.
    ASSERT_TRUE(containers->isContainer(5000));
    EXPECT_EQ(container(5000)->getNumSlots(), 1);
    // Every container the game makes has a slot: the owner line alone is
    // damage (and a file of such sections would cost a container each).
    // Before, each loaded as a container of no slot.
    for (const char* alone : {"100\n{\n    owner_creature_id: 4\n}\n", "101\n{\n    owner_item_id: 55\n}\n"}) {
        EXPECT_EQ(errorText([&] { load(alone); }), "Error: the container has no slot.") << alone;
    }
    // The refusal must leave nothing behind, neither for a creature's container nor for an item's.
    EXPECT_FALSE(containers->isContainer(100));
    EXPECT_FALSE(containers->isContainer(101));
    // A container is always written with its owner: a section without one is damage.
    EXPECT_EQ(errorText([&] { load("5001\n{\n    7: 0\n}\n"); }),
              "Error: key \"owner_item_id\" or \"owner_creature_id\" is missing.");
    EXPECT_FALSE(containers->isContainer(5001));
    // Later containers never reuse a loaded id.
    EXPECT_GT(HexIdMaker::getInstance()->getUniqueId(HexContainer::ID_CLASS), 5000u);
}

TEST_F(HexContainerLoaderTest, LoadingKeepsExistingContainersAndStopsAtTheFirstBadNumber) {
    const uint64_t id = addContainer(2);
    container(id)->setCreatureOwner(8);
    // Both owners named below exist, so the outcome rests on the existing container and on the bad
    // numbers, not on a missing creature.
    addCreature(1, HexCoord(1, 1, 1));
    addCreature(9, HexCoord(9, 9, 1));
    // The section reuses the id of a container that is already there, with another owner and three
    // slots instead of two. The existing one wins and is not merged with the section.
    load(std::to_string(id) + "\n{\n    owner_creature_id: 9\n    7: 1\n    7: 2\n    7: 3\n}\n");
    EXPECT_EQ(container(id)->getCreatureOwner(), 8u);
    EXPECT_EQ(container(id)->getNumSlots(), 2);

    // A section "0" would stand in for "no container": it is passed over.
    load("0\n{\n    owner_creature_id: 0\n}\n");
    EXPECT_FALSE(containers->isContainer(0));

    struct Case {
        std::string text;
        bool outOfRange;
    };
    // "x1" is no number. "Owner_item_id" differs in its capital letter, so it is read as a slot
    // type and fails as a number too. 18446744073709551616 is 2 to the power of 64, one more than
    // 64 bits hold, and so gives the other exception type.
    for (const Case& c : {Case{"x1\n{\n    owner_creature_id: 1\n}\n", false},
                          Case{"31\n{\n    owner_creature_id: 0\n    Owner_item_id: 1\n}\n", false},
                          Case{"32\n{\n    owner_creature_id: 1\n    7: 18446744073709551616\n}\n", true}}) {
        try {
            loader.loadContainersFromDisk(folder.write("bad.txt", c.text));
            ADD_FAILURE() << c.text;
        } catch (const std::out_of_range& error) {
            EXPECT_TRUE(c.outOfRange) << c.text;
            EXPECT_STREQ(error.what(), "stoull");
        } catch (const std::invalid_argument& error) {
            EXPECT_FALSE(c.outOfRange) << c.text;
            EXPECT_STREQ(error.what(), "stoull");
        }
    }
    // The owner lines of 31 and 32 are fine and the fault comes after them, so this shows that no
    // half-read container is kept.
    EXPECT_FALSE(containers->isContainer(31));
    EXPECT_FALSE(containers->isContainer(32));

    // The owner creature is read before its containers; one that is not
    // there, or a negative id, is damage.
    EXPECT_EQ(errorText([&] { load("33\n{\n    owner_creature_id: 424242\n    7: 0\n}\n"); }),
              "Error: no creature 424242.");
    // std::stoull accepts a minus sign and wraps the value round to a huge id, so the loader has
    // to look for the sign itself.
    EXPECT_EQ(errorText([&] { load("-34\n{\n    owner_creature_id: 1\n}\n"); }), "Error: negative id: -34.");
    EXPECT_FALSE(containers->isContainer(33));
}

TEST_F(HexContainerLoaderTest, AContainerOfMoreSlotsThanAnyContainerMayHaveIsRefusedBeforeItIsMade) {
    std::string largest = "41\n{\n    owner_item_id: 1\n";
    for (int32_t slot = 0; slot < MAX_CONTAINER_SLOTS; ++slot) largest += "    7: 0\n";
    load(largest + "}\n");
    ASSERT_TRUE(containers->isContainer(41));
    EXPECT_EQ(container(41)->getNumSlots(), MAX_CONTAINER_SLOTS);

    // substr(5) cuts off the five characters "41\n{\n", leaving the owner line and the full set of
    // slots. One more slot makes 1 + 4096 + 1 = 4098 lines, the number in the message.
    const std::string path = folder.write("containers.txt", "42\n{\n" + largest.substr(5) + "    7: 0\n}\n");
    try {
        loader.loadContainersFromDisk(path);
        ADD_FAILURE() << "a container of " << MAX_CONTAINER_SLOTS + 1 << " slots was made";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Error: 4098 lines, more than the owner and the 4096 slots a container "
                                             "may have.");
    }
    // Drained before the check, so that a container whose creation was merely queued would show
    // up.
    drain();
    EXPECT_FALSE(containers->isContainer(42));
}

TEST_F(HexContainerLoaderTest, PlayerSaveFollowsBagsIntoBagsOnceAndRefusesACycle) {
    HexCreature* creature = addCreature(2401, ground);
    const uint64_t inventory = addContainer(4);
    const uint64_t stomach = addContainer(7);
    // The creature refers to its containers through properties of 32 bits, hence the cast. Both
    // ids must fit into that range.
    creature->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), flat_world::EFFECTIVE);
    creature->setProperty(HexCreature::STOMACH_ID, static_cast<int32_t>(stomach), flat_world::EFFECTIVE);
    // Builds a chain: the inventory holds the bag, the bag's container holds the quiver, and the
    // quiver's container holds the arrow.
    HexItem* bag = makeIn("leather_bag", inventory, 0);
    HexItem* quiver = makeIn("quiver", bag->getContainerId(), 0);
    makeIn("arrow", quiver->getContainerId(), 0);

    HexFileLoader::FileContents sections = saved({2401});
    std::set<std::string> names;
    for (const auto& [name, entries] : sections) names.insert(name);
    // Four sections are expected: the inventory, the stomach even though it is empty, and the two
    // nested containers. The arrow adds none.
    EXPECT_EQ(names, (std::set<std::string>{std::to_string(inventory), std::to_string(stomach),
                                            std::to_string(bag->getContainerId()),
                                            std::to_string(quiver->getContainerId())}));
    EXPECT_TRUE(saved({}).empty());

    // Damaged data: the quiver's container holds the bag that holds it.
    container(quiver->getContainerId())->setItemOnSlot(1, bag->getId());
    // The walk goes from the inventory to the bag, to the quiver and back to the bag. The
    // container met again while it is still being followed is the bag's, so that id is in the
    // message.
    try {
        loader.savePlayerContainersToDisk(folder.file("cycle.txt"), {2401});
        ADD_FAILURE() << "a cycle must not be walked";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Error: container " + std::to_string(bag->getContainerId()) + " lies inside itself.");
    }
}

} // namespace
