/*
 * Lays out, draws and hit-tests the slots of one container. updateSlots derives offsets from the
 * slot count, and updateCenter adds the centre to give slotPositions, which both the drawing and
 * the pointer test use, so what is seen and what is hit agree. A pointer move sets the hovered
 * container and index, announces a change and restarts the tooltip's delay. A change of container
 * must set the id first, then subscribe, then update the slots.
 */
#include "graphics/items/DebugInventoryPanel.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/TooltipDrawer.h"
#include "graphics/items/CreatureInventory.h"
#include "graphics/items/ItemSlotDrawing.h"
#include "graphics/items/SlotHoverAnnouncer.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"

#include <string>

#include <GL/gl.h>

// The container must exist already, since updateSlots reads its slot count. Pictures are looked up
// from kind 1 on, as kind 0 has no file name.
DebugInventoryPanel::DebugInventoryPanel(HexWorld* world, DebugInterface* interface, uint64_t creatureId,
                                         uint64_t containerId)
    : world(world), interface(interface), creatureId(creatureId), containerId(containerId) {
    for (std::size_t kind = 1; kind < SLOT_BACKGROUND_NAMES.size(); ++kind) {
        slotSprites[kind] = SpriteManager::getInstance()->getImageId(std::string(SLOT_BACKGROUND_NAMES[kind]));
    }
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscribeToContainer();
    updateSlots();
}

DebugInventoryPanel::~DebugInventoryPanel() {
    // A panel that goes from under the pointer takes its slot with it: the
    // listeners would otherwise keep a slot no window shows.
    if (hoveredContainer != 0) {
        // The fields are cleared before the announcement, so that a listener asking this panel
        // meanwhile is told that nothing is selected.
        hoveredContainer = 0;
        hoveredIndex = 0;
        SlotHoverAnnouncer::announce(this, 0, 0);
    }
    SlotHoverAnnouncer::forget(this);
    containerSubscription.reset();
    subscriptions.clear();
}

// The filter takes containerId as it is now, so this must run again after each change of it. The
// assignment also releases the handle for the former container.
void DebugInventoryPanel::subscribeToContainer() {
    containerSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CONTAINER_INFO_EVENT, HexEvent::CONTAINER_ID, containerId,
        [this](HexEvent* event) { processContainerInfoEvent(event); }, subscriptionLabel());
}

// Deals the slots out in turn to the centre, left and right columns, in units of SLOT_RADIUS with
// y upwards. For 7 slots m is 2: slots 0, 3 and 6 lie in the centre at heights 2, 0 and -2, slots
// 1 and 4 on the left and 2 and 5 on the right at 1 and -1. The side columns sit one unit lower
// than the centre one, half a row, which makes the hexagons interlock. A count of zero or less
// gives no offsets.
std::vector<HexDraw::vec2d> DebugInventoryPanel::computeSlotOffsets(int32_t slotCount) {
    std::vector<HexDraw::vec2d> offsets;
    if (slotCount <= 0) return offsets;
    offsets.reserve(static_cast<std::size_t>(slotCount));
    const int32_t m = slotCount / 3;
    for (int32_t i = 0; i < slotCount; ++i) {
        const int32_t k = i / 3;
        HexDraw::vec2d unit;
        switch (i % 3) {
        case 0: unit = {0, static_cast<double>(m - 2 * k)}; break;
        case 1: unit = {-ItemSlotDrawing::SQRT3, static_cast<double>(m - 1 - 2 * k)}; break;
        default: unit = {ItemSlotDrawing::SQRT3, static_cast<double>(m - 1 - 2 * k)}; break;
        }
        offsets.push_back(unit * ItemSlotDrawing::SLOT_RADIUS);
    }
    return offsets;
}

void DebugInventoryPanel::setCreature(uint64_t newCreatureId, uint64_t newContainerId) {
    creatureId = newCreatureId;
    containerId = newContainerId;
    subscribeToContainer();
    updateSlots();
}

// Needs slotPositions to be as long as slotOffsets, which updateSlots ensures by resizing before
// it calls this.
void DebugInventoryPanel::updateCenter(HexDraw::vec2d newCentre) {
    centre = newCentre;
    for (std::size_t i = 0; i < slotOffsets.size(); ++i) slotPositions[i] = centre + slotOffsets[i];
}

// Rebuilds the layout from the container's present slot count and places it around the unchanged
// centre.
void DebugInventoryPanel::updateSlots() {
    slotOffsets = computeSlotOffsets(world->getContainerManager()->getContainer(containerId)->getNumSlots());
    slotPositions.resize(slotOffsets.size());
    updateCenter(centre);
}

void DebugInventoryPanel::processContainerInfoEvent(HexEvent*) { updateSlots(); }

// The pointer position is stored on every move because the tooltip is drawn at it, even when the
// slot stays the same.
void DebugInventoryPanel::processMouseMoveEvent(HexEvent* event) {
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
    const int32_t slot = ItemSlotDrawing::findHoveredSlot(slotPositions, mouseX, mouseY);
    // Index 0 is a real slot, so it cannot stand for none; container 0 does that, and both values
    // must be compared to notice a change.
    const uint64_t container = slot >= 0 ? containerId : 0;
    const uint32_t index = slot >= 0 ? static_cast<uint32_t>(slot) : 0;
    // Moves within one slot end here, so they neither repeat the announcement nor restart the
    // tooltip's delay.
    if (container == hoveredContainer && index == hoveredIndex) return;
    hoveredContainer = container;
    hoveredIndex = index;
    hoverStart = TickHandler::getInstance()->getSteadyTick();
    SlotHoverAnnouncer::announce(this, container, index);
}

