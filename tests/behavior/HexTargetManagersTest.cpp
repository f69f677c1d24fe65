// The two registries of named targets: every write announced (also unchanged
// values and 0), names kept apart, and what is dropped with a destroyed
// creature or a deleted item.
#include "behavior/HexCreatureTargetManager.h"
#include "behavior/HexItemTargetManager.h"

#include "FlatWorldFixture.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using E = HexEvent;
using flat_world::EventRecorder;
using flat_world::Recorded;

// Each test builds its manager and recorder after the bus was reset, so that their subscriptions
// hold.
class HexTargetManagersTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    void TearDown() override { EventHandler::getInstance()->reset(); }
    // Events wait in the queue until this runs, so a test drains before it reads the recorder or
    // expects a drop to have happened.
    static void drain() { EventHandler::getInstance()->processEvents(); }

    // (creature, name, target) of the recorded set events.
    static std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> sets(EventRecorder& recorder, E::DataType targetKey) {
        std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> found;
        // take() empties the recorder, so a later check sees only newer events. The key differs by
        // manager: TARGET_ID for creatures, ITEM_ID for items.
        for (const Recorded& entry : recorder.take()) {
            found.emplace_back(entry.event->getValue<uint64_t>(E::CREATURE_ID),
                               entry.event->getValue<uint64_t>(E::TARGET_NAME_ID),
                               entry.event->getValue<uint64_t>(targetKey));
        }
        return found;
    }
};

TEST_F(HexTargetManagersTest, CreatureTargetsAreAnnouncedOnEveryWriteAndDroppedWithTheirCreature) {
    HexCreatureTargetManager targets;
    EventRecorder recorder({E::CREATURE_TARGET_SET_EVENT});
    EXPECT_EQ(targets.getCreatureTarget(10, 1), 0u);
    EXPECT_FALSE(targets.hasTargets(10)) << "a read creates nothing";

    targets.setCreatureTarget(10, 1, 20);
    targets.setCreatureTarget(10, 1, 20);
    // A 0 is announced like any other value, though it reads back the same as a name never
    // written.
    targets.setCreatureTarget(10, 2, 0);
    // Creature 10 is now both a holder of targets and a target itself, which tells the two cases
    // apart when it is destroyed.
    targets.setCreatureTarget(30, 1, 10);
    drain();
    EXPECT_EQ(sets(recorder, E::TARGET_ID),
              (std::vector<std::tuple<uint64_t, uint64_t, uint64_t>>{{10, 1, 20}, {10, 1, 20}, {10, 2, 0}, {30, 1, 10}}));
    EXPECT_EQ(targets.getCreatureTarget(10, 1), 20u);
    EXPECT_EQ(targets.getCreatureTarget(10, 2), 0u);
    EXPECT_EQ(targets.getCreatureTarget(10, 3), 0u);

    // Only what creature 10 held is dropped; the entry of creature 30 that points at it keeps its
    // value.
    EventHandler::addEvent(E::makeCreatureDestroyedEvent(10));
    drain();
    EXPECT_FALSE(targets.hasTargets(10));
    EXPECT_EQ(targets.getCreatureTarget(10, 1), 0u);
    EXPECT_EQ(targets.getCreatureTarget(30, 1), 10u) << "a target held on the destroyed creature stays";
    EXPECT_TRUE(recorder.take().empty()) << "the drop is not announced";
}

TEST_F(HexTargetManagersTest, ItemTargetsAreAnnouncedAndForgetTheirCreatureAndDeletedItems) {
    HexItemTargetManager targets;
    EventRecorder recorder({E::ITEM_TARGET_SET_EVENT});
    targets.setItemTarget(10, 1, 500);
    targets.setItemTarget(10, 2, 501);
    // Two creatures share item 500, so its deletion has to be looked for beyond a single holder.
    targets.setItemTarget(11, 1, 500);
    targets.setItemTarget(12, 1, 0);
    drain();
    EXPECT_EQ(sets(recorder, E::ITEM_ID),
              (std::vector<std::tuple<uint64_t, uint64_t, uint64_t>>{{10, 1, 500}, {10, 2, 501}, {11, 1, 500}, {12, 1, 0}}));

    // Both events go through one drain. Creature 11 loses its target through the deleted item
    // alone, while item 501 was not deleted, so its loss under creature 10 shows the drop by
    // creature.
    EventHandler::addEvent(E::makeItemDeletedEvent(500));
    EventHandler::addEvent(E::makeCreatureDestroyedEvent(10));
    drain();
    EXPECT_EQ(targets.getItemTarget(11, 1), 0u);
    EXPECT_EQ(targets.getItemTarget(10, 2), 0u);
    EXPECT_FALSE(targets.hasTargets(10));
    EXPECT_TRUE(recorder.take().empty());
}

} // namespace
