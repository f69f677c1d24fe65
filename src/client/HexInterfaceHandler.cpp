/*
 * Turns the pointer, the windows' hover announcements and the input actions into the player's
 * requests: selecting, targeting, walking, turning and moving items. Most announcement handlers
 * just store the latest state, and processInputActionEvent acts on it after fetching the newest
 * pick and slot. A drag runs over three events: the SELECT press records item, amount and source,
 * the first mouse move shows the item at the cursor, and the release chooses the request from what
 * lies under the pointer. Id 0 stands for no creature, item or container throughout.
 */
#include "client/HexInterfaceHandler.h"

#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/items/SlotHoverAnnouncer.h"
#include "graphics/view/HexDrawInterpolator.h"
#include "graphics/view/PointerPick.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "tasks/ItemGrabber.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <string>

namespace {

// Said when a drop onto a bag finds no place in it, in the colour of the item
// movement handler's refusals.
constexpr const char* NO_ROOM_IN_CONTAINER = "There's no room for it in there";
constexpr uint8_t NO_ROOM_R = 40;
constexpr uint8_t NO_ROOM_G = 185;
constexpr uint8_t NO_ROOM_B = 40;

// The steady clock does not jump when the system time is changed, so the gap measured between two
// presses stays true.
std::chrono::nanoseconds readSteadyClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

HexInterfaceHandler::HexInterfaceHandler(HexWorld* world)
    // Only the windows' announcements from now on say where the pointer is.
    : world(world), clock(readSteadyClock), adoptedSlotSerial(SlotHoverAnnouncer::getSerial()) {
    // Binds a member function to an event type. The callbacks hold this, so the handler must stay
    // at its address while the subscriptions live.
    auto subscribe = [this](HexEvent::EventType type, void (HexInterfaceHandler::*handler)(HexEvent*),
                            std::string_view label) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, label));
    };
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &HexInterfaceHandler::processCreatureControlEvent, subscriptionLabel());
    subscribe(HexEvent::INPUT_ACTION_EVENT, &HexInterfaceHandler::processInputActionEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_MOVE_EVENT, &HexInterfaceHandler::processMouseMoveEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_WORLD_MOVE_EVENT, &HexInterfaceHandler::processMouseWorldMoveEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_INVENTORY_SLOT_EVENT, &HexInterfaceHandler::processMouseInventorySlotEvent,
              subscriptionLabel());
    subscribe(HexEvent::ABILITY_SELECTED_SLOT_EVENT, &HexInterfaceHandler::processAbilitySelectedSlotEvent,
              subscriptionLabel());
    subscribe(HexEvent::MINI_MAP_POS_EVENT, &HexInterfaceHandler::processMiniMapPosEvent, subscriptionLabel());
    subscribe(HexEvent::MOUSE_OVER_MENU_EVENT, &HexInterfaceHandler::processMouseOverMenuEvent, subscriptionLabel());
    subscribe(HexEvent::TERRAIN_CREATURE_SELECTED_EVENT, &HexInterfaceHandler::processTerrainCreatureSelectedEvent,
              subscriptionLabel());
    subscribe(HexEvent::MENU_CREATURE_SELECTED_EVENT, &HexInterfaceHandler::processMenuCreatureSelectedEvent,
              subscriptionLabel());
    // A world loaded with its player already controls a creature before any window is built.
    if (const HexCreatureControlManager* control = world->getCreatureControlManager()) {
        // Without a control manager the id waits for the first control event.
        controlledCreature = control->getControlledCreatureId();
    }
}

// Destroys these subscriptions before any member goes, since their callbacks read and write the
// members.
HexInterfaceHandler::~HexInterfaceHandler() { subscriptions.clear(); }

// ---------------------------------------------------------------- announcements read

void HexInterfaceHandler::processCreatureControlEvent(HexEvent* event) {
    // On a server the remote players' control events are not this window's.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) {
        return;
    }
    controlledCreature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
}

// The cursor changes at the first move after the press and not at the press itself, so a plain
// click never shows the item. Clearing the flag makes it happen once per drag.
void HexInterfaceHandler::processMouseMoveEvent(HexEvent*) {
    if (!dragCursorPending) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeCursorCustomUpdateEvent(dragCursorGraphics(), 0, 0, dragAmount));
    dragCursorPending = false;
}

// Cell, face and point describe one pick and are stored together before anything is worked out
// from them; the creature pick needs all three.
void HexInterfaceHandler::processMouseWorldMoveEvent(HexEvent* event) {
    mouseCell = event->getValue<HexCoord>(HexEvent::POS);
    mouseFace = event->getValue<HexFace::Face>(HexEvent::TILE_FACE);
    mousePoint = event->getValue<std::array<float, 3>>(HexEvent::POS_XYZ);
    updateSelectedObjects();
}

