// The context menu of the world view: pressing ACTION (the right button)
// opens, at the pointer, a column of labelled buttons listing what the
// controlled creature can do with what lies under the pointer (a tile, a
// creature, an item on the ground, the item of an inventory or container
// slot, a position on the minimap); releasing SELECT over a button carries
// the action out as request events ("Look", "Attack", "Use on" ...), which the
// world's managers check and handle, on the server when this is a client.
// "Use on" keeps the item's aimed abilities pending and shows the crosshair;
// the next SELECT release hands them to the target resolver. "Add marker"
// turns the menu into a grid of minimap marker buttons.
//
// The menu learns everything from events and the world's getters and changes
// nothing itself. Choosing the actions and laying the buttons out are plain
// computations (updateMenu, the layout fields), testable without a window;
// draw is the thin GL part.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugActionMenu : public DebugInterfaceMenuI {
public:
    enum Action : uint32_t {
        LOOK = 0,
        INFO = 1,
        ATTACK = 2,
        USE = 3,
        USE_ON = 4,
        OPEN = 5,
        CRAFT = 6,
        EDIT = 7,
        MOVE_TO = 8,
        ADD_MARKER = 9,
        MARKER = 10,
        REMOVE_MARKER = 11,
        USE_AS_PRIMARY_WEAPON = 12,
        READ = 13,
        RENAME = 14,
    };

    // Where the marker grid finds the selectable marker types and the sprite
    // a rotating marker shows at a camera angle: the minimap marker manager,
    // unless a source is set here (tests offer their own marker types).
    struct MarkerSource {
        std::function<std::vector<uint64_t>()> allMarkerIds;
        std::function<uint64_t(uint64_t markerType, int32_t angle)> rotatedMarker;
    };
    static void setMarkerSource(MarkerSource source);

    static constexpr int32_t BUTTON_HEIGHT = 30;
    static constexpr int32_t MARKER_BUTTON_SIZE = 27;

    DebugActionMenu(HexWorld* world, DebugInterface* interface, uint64_t controlledCreatureId);
    ~DebugActionMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    using DebugInterfaceMenuI::setBorders;
    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override;

    // Chooses the actions for what the menu copied when it opened, lays the
    // buttons out and opens the menu when anything was chosen.
    void updateMenu();
    void addButton(Action action);
    bool isTopTileUsable(const HexCoord& tile) const;
    std::array<double, 4> getMenuSkinBorderSize() const;
    void executeAction(Action action, uint64_t customId);
    void executeTargetSelectionAbility();
    void placeMarkerButtons();

    static std::string getLabel(Action action);

    // ---- Event handlers.
    void processCreatureControlEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processMouseWorldMoveEvent(HexEvent* event);
    void processMouseInventorySlotEvent(HexEvent* event);
    void processCreatureSelectedEvent(HexEvent* event);
    void processItemSelectedEvent(HexEvent* event);
    void processAbilitySelectedSlotEvent(HexEvent* event);
    void processMiniMapPosEvent(HexEvent* event);
    void processCameraAngleEvent(HexEvent* event);
    void processMouseOverMenuEvent(HexEvent* event);

    bool isOpen() const { return open; }
    int32_t getMenuWidth() const { return menuWidth; }
    // The shown actions in display order, with their buttons' centres.
    std::vector<std::pair<Action, HexDraw::vec2d>> getActiveActions() const;
    const std::vector<uint64_t>& getPendingTargetAbilities() const { return pendingTargetAbilities; }
    uint64_t getMenuItem() const { return menuItem; }
    uint64_t getMenuCreature() const { return menuCreature; }

private:
    // Minimap state as MINI_MAP_POS_EVENT reports it.
    struct MinimapState {
        bool valid = false;
        HexCoord pos;
        bool markerSelected = false;
        HexCoord markerPos;
    };

    void createButtons();
    void createMarkerButtons();
    void openMenu();
    void layOut();
    void drawActionButton(DebugButton* button, const std::string& label);
    void drawMarkerButton(DebugButton* button, uint64_t markerId);
    void drawBackground();
    void postSelfUse(uint64_t abilityId);
    void look();
    void use();
    double getSkinScale() const;

    DebugInterface* interface;            // the owner; the screen size
    int32_t cameraAngle = 60;             // degrees
    bool open = false;
    uint64_t controlledCreature;
    HexDraw::vec2d mousePos;              // interface pixels
    HexCoord pointedTile;                 // under the pointer in the world view
    HexFace::Face pointedFace = HexFace::FACE_TOP;
    HexCoord menuTile;                    // copied when the menu opened
    HexFace::Face menuFace = HexFace::FACE_TOP;
    uint64_t slotContainer = 0;           // inventory or container slot under the pointer, 0 none
    uint32_t slotIndex = 0;
    uint64_t selectedItem = 0;            // from ITEM_SELECTED_EVENT
    uint64_t selectedCreature = 0;        // from CREATURE_SELECTED_EVENT
    uint64_t weaponContainer = 0;         // slot container copied when the menu opened
    int32_t weaponSlot = 0;
    uint64_t menuItem = 0;                // what the open menu acts on
    uint64_t menuCreature = 0;
    int32_t selectedAbilitySlot = -1;     // ability bar slot under the pointer, -1 none
    MinimapState minimap;
    MinimapState menuMinimap;             // copied when the menu opened
    bool mouseOverMenu = false;
    bool openedOverMenu = false;          // copied when the menu opened
    // Opened on a pick newer than the last announced one: the selection
    // that the interface handler announces for that pick, queued behind the
    // click, still fills the menu until it is first drawn.
    bool awaitingSelection = false;
    std::vector<uint64_t> pendingTargetAbilities; // "Use on" abilities awaiting the second click
    int32_t menuWidth = 140;              // pixels
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<Action, std::string> labels;
    std::map<Action, std::unique_ptr<DebugButton>> actionButtons;
    std::vector<std::unique_ptr<DebugButton>> markerButtons;
    std::vector<std::pair<DebugButton*, Action>> activeList; // shown now, in order; owns nothing
    const DebugButton* pressedButton = nullptr; // the entry the last SELECT press landed on; owns nothing
};
