/*
 * Drives the item-count conditions with hand-made inventory update events and checks the score
 * they hold, the scores they report and the tick of each report. The fixture registers the items
 * first, so that an event carrying only ids can be resolved to item types. slot() then queues one
 * event and drains the queue, after which the score can be read. Between the two thresholds the
 * score stays as it was, so the result depends on the order of the updates. The delayed conditions
 * also need runTicks(), since they report a true score only after a wait.
 */
#include "behavior/BrainTestSupport.h"
#include "behavior/conditions/ConditionItemCountGreater.h"
#include "behavior/conditions/ConditionItemCountGreaterDelayed.h"
#include "behavior/conditions/ConditionItemCountLess.h"
#include "behavior/conditions/ConditionItemCountLessDelayed.h"
#include "items/HexItem.h"

using namespace brain_test;

namespace {

constexpr uint64_t LISTED_TYPE = 5;
constexpr uint64_t OTHER_TYPE = 6;

// Inventory updates of the test creature with registered items of a listed
// and an unlisted type. The inventory starts empty.
class ItemCountConditionsTest : public BrainWorldTest {
protected:
    void SetUp() override {
        BrainWorldTest::SetUp();
        // Ids 8001 to 8010 get the listed type, so listed(1) to listed(10) name items the world
        // holds.
        for (uint64_t id = 1; id <= 10; ++id) addItem(ITEM_BASE + id, LISTED_TYPE);
        addItem(OTHER, OTHER_TYPE);
    }
    void addItem(uint64_t id, uint64_t type) {
        auto item = std::make_unique<HexItem>(id);
        item->setProperty(HexItem::TYPE, static_cast<int32_t>(type));
        world.addItem(std::move(item));
    }
    template <typename Condition>
    Condition& init(std::unique_ptr<Condition>& condition) {
        // now() is read when the callback runs, so each pair holds the tick of delivery. The
        // callback captures the fixture, which therefore has to outlive the condition; the tests
        // ensure this by owning the condition in a local variable.
        condition->initialize(CREATURE, [this](unsigned long long, int score) { reports.push_back({now(), score}); });
        return *condition;
    }
    // A slot of the inventory tree changes from one item to another (0 for none).
    static void slot(uint64_t oldItem, uint64_t newItem, uint64_t creature = CREATURE) {
        // Only the event is sent and no inventory is altered, so the count under test comes from
        // the two ids in the event.
        EventHandler::addEvent(HexEvent::makeInventoryUpdateEvent(creature, oldItem, newItem, 900, 0, HexCoord()));
        drain();
    }
    static uint64_t listed(uint64_t n) { return ITEM_BASE + n; }

    static constexpr uint64_t ITEM_BASE = 8000;
    static constexpr uint64_t OTHER = 8100;
    const std::set<uint64_t> types{LISTED_TYPE};
    std::vector<std::pair<uint32_t, int>> reports; // (tick, score)
};

} // namespace

TEST_F(ItemCountConditionsTest, GreaterTurnsTrueAtTheUpperThresholdAndFalseBelowTheLower) {
    auto condition = std::make_unique<ConditionItemCountGreater>(&world, types, 2, 5);
    init(condition);
    EXPECT_EQ(condition->getScore(), -1);
    std::vector<int> scores;
    // Counts 1 to 4 leave the starting -1 alone, and the fifth item reaches the upper threshold
    // and flips the score.
    for (uint64_t n = 1; n <= 5; ++n) {
        slot(0, listed(n));
        scores.push_back(condition->getScore());
    }
    EXPECT_EQ(scores, (std::vector<int>{-1, -1, -1, -1, 1}));
    for (uint64_t n = 5; n >= 3; --n) slot(listed(n), 0);  // down to 2
    EXPECT_EQ(condition->getScore(), 1) << "2 is inside the band";
    slot(listed(2), 0);
    EXPECT_EQ(condition->getScore(), -1);
    // One report for the rise to 5 and one for the fall to 1; the updates in between leave the
    // score alone and add none.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(condition->getName(), "ConditionItemCountGreater");
}