// Container id 0 means that the pointer is on no slot; the index then has no meaning.
void HexInterfaceHandler::processMouseInventorySlotEvent(HexEvent* event) {
    mouseSlotContainer = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    mouseSlotIndex = event->getValue<int32_t>(HexEvent::CONTAINER_INDEX);
}

void HexInterfaceHandler::processAbilitySelectedSlotEvent(HexEvent* event) {
    abilitySlot = event->getValue<int32_t>(HexEvent::SLOT_NUM);
}

void HexInterfaceHandler::processMiniMapPosEvent(HexEvent* event) {
    mouseOverMinimap = event->getValue<bool>(HexEvent::VALID);
}

// The flag decides which of the two selections counts, so the selected creature is worked out
// again even though neither selection changed.
void HexInterfaceHandler::processMouseOverMenuEvent(HexEvent* event) {
    mouseOverWindow = event->getValue<bool>(HexEvent::VALID);
    updateSelectedCreature();
}

// Also receives the event that updateSelectedObjects posts: a creature picked on the terrain
// becomes the selected one by this way and is not set there directly.
void HexInterfaceHandler::processTerrainCreatureSelectedEvent(HexEvent* event) {
    terrainSelection = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    updateSelectedCreature();
}

void HexInterfaceHandler::processMenuCreatureSelectedEvent(HexEvent* event) {
    menuSelection = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    updateSelectedCreature();
}

// ---------------------------------------------------------------- picking and selection

uint64_t HexInterfaceHandler::topItemOf(const HexCoord& cell) {
    const HexTile tile = world->getTerrain()->getTile(cell);
    const auto& items = tile.getItems();
    // The last item in the tile's list counts as the one on top.
    return items.empty() ? 0 : items.back();
}

// The cell goes in as the one pointed at and comes out as the one the item lies in, which may be
// one level lower. The caller needs that second value as the source of a move.
uint64_t HexInterfaceHandler::findItemUnderMouse(HexCoord& cell) {
    const HexTile tile = world->getTerrain()->getTile(cell);
    if (tile.getProperty(HexTile::VISIBLE) == 0) {
        return 0;
    }
    // Items lying on a tile are reached only through its top face; a pointer on a side goes on to
    // the case below.
    if (mouseFace == HexFace::FACE_TOP && !tile.getItems().empty()) {
        return tile.getItems().back();
    }
    // The tile is the drawn body of an item lying one level lower, or one
    // that creatures walk through (flowers, a young crop): what lies on the
    // cell under it shows through, and the pointer meets this tile's top first.
    if (tile.getProperty(HexTile::ITEM_TILE) == 1 ||
        (mouseFace == HexFace::FACE_TOP && tile.getProperty(HexTile::PASSABLE_CREATURES) == 1)) {
        // With the pointer on an item tile at z 5 and an item lying at z 4, that item is returned
        // and the cell becomes z 4. If nothing lies there, the cell stays at z 5.
        const HexCoord below(cell.q, cell.r, cell.z - 1);
        const uint64_t item = topItemOf(below);
        if (item != 0) {
            cell = below;
        }
        return item;
    }
    return 0;
}

void HexInterfaceHandler::updateSelectedObjects() {
    const uint64_t creature = HexDrawInterpolator::findPickedCreature(world, mouseCell, mouseFace, mousePoint);
    uint64_t item = 0;
    if (world->getTerrain()->getTile(mouseCell).getProperty(HexTile::VISIBLE) != 0) {
        // Works on a copy, because findItemUnderMouse may move the cell down while mouseCell must
        // remain the cell the pointer meets: walking and dropping use it.
        HexCoord cell = mouseCell;
        item = findItemUnderMouse(cell);
    }
    // Creature and item are compared separately and announced only on a change, so moving the
    // pointer across one creature posts a single event. Leaving it announces 0.
    if (creature != pickedCreature) {
        pickedCreature = creature;
        EventHandler::addEvent(HexEvent::makeTerrainCreatureSelectedEvent(creature));
    }
    if (item != selectedItem) {
        selectedItem = item;
        EventHandler::addEvent(HexEvent::makeItemSelectedEvent(item));
    }
}

// Takes over the newest pick without waiting for its mouse event, so that a click acts on what is
// under the pointer now. Serial 0 counts as no pick yet, and a serial already adopted means there
// is nothing new.
void HexInterfaceHandler::adoptPointerPick() {
    const PointerPick::Pick& pick = PointerPick::get();
    if (pick.serial == 0 || pick.serial == adoptedPickSerial) {
        return;
    }
    adoptedPickSerial = pick.serial;
    mouseCell = pick.cell;
    mouseFace = pick.face;
    mousePoint = pick.point;
    updateSelectedObjects();
}

