// The ruler window: "-", the number of levels above the controlled creature up
// to which the world is drawn, and "+", in one row of a 160 x 60 window opened
// in the middle of the screen. While it exists the renderer draws up to the
// creature's height plus that number (SET_DRAW_HEIGHT_OVERRIDE_EVENT VALID 1);
// its destruction hands the height back to the renderer (VALID 0), so every
// way the window ends clears the override. The value stays within -63..63 and
// changes on the SELECT release over a button.
//
// DebugRulerMenuHandler creates and destroys it. Main thread only.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;

class DebugRulerMenu : public DebugMovableMenu {
public:
    static constexpr int32_t MAX_LEVELS = 63;

    DebugRulerMenu(HexWorld* world, DebugInterface* interface, int32_t levelsAbove);
    ~DebugRulerMenu() override;

    void drawMenuContent() override;
    std::string getName() override { return "Ruler"; }
    bool hasSelection() const override;

    // Adds delta, clamps, and posts the override (also when the clamp kept the value).
    void changeLevelsAbove(int32_t delta);
    int32_t getLevelsAbove() const { return levelsAbove; }
    bool isMouseOnDecreaseButton() const;
    bool isMouseOnIncreaseButton() const;
    // "+3", "+0", "-2".
    static std::string formatLevels(int32_t levels);

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

private:
    double mouseX = 0; // last pointer position, interface px
    double mouseY = 0;
    int32_t levelsAbove; // -63..63
    int32_t pressedButton = 0; // the button the last SELECT press landed on: -1 "-", 1 "+", 0 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
