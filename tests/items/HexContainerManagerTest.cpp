/*
 * Checks how containers are numbered, looked up, changed, weighed and removed in a small item
 * world supplied by the fixture. Changes raise events, which the tests read from a recorder only
 * after drain(). Removal works in two stages: a container and the items in it stop being found at
 * once, while what belongs to an erased item or creature goes only when a tick runs after the
 * erase delay. The last test reads snapshots from several threads while the main thread keeps
 * changing the containers.
 */
#include "ItemWorldFixture.h"

#include "events/HexEvent.h"
#include "items/HexItemReachabilityCalculator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace item_world;
using flat_world::EventRecorder;

namespace {

class HexContainerManagerTest : public ItemWorldTest {};

} // namespace

TEST_F(HexContainerManagerTest, IdsComeFromTheContainerCounterAndAFiledIdStays) {
    // Puts the per-class counters back to their start, so the ids below are 1000 and 1001 whatever
    // ran before. The global counter is read after this, so the comparison covers only the two
    // additions.
    HexIdMaker::getInstance()->clearClassIds();
    const uint64_t globalBefore = HexIdMaker::getInstance()->getLastId();
    EXPECT_EQ(addContainer(2), 1000u);
    EXPECT_EQ(addContainer(3), 1001u);
    EXPECT_EQ(HexIdMaker::getInstance()->getLastId(), globalBefore) << "the global counter is untouched";

    // The twin has 9 slots and the container already filed has 2, so the slot count tells which of
    // them was kept.
    auto twin = std::make_unique<HexContainer>(uint64_t{1000}, 9, &world);
    containers->addContainer(std::move(twin));
    EXPECT_EQ(container(1000)->getNumSlots(), 2) << "the first container of an id stays";

    // Past the end: reads empty, writes ignored.
    EXPECT_EQ(container(1000)->getSlotType(2), 0u);
    // A negative slot reads as empty too, just like one past the end.
    EXPECT_EQ(container(1000)->getItemOnSlot(-1), 0u);
    container(1000)->setItemOnSlot(2, 77);
    EXPECT_EQ(container(1000)->getAllSlots(), (std::vector<uint64_t>{0, 0}));
}

TEST_F(HexContainerManagerTest, MissesGiveTheSharedEmptyContainerAndAreAnnouncedExceptForZero) {
    EventRecorder events({HexEvent::CONTAINER_INVALID_EVENT});
    HexContainer* empty = container(0);
    EXPECT_EQ(empty->getNumSlots(), 0);
    // Drained and checked before the next look-ups, so an event for id 0 could not be mistaken for
    // one of theirs.
    drain();
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(container(5000), empty);
    EXPECT_EQ(container(5000), empty);
    EXPECT_FALSE(containers->isContainer(5000));
    drain();
    // Only the two container(5000) calls announce the miss; isContainer(), also asked before the
    // drain, stays silent.
    EXPECT_EQ(events.take().size(), 2u) << "one announcement per look-up";
    EXPECT_FALSE(containers->getContainerSnapshot(5000).has_value());
}

TEST_F(HexContainerManagerTest, SlotChangesAreAnnouncedWithTheOldAndNewItem) {
    const uint64_t chest = addContainer(3);
    EventRecorder events({HexEvent::CONTAINER_UPDATE_EVENT});
    // The slot stores the bare id; this test makes no item 4242. Emptying a slot is the same call
    // with id 0, so the second event carries 4242 as the old item and 0 as the new one.
    container(chest)->setItemOnSlot(1, 4242);
    container(chest)->setItemOnSlot(1, 0);
    drain();
    const std::vector<flat_world::Recorded> seen = events.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(HexEvent::CONTAINER_ID), chest);
    EXPECT_EQ(seen[1].event->getValue<uint32_t>(HexEvent::CONTAINER_INDEX), 1u);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(HexEvent::OLD_ITEM_ID), 4242u);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(HexEvent::ITEM_ID), 0u);
}

// A bag's weight is its own plus its contents, up through every bag that holds it.
TEST_F(HexContainerManagerTest, CarriersWeighTheirDefinitionPlusTheirContents) {
    // An empty bag weighs 5, so the outer bag with the empty inner one weighs 10. Three logs add
    // 60: the inner bag comes to 5 + 60 = 65 and the outer to 5 + 65 = 70.
    HexItem* outer = makeOn("leather_bag", ground);
    HexItem* inner = makeIn("leather_bag", outer->getContainerId(), 0);
    EXPECT_EQ(outer->getProperty(HexItem::WEIGHT), 10);
    HexItem* logs = makeIn("wood_log", inner->getContainerId(), 2, 3);
    EXPECT_EQ(logs->getProperty(HexItem::WEIGHT), 60);
    EXPECT_EQ(inner->getProperty(HexItem::WEIGHT), 65);
    EXPECT_EQ(outer->getProperty(HexItem::WEIGHT), 70);
    EXPECT_EQ(HexItemReachabilityCalculator::getContainerWeight(&world, outer->getContainerId()), 65 + 60);

    // Taking the whole stack out brings both bags back to their earlier weights, so no old sum may
    // linger at either level.
    mover->moveItem(logs->getId(), 3, ground, 0);
    EXPECT_EQ(inner->getProperty(HexItem::WEIGHT), 5);
    EXPECT_EQ(outer->getProperty(HexItem::WEIGHT), 10);
}

