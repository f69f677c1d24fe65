// The latest information message addressed to the local player's creature,
// drawn in the middle of the screen for INFO_MESSAGE_TICKS steady ticks (five
// seconds of real time, paused game or not). A message may hold several
// lines; each is centred, 20 px below the one before, in the message's colour.
// The window has no background, never takes the pointer and never closes; its
// centre (a zero-size area) is where the first line goes.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;

class DebugInfoMessageMenu : public DebugInterfaceMenuI {
public:
    static constexpr uint32_t INFO_MESSAGE_TICKS = 500; // steady ticks a message stays
    static constexpr double LINE_SPACING = 20;          // px between the lines of one message

    explicit DebugInfoMessageMenu(HexWorld* world);
    ~DebugInfoMessageMenu() override;

    void draw() override;
    // Never takes the pointer, so the windows behind get it.
    bool checkFocus(HexDraw::vec2d) override { return false; }
    // The message stands over the world, at the screen's centre: a window
    // there (the action menu, a corpse's contents) is drawn over it.
    bool drawsUnderWindows() const override { return true; }

    // Whether the stored message is still shown at the current steady tick.
    bool isShowing() const;
    // The same at a given steady tick.
    bool isShowingAt(uint32_t steadyTick) const;
    const std::vector<std::string>& getLines() const { return lines; }
    const std::array<float, 3>& getColor() const { return color; }
    uint32_t getShownSinceTick() const { return shownSinceTick; }

    void processInfoMessageEvent(HexEvent* event);

private:
    std::vector<std::string> lines;       // of the latest message, in order
    std::array<float, 3> color{1, 1, 1};  // red, green, blue of the latest message
    uint32_t shownSinceTick = 0;          // steady tick at which the latest message arrived
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
