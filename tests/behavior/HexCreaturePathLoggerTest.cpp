/*
 * Checks the per-creature path log: who has one, how entries are numbered, how long a log grows
 * and when it is dropped. Entries go in through addPathLog() and are read back by creature id,
 * while one counter runs across all creatures.
 */
#include "behavior/HexCreaturePathLogger.h"

#include "BrainTestSupport.h"

using namespace brain_test;

namespace {

class HexCreaturePathLoggerTest : public BrainWorldTest {
protected:
    HexCreaturePathLogger& logger() { return *world.getCreaturePathLogger(); }
};

} // namespace

TEST_F(HexCreaturePathLoggerTest, OnlyAServerWorldHasOneAndItStartsOff) {
    EXPECT_FALSE(logger().isRunning());
    EXPECT_TRUE(logger().getCreatureLog(CREATURE).empty());
    // The second argument makes this a client world, which has no logger, so code running on both
    // sides must expect null.
    HexWorld client(8, false, "", 0, nullptr);
    client.initializeWithoutEvents(GENERATED_TERRAIN);
    EXPECT_EQ(client.getCreaturePathLogger(), nullptr);
}

TEST_F(HexCreaturePathLoggerTest, CountsAreSharedAcrossCreaturesAndEachLogKeepsItsLastThousand) {
    logger().start();
    logger().addPathLog(1, 0, "a");
    logger().addPathLog(2, 5, "b");
    logger().addPathLog(1, 0, "c");
    // The entries "a", "b" and "c" get 1, 2 and 3 whichever creature they belong to, so logs of
    // several creatures can be merged back into the order of events.
    EXPECT_EQ(logger().getCreatureLog(1)[0].order_count, 1u);
    EXPECT_EQ(logger().getCreatureLog(2)[0].order_count, 2u);
    EXPECT_EQ(logger().getCreatureLog(2)[0].mover_id, 5u);
    EXPECT_EQ(logger().getCreatureLog(1)[1].order_count, 3u);
    EXPECT_EQ(logger().getCreatureLog(1)[1].tick, static_cast<int32_t>(START_TICK));

    for (int i = 0; i < 1001; ++i) logger().addPathLog(9, 0, std::to_string(i));
    const auto& log9 = logger().getCreatureLog(9);
    // 1001 entries, "0" to "1000", go into a log that holds 1000, so only "0" is pushed out.
    ASSERT_EQ(log9.size(), 1000u);
    EXPECT_EQ(log9.front().info, "1") << "the first entry is gone";
    EXPECT_EQ(log9.back().info, "1000");
}

TEST_F(HexCreaturePathLoggerTest, ADestroyedCreaturesLogIsDroppedAndUnknownIdsAddNothing) {
    logger().addPathLog(CREATURE, 0, "before");
    EXPECT_TRUE(logger().getCreatureLog(12345).empty());
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(CREATURE));
    drain();
    EXPECT_TRUE(logger().getCreatureLog(CREATURE).empty());
    logger().addPathLog(CREATURE, 0, "after");
    // The logger was not started in this test, yet the entry is stored: addPathLog() does not look
    // at the running flag, so callers have to. The size is 1 and not 2 because "before" went with
    // the creature.
    EXPECT_EQ(logger().getCreatureLog(CREATURE).size(), 1u) << "a new log begins";
}