TEST_F(HexContainerManagerTest, RemovingAContainerErasesWhatItHolds) {
    const uint64_t chest = addContainer(4);
    HexItem* a = makeIn("apple", chest, 0);
    HexItem* b = makeIn("bread", chest, 2);
    HexItem* bag = makeIn("leather_bag", chest, 3);
    EventRecorder events({HexEvent::ITEM_DELETED_EVENT, HexEvent::CONTAINER_DELETED_EVENT});
    containers->removeContainer(chest);
    drain();
    const std::vector<flat_world::Recorded> seen = events.take();
    // Three items in slot order and then the container itself; the empty slot 1 raises nothing.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(HexEvent::ITEM_ID), a->getId());
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(HexEvent::ITEM_ID), b->getId());
    EXPECT_EQ(seen[2].event->getValue<uint64_t>(HexEvent::ITEM_ID), bag->getId());
    EXPECT_EQ(seen[3].type, HexEvent::CONTAINER_DELETED_EVENT);
    EXPECT_FALSE(containers->isContainer(chest));
    // The item is no longer found in the world, yet its object is still read here and the bag's
    // just below. That holds only until the erase delay has run.
    EXPECT_FALSE(world.isItem(a->getId()));

    // The bag's own container goes when the bag itself is dropped, later.
    const uint64_t inside = bag->getContainerId();
    EXPECT_TRUE(containers->isContainer(inside));
    // The bag's container id was copied before this tick, because the bag must not be touched once
    // it has been dropped.
    runTick(now() + HexWorld::ERASE_DELAY_TICKS);
    EXPECT_FALSE(containers->isContainer(inside));
    containers->removeContainer(chest); // a second removal does nothing
}

TEST_F(HexContainerManagerTest, ErasingACreatureRemovesItsInventoryAndStomach) {
    HexCreature* creature = addCreature(700, HexCoord(3, 3, 1));
    const uint64_t inventory = addContainer(2);
    const uint64_t stomach = addContainer(7);
    // These two properties are all that ties the containers to the creature. They are 32-bit while
    // container ids are 64-bit, which the small ids of a test fit into.
    creature->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), flat_world::EFFECTIVE);
    creature->setProperty(HexCreature::STOMACH_ID, static_cast<int32_t>(stomach), flat_world::EFFECTIVE);
    HexItem* sword = makeIn("copper_sword", inventory, 0);
    HexItem* apple = makeIn("apple", stomach, 3);
    world.destroyCreature(700);
    // The containers are checked only after the erase delay, so the test says nothing about them
    // between destroyCreature() and this tick.
    runTick(now() + HexWorld::ERASE_DELAY_TICKS);
    EXPECT_FALSE(containers->isContainer(inventory));
    EXPECT_FALSE(containers->isContainer(stomach));
    EXPECT_FALSE(world.isItem(sword->getId()));
    EXPECT_FALSE(world.isItem(apple->getId()));
}

// City crawlers and the web server read containers while the main thread
// fills, empties and removes them.
TEST_F(HexContainerManagerTest, ThreadsReadSnapshotsWhileTheMainThreadChangesContainers) {
    const uint64_t stable = addContainer(4);
    std::atomic<bool> running{true};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        // The readers count failures in an atomic instead of using expectations, and the main
        // thread checks the sum once they have stopped.
        readers.emplace_back([&] {
            uint64_t n = 0;
            while (running.load()) {
                std::optional<HexContainerManager::Snapshot> snapshot = containers->getContainerSnapshot(stable);
                if (!snapshot || snapshot->slots.size() != 4 || snapshot->slotTypes.size() != 4) ++failures;
                // Containers the main thread keeps adding and removing.
                if (auto other = containers->getContainerSnapshot(stable + 1 + n % 8)) {
                    // Finding no container here is normal, as it may just have been removed. One
                    // that is found must be complete, with all three slots.
                    if (other->slots.size() != 3) ++failures;
                }
                ++n;
            }
        });
    }
    // Each round adds eight containers, fills the stable one, removes the eight and empties the
    // stable one again. The readers check only the number of slots, since the contents may change
    // at any moment.
    for (int round = 0; round < 100; ++round) {
        std::vector<uint64_t> made;
        for (int i = 0; i < 8; ++i) made.push_back(addContainer(3));
        for (int32_t slot = 0; slot < 4; ++slot) container(stable)->setItemOnSlot(slot, 100 + round);
        for (uint64_t id : made) containers->removeContainer(id);
        for (int32_t slot = 0; slot < 4; ++slot) container(stable)->setItemOnSlot(slot, 0);
        drain();
        // Winds the container counter back, so the next round gets the ids stable + 1 to stable +
        // 8 again, exactly those the readers ask for. Without it the ids would climb out of that
        // range after the first round.
        HexIdMaker::getInstance()->setLastId(stable, HexContainer::ID_CLASS);
    }
    // The threads hold references to this test's locals, so they must be stopped and joined before
    // the count is read and the test returns.
    running = false;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(failures.load(), 0);
}
