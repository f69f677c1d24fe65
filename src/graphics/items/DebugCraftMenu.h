// The "Crafting" window that a crafting ability opens: every recipe of one
// crafting list, a row each, drawn as its input icons and mana costs joined
// by plus signs, an arrow and its output icons. The list scrolls with a
// scroll bar or the wheel; a click on a row sends CRAFT_REQUEST_EVENT for
// that recipe and the window stays open. Whether the recipe can be made is
// the crafting manager's decision on the server, which answers the player;
// the list is not filtered here.
//
// The craft window handler owns it, places it and closes it when the item
// that carries the ability goes out of reach.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class DebugScrollBar;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugCraftMenu : public DebugMovableMenu {
public:
    static constexpr int32_t ROW_HEIGHT = 50;
    static constexpr int32_t LIST_TOP = 15; // from the window's top edge to the first row
    // Text and outline colours of mana costs, by ManaColor.
    static const std::array<std::array<float, 3>, 5> mana_colors;
    static const std::array<std::array<float, 3>, 5> mana_outline_colors;

    DebugCraftMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId, uint64_t abilityId,
                   uint64_t itemId, uint64_t craftListId);
    ~DebugCraftMenu() override;

    HexDraw::vec2d getDefaultSize() override { return {520, 565}; }
    void drawMenuContent() override;
    std::string getName() override { return "Crafting"; }
    std::string getDescription() override { return "Shows available recipes and lets you craft items."; }
    bool hasSelection() const override;

    int32_t getMaxShownEntries() const;
    void updateScrollBar();
    void processMouseMoveEvent(HexEvent* event);
    void processMouseScrollEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

    int32_t getHoveredRow() const { return hoveredRow; }
    uint64_t getAbilityId() const { return abilityId; }
    uint64_t getItemId() const { return itemId; }
    DebugScrollBar& getScrollBar() { return *scrollBar; }

private:
    void drawCrafts();
    void drawCraft(uint64_t craftId, bool selected, int32_t row);
    void drawItemIcon(uint64_t itemTypeId, int32_t count);
    void drawPlus();
    void drawArrow();

    uint64_t creatureId;   // the crafting (controlled) creature
    uint64_t abilityId;    // the crafting ability that opened the window
    uint64_t itemId;       // the item that carries the ability
    uint64_t craftListId;  // the list whose recipes are shown
    std::unique_ptr<DebugScrollBar> scrollBar;
    int32_t hoveredRow = -1; // visible row under the pointer from the top, -1 none
    int32_t pressedRow = -1; // the row the last SELECT press landed on, -1 none
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
