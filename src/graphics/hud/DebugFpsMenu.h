// The frame-rate counter in the bottom-right corner: the rate over the last
// 29 frame intervals, with two decimals ("57.99"), drawn light grey with its
// bottom-right corner at the area's (maxX, minY). It starts hidden; each
// release of FPS_TOGGLE (F12) shows or hides it. Every draw records the frame
// whether shown or not, so the first value shown is already an average. The
// window never takes the pointer, never closes and takes no room from new
// windows.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;

class DebugFpsMenu : public DebugInterfaceMenuI {
public:
    static constexpr int RING_SIZE = 30; // frame times kept: 29 intervals

    explicit DebugFpsMenu(HexWorld* world);
    ~DebugFpsMenu() override;

    // Records the frame and, when shown, draws the rate.
    void draw() override;
    bool checkFocus(HexDraw::vec2d) override { return false; }

    // Stores one frame time in the ring; draw does this with the clock's time.
    void recordFrame(std::chrono::steady_clock::time_point time);
    // The rate over the ring: 29 frames divided by the newest minus the oldest time.
    double getRate() const;
    bool isShown() const { return shown; }

    // The counter's text: whole part, ".", hundredths as two digits, both truncated.
    static std::string formatRate(double rate);

    void processInputActionEvent(HexEvent* event);

private:
    bool shown = false;
    int ringIndex = 0; // slot that takes the next frame time; it holds the oldest
    std::array<std::chrono::steady_clock::time_point, RING_SIZE> frameTimes;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
