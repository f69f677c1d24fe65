/*
 * Runs a bar of buttons that open and close the player's windows. A mouse move stores the name of
 * the slot under the pointer, and a SELECT press hands that name to processButtonPress. Whether
 * the press opens or closes depends on buttonStates, which each draw recomputes from the manager's
 * window list, so a press acts on the state of the last draw. The slot's name is the key that ties
 * together its position, letter, description and state.
 */
#include "graphics/hud/DebugMenuSelectorMenu.h"

#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <algorithm>

// The order sets the positions, with the first entry rightmost. Names must be unique, because they
// key the maps.
const std::array<DebugMenuSelectorMenu::SlotKind, 6> DebugMenuSelectorMenu::SLOTS = {{
    {"status_menu", "S", "Status Menu", DebugHudWindowKinds::STATUS},
    {"inventory_menu", "I", "Inventory Menu", DebugHudWindowKinds::INVENTORY},
    {"battle_menu", "B", "Battle Menu", DebugHudWindowKinds::BATTLE_LIST},
    {"experience_menu", "X", "Experience Menu", DebugHudWindowKinds::EXPERIENCE},
    {"stat_menu", "T", "Training Menu", DebugHudWindowKinds::TRAINING},
    {"minimap_menu", "M", "Minimap", DebugHudWindowKinds::MINIMAP},
}};

DebugMenuSelectorMenu::DebugMenuSelectorMenu(HexWorld* world, DebugInterface* interface)
    : DebugInterfaceMenuI(world, true), interface(interface) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    // Places the slots from the current area; each later setBorders repeats it. The button states
    // are still empty here and read as 0 until the first draw.
    updateButtons();
    for (const SlotKind& slot : SLOTS) {
        letters[slot.name] = slot.letter;
        descriptions[slot.name] = slot.description;
    }
}

DebugMenuSelectorMenu::~DebugMenuSelectorMenu() = default;

void DebugMenuSelectorMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    updateButtons();
}

void DebugMenuSelectorMenu::setBorders(HexDraw::vec2d newCenter, HexDraw::vec2d newSize) {
    // Goes through the overload with four borders, so the slots are placed anew here too. The
    // casts drop fractions: centre 100 with size 25 gives borders 87 and 112.
    setBorders(static_cast<int32_t>(newCenter.x - newSize.x / 2), static_cast<int32_t>(newCenter.x + newSize.x / 2),
               static_cast<int32_t>(newCenter.y - newSize.y / 2), static_cast<int32_t>(newCenter.y + newSize.y / 2));
}

void DebugMenuSelectorMenu::updateButtons() {
    slots.clear();
    const int count = static_cast<int>(SLOTS.size());
    // Centres the row of slots in the bar. At the default width of 200 the six slots take 180, the
    // spare 20 is halved, and the first centre lies at maxX - 25; the sixth is 150 further left,
    // 25 px from the left border.
    const double firstX = maxX - 15 - static_cast<int>((size.x - SLOT_SPACING * count) / 2);
    for (int i = 0; i < count; ++i) {
        slots.emplace_back(SLOTS[static_cast<size_t>(i)].name, HexDraw::vec2d{firstX - SLOT_SPACING * i, center.y});
    }
}

int DebugMenuSelectorMenu::getButtonState(const std::string& name) const {
    const auto found = buttonStates.find(name);
    return found == buttonStates.end() ? 0 : found->second;
}

void DebugMenuSelectorMenu::processMouseMoveEvent(HexEvent* event) {
    pointerX = event->getValue<int32_t>(HexEvent::POS_X);
    pointerY = event->getValue<int32_t>(HexEvent::POS_Y);
    hoveredName.clear();
    for (const auto& [name, slotCentre] : slots) {
        const double dx = pointerX - slotCentre.x;
        const double dy = pointerY - slotCentre.y;
        // Squared distances avoid a root. Centres are 30 px apart and the comparison is strict, so
        // a point midway between two slots hits neither and no point hits both.
        if (static_cast<float>(dx * dx + dy * dy) < SLOT_RADIUS * SLOT_RADIUS) hoveredName = name;
    }
}

void DebugMenuSelectorMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_PRESS && !hoveredName.empty()) {
        processButtonPress(hoveredName);
    }
}

