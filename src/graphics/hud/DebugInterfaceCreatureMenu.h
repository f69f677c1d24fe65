// The battle list ("Battle"): the creatures the renderer drew in the last
// frame (VISIBLE_CREATURES_EVENT), except the player's own, as 30 px entries
// with sprite, life bar and name. The list keeps the order in which creatures
// first appeared; one that leaves and comes back goes to the end. Pointing at
// an entry selects that creature for the rest of the interface
// (MENU_CREATURE_SELECTED_EVENT); a SELECT press on the list asks the server
// to make the pointed creature (or none, 0) the player's target
// (TARGET_REQUEST_EVENT). The selected entry is outlined yellow, the target's
// red; the wheel scrolls.
//
// Pointing reads the rows of the last frame drawn, not the list itself. The
// renderer's list of the creatures it drew in a frame is read in the next
// tick, before that tick's input: a creature that left the view in the
// frame the player saw moves the rows under it up before a click that came
// with a pointer move is read, and the click would take the creature of the
// next row. Until the window is first drawn, pointing reads the list.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugResizableMenu.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;

class DebugInterfaceCreatureMenu : public DebugResizableMenu {
public:
    static constexpr int32_t ENTRY_HEIGHT = 30; // px

    DebugInterfaceCreatureMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugInterfaceCreatureMenu() override;

    using DebugResizableMenu::setBorders;
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    HexDraw::vec2d getDefaultSize() override { return {200, 175}; }
    void drawMenuContent() override;
    std::string getName() override { return "Battle"; }
    std::string getDescription() override;
    bool hasSelection() const override;

    // The entry's creature under the point, 0 when none: geometry on the area and
    // the rows of the last frame drawn (the list itself before the first).
    uint64_t creatureAt(int32_t x, int32_t y) const;
    // Re-runs the pointing with the stored pointer, as every draw does.
    void updateSelectedCreature();

    const std::vector<uint64_t>& getCreatureIds() const { return creatureIds; }
    uint64_t getHoveredCreatureId() const { return hoveredCreatureId; }
    uint64_t getSelectedCreatureId() const { return selectedCreatureId; }
    uint64_t getTargetId() const { return targetId; }
    uint64_t getMainCreatureId() const { return mainCreatureId; }
    int32_t getScrollOffset() const { return scrollOffset; }
    int32_t getShownEntries() const { return shownEntries; }

    void processCreatureControlEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processMouseScrollEvent(HexEvent* event);
    void processCreatureSelectedEvent(HexEvent* event);
    void processTargetSetEvent(HexEvent* event);
    void processVisibleCreaturesEvent(HexEvent* event);

private:
    // The ids of the entries that fit from the scroll offset, top to bottom.
    std::vector<uint64_t> shownCreatureIds() const;
    void hover(uint64_t creatureId);
    void drawCreatureEntry(HexCreature* creature, double x0, double y);
    void drawCreatureLifeBar(HexCreature* creature, double x0, double y);
    void drawHighlights();

    uint64_t mainCreatureId;        // the creature this client controls; never listed
    uint64_t hoveredCreatureId = 0; // entry under the pointer
    uint64_t selectedCreatureId = 0; // from CREATURE_SELECTED_EVENT
    uint64_t targetId = 0;           // the main creature's target
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t scrollOffset = 0;  // index of the first shown entry
    int32_t shownEntries = 0;  // entries that fit the area
    std::vector<uint64_t> creatureIds; // list order
    std::optional<std::vector<uint64_t>> drawnRows; // the last frame's entries, top to bottom; none before it
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