// The same for slots: a changed serial means that a window has announced something since the last
// look, even if it names the same slot again.
void HexInterfaceHandler::adoptHoveredSlot() {
    const uint64_t serial = SlotHoverAnnouncer::getSerial();
    if (serial == adoptedSlotSerial) {
        return;
    }
    adoptedSlotSerial = serial;
    const auto [containerId, index] = SlotHoverAnnouncer::getHoveredSlot();
    mouseSlotContainer = containerId;
    mouseSlotIndex = static_cast<int32_t>(index);
    // A slot lies only on a window.
    if (containerId != 0) {
        // Only ever set here and not cleared. A pointer that left a slot may still be on the
        // window, and MOUSE_OVER_MENU_EVENT tells when it is not.
        mouseOverWindow = true;
    }
}

// The terrain's and the windows' selections are kept side by side. With creature 7 picked on the
// terrain and none in the menu, entering a window announces 0, and leaving it brings 7 back
// without a new pick.
void HexInterfaceHandler::updateSelectedCreature() {
    const uint64_t candidate = mouseOverWindow ? menuSelection : terrainSelection;
    if (candidate == selectedCreature) {
        return;
    }
    selectedCreature = candidate;
    EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(candidate));
}

// ---------------------------------------------------------------- input actions

void HexInterfaceHandler::processInputActionEvent(HexEvent* event) {
    const auto action = static_cast<HexInputLibrary::Action>(event->getValue<int32_t>(HexEvent::INPUT_ACTION));
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    const auto mods = event->getValue<int32_t>(HexEvent::KEY_MODS);
    const bool pointerAction =
        action == HexInputLibrary::SELECT || action == HexInputLibrary::PATH_MOVE || action == HexInputLibrary::ACTION;
    // Runs before the branches below, which read the pointer state. Key repeats and actions that
    // do not use the pointer skip it.
    if (pointerAction && (keyAction == HexInputLibrary::KEY_PRESS || keyAction == HexInputLibrary::KEY_RELEASE)) {
        adoptPointerPick();
        adoptHoveredSlot();
    }

    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_PRESS) {
        const std::chrono::nanoseconds now = clock();
        // A zero time means that SELECT has not been pressed yet, so the first press cannot pass
        // for the second half of a double click.
        const bool firstPress = lastSelectPress.count() == 0;
        const std::chrono::nanoseconds since = now - lastSelectPress;
        // Stored at every press, including one that completes a double click. A third quick press
        // is therefore measured from the second and counts as another double click.
        lastSelectPress = now;
        // Must come before doubleClick, because grabItem uses the item and amount that this press
        // has just recorded.
        startDragging(mods);
        if (!firstPress && since < DOUBLE_CLICK_TIME) {
            doubleClick();
        }
    } else if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_RELEASE) {
        endDragging();
    } else if (action == HexInputLibrary::PATH_MOVE && keyAction == HexInputLibrary::KEY_RELEASE) {
        // Over the minimap the minimap window walks the player instead.
        if (mouseOverMinimap) {
            return;
        }
        // The modifiers are compared whole: no modifier walks, shift alone turns, and any other
        // combination does nothing.
        if (mods == 0) {
            EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(controlledCreature, mouseCell));
        } else if (mods == SHIFT_MODIFIER) {
            rotateTowardsMouse();
        }
    } else if (action == HexInputLibrary::PAUSE && keyAction == HexInputLibrary::KEY_RELEASE) {
        EventHandler::addEvent(HexEvent::makeGamePauseRequestEvent(controlledCreature));
    } else if (action == HexInputLibrary::CANCEL && keyAction == HexInputLibrary::KEY_RELEASE) {
        // Target 0 asks for no target.
        EventHandler::addEvent(HexEvent::makeTargetRequestEvent(controlledCreature, 0));
    }
}

// A creature other than the player's own takes precedence over an item in the same place. Over a
// window, on no creature or on the player's own, the double click grabs the item instead.
void HexInterfaceHandler::doubleClick() {
    if (mouseOverWindow || selectedCreature == 0 || selectedCreature == controlledCreature) {
        grabItem();
        return;
    }
    EventHandler::addEvent(HexEvent::makeTargetRequestEvent(controlledCreature, selectedCreature));
}

