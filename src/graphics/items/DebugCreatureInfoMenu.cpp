/*
 * Shows one creature through a row of tabs, of which one is drawn at a time. Pointer moves set
 * hoveredTab, a released select action copies it to selectedTab, and drawing and the selection
 * query go to the tab at that index. Both indices refer to positions in tabs, and selectedTab
 * stays valid because it only takes over values that were checked against the number of tabs.
 */
#include "graphics/items/DebugCreatureInfoMenu.h"

#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/items/DebugCreatureInventoryTab.h"
#include "graphics/status/DebugCreatureDebugTab.h"
#include "graphics/status/DebugCreatureStatusTab.h"
#include "graphics/text/DebugTextDrawer.h"

#include <utility>

#include <GL/gl.h>

// The order of the tabs fixes their index, so the window opens on "Status" at index 0.
DebugCreatureInfoMenu::DebugCreatureInfoMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugMovableMenu(world, interface, true, true), creatureId(creatureId) {
    tabs.push_back(std::make_unique<DebugCreatureStatusTab>("Status", world, creatureId));
    tabs.push_back(std::make_unique<DebugCreatureInventoryTab>("Inventory", world, interface, creatureId));
    tabs.push_back(std::make_unique<DebugCreatureDebugTab>("Debug", world, creatureId));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
}

// The event handles go before the tabs, because the mouse handler reads the tab list.
DebugCreatureInfoMenu::~DebugCreatureInfoMenu() {
    subscriptions.clear();
    tabs.clear();
}

// The tabs that are not selected get the new area too, so switching needs no new layout.
void DebugCreatureInfoMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugMovableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    for (auto& tab : tabs) tab->setBorders(newMinX, newMaxX, newMinY, newMaxY);
}

bool DebugCreatureInfoMenu::hasSelection() const { return tabs[static_cast<std::size_t>(selectedTab)]->hasSelection(); }

// Finds the box under the pointer; y grows upwards and maxY is the top edge. With maxY 400 the
// strip covers y from 356 to 384. An x 250 px right of minX gives 250 / 105 = 2, the third tab,
// while 320 px gives 3, which is past the last tab and leaves -1.
void DebugCreatureInfoMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    hoveredTab = -1;
    // The test for a negative distance is needed because integer division rounds towards zero: -50
    // / 105 is 0 and would pick the first tab.
    if (maxY - (TAB_BOTTOM - 1) <= y && y < maxY - TAB_TOP && x - minX >= 0) {
        const int32_t i = (x - minX) / TAB_WIDTH;
        if (i < static_cast<int32_t>(tabs.size())) hoveredTab = i;
    }
}

// Acts on the release, and on the tab found by the last pointer move; a release outside the strip
// changes nothing.
void DebugCreatureInfoMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_RELEASE && hoveredTab >= 0)
        selectedTab = hoveredTab;
}

void DebugCreatureInfoMenu::drawMenuContent() {
    drawTabs();
    tabs[static_cast<std::size_t>(selectedTab)]->draw();
}

void DebugCreatureInfoMenu::drawTabs() {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (static_cast<int32_t>(i) != hoveredTab) drawTab(*tabs[i], static_cast<int32_t>(i));
    }
    // The hovered box comes last so that its white outline lies over the edges it shares with its
    // neighbours.
    if (hoveredTab >= 0) drawTab(*tabs[static_cast<std::size_t>(hoveredTab)], hoveredTab);
}

void DebugCreatureInfoMenu::drawTab(const DebugCreatureInfoTab& tab, int32_t index) {
    const float h = index == hoveredTab ? 1.0f : 0.0f;
    const int32_t left = minX + TAB_WIDTH * index;
    const int32_t right = left + TAB_WIDTH;
    const int32_t top = maxY - TAB_TOP;
    const int32_t bottom = maxY - TAB_BOTTOM;
    glColor4f(h, h, h, 0.8f);
    glBegin(GL_LINE_STRIP);
    glVertex2i(left, bottom);
    glVertex2i(left, top);
    glVertex2i(right, top);
    glVertex2i(right, bottom);
    // The strip of lines starts at the bottom left and ends at the bottom right; this last point
    // closes the box of a tab that is not selected.
    if (index != selectedTab) glVertex2i(left, bottom);
    glEnd();
    DebugTextDrawer::drawOutlinedText2dLeftAligned(
        tab.getName(), {static_cast<float>(left + 10), static_cast<float>(maxY - 30)}, 0, {1, 1, 1});
}
