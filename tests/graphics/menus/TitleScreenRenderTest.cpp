// The title screen drawn under a display and read back: the lettering's dark
// green cells and their lighter look under the pointer, the black screen
// around them (the screen draws no backdrop), and the loading bar filled to
// its fraction.
#include "TestPaths.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "graphics/GlTestContext.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/menus/TitleMenu.h"
#include "graphics/text/DebugTextDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The literal coordinates in the tests fit this size only: the bar's 256 to 1024 is 20% to 80% of
// 1280, and its y 288 is 40% of 720.
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

::testing::AssertionResult near(const GlTestContext::Rgba& p, int r, int g, int b, int tolerance = 4) {
    // The bound is inclusive and applies per channel, so with the default of 4 an expected 87
    // accepts 83 to 91. Alpha is not compared.
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                         << ") expected (" << r << "," << g << "," << b << ")";
}

class TitleScreenRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The event handler is one instance for the whole process, so it is reset before the test
        // body builds its menu. That menu is a local of the body and is gone before TearDown
        // terminates the handler.
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
    }
    void TearDown() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->terminate();
    }
    void frame(GlTestContext& gl, TitleMenu& title) {
        // Without the clear, a pixel the menu leaves alone would keep the last frame's colour and
        // the checks for black would prove nothing.
        gl.clear(0, 0, 0);
        title.draw();
    }
};

TEST_F(TitleScreenRenderTest, TheLetterCellsAreDarkGreenAndLightUpUnderThePointer) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    TitleMenu title(0, nullptr);
    title.setBorders(0, WIDTH, 0, HEIGHT);
    title.updateState(TitleMenu::TITLE);
    // The I: one column of six cells at x 430, from y 480 up.
    const HexDraw::vec2d cell = title.getButton("title_text_0")->getPos();
    frame(gl, title);
    // The same rounded point serves the pixel reads and the pointer event, with no flip of y
    // between them.
    const int x = static_cast<int>(std::lround(cell.x));
    const int y = static_cast<int>(std::lround(cell.y));
    EXPECT_TRUE(near(gl.pixel(x, y), 0, 87, 0)) << "a cell's fill";
    EXPECT_TRUE(near(gl.pixel(20, 700), 0, 0, 0)) << "no backdrop";
    EXPECT_TRUE(near(gl.pixel(640, 620), 0, 0, 0)) << "above the word";

    EventHandler::addEvent(HexEvent::makeMouseMoveEvent(x, y));
    // Queued events take effect here; checking the selection before drawing separates an input
    // failure from a wrong colour.
    EventHandler::getInstance()->processEvents();
    ASSERT_TRUE(title.getButton("title_text_0")->isSelected());
    frame(gl, title);
    // Green 89 is within tolerance of the resting 87, so it is red and blue, 13 against 0, that
    // prove the change.
    EXPECT_TRUE(near(gl.pixel(x, y), 13, 89, 13)) << "the hovered cell is lighter";

    title.updateState(TitleMenu::HIDDEN);
    frame(gl, title);
    EXPECT_TRUE(near(gl.pixel(x, y), 0, 0, 0)) << "hidden, the screen draws nothing";
}

TEST_F(TitleScreenRenderTest, TheLoadingBarIsFilledToItsFraction) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    TitleMenu title(0, nullptr);
    title.setBorders(0, WIDTH, 0, HEIGHT);
    title.updateState(TitleMenu::CREATING_WORLD);
    // Half of the bar's 768 pixels is 384, which puts the edge at x 640; the reads at 630 and 650
    // sit ten pixels to either side.
    title.setLoadingProgress(0.5, "");
    frame(gl, title);
    // The bar spans x 256 to 1024 around y 288; half of it is orange.
    EXPECT_TRUE(near(gl.pixel(300, 288), 183, 65, 14));
    EXPECT_TRUE(near(gl.pixel(630, 288), 183, 65, 14));
    EXPECT_TRUE(near(gl.pixel(650, 288), 0, 0, 0)) << "the rest is empty";
    EXPECT_TRUE(near(gl.pixel(1000, 288), 0, 0, 0));
    EXPECT_TRUE(near(gl.pixel(640, 240), 0, 0, 0)) << "below the bar";

    title.updateState(TitleMenu::JOINING_WORLD);
    frame(gl, title);
    EXPECT_TRUE(near(gl.pixel(300, 288), 0, 0, 0)) << "joining shows no bar";
}

TEST_F(TitleScreenRenderTest, ARefusedFormShowsWhyUnderItsLastRow) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    const std::string font = std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "no font at " << font;
    DebugTextDrawer::initializeFromFile(font);
    TitleMenu title(0, nullptr);
    title.setBorders(0, WIDTH, 0, HEIGHT);
    title.updateState(TitleMenu::CREATE_WORLD);
    // UDP ports end at 65535, so the form cannot accept this one.
    title.getField("port_field")->setText("99999");
    // The band under the port's row, above the buttons: empty until a refusal.
    const auto lit = [&gl] {
        int count = 0;
        // Rows 201 to 230 and every second column from 128 give 30 x 512 = 15360 samples.
        for (int y = 3 * HEIGHT / 10 - 15; y < 3 * HEIGHT / 10 + 15; ++y) {
            for (int x = WIDTH / 10; x < 9 * WIDTH / 10; x += 2) {
                const GlTestContext::Rgba p = gl.pixel(x, y);
                // The threshold leaves out the darker colours: the bar's orange sums to only 262,
                // a letter cell's green to 87.
                count += p[0] + p[1] + p[2] > 300 ? 1 : 0;
            }
        }
        return count;
    };
    frame(gl, title);
    EXPECT_EQ(lit(), 0);
    // The player's click on "Create World", as the window reports it.
    const HexDraw::vec2d create = title.getButton("Create World")->getPos();
    // The move comes first so that the press and release land on the button.
    EventHandler::addEvent(
        HexEvent::makeMouseMoveEvent(static_cast<int32_t>(create.x), static_cast<int32_t>(create.y)));
    EventHandler::addEvent(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_PRESS, 0));
    EventHandler::addEvent(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_RELEASE, 0));
    testing::internal::CaptureStdout();
    EventHandler::getInstance()->processEvents();
    testing::internal::GetCapturedStdout();
    // An accepted form would have moved on to CREATING_WORLD.
    ASSERT_EQ(title.getState(), TitleMenu::CREATE_WORLD);
    frame(gl, title);
    EXPECT_GT(lit(), 200) << "the reason is drawn under the form";
}

} // namespace
