// The one game window of a test process, opened on first use (1200 x 675,
// like the game's) and kept until the process ends: opening a GL window costs
// time, and tests that only inject input through its callbacks share it.
// Without a display it exists without a window (isOpen() false); its
// callbacks still forward what a test injects. Tests that draw or read the
// window back skip then.
#pragma once

#include "graphics/window/WindowHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace test_window {

inline bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

inline WindowHandler* sharedWindow() {
    static std::unique_ptr<WindowHandler> window = [] {
        // Without a display the window prints why it could not open.
        testing::internal::CaptureStdout();
        auto opened = std::make_unique<WindowHandler>(1200, 675, "Quillmarsh tests");
        testing::internal::GetCapturedStdout();
        return opened;
    }();
    return window.get();
}

// Empties the window's callbacks, so that nothing a finished test registered
// is called by a later poll.
inline void clearCallbacks(WindowHandler* window) {
    window->registerKeyCallback(nullptr);
    window->registerCharacterCallback(nullptr);
    window->registerCursorPosCallback(nullptr);
    window->registerMouseButtonCallback(nullptr);
    window->registerScrollCallback(nullptr);
    window->registerResizeCallback(nullptr);
}

} // namespace test_window

// Skips the test without a display; with one, the window must be open.
#define REQUIRE_TEST_WINDOW()                                                                             \
    do {                                                                                                  \
        if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";                  \
        ASSERT_TRUE(test_window::sharedWindow()->isOpen()) << "DISPLAY is set, yet no window opened on it"; \
    } while (false)
