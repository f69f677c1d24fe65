// The status window: the condition of the creature the local player
// controls as eight bars (health, stamina, the five manas, nutrition), each
// with the blocked share of its maximum, the creature's status effects as
// hexagonal icons under the bars, and after a short hover a tooltip with the
// exact numbers of the bar or the descriptions of the icon under the
// pointer. It reads the creature from the world at every draw and keeps no
// copies; it follows the controlled creature through CREATURE_CONTROL_EVENT
// and grows downward as rows of icons are added.
//
// The interface layout builds it for the controlled creature (default size
// 200 × 260) and its window selector opens and closes it.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/status/ConditionRows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugStatusMenu : public DebugMovableMenu {
public:
    static constexpr int NUM_BARS = 8;
    static constexpr int NUTRITION_BAR = 7;
    // A tooltip shows after more than this many steady ticks over one thing.
    static constexpr uint32_t TOOLTIP_DELAY = 40;

    DebugStatusMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugStatusMenu() override;

    using DebugMovableMenu::setBorders;
    HexDraw::vec2d getDefaultSize() override { return {200, 260}; }
    void updateSize() override;
    void drawMenuContent() override;
    std::string getName() override { return "Status"; }
    std::string getDescription() override {
        return "Shows your health, stamina, mana and active status effects.";
    }
    bool hasSelection() const override { return hoveredBar >= 0 || hoveredIcon != 0; }

    void processCreatureControlEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);

    // The bar row under a pointer at (x, y), or -1: rows of 25 px from 15 px
    // under the top edge, strictly between the left and right edges.
    static int hoveredBarAt(int32_t minX, int32_t maxX, int32_t maxY, int32_t x, int32_t y);
    // The tooltip lines of a bar for its values as read.
    static std::vector<std::string> barTooltipTexts(int bar, int32_t current, int32_t maximum, int32_t blocked);
    // The icon centres in interface pixels, for count icons.
    std::vector<HexDraw::vec2d> getEffectIconPositions(int count) const;
    // The lines the tooltip would show now, whether or not its delay has passed.
    std::vector<std::string> currentTooltipTexts() const;
    // Whether the tooltip shows now: something hovered for more than the delay.
    bool isTooltipShown() const;

    uint64_t getCreatureId() const { return creatureId; }
    int getHoveredBar() const { return hoveredBar; }
    uint64_t getHoveredIcon() const { return hoveredIcon; }

    // The status window's bar row: number at the left, bar to the right.
    void drawInfoBar(int32_t current, int32_t maximum, int32_t blocked, HexDraw::vec2d position,
                     const ConditionRows::Color3& fill, const ConditionRows::Color3& frame, bool withNumber);

private:
    void drawEffects();
    void drawTooltip();
    static void fillHexagon();
    static void drawHexagon();

    uint64_t creatureId;              // the creature whose condition is shown
    int hoveredBar = -1;              // 0 to 7, -1 none
    uint64_t hoveredIcon = 0;         // sprite id of the hovered effect icon, 0 none
    uint32_t hoverStart = 0;          // steady tick at which the hovered bar or icon last changed
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    HexDraw::vec2d mousePosition{0, 0}; // last pointer position, interface pixels
};
