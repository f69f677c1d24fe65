// The frame-rate counter: its text form and the toggle on the key's release.
#include "HudFixture.h"

#include "graphics/hud/DebugFpsMenu.h"

namespace hud_test {
namespace {

class DebugFpsMenuTest : public HudFixture {};

TEST_F(DebugFpsMenuTest, ShowsTheRateOverTwentyNineIntervalsWithTwoTruncatedDecimals) {
    struct Case {
        double rate;
        const char* text;
    };
    // Each pair tells cutting from rounding: 57.999999999999993 would round to 58.00, but its
    // digits after the second decimal are dropped, giving 57.99.
    for (const Case& c : {Case{59.075, "59.07"}, Case{7.5, "7.50"}, Case{57.999999999999993, "57.99"},
                          Case{120.0, "120.00"}, Case{0.0, "0.00"}}) {
        EXPECT_EQ(DebugFpsMenu::formatRate(c.rate), c.text) << c.rate;
    }
    DebugFpsMenu fps(&world);
    const auto start = std::chrono::steady_clock::now();
    // Thirty time stamps enclose 29 intervals, and the last one, at i = 29, lands on exactly
    // 500000 microseconds. 29 / 0.5 is 58, so the expected 57.99 means the computed double falls
    // just below 58 and is cut.
    for (int i = 0; i < 30; ++i) fps.recordFrame(start + std::chrono::microseconds(500000 * i / 29));
    EXPECT_EQ(DebugFpsMenu::formatRate(fps.getRate()), "57.99") << "29 frames in exactly half a second";
}

TEST_F(DebugFpsMenuTest, EachReleaseOfTheToggleFlipsTheDisplay) {
    DebugFpsMenu fps(&world);
    action(HexInputLibrary::FPS_TOGGLE, HexInputLibrary::KEY_PRESS);
    EXPECT_FALSE(fps.isShown());
    action(HexInputLibrary::FPS_TOGGLE, HexInputLibrary::KEY_RELEASE);
    EXPECT_TRUE(fps.isShown());
    // If a repeat flipped the display too, the release after it would turn it back on and the next
    // check would fail.
    action(HexInputLibrary::FPS_TOGGLE, HexInputLibrary::KEY_REPEAT);
    action(HexInputLibrary::FPS_TOGGLE, HexInputLibrary::KEY_RELEASE);
    EXPECT_FALSE(fps.isShown());
    EXPECT_FALSE(fps.checkFocus({1, 1}));
}

} // namespace
} // namespace hud_test
