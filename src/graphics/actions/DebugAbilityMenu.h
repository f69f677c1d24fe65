// The ability bar: one row of hexagonal slots along the top of the screen,
// one per entry of the player's shortcut list (HexAbilityShortcutManager),
// each showing an ability of the controlled creature, an item the player put
// on the bar, or a darkened ghost of an item that is gone. A slot shows the
// remaining cooldown as a partial outline, a red cross over an active toggle
// ability and its key number; the slot under the pointer is outlined and,
// after a short wait, described by a tooltip.
//
// The number keys and clicks use slots: an ability without a target leaves
// at once as ABILITY_USE_REQUEST_EVENT for the controlled creature; one that
// needs a tile, creature or item, and an item shortcut, first arm the
// target selection (crosshair), and the next SELECT press aims it. A SELECT
// press on a slot starts dragging its shortcut; the release swaps it with
// another slot or takes it off the bar. The bar changes nothing in the
// world itself: the ability manager checks and carries out the requests.
//
// The shortcut list belongs to the world and survives every rebuild of the
// bar; the bar keeps only what it shows and the state of the pointer, the
// drag and the target selection. What the pure parts compute (layout, hover,
// cooldown fraction, tooltip lines) is public, so that it is testable without
// a window; draw is the thin GL part.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "client/HexInputLibrary.h"
#include "control/HexAbilityShortcutManager.h"
#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "graphics/interface/DebugInterfaceMenuI.h"
#include "graphics/interface/TooltipDrawer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexAbility;
class HexCreature;
class HexEvent;
class HexWorld;

class DebugAbilityMenu : public DebugInterfaceMenuI {
public:
    struct AbilityBarSlot {
        uint64_t abilityId = 0;     // ability bound to the slot, 0 for none
        uint64_t itemId = 0;        // item bound as an item shortcut, 0 for none
        uint64_t ghostItemType = 0; // item type shown darkened when the shortcut found nothing, else 0
        HexDraw::vec2d center;      // in interface pixels
    };

    // Radius of a slot's hexagon and the pointer distance that hovers it, px.
    static constexpr double SLOT_RADIUS = 30;
    static constexpr double SLOT_SPACING = 60;
    // Steady ticks the pointer rests on a slot before its tooltip shows.
    static constexpr uint32_t TOOLTIP_DELAY = 41;

    DebugAbilityMenu(HexWorld* world, uint64_t creatureId, DebugInterface* interface);
    ~DebugAbilityMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    using DebugInterfaceMenuI::setBorders;
    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override;

    // ---- The refresh: lists what the creature can put on the bar, binds
    // the shortcut list to it and lays the slots out.
    void updateAbilities();
    void subscribe_to_creature_events();
    void updateAbilitiesSubscriptions();
    std::vector<uint64_t> getInventoryItems(uint64_t containerId) const;
    std::vector<uint64_t> getItemUseOnAbilities(uint64_t itemId) const;
    std::vector<HexAbilityShortcutManager::AvailableAbility>
    collectAvailableAbilities(const HexCreature* creature, const std::vector<uint64_t>& items) const;
    std::vector<HexAbilityShortcutManager::AvailableItem>
    collectShortcutItems(const std::vector<uint64_t>& items) const;
    bool isItemInContainer(uint64_t itemId, uint64_t containerId) const;
    bool isItemInMainCreatureInventory(uint64_t itemId) const;

    // ---- Input and target selection.
    void abilityUseAction(int32_t slot);
    void setAbilityInTargetSelection(uint64_t abilityId);
    void setItemShortcutInTargetSelection(int32_t slot, uint64_t itemId);
    void clearTargetSelection();
    bool isTargetSelectionKey(HexInputLibrary::Action action) const;
    void sendAbilityUseEvent(uint64_t abilityId, const HexCoord& pos, HexFace::Face face, uint64_t targetId);