void HexInterfaceHandler::grabItem() {
    if (draggedItem == 0) {
        return;
    }
    // Where the inventory has no room the item stays where it was, and the
    // player is told why nothing happened.
    const auto inventory = static_cast<uint64_t>(
        static_cast<uint32_t>(world->getCreature(controlledCreature)
                                  ->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    // A creature without an inventory has nowhere to put the item, so nothing is sent.
    if (inventory == 0) {
        return;
    }
    putIntoContainer(draggedItem, dragAmount, inventory);
}

void HexInterfaceHandler::rotateTowardsMouse() {
    // Only the flat offset counts, so a cell straight above or below the creature gives (0, 0),
    // which has no direction to turn to.
    const HexCoord2d offset = HexCoord2d(mouseCell) - HexCoord2d(world->getCreature(controlledCreature)->getPos());
    if (offset == HexCoord2d(0, 0)) {
        return;
    }
    // The stop is posted ahead of the turn, so that a walk under way is asked to end first.
    EventHandler::addEvent(HexEvent::makeCreatureStopRequestEvent(controlledCreature));
    EventHandler::addEvent(
        HexEvent::makeCreatureRotateRequestEvent(controlledCreature, HexCoord2d::directionFromHexCoord2d(offset)));
}

// ---------------------------------------------------------------- dragging

void HexInterfaceHandler::startDragging(int32_t mode) {
    // The source is recorded at the press because the pointer state will have changed by the
    // release; endDragging compares the two and sends the source with its request. A source
    // container of 0 means that the item came from the terrain.
    dragSourceCell = mouseCell;
    // Reset first, so a press on nothing does not leave the item of an earlier drag behind.
    draggedItem = 0;
    dragSourceContainer = mouseSlotContainer;
    dragSourceSlot = mouseSlotIndex;
    // The slot is asked before the window, since a slot is itself on a window. Elsewhere on a
    // window there is nothing to pick up, and the terrain behind it must not be reached.
    if (mouseSlotContainer != 0) {
        draggedItem = world->getContainerManager()->getContainer(mouseSlotContainer)->getItemOnSlot(mouseSlotIndex);
    } else if (mouseOverWindow) {
        return;
    } else {
        // May move dragSourceCell one level down to where the item really lies.
        draggedItem = findItemUnderMouse(dragSourceCell);
    }
    if (draggedItem == 0) {
        return;
    }
    const int32_t stack = world->getItem(draggedItem)->getProperty(HexItem::CURRENT_STACK_SIZE);
    // For a stack of 7, shift takes 1, control takes (7 + 1) / 2 = 4, and anything else takes all
    // 7. Rounding up makes control on a single item take 1 and not 0.
    switch (mode) {
    case SHIFT_MODIFIER: dragAmount = 1; break;
    case CONTROL_MODIFIER: dragAmount = (stack + 1) / 2; break;
    default: dragAmount = stack; break;
    }
    dragCursorPending = true;
}

uint64_t HexInterfaceHandler::dragCursorGraphics() {
    const HexItem* item = world->getItem(draggedItem);
    // An item that stands for a tile shows as that tile.
    if (const int32_t tileId = item->getProperty(HexItem::TILE_ID); tileId != 0) {
        return static_cast<uint64_t>(
            static_cast<uint32_t>(HexTile::getTypeProperties(static_cast<uint32_t>(tileId))[HexTile::GRAPHICS]));
    }
    // The step through uint32_t keeps a negative value from being widened with its sign: -1
    // becomes 4294967295 and not the largest 64-bit number.
    return static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::GRAPHICS)));
}

// Gives the container that the item in the slot stands for: 0 when the slot is empty or the item
// is not a container.
uint64_t HexInterfaceHandler::containerItemOnSlot(uint64_t containerId, int32_t slot) {
    const uint64_t itemId = world->getContainerManager()->getContainer(containerId)->getItemOnSlot(slot);
    return itemId == 0 ? 0 : world->getItem(itemId)->getContainerId();
}

