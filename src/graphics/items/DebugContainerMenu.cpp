#include "graphics/items/DebugContainerMenu.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/items/ItemSlotDrawing.h"
#include "graphics/items/SlotHoverAnnouncer.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"

#include <algorithm>
#include <cctype>

#include <GL/gl.h>

namespace {

// How far the lowest slot lies under the first row, in units of 30 px: two a
// row, one more for a middle slot.
int32_t lowestSlotDepth(int32_t slotCount) {
    if (slotCount < 1) return 0;
    return 2 * ((slotCount - 1) / 3) + ((slotCount - 1) % 3 == 2 ? 1 : 0);
}

} // namespace

DebugContainerMenu::DebugContainerMenu(HexWorld* world, DebugInterface* interface, uint64_t containerId,
                                       uint64_t itemId)
    : DebugMovableMenu(world, interface, true, true), containerId(containerId), itemId(itemId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CONTAINER_INFO_EVENT, HexEvent::CONTAINER_ID, containerId,
        [this](HexEvent* event) { processContainerInfoEvent(event); }, subscriptionLabel()));
}

DebugContainerMenu::~DebugContainerMenu() {
    if (hoveredContainerId != 0) {
        hoveredContainerId = 0;
        hoveredIndex = 0;
        SlotHoverAnnouncer::announce(this, 0, 0);
    }
    SlotHoverAnnouncer::forget(this);
    subscriptions.clear();
}

std::vector<HexDraw::vec2d> DebugContainerMenu::computeSlotOffsets(int32_t slotCount) {
    std::vector<HexDraw::vec2d> offsets;
    if (slotCount <= 0) return offsets;
    offsets.reserve(static_cast<std::size_t>(slotCount));
    // The first row stands as far under the window's top edge whatever the
    // count: the window's height holds the slots down to the lowest one
    // (2 units a row, one more when that one is a middle slot), so the top
    // row is placed from that depth. Placed from the number of rows, a
    // container whose last slot is a middle one had its lowest row pushed
    // half a row down over the bottom border.
    const int32_t depth = lowestSlotDepth(slotCount);
    const double top = depth / 2.0 - 0.25;
    for (int32_t i = 0; i < slotCount; ++i) {
        const int32_t r = i / 3;
        HexDraw::vec2d unit;
        switch (i % 3) {
        case 0: unit = {-ItemSlotDrawing::SQRT3, top - 2 * r}; break;
        case 1: unit = {ItemSlotDrawing::SQRT3, top - 2 * r}; break;
        default: unit = {0, top - 1 - 2 * r}; break;
        }
        offsets.push_back(unit * ItemSlotDrawing::SLOT_RADIUS);
    }
    return offsets;
}

int32_t DebugContainerMenu::computeHeight(int32_t slotCount) { return 30 * lowestSlotDepth(slotCount) + 105; }

void DebugContainerMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugMovableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    slotCentres.resize(slotOffsets.size());
    for (std::size_t i = 0; i < slotOffsets.size(); ++i) slotCentres[i] = center + slotOffsets[i];
}

void DebugContainerMenu::updateSlots() {
    const int32_t n = world->getContainerManager()->getContainer(containerId)->getNumSlots();
    slotOffsets = computeSlotOffsets(n);
    slotCentres.clear();
    const int32_t h = computeHeight(n) / 2;
    const double cx = center.x;
    double cy = center.y;
    const double w = size.x;
    // A window grown by a larger slot count stays on the screen, its top bar
    // before its bottom: docked at an edge, it would otherwise lose a row.
    const double screenHeight = interface != nullptr ? interface->getSize().y : 0;
    if (screenHeight > 0) {
        if (cy - h < 0) cy = h;
        if (cy + h > screenHeight) cy = screenHeight - h;
    }
    setBorders(static_cast<int32_t>(cx - w / 2), static_cast<int32_t>(cx + w / 2), static_cast<int32_t>(cy - h),
               static_cast<int32_t>(cy + h));
}

void DebugContainerMenu::processContainerInfoEvent(HexEvent*) { updateSlots(); }

void DebugContainerMenu::processMouseMoveEvent(HexEvent* event) {
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
    const int32_t slot = ItemSlotDrawing::findHoveredSlot(slotCentres, mouseX, mouseY);
    const uint64_t container = slot >= 0 ? containerId : 0;
    const uint32_t index = slot >= 0 ? static_cast<uint32_t>(slot) : 0;
    if (container == hoveredContainerId && index == hoveredIndex) return;
    hoveredContainerId = container;
    hoveredIndex = index;
    SlotHoverAnnouncer::announce(this, container, index);
}

std::string DebugContainerMenu::getName() {
    const HexItem* item = world->getItem(itemId);
    std::string name = HexItemLibrary::getInstance()->getItemName(static_cast<uint32_t>(item->getProperty(HexItem::TYPE)));
    std::replace(name.begin(), name.end(), '_', ' ');
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void DebugContainerMenu::drawMenuContent() { drawSlots(); }

void DebugContainerMenu::drawSlots() {
    glPushMatrix();
    for (std::size_t i = 0; i < slotCentres.size(); ++i) drawSlot(static_cast<uint32_t>(i), slotCentres[i]);
    glPopMatrix();
}

void DebugContainerMenu::drawSlot(uint32_t index, HexDraw::vec2d centre) {
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    glPushMatrix();
    glTranslated(centre.x, centre.y, 0);
    const uint64_t item = container->getItemOnSlot(static_cast<int32_t>(index));
    if (item != 0) {
        glPushMatrix();
        glScaled(ItemSlotDrawing::SLOT_RADIUS, ItemSlotDrawing::SLOT_RADIUS, 1);
        ItemSlotDrawing::drawSpriteOnHexagon(ItemSlotDrawing::itemSpriteId(world, item), true);
        glPopMatrix();
        ItemSlotDrawing::drawStackCount(world->getItem(item)->getProperty(HexItem::CURRENT_STACK_SIZE), 15, -10);
    }
    glPushMatrix();
    glScaled(ItemSlotDrawing::SLOT_RADIUS, ItemSlotDrawing::SLOT_RADIUS, 1);
    glColor3f(ItemSlotDrawing::OUTLINE_GREY, ItemSlotDrawing::OUTLINE_GREY, ItemSlotDrawing::OUTLINE_GREY);
    glLineWidth(3);
    ItemSlotDrawing::drawHexagon();
    glPopMatrix();
    glPopMatrix();
}
