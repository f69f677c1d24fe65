// A loaded world gives way to the player folders wherever the two disagree
// about an item: what a folder holds leaves the world, what the save's copy
// of a listed player carried that no folder holds stays on its cell, and what
// a leaving item holds that no folder holds stays where that item was.
#include "saving/PlayerFolderPrecedence.h"

#include "../TemporaryFolder.h"
#include "../items/ItemWorldFixture.h"
#include "SavingTestSupport.h"
#include "control/RemoteCreatureHandler.h"
#include "saving/SaveFileHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace {

using flat_world::EventRecorder;
using item_world::ItemWorldTest;

class PlayerFolderPrecedenceTest : public ItemWorldTest {
protected:
    // A creature at pos with an inventory and a stomach of six slots each,
    // brainless (a player's) unless a brain is given.
    HexCreature* addPlayer(uint64_t id, const HexCoord& pos, int32_t brain = 0) {
        HexCreature::Properties values = walkerProperties();
        values[HexCreature::BRAIN] = brain;
        // Room for what it carries: an overloaded creature drops things itself.
        values[HexCreature::MAX_STAMINA] = 1000;
        for (auto property : {HexCreature::INVENTORY_ID, HexCreature::STOMACH_ID}) {
            const uint64_t containerId = addContainer(6);
            container(containerId)->setCreatureOwner(id);
            values[property] = static_cast<int32_t>(containerId);
        }
        return placeCreature(id, values, pos);
    }
    static uint64_t containerOf(const HexCreature* creature, HexCreature::Property property) {
        return static_cast<uint64_t>(creature->getProperty(property, flat_world::EFFECTIVE));
    }
    // Where the world keeps the item: "gone" once erased, else the cell whose
    // list holds it or the container whose slot does, else "nowhere".
    std::string where(const HexItem* item) {
        if (item->getProperty(HexItem::VALID) != 1) return "gone";
        if (item->getLocationType() == HexItem::ON_TERRAIN) {
            const auto& list = itemsAt(item->getPosTerrain());
            if (std::find(list.begin(), list.end(), item->getId()) != list.end()) {
                return "on " + item->getPosTerrain().toStr();
            }
            return "nowhere";
        }
        const uint64_t holder = item->getPosContainerId();
        if (containers->isContainer(holder) &&
            container(holder)->getItemOnSlot(item->getPosSlotNum()) == item->getId()) {
            return "in " + std::to_string(holder);
        }
        return "nowhere";
    }
    RemoteCreatureHandler& remote() { return *world.getRemoteCreatureHandler(); }
};

} // namespace

TEST_F(PlayerFolderPrecedenceTest, AfterALoadTheFoldersItemsLeaveTheWorldAndWhatNoFolderHoldsStaysOnItsCell) {
    // The save's copy of a player who logged out after it: it carried a
    // manual it still has, a sword and a bag (with an apple and a stored
    // arrow in it) it let go of since, and bread it has digested since.
    const HexCoord savedAt(3, 3, 1);
    HexCreature* player = addPlayer(700, savedAt);
    const uint64_t inventory = containerOf(player, HexCreature::INVENTORY_ID);
    HexItem* manual = makeIn("adventuring_manual", inventory, 0);
    HexItem* sword = makeIn("iron_sword", inventory, 1);
    HexItem* bag = makeIn("leather_bag", inventory, 2);
    HexItem* apple = makeIn("apple", bag->getContainerId(), 0);
    HexItem* arrow = makeIn("arrow", bag->getContainerId(), 1, 3);
    HexItem* bread = makeIn("bread", containerOf(player, HexCreature::STOMACH_ID), 0);
    // On the ground: wheat picked up after the save, a chest with a stored
    // helmet, a stored bag holding blackberries that no folder holds.
    HexItem* wheat = makeOn("wheat", HexCoord(8, 8, 1));
    HexItem* chest = makeOn("wooden_chest", HexCoord(9, 9, 1));
    HexItem* helmet = makeIn("leather_helmet", chest->getContainerId(), 0);
    HexItem* storedBag = makeOn("leather_bag", HexCoord(10, 10, 1));
    HexItem* berries = makeIn("blackberries", storedBag->getContainerId(), 0);
    drain();
    ASSERT_EQ(where(sword), "in " + std::to_string(inventory)) << "it carries what it is given";
    remote().setStoredWithSave({player->getId()});

    EventRecorder deleted({HexEvent::ITEM_DELETED_EVENT});
    PlayerFolderPrecedence::settleLoadedWorld(
        world, {manual->getId(), arrow->getId(), wheat->getId(), helmet->getId(), storedBag->getId(), 999999});
    drain();

    EXPECT_TRUE(world.isCreatureLeaving(player->getId()));
    EXPECT_TRUE(remote().getStoredWithSave().empty());
    for (const HexItem* stored : {manual, arrow, wheat, helmet, storedBag}) {
        EXPECT_EQ(where(stored), "gone") << "item " << stored->getId() << " is its folder's";
    }
    EXPECT_EQ(deleted.take().size(), 5u);
    EXPECT_TRUE(itemsAt(HexCoord(8, 8, 1)).empty());
    EXPECT_EQ(where(sword), "on " + savedAt.toStr());
    EXPECT_EQ(where(bag), "on " + savedAt.toStr());
    EXPECT_EQ(where(apple), "in " + std::to_string(bag->getContainerId())) << "it goes with its bag";
    EXPECT_EQ(container(bag->getContainerId())->getItemOnSlot(1), 0u);
    EXPECT_EQ(where(bread), "in " + std::to_string(containerOf(player, HexCreature::STOMACH_ID)))
        << "digested since the save: it goes with the creature, not onto the ground";
    EXPECT_EQ(where(chest), "on (9,9,1)");
    EXPECT_EQ(container(chest->getContainerId())->getItemOnSlot(0), 0u);
    EXPECT_EQ(where(berries), "on (10,10,1)");
}