// Counts the hand slots whose item has an attack type other than 0. With one such item the answer
// is -1, as there is no choice to show; with two and active slot 4 it is 4. The inventory is
// looked up from the creature on each call, not taken from containerId.
int32_t DebugInventoryPanel::getHighlightedSlot() const {
    const HexCreature* creature = world->getCreature(creatureId);
    const int32_t active = creature->getProperty(HexCreature::ACTIVE_WEAPON_SLOT, HexCreature::EFFECTIVE_PROPERTIES);
    const HexContainer* inventory =
        world->getContainerManager()->getContainer(CreatureInventory::inventoryId(world, creatureId));
    int32_t weapons = 0;
    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        if (inventory->getSlotType(slot) != HexContainer::HAND_SLOT) continue;
        const uint64_t item = inventory->getItemOnSlot(slot);
        if (item != 0 && world->getItem(item)->getProperty(HexItem::ATTACK_TYPE) != 0) ++weapons;
    }
    return weapons > 1 ? active : -1;
}

void DebugInventoryPanel::draw() { drawSlots(); }

void DebugInventoryPanel::drawSlots() {
    const int32_t highlighted = getHighlightedSlot();
    glPushMatrix();
    for (std::size_t j = 0; j < slotPositions.size(); ++j) {
        // Slot 4, the second one down in the left column, has its picture flipped from left to
        // right.
        drawSlot(static_cast<uint32_t>(j), slotPositions[j], j == 4, static_cast<int32_t>(j) == highlighted);
    }
    glPopMatrix();
}

// Draws in layers: active weapon mark, picture, stack count, outline, each over the one before.
// Each scaling has its own matrix push and pop, so that the stack count is placed in pixels from
// the slot's centre and is neither enlarged nor mirrored.
void DebugInventoryPanel::drawSlot(uint32_t index, HexDraw::vec2d position, bool mirrored, bool highlighted) {
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    const auto slot = static_cast<int32_t>(index);
    glPushMatrix();
    glTranslated(position.x, position.y, 0);
    if (highlighted) {
        glPushMatrix();
        glScaled(27, 27, 1);
        glColor3f(0.4f, 0.34f, 0.0f);
        glLineWidth(3);
        ItemSlotDrawing::drawHexagon();
        glPopMatrix();
    }
    const uint64_t item = container->getItemOnSlot(slot);
    uint64_t sprite = 0;
    if (item != 0) {
        sprite = ItemSlotDrawing::itemSpriteId(world, item);
    } else {
        const auto kind = static_cast<std::size_t>(container->getSlotType(slot));
        // A kind beyond the table leaves the sprite id at 0 instead of reading past the end.
        if (kind < slotSprites.size()) sprite = slotSprites[kind];
    }
    glPushMatrix();
    glScaled(ItemSlotDrawing::SLOT_RADIUS, ItemSlotDrawing::SLOT_RADIUS, 1);
    if (mirrored) glScaled(-1, 1, 1);
    ItemSlotDrawing::drawSpriteOnHexagon(sprite, true);
    glPopMatrix();
    if (item != 0) {
        ItemSlotDrawing::drawStackCount(world->getItem(item)->getProperty(HexItem::CURRENT_STACK_SIZE), 15, -10);
    }
    // The container is compared as well as the index, because after setCreature the hover state
    // can still belong to the container shown before.
    const bool hovered = hoveredContainer == containerId && hoveredIndex == index;
    const float grey = hovered ? 0.3f : ItemSlotDrawing::OUTLINE_GREY;
    glPushMatrix();
    glScaled(ItemSlotDrawing::SLOT_RADIUS, ItemSlotDrawing::SLOT_RADIUS, 1);
    glLineWidth(3);
    glColor3f(grey, grey, grey);
    ItemSlotDrawing::drawHexagon();
    glPopMatrix();
    glPopMatrix();
}

// Gives text only for an empty slot of a named kind, after the delay: at 40 ticks there is still
// none, at 41 an empty slot of kind 4 gives "Head slot".
std::vector<std::string> DebugInventoryPanel::getTooltipTexts() const {
    if (hoveredContainer == 0) return {};
    if (TickHandler::getInstance()->getSteadyTick() - hoverStart <= TOOLTIP_DELAY) return {};
    const HexContainer* container = world->getContainerManager()->getContainer(hoveredContainer);
    const auto slot = static_cast<int32_t>(hoveredIndex);
    if (container->getItemOnSlot(slot) != 0) return {};
    const auto kind = static_cast<std::size_t>(container->getSlotType(slot));
    if (kind >= SLOT_TYPE_NAMES.size() || SLOT_TYPE_NAMES[kind].empty()) return {};
    return {std::string(SLOT_TYPE_NAMES[kind]) + " slot"};
}

// The text is worked out anew on each call, so the tooltip is gone in the next frame once the slot
// is filled or left.
void DebugInventoryPanel::drawTooltip() {
    const std::vector<std::string> texts = getTooltipTexts();
    if (texts.empty()) return;
    std::vector<TooltipDrawer::Line> lines;
    for (const std::string& text : texts) lines.push_back({text, {0.9f, 0.9f, 0.9f}, 1});
    TooltipDrawer::draw(lines, static_cast<float>(mouseX), static_cast<float>(mouseY), interface->getSize(), true);
}