void HexInterfaceHandler::endDragging() {
    // If the mouse never moved, the cursor was never changed and only the pending change is
    // withdrawn. Otherwise the custom cursor is taken away again, whatever becomes of the item.
    if (dragCursorPending) {
        dragCursorPending = false;
    } else if (draggedItem != 0) {
        EventHandler::addEvent(HexEvent::makeCursorCustomUpdateEvent(0, 0, 0, 1));
    }
    if (draggedItem == 0) {
        return;
    }
    // Tested before any move: dropping on an ability slot assigns the item to it and posts no
    // request to move the item.
    if (abilitySlot != NO_ABILITY_SLOT) {
        EventHandler::addEvent(HexEvent::makeAbilitySlotSetItemRequestEvent(abilitySlot, draggedItem));
        return;
    }
    const bool fromContainer = dragSourceContainer != 0;
    if (mouseSlotContainer != 0) {
        // Released on the slot it came from, as after a plain click, so nothing is sent.
        if (fromContainer && mouseSlotContainer == dragSourceContainer && mouseSlotIndex == dragSourceSlot) {
            return;
        }
        // A container lying in the target slot receives the item; without this test the two would
        // be asked to change places.
        if (const uint64_t inner = containerItemOnSlot(mouseSlotContainer, mouseSlotIndex); inner != 0) {
            dropIntoContainerItem(inner);
            return;
        }
        const auto targetSlot = static_cast<uint32_t>(mouseSlotIndex);
        if (fromContainer) {
            EventHandler::addEvent(HexEvent::makeItemSwapRequestEvent(
                controlledCreature, draggedItem, dragSourceContainer, static_cast<uint32_t>(dragSourceSlot),
                mouseSlotContainer, targetSlot, dragAmount));
        } else {
            EventHandler::addEvent(HexEvent::makeItemPickRequestEvent(controlledCreature, draggedItem, dragSourceCell,
                                                                      mouseSlotContainer, targetSlot, dragAmount));
        }
        return;
    }
    // On a window but not on a slot the drag is given up. This has to come before the terrain
    // cases, or the item would be dropped on the cell behind the window.
    if (mouseOverWindow) {
        return;
    }
    if (fromContainer) {
        EventHandler::addEvent(HexEvent::makeItemDropRequestEvent(controlledCreature, draggedItem, dragSourceContainer,
                                                                  static_cast<uint32_t>(dragSourceSlot), mouseCell,
                                                                  mouseFace, dragAmount));
        return;
    }
    // Released on the item's own cell, so there is nothing to move.
    if (mouseCell == dragSourceCell) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeItemDragRequestEvent(controlledCreature, draggedItem, dragSourceCell,
                                                              mouseCell, mouseFace, dragAmount));
}

void HexInterfaceHandler::dropIntoContainerItem(uint64_t containerId) {
    HexContainerManager* containers = world->getContainerManager();
    if (containers == nullptr) {
        return;
    }
    // The server's world holds every container; a client learns the slots
    // of a carried bag only when it asks for them.
    if (containers->getContainer(containerId)->getNumSlots() != 0 || world->isServer()) {
        putIntoContainer(draggedItem, dragAmount, containerId);
        return;
    }
    // The item and amount are copied, because another press may overwrite draggedItem and
    // dragAmount before the answer arrives. There is room for one waiting drop: a newer one takes
    // the place of the older.
    pendingDrop = {draggedItem, dragAmount, containerId};
    pendingDropWatch = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CONTAINER_INFO_EVENT, HexEvent::CONTAINER_ID, containerId,
        [this](HexEvent*) {
            // Only the first answer finishes the drop; the watch stays until the next one replaces it.
            if (pendingDrop.containerId == 0) return;
            const PendingDrop drop = pendingDrop;
            // Emptied before the move, so another CONTAINER_INFO_EVENT for this container cannot
            // put the item in a second time.
            pendingDrop = {};
            putIntoContainer(drop.itemId, drop.amount, drop.containerId);
        },
        subscriptionLabel());
    // Posted only after the watch is in place, so the answer cannot come before anyone listens for
    // it.
    EventHandler::addEvent(HexEvent::makeContainerInfoRequestEvent(containerId));
}

void HexInterfaceHandler::putIntoContainer(uint64_t itemId, int32_t amount, uint64_t containerId) {
    const HexItem* item = world->getItem(itemId);
    const bool stackable = item->getProperty(HexItem::MAX_STACK_SIZE) > 1;
    // A stack to join is looked for only when the item can stack at all.
    const bool stacks = stackable && !ItemGrabber::getTargetStack(
                                          containerId, static_cast<uint64_t>(item->getProperty(HexItem::TYPE)), world)
                                          .empty();
    const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    // An item that joins a stack needs no free slot, so the search for one is skipped: a bag with
    // every slot taken still passes if it holds a fitting stack. Otherwise some container must
    // offer a slot of the item's type, and a result of 0 leads to the refusal.
    if (!stacks && ItemGrabber::getGrabTargetContainer(containerId, slotType, world).first == 0) {
        EventHandler::addEvent(
            HexEvent::makeInfoMessageEvent(controlledCreature, NO_ROOM_IN_CONTAINER, NO_ROOM_R, NO_ROOM_G, NO_ROOM_B));
        return;
    }
    ItemGrabber::moveItemToContainer(world->getCreature(controlledCreature), item, amount, containerId, world);
}