void DebugMenuSelectorMenu::processButtonPress(const std::string& name) {
    const SlotKind* slot = nullptr;
    for (const SlotKind& candidate : SLOTS) {
        if (name == candidate.name) slot = &candidate;
    }
    if (slot == nullptr) return;
    const DebugHudWindowKinds::Entry& kind = DebugHudWindowKinds::get(slot->kind);
    auto& menus = interface->getMenus();
    // A name without a state yet is inserted as 0 and so counts as closed.
    if (buttonStates[name] == 1) {
        // The manager removes them at its next draw; until then the state stays 1.
        for (auto& menu : menus) {
            if (kind.isKind && kind.isKind(menu.get())) {
                // A movable window is asked to close and stays in the list for now. Other windows
                // are destroyed on the spot, leaving a null entry, because erasing inside the loop
                // would invalidate its iterators.
                if (auto* closable = dynamic_cast<DebugMovableMenu*>(menu.get())) {
                    closable->setCloseRequest();
                } else {
                    menu.reset();
                }
            }
        }
        // Takes out the null entries left by the loop, before other code walks the list.
        std::erase(menus, nullptr);
        return;
    }
    if (!kind.make) return;
    std::unique_ptr<DebugInterfaceMenuI> window =
        kind.make(interface->getWorld(), interface, interface->getControlledCreatureId());
    // A maker may also return no window, and then the list stays as it was.
    if (!window) return;
    // The size comes first because the search for a free place depends on it. The window gets its
    // borders before its ownership passes to the list.
    const HexDraw::vec2d windowSize = window->getDefaultSize();
    window->setBorders(interface->findNewMenuPosition(windowSize), windowSize);
    menus.push_back(std::move(window));
}

void DebugMenuSelectorMenu::updateButtonStates() {
    // Everything starts at 0, so a slot drops back once its last window has left the list. A kind
    // without a type test stays at 0, and a press on its slot then tries to open a window.
    for (const SlotKind& slot : SLOTS) buttonStates[slot.name] = 0;
    for (const auto& menu : interface->getMenus()) {
        for (const SlotKind& slot : SLOTS) {
            const DebugHudWindowKinds::Entry& kind = DebugHudWindowKinds::get(slot.kind);
            if (kind.isKind && kind.isKind(menu.get())) buttonStates[slot.name] = 1;
        }
    }
}

void DebugMenuSelectorMenu::draw() {
    // Has to come before the slots, which read the states to decide whether they are raised.
    updateButtonStates();
    drawBackground();
    for (const auto& [name, slotCentre] : slots) drawSlot(name, slotCentre);
    drawDescription();
}

void DebugMenuSelectorMenu::drawBackground() {
    DebugSpriteDrawer* skin = InterfaceMetrics::getSheet(InterfaceMetrics::MENU_SKIN_IMAGE_NAME);
    // Without the skin sheet the background is left out, but the slots are still drawn.
    if (skin == nullptr) return;
    // The frame's thickness scales with the width of the whole interface, not with that of the
    // bar.
    const double texel = interface->getSize().x * InterfaceMetrics::TEXEL_PER_WIDTH;
    glPushMatrix();
    glTranslated(center.x, center.y, 0);
    skin->drawMenuBackground(0, 0, size.x, size.y, InterfaceMetrics::getSkinFrameHeight() * texel);
    glPopMatrix();
}

void DebugMenuSelectorMenu::drawSlot(const std::string& name, HexDraw::vec2d slotCentre) {
    glPushMatrix();
    // The lift moves the letter and the outline together. It is for show only: the hit test keeps
    // using the unraised centre.
    glTranslated(slotCentre.x, slotCentre.y + (getButtonState(name) == 1 ? RAISE : 0), 0);
    DebugTextDrawer::drawOutlinedText2d(letters[name], {0, 0}, 0, {1, 1, 1}, DebugTextDrawer::CENTER);
    const float grey = name == hoveredName ? 0.8f : 0.0f;
    glColor3f(grey, grey, grey);
    glLineWidth(3);
    glBegin(GL_LINE_STRIP);
    for (const HexDraw::vec2d& point : HexDraw::POINTY_TOP_HEX_POINTS) {
        glVertex2d(point.x * SLOT_RADIUS, point.y * SLOT_RADIUS);
    }
    glEnd();
    glLineWidth(1);
    glPopMatrix();
}

void DebugMenuSelectorMenu::drawDescription() {
    if (hoveredName.empty()) return;
    const auto found = descriptions.find(hoveredName);
    if (found == descriptions.end()) return;
    const HexDraw::vec2d at = getDescriptionPosition();
    DebugTextDrawer::drawOutlinedText2d(found->second, {static_cast<float>(at.x), static_cast<float>(at.y)}, 0,
                                        {1, 1, 1}, DebugTextDrawer::black, DebugTextDrawer::TOP_RIGHT);
}

HexDraw::vec2d DebugMenuSelectorMenu::getDescriptionPosition() const {
    // The lower of two heights wins. With minY 550 a pointer at 570 puts the text's top at 545,
    // while a pointer at 530 keeps it at 530.
    return {static_cast<double>(pointerX) - 5, std::min(static_cast<double>(pointerY), static_cast<double>(minY) - 5)};
}
