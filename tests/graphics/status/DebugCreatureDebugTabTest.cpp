// The debug tab's conversation with the brain's world: a request every 5
// steady ticks while the tab lives, answers of its own creature only, and
// the rows it makes of the texts.
#include "StatusFixture.h"

#include "graphics/status/DebugCreatureDebugTab.h"

#include <gtest/gtest.h>

namespace status_test {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class DebugCreatureDebugTabTest : public StatusFixture {
protected:
    void SetUp() override {
        StatusFixture::SetUp();
        // The recorder is in place before a test builds its tab, so a request posted by the
        // constructor itself would be caught as well.
        requests = std::make_unique<flat_world::EventRecorder>(
            std::vector<HexEvent::EventType>{HexEvent::BEHAVIOR_INFO_REQUEST_EVENT});
    }
    void TearDown() override {
        // Released by hand, because members are destroyed only after TearDown has run, when the
        // base class has already taken down its own part.
        requests.reset();
        StatusFixture::TearDown();
    }
    // Posts one answer and drains the queue before returning, so a test can look at the tab right
    // after the call. An empty text stands for a part the answer does not have.
    void answer(uint64_t creatureId, const std::string& behavior, const std::string& tasks, const std::string& type,
                const std::string& taskClass) {
        EventHandler::addEvent(HexEvent::makeBehaviorInfoEvent(creatureId, behavior, tasks, type, taskClass));
        drain();
    }
    std::unique_ptr<flat_world::EventRecorder> requests;
};

TEST_F(DebugCreatureDebugTabTest, RequestsGoOutEveryFiveSteadyTicksUntilTheTabIsGone) {
    // The server world's own debug manager would answer; only the requests count here.
    auto tab = std::make_unique<DebugCreatureDebugTab>("Debug", &world, CREATURE);
    EXPECT_TRUE(requests->take().empty()) << "none at construction";
    for (int i = 0; i < 4; ++i) step();
    // take() hands over what was recorded and starts afresh, so each check counts only the
    // requests since the one before it.
    EXPECT_TRUE(requests->take().empty());
    step();
    auto sent = requests->take();
    ASSERT_EQ(sent.size(), 1u) << "the fifth steady tick";
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), CREATURE);
    // Steps 6 to 15 contain the tenth and the fifteenth, hence two requests.
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(requests->take().size(), 2u);
    tab.reset();
    for (int i = 0; i < 10; ++i) step();
    EXPECT_TRUE(requests->take().empty()) << "a closed tab asks no more";
    tab = std::make_unique<DebugCreatureDebugTab>("Debug", &world, CREATURE);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(requests->take().size(), 1u) << "reopened: again after 5 steady ticks";
}

TEST_F(DebugCreatureDebugTabTest, RowsFollowTheLastAnswerOfItsOwnCreature) {
    DebugCreatureDebugTab tab("Debug", &world, CREATURE);
    EXPECT_TRUE(tab.answerRows().empty()) << "before any answer only Id and Pos show";
    // The behaviour text is split at its line breaks and each piece repeats the label. The empty
    // task list and task class add no row.
    answer(CREATURE, "Wander\nIdle\nLook", "", "Gather", "");
    EXPECT_EQ(tab.answerRows(), (Rows{{"Behavior", "Wander"},
                                      {"Behavior", "Idle"},
                                      {"Behavior", "Look"},
                                      {"Task type", "Gather"}}));
    answer(CREATURE + 1, "Other", "", "", "");
    EXPECT_EQ(tab.getBehaviorText(), "Wander\nIdle\nLook") << "another creature's answer does not reach the tab";

    std::string tasks;
    // Ten lines, each closed by a line break. Tasks 9 and 10 are cut off, and unlike the behaviour
    // rows only the first task carries the label.
    for (int i = 1; i <= 10; ++i) tasks += "task " + std::to_string(i) + "\n";
    // The empty behaviour replaces the earlier one: 1 class row and 8 task rows make the 9 below,
    // with no "Behavior" row left over.
    answer(CREATURE, "", tasks, "", "Haul");
    const Rows rows = tab.answerRows();
    ASSERT_EQ(rows.size(), 9u) << "the class and at most 8 task lines";
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Task class", "Haul"}));
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"Tasks", "task 1"}));
    EXPECT_EQ(rows[8], (std::pair<std::string, std::string>{"", "task 8"}));
    EXPECT_EQ(DebugCreatureDebugTab::positionText(12, -4, 3), "12,-4,3");
}

} // namespace
} // namespace status_test