TEST_F(PlayerFolderPrecedenceTest, AListedCreatureThatRunsABrainStaysWithWhatItCarries) {
    HexCreature* wolf = addPlayer(701, HexCoord(4, 4, 1), 1);
    HexItem* sword = makeIn("iron_sword", containerOf(wolf, HexCreature::INVENTORY_ID), 0);
    HexItem* wheat = makeOn("wheat", HexCoord(8, 8, 1));
    drain();
    remote().setStoredWithSave({wolf->getId()});

    testing::internal::CaptureStdout();
    PlayerFolderPrecedence::settleLoadedWorld(world, {wheat->getId()});
    drain();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error. A creature listed as a stored player runs a brain; it stays in the world."),
              std::string::npos)
        << out;
    EXPECT_FALSE(world.isCreatureLeaving(wolf->getId()));
    EXPECT_EQ(where(sword), "in " + std::to_string(containerOf(wolf, HexCreature::INVENTORY_ID)));
    EXPECT_EQ(where(wheat), "gone");
}

TEST_F(PlayerFolderPrecedenceTest, BeforeAFolderIsReadInItsItemsLeaveTheirPlacesWithoutAnErasure) {
    // A folder stored before its player's last log-in still names a bag that
    // another player has carried since: the bag leaves that player's
    // inventory, what that player put in it stays on the cell, and nothing
    // tells the clients the bag was deleted.
    HexCreature* other = addPlayer(702, HexCoord(6, 6, 1));
    const uint64_t inventory = containerOf(other, HexCreature::INVENTORY_ID);
    HexItem* bag = makeIn("leather_bag", inventory, 3);
    HexItem* kept = makeIn("apple", bag->getContainerId(), 0);
    HexItem* added = makeIn("bread", bag->getContainerId(), 1);
    drain();

    EventRecorder deleted({HexEvent::ITEM_DELETED_EVENT});
    PlayerFolderPrecedence::makeRoomFor(world, {bag->getId(), kept->getId()});
    drain();

    EXPECT_EQ(container(inventory)->getItemOnSlot(3), 0u);
    for (const HexItem* stored : {bag, kept}) {
        EXPECT_EQ(where(stored), "nowhere") << "the folder's copy, read in next, puts it in its place";
        EXPECT_EQ(stored->getProperty(HexItem::VALID), 1);
    }
    EXPECT_EQ(where(added), "on (6,6,1)");
    EXPECT_TRUE(deleted.take().empty());
}

TEST_F(PlayerFolderPrecedenceTest, TheStartReadsEveryPlayerAndSlavesFolderAndEndsAStoreCutShortFirst) {
    TemporaryFolder root;
    std::string executable = (root.path() / "bin" / "quillmarsh").string();
    char* argv[1] = {executable.data()};
    std::filesystem::create_directories(root.path() / "bin");
    SaveFileHandler saves(1, argv, "w");
    HexItem* player = makeOn("apple", HexCoord(2, 2, 1));
    HexItem* slave = makeOn("bread", HexCoord(3, 3, 1));
    HexItem* cutShort = makeOn("wheat", HexCoord(4, 4, 1));
    HexItem* unread = makeOn("blackberries", HexCoord(5, 5, 1));
    drain();
    auto itemsFile = [](const HexItem* item) { return std::to_string(item->getId()) + "\n{\n    type: x\n}\n"; };
    const std::string players = "saves/w/players/";
    root.write(players + uidOf('a') + "/items.txt", itemsFile(player));
    root.write(players + uidOf('a') + "/slaves/items.txt", itemsFile(slave));
    // Stored completely, but not yet put in its place when the server was killed.
    root.write(players + ".storing/" + uidOf('b') + ".ready/items.txt", itemsFile(cutShort));
    // A section without keys is damage.
    root.write(players + uidOf('c') + "/items.txt", std::to_string(unread->getId()) + "\n{\n}\n");

    testing::internal::CaptureStdout();
    saves.settleStoredPlayers(&world);
    drain();
    const std::string out = testing::internal::GetCapturedStdout();
    for (const HexItem* stored : {player, slave, cutShort}) {
        EXPECT_EQ(where(stored), "gone") << "item " << stored->getId();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(root.path() / "saves/w/players" / uidOf('b') / "items.txt"));
    EXPECT_EQ(where(unread), "on (5,5,1)");
    EXPECT_NE(
        out.find("Error. Could not read a stored player's items; the world keeps whatever it holds of them: Error. "),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find(uidOf('c')), std::string::npos) << "the uid proves ownership and is never printed:\n" << out;
}
