// The game window on a real display (Xvfb in the test runs): a frame drawn
// with plain OpenGL and read back, the forwarding of the window's input to
// the registered callbacks (y turned upwards, Control+V pasting the
// clipboard), the cursors, the icons and the framebuffer resize.
#include "graphics/window/WindowHandler.h"

#include "TestPaths.h"
#include "graphics/PngLoader.h"
#include "graphics/window/TestWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pixel = std::array<int, 3>;

// One pixel of the back buffer, bottom-left origin, as whole RGB bytes.
Pixel readPixel(int x, int y) {
    // Call this before swapBuffers(): after a swap the contents of the back buffer are undefined.
    // The single RGBA pixel takes exactly four bytes, so the default pack alignment adds no
    // padding, and alpha is read but left out of the result.
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

constexpr Pixel BLACK = {0, 0, 0};
constexpr Pixel HEX_GREEN = {64, 192, 96};

} // namespace

// Draws with fixed-function OpenGL straight into the shared window's context and reads single
// pixels back before the buffers are swapped. The sizes are asserted rather than expected, because
// the probe coordinates further down only hold for a 1200 x 675 framebuffer.
TEST(WindowHandlerTest, AFrameIsClearedToBlackAndAHexagonDrawnOnItReadsBack) {
    REQUIRE_TEST_WINDOW();
    WindowHandler* window = test_window::sharedWindow();
    // Another test's window may have been current since.
    glfwMakeContextCurrent(window->getGlfwWindow());
    EXPECT_EQ(window->getWindowWidth(), 1200u);
    EXPECT_EQ(window->getWindowHeight(), 675u);
    const int width = window->getFrameBufferWidth();
    const int height = window->getFrameBufferHeight();
    ASSERT_EQ(width, 1200);
    ASSERT_EQ(height, 675);
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(stencilBits, 8) << "tile masks clip through the stencil buffer";

    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // One unit becomes one pixel, with the origin at the bottom left as in glReadPixels. Both
    // matrices are pushed first and popped after drawing, since other tests share this context and
    // would otherwise inherit the projection.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // A flat-top hexagon of radius 100 about the window's centre.
    const double cx = 600.5;
    // The half coordinates put the centre in the middle of pixel (600, 337), the pixel the probes
    // count their offsets from.
    const double cy = 337.5;
    glColor3ub(static_cast<GLubyte>(HEX_GREEN[0]), static_cast<GLubyte>(HEX_GREEN[1]),
               static_cast<GLubyte>(HEX_GREEN[2]));
    glBegin(GL_TRIANGLE_FAN);
    glVertex2d(cx, cy);
    // Seven rim points for six corners: the last, at a full turn, repeats the first and closes the
    // fan. Stopping at 5 would leave out the triangle between 300 and 360 degrees.
    for (int corner = 0; corner <= 6; ++corner) {
        const double angle = corner * M_PI / 3.0;
        glVertex2d(cx + 100.0 * std::cos(angle), cy + 100.0 * std::sin(angle));
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFinish();

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    struct Probe {
        int x, y;
        Pixel expected;
        const char* where;
    };
    // The flat top lies 100 * sin(60°) = 86.6 above the centre, so 84 rows up is still green and
    // 90 is black. At 60 rows up the slanted edge is at 100 - 60 / tan(60°) = 65.4 columns, so 90
    // is outside. The corners lie 100 columns out, between the probes at 95 and 105. The probes
    // keep a few pixels away from the edges, so rounding in the rasteriser does not matter.
    const std::vector<Probe> probes = {
        {600, 337, HEX_GREEN, "the centre"},
        {600 + 95, 337, HEX_GREEN, "near the right corner"},
        {600, 337 + 84, HEX_GREEN, "under the flat top"},
        {600, 337 + 90, BLACK, "above the flat top"},
        {600 + 90, 337 + 60, BLACK, "beside a slanted edge"},
        {600 - 105, 337, BLACK, "left of the left corner"},
        {0, 0, BLACK, "the bottom left corner"},
        {1199, 674, BLACK, "the top right corner"},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(readPixel(probe.x, probe.y), probe.expected) << probe.where;
    }
    window->swapBuffers();
    window->handleInputs();
    EXPECT_FALSE(window->hasCloseRequest());
}

TEST(WindowHandlerTest, ClosingTheWindowIsACloseRequest) {
    REQUIRE_TEST_WINDOW();
    WindowHandler* window = test_window::sharedWindow();
    // Sets the flag GLFW itself raises when the user closes a window. It has to be taken back
    // before the test ends, because the window is shared and the drawing test expects no close
    // request.
    glfwSetWindowShouldClose(window->getGlfwWindow(), GLFW_TRUE);
    EXPECT_TRUE(window->hasCloseRequest());
    glfwSetWindowShouldClose(window->getGlfwWindow(), GLFW_FALSE);
    EXPECT_FALSE(window->hasCloseRequest());
}

// Calls the handler's callbacks directly instead of going through GLFW events, so this test needs
// no display and does not skip.
TEST(WindowHandlerTest, InputIsForwardedToTheRegisteredCallbacksWithYCountedUpwards) {
    WindowHandler* window = test_window::sharedWindow();
    std::vector<std::string> seen;
    // Replaced by the next registration. If it were still called, a line starting with "first"
    // would turn up in the list.
    window->registerKeyCallback([&](int key, int, int action, int) {
        seen.push_back("first " + std::to_string(key) + " " + std::to_string(action));
    });
    window->registerKeyCallback([&](int key, int scancode, int action, int mods) {
        seen.push_back("key " + std::to_string(key) + " " + std::to_string(scancode) + " " + std::to_string(action) +
                       " " + std::to_string(mods));
    });
    window->registerCursorPosCallback([&](double x, double y) {
        seen.push_back("cursor " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
    });
    window->registerMouseButtonCallback([&](int button, int action, int mods) {
        seen.push_back("button " + std::to_string(button) + " " + std::to_string(action) + " " + std::to_string(mods));
    });
    window->registerScrollCallback([&](double x, double y) {
        seen.push_back("scroll " + std::to_string(x) + " " + std::to_string(y));
    });
    // GLFW's values explain the expected text: key A is 65, press 1, release 0, Alt 4 and the
    // right button 1. The cursor's y is taken from the window height, so 0 becomes 675 and 675
    // becomes 0, while the scroll offsets pass unchanged.
    window->keyCallback(GLFW_KEY_A, 38, GLFW_PRESS, GLFW_MOD_ALT);
    window->cursorPosCallback(10, 0);
    window->cursorPosCallback(10, 675);
    window->mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    window->scrollCallback(0.5, -2);
    window->characterCallback(65); // no character callback: dropped
    EXPECT_EQ(seen, (std::vector<std::string>{"key 65 38 1 4", "cursor 10 675", "cursor 10 0", "button 1 0 0",
                                              "scroll 0.500000 -2.000000"}))
        << "only the second key callback hears keys";
    // The lambdas hold references to the local list, so they must be gone before the test returns;
    // a later poll would otherwise write to a destroyed vector.
    test_window::clearCallbacks(window);
}

TEST(WindowHandlerTest, ControlVPastesTheClipboardAsCharacters) {
    REQUIRE_TEST_WINDOW();
    WindowHandler* window = test_window::sharedWindow();
    std::vector<unsigned int> typed;
    int keys = 0;
    window->registerKeyCallback([&](int, int, int, int) { ++keys; });
    window->registerCharacterCallback([&](unsigned int codePoint) { typed.push_back(codePoint); });

    // The clipboard holds UTF-8: the bytes C3 A9 are one character, U+00E9, so four bytes must
    // arrive as three code points.
    glfwSetClipboardString(window->getGlfwWindow(), "h\xC3\xA9!");
    // Shift is held as well, which shows that Control only has to be among the modifiers, not be
    // the only one.
    window->keyCallback(GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT);
    EXPECT_EQ(typed, (std::vector<unsigned int>{'h', 0xE9, '!'})) << "pasted text arrives as code points";
    typed.clear();
    window->keyCallback(GLFW_KEY_V, 0, GLFW_REPEAT, GLFW_MOD_CONTROL);
    window->keyCallback(GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_ALT);
    window->keyCallback(GLFW_KEY_C, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_TRUE(typed.empty()) << "a repeat, another modifier or another key pastes nothing";
    glfwSetClipboardString(window->getGlfwWindow(), "");
    window->keyCallback(GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_TRUE(typed.empty());
    // One press with Shift, the three that paste nothing and one with the empty clipboard make
    // five. Pasting does not swallow the key.
    EXPECT_EQ(keys, 5) << "the key itself always goes on";

    // With text to paste but no callback to take it, the press must simply come through; there is
    // nothing to expect afterwards.
    window->registerCharacterCallback(nullptr);
    glfwSetClipboardString(window->getGlfwWindow(), "x");
    window->keyCallback(GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    test_window::clearCallbacks(window);
}

TEST(WindowHandlerTest, StandardAndCustomCursors) {
    WindowHandler* window = test_window::sharedWindow();
    // The window is shared, so this relies on every earlier user having left the arrow set, and
    // the last line of the test restores it for the same reason.
    ASSERT_EQ(window->getCursorType(), WindowHandler::ARROW_CURSOR);
    for (int32_t ignored : {4, -1, 0}) {
        window->setCursorType(ignored);
        EXPECT_EQ(window->getCursorType(), WindowHandler::ARROW_CURSOR) << ignored;
    }
    window->setCursorType(WindowHandler::CROSSHAIR_CURSOR);
    EXPECT_EQ(window->getCursorType(), WindowHandler::CROSSHAIR_CURSOR);
    // Only the custom picture needs a real window; the checks on the cursor type before this and
    // the reset after it run without one too.
    if (window->isOpen()) {
        // 16 x 16 pixels of four bytes each, 1024 in all.
        const std::vector<unsigned char> picture(16 * 16 * 4, 200);
        window->setCustomCursor(picture.data(), 16, 16);
        EXPECT_TRUE(window->hasCustomCursor());
        window->setCursorType(WindowHandler::CROSSHAIR_CURSOR);
        EXPECT_TRUE(window->hasCustomCursor());
        window->setCursorType(WindowHandler::VERTICAL_RESIZE_CURSOR);
        EXPECT_TRUE(window->hasCustomCursor()) << "stays allocated until replaced";
    }
    // A null picture drops the custom cursor. Choosing a standard type does not, as the checks
    // above show.
    window->setCustomCursor(nullptr, 0, 0);
    EXPECT_FALSE(window->hasCustomCursor());
    window->setCursorType(WindowHandler::ARROW_CURSOR);
}

TEST(WindowHandlerTest, TheShippedIconsAreTakenWithoutComplaint) {
    REQUIRE_TEST_WINDOW();
    const std::filesystem::path folder = std::filesystem::path(QUILLMARSH_SOURCE_DIR) / "data" / "icons";
    std::vector<WindowHandler::Icon> icons;
    // Capturing starts before the files are loaded, so a complaint from the PNG loader counts as
    // well as one from setIcons(). No fatal assertion may stand before the capture ends, or later
    // output would stay captured.
    testing::internal::CaptureStdout();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const PngLoader::Image image = PngLoader::loadPng(entry.path().string());
        WindowHandler::Icon icon;
        icon.height = static_cast<int32_t>(image.size());
        // An image without rows has no first row to measure, so its width is 0 instead of a read
        // past the end.
        icon.width = image.empty() ? 0 : static_cast<int32_t>(image[0].size());
        for (const auto& row : image) {
            // Flattens the rows, first to last, into one run of RGBA bytes.
            for (const Color& pixel : row) icon.pixels.insert(icon.pixels.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
        }
        icons.push_back(std::move(icon));
    }
    // An image that could not be read is left out, not read past.
    icons.push_back(WindowHandler::Icon{16, 16, {}});
    test_window::sharedWindow()->setIcons(icons);
    test_window::sharedWindow()->setIcons({});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
    // The deliberately empty icon claims 16 x 16 but holds no bytes, so it would fail the size
    // check below.
    icons.pop_back();
    // Without this an empty folder would pass, since the loop would have nothing to check.
    ASSERT_GE(icons.size(), 2u);
    for (const WindowHandler::Icon& icon : icons) {
        EXPECT_EQ(icon.width, icon.height);
        EXPECT_EQ(icon.pixels.size(), static_cast<size_t>(icon.width) * icon.height * 4);
    }
}

TEST(WindowHandlerTest, AFramebufferChangeReachesTheResizeCallbackWindowSizeFirst) {
    REQUIRE_TEST_WINDOW();
    WindowHandler* window = test_window::sharedWindow();
    std::vector<std::array<int, 4>> sizes;
    // The callback gets the window size first and the framebuffer size second.
    window->registerResizeCallback([&](int ww, int wh, int fw, int fh) { sizes.push_back({ww, wh, fw, fh}); });
    glfwSetWindowSize(window->getGlfwWindow(), 800, 600);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The window system applies a resize some time after the request, so events are polled until
    // the new width arrives. The five-second limit turns a resize that never comes into failed
    // expectations instead of a hang.
    while (window->getFrameBufferWidth() != 800 && std::chrono::steady_clock::now() < end) {
        window->handleInputs();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(window->getFrameBufferWidth(), 800);
    EXPECT_EQ(window->getFrameBufferHeight(), 600);
    EXPECT_EQ(window->getWindowWidth(), 800u);
    EXPECT_EQ(window->getWindowHeight(), 600u);
    ASSERT_FALSE(sizes.empty());
    // One request may be reported in several steps, so only the last report is compared.
    EXPECT_EQ(sizes.back(), (std::array<int, 4>{800, 600, 800, 600}));

    // The drawing test asserts 1200 x 675 on this same window. Waiting for the size to come back
    // keeps a late resize out of the tests that follow.
    glfwSetWindowSize(window->getGlfwWindow(), 1200, 675);
    const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (window->getFrameBufferWidth() != 1200 && std::chrono::steady_clock::now() < back) {
        window->handleInputs();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(window->getFrameBufferWidth(), 1200);
    EXPECT_EQ(window->getWindowHeight(), 675u);
    test_window::clearCallbacks(window);
}