TEST_F(ItemCountConditionsTest, LessTurnsTrueBelowTheLowerThresholdAndFalseAtTheUpper) {
    auto condition = std::make_unique<ConditionItemCountLess>(&world, types, 2, 5);
    init(condition);
    EXPECT_EQ(condition->getScore(), 1) << "an empty inventory is below 2";
    EXPECT_TRUE(reports.empty()) << "the starting score is not reported";
    for (uint64_t n = 1; n <= 4; ++n) slot(0, listed(n));
    EXPECT_EQ(condition->getScore(), 1);
    slot(0, listed(5));
    EXPECT_EQ(condition->getScore(), -1);
    // Removes items 5, 4 and 3, which leaves 2. That is not below the lower threshold, so the
    // score stays false until the next removal leaves 1.
    for (uint64_t n = 5; n >= 3; --n) slot(listed(n), 0);
    EXPECT_EQ(condition->getScore(), -1);
    slot(listed(2), 0);
    EXPECT_EQ(condition->getScore(), 1);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ItemCountConditionsTest, OnlyListedItemsOfItsOwnCreatureMoveTheCount) {
    // With both thresholds at 1 there is no band: 0 is false and 1 is true, so a single miscounted
    // item would already show as a flip.
    auto condition = std::make_unique<ConditionItemCountGreater>(&world, types, 1, 1);
    init(condition);
    slot(0, OTHER);
    slot(0, listed(1), CREATURE + 1);
    slot(0, 424242);  // an unknown item reads as the placeholder of type 0
    EXPECT_EQ(condition->getItemCount(), 0);
    // The unlisted old item takes nothing off and the listed new one adds one, so the count goes
    // from 0 to 1.
    slot(OTHER, listed(1));
    EXPECT_EQ(condition->getItemCount(), 1);
    slot(listed(1), listed(2));  // one listed item replaces another
    slot(listed(2), listed(2));  // a stack-size change
    EXPECT_EQ(condition->getItemCount(), 1);
    // A replacement has to be netted before the score is judged. Were the old item taken off first
    // and judged alone, the count would touch 0 and add a report of -1.
    EXPECT_EQ(reports.size(), 1u);
    // Moving a listed item between slots lowers and then raises the count: a flip and a flip back.
    slot(listed(2), 0);
    slot(0, listed(2));
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{now(), 1}, {now(), -1}, {now(), 1}}));
}

TEST_F(ItemCountConditionsTest, StartsTrueWithoutAReportWhenAnEmptyInventoryAlreadyCounts) {
    auto greater = std::make_unique<ConditionItemCountGreater>(&world, types, 0, 0);
    auto delayed = std::make_unique<ConditionItemCountGreaterDelayed>(&world, types, 0, 100);
    auto lessDelayed = std::make_unique<ConditionItemCountLessDelayed>(&world, types, 1, 100);
    init(greater);
    init(delayed);
    init(lessDelayed);
    EXPECT_EQ(greater->getScore(), 1);
    EXPECT_EQ(delayed->getScore(), 1);
    EXPECT_EQ(lessDelayed->getScore(), 1);
    // 150 ticks outlast the delay of 100, so a report scheduled by initialize would have arrived
    // by now.
    runTicks(150);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ItemCountConditionsTest, TheDelayedTrueIsReportedLaterAndCancelledByAFalse) {
    auto condition = std::make_unique<ConditionItemCountGreaterDelayed>(&world, types, 3, 100);
    init(condition);
    const uint32_t t = now();
    for (uint64_t n = 1; n <= 3; ++n) slot(0, listed(n));
    EXPECT_EQ(condition->getScore(), 1) << "true at once, reported later";
    EXPECT_TRUE(condition->isReportPending());
    runTicks(100);
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{t + 100, 1}}));

    reports.clear();
    slot(listed(3), 0);
    // A false score is reported at once, without the delay. No tick has passed since
    // runTicks(100), so it carries t + 100.
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{t + 100, -1}}));
    slot(0, listed(3));
    const uint32_t again = now();
    runTicks(50);
    slot(listed(3), 0);  // false again half-way: the pending report never comes
    runTicks(100);
    // The second true was due at again + 100, but the false at again + 50 cancels it and is itself
    // reported, although no true came before it. The last 100 ticks run to again + 150, past the
    // cancelled tick.
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{t + 100, -1}, {again + 50, -1}}));
}

TEST_F(ItemCountConditionsTest, ADelayOfZeroReportsAtOnce) {
    auto condition = std::make_unique<ConditionItemCountLessDelayed>(&world, types, 1, 0);
    init(condition);
    EXPECT_EQ(condition->getScore(), 1);
    slot(0, listed(1));
    EXPECT_EQ(condition->getScore(), -1);
    slot(listed(1), 0);
    // The starting true is not among the reports. The two listed here come from the two updates
    // and share one tick, because draining the queue does not advance time.
    EXPECT_EQ(reports, (std::vector<std::pair<uint32_t, int>>{{now(), -1}, {now(), 1}}));
}

TEST_F(ItemCountConditionsTest, AListThatNamesNoItemsNeverChanges) {
    // A number is passed here in place of the set of types. No item matches it, so the count stays
    // at 0 and never reaches the threshold of 1.
    auto condition = std::make_unique<ConditionItemCountGreater>(&world, uint64_t{77}, 1, 1);
    init(condition);
    slot(0, listed(1));
    EXPECT_EQ(condition->getItemCount(), 0);
    EXPECT_EQ(condition->getScore(), -1);
    EXPECT_EQ(ConditionItemCount::countItemsInContainer(&world, 123456, types), 0) << "an unknown container";
}
