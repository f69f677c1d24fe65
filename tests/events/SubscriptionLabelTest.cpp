#include "EventBusFixture.h"

#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Labels are made at compile time where a constant needs one.
static_assert(SubscriptionLabel("src/abilities/BackstabAbility.cpp", 42).view() == "BackstabAbility:42");

TEST(SubscriptionLabelTest, TheFileNameLosesItsFoldersAndExtensionAndKeepsTheLine) {
    struct Case {
        std::string_view file;
        uint_least32_t line;
        std::string_view label;
    };
    const std::string longName(80, 'n');
    const Case cases[] = {
        {"src/abilities/BackstabAbility.cpp", 42, "BackstabAbility:42"},
        {"BackstabAbility.cpp", 7, "BackstabAbility:7"},
        {"src\\control\\InputHandler.cpp", 15, "InputHandler:15"}, // a Windows path
        {"/a.b/c.d/PathWorkerPool.h", 128, "PathWorkerPool:128"},  // points in the folders
        {"tests/events/Name.test.cpp", 3, "Name:3"},               // the first point ends the name
        {"NoExtension", 0, "NoExtension:0"},
        {"x/Max.cpp", 4294967295u, "Max:4294967295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubscriptionLabel(c.file, c.line).view(), c.label) << c.file;
    }
    // A name too long for the label is cut; the line stays whole.
    const SubscriptionLabel cut("src/" + longName + ".cpp", 1234567);
    EXPECT_EQ(cut.view().substr(cut.view().size() - 8), ":1234567");
    EXPECT_EQ(cut.view().substr(0, cut.view().size() - 8), longName.substr(0, cut.view().size() - 8));
    EXPECT_GE(cut.view().size(), 60u);
}

TEST(SubscriptionLabelTest, TheHelperNamesTheLineThatCallsIt) {
    // clang-format off
    const SubscriptionLabel here = subscriptionLabel(); const auto line = __LINE__;
    const std::string asText = subscriptionLabel(); const auto textLine = __LINE__;
    // clang-format on
    EXPECT_EQ(here.view(), "SubscriptionLabelTest:" + std::to_string(line));
    EXPECT_EQ(asText, "SubscriptionLabelTest:" + std::to_string(textLine));
}

class SubscriptionLabelBusTest : public EventBusFixture {};

TEST_F(SubscriptionLabelBusTest, TheBusKeepsTheTextOfALabelThatNoLongerExists) {
    // The label is a temporary of the subscribing line: the bus must keep its
    // own copy for the profiler and the error reports.
    std::string expected;
    std::unique_ptr<EventSubscription> subscription;
    {
        const SubscriptionLabel label = subscriptionLabel();
        expected = std::string(label.view());
        subscription = EventHandler::subscribeToEvent(
            HexEvent::DEATH_EVENT, [](HexEvent*) { throw std::runtime_error("Error: refused"); }, label);
    }
    TickHandler::getInstance()->setTick(612); // a tick of its own: a fresh profiler slot
    bus->getProfiler()->start();
    testing::internal::CaptureStdout();
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("type: DEATH_EVENT label: " + expected + " Error: refused"), std::string::npos) << out;
    auto& slot = bus->getProfiler()->getProfileData()[static_cast<size_t>(bus->getProfiler()->getCurrentIndex())];
    EXPECT_EQ(slot.perCallback.count(expected), 1u);
}