    // ---- What a frame shows, computed without GL.
    // The slot whose centre is closer than SLOT_RADIUS to the point, -1 for none.
    int32_t findSlotAt(HexDraw::vec2d point) const;
    // The share of the outline the cooldown covers, none when no cooldown shows.
    std::optional<double> getCooldownFraction(int32_t slot) const;
    // The tooltip of a slot (empty for an empty slot or one outside the bar),
    // whatever the hover wait.
    std::vector<TooltipDrawer::Line> buildTooltipLines(int32_t slot) const;
    // Whether the slot holds a toggle ability last reported switched on (the red cross).
    bool isToggleShownActive(int32_t slot) const;
    // Whether the tooltip of the hovered slot shows: from the TOOLTIP_DELAY-th
    // steady tick after the pointer entered it, for as long as it rests there.
    bool isTooltipDue() const;
    // The key label of a slot: "1" to "9", "0" for the tenth, none beyond.
    static std::string getKeyLabel(int32_t slot);

    // ---- Event handlers.
    void processCreatureControlEvent(HexEvent* event);
    void processCreatureSelectedEvent(HexEvent* event);
    void processAbilityUpdateEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processMouseWorldMoveEvent(HexEvent* event);
    void processMouseInventorySlotEvent(HexEvent* event);
    void processAbilitySlotSetItemRequestEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processInventoryInfoEvent(HexEvent* event);
    void processAbilityInfoEvent(HexEvent* event);
    void processAbilityStateEvent(HexEvent* event);

    const std::vector<AbilityBarSlot>& getSlots() const { return slots; }
    uint64_t getCreatureId() const { return creatureId; }
    int32_t getHoveredSlot() const { return hoveredSlot; }
    uint64_t getTargetAbility() const { return targetAbility; }
    const std::vector<uint64_t>& getTargetCandidates() const { return targetCandidates; }
    int32_t getTargetSlot() const { return targetSlot; }
    int32_t getDragSlot() const { return dragSlot; }

private:
    // The slot's entry when the index lies on the bar, else null: a refresh
    // may shorten the bar while the hovered index still points past its end.
    const AbilityBarSlot* slotAt(int32_t slot) const;
    void subscribeAbility(uint64_t abilityId);
    void subscribeInventoryAbilities(uint64_t containerId, int depth);
    void releaseDragCursor();
    void selectPressed();
    // Takes the cell, face and creature under the pointer from the
    // renderer's pick, for a click read before the announcements of the
    // pointer's move that came with it.
    void adoptPointerPick();
    void selectReleased();
    uint64_t itemSpriteId(uint64_t itemId) const;
    void drawSlot(int32_t index);
    void drawTooltip();

    DebugInterface* interface; // the interface manager; the screen size
    uint64_t creatureId;       // the controlled creature whose abilities the bar shows
    int32_t mouseX = 0;        // pointer, interface pixels
    int32_t mouseY = 0;
    HexCoord mouseWorldPos;                      // world tile under the pointer
    HexFace::Face mouseFace = HexFace::FACE_TOP; // face of that tile under the pointer
    int32_t hoveredSlot = -1;                    // slot under the pointer, -1 none
    uint64_t targetAbility = 0;                  // ability armed for target selection
    std::vector<uint64_t> targetCandidates;      // use-on abilities of an armed item shortcut
    int32_t targetSlot = -1;                     // slot whose use armed the selection
    uint32_t hoverStartTick = 0;                 // steady tick at which hoveredSlot last changed
    uint64_t mouseContainer = 0;                 // container of the inventory slot under the pointer, 0 none
    uint32_t mouseContainerSlot = 0;             // that slot's index
    uint64_t selectedCreature = 0;               // creature the pointer designates, 0 none
    int32_t dragSlot = -1;                       // slot a SELECT press started on, -1 no drag
    std::map<uint64_t, int32_t> abilityStates;   // toggle ability -> last state (0 off)
    std::vector<AbilityBarSlot> slots;
    std::vector<std::unique_ptr<EventSubscription>> permanentSubscriptions;
    std::vector<std::unique_ptr<EventSubscription>> creatureSubscriptions;
    std::vector<std::unique_ptr<EventSubscription>> abilitySubscriptions;
    std::unique_ptr<EventSubscription> controlRefresh;    // pending refresh after a change of control
    std::unique_ptr<EventSubscription> inventoryRefresh;  // pending refresh after inventory news
    std::map<HexInputLibrary::Action, int32_t> keyStates; // last KEY_ACTION per ability key
};
