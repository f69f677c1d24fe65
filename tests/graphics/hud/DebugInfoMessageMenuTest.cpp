// Information messages: only the controlled creature's, split into trimmed
// lines, shown for 500 steady ticks.
#include "HudFixture.h"

#include "graphics/hud/DebugInfoMessageMenu.h"

namespace hud_test {
namespace {

class DebugInfoMessageMenuTest : public HudFixture {};

TEST_F(DebugInfoMessageMenuTest, TakesThePlayersMessagesAsTrimmedLinesForFiveHundredSteadyTicks) {
    controlPlayer();
    DebugInfoMessageMenu messages(&world);
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(PLAYER + 1, "not mine", 255, 0, 0));
    drain();
    EXPECT_TRUE(messages.getLines().empty());

    // Three lines come out: the spaces around "one" go, the empty line in the middle stays, and
    // the newline at the end starts no fourth line.
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(PLAYER, "  one  \n\ntwo\n", 255, 0, 51));
    drain();
    EXPECT_EQ(messages.getLines(), (std::vector<std::string>{"one", "", "two"}));
    EXPECT_FLOAT_EQ(messages.getColor()[0], 1.0f);
    // The colour comes in as 0 to 255 and is kept as a fraction: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(messages.getColor()[2], 0.2f);
    const uint32_t since = messages.getShownSinceTick();
    EXPECT_TRUE(messages.isShowing());
    // Asking about given ticks spares the test the wait. The first tick counts, so 499 is the last
    // one shown.
    EXPECT_TRUE(messages.isShowingAt(since + 499));
    EXPECT_FALSE(messages.isShowingAt(since + 500));
    EXPECT_FALSE(messages.checkFocus({640, 360}));
}

} // namespace
} // namespace hud_test
