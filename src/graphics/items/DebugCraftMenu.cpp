/*
 * Shows the recipes of one crafting list and turns a click on a row into a craft request. Mouse
 * moves set hoveredRow, counted from the top visible row; adding the scroll bar's offset gives the
 * index into the list, for clicks and drawing alike. updateScrollBar passes the window's present
 * borders, list length and focus to the bar, and runs before the bar handles a move, a wheel step
 * or a draw. The bar is asked first about moves and releases, and what it takes never reaches the
 * rows.
 */
#include "graphics/items/DebugCraftMenu.h"

#include "client/HexInputLibrary.h"
#include "crafting/HexCraftingLibrary.h"
#include "crafting/HexCraftingListLibrary.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugScrollBar.h"
#include "graphics/items/ItemSlotDrawing.h"
#include "graphics/text/DebugTextDrawer.h"

#include <string>

#include <GL/gl.h>

const std::array<std::array<float, 3>, 5> DebugCraftMenu::mana_colors{
    {{0.15f, 0.15f, 1.0f}, {1.0f, 0, 0}, {0.5f, 0.28f, 0.05f}, {0.9f, 0.9f, 0.9f}, {0, 0, 0}}};
// Shares its index with mana_colors. The last text colour is black, so its outline is grey where
// the others have black.
const std::array<std::array<float, 3>, 5> DebugCraftMenu::mana_outline_colors{
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0.3f, 0.3f, 0.3f}}};

DebugCraftMenu::DebugCraftMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId, uint64_t abilityId,
                               uint64_t itemId, uint64_t craftListId)
    : DebugMovableMenu(world, interface, true, true), creatureId(creatureId), abilityId(abilityId), itemId(itemId),
      craftListId(craftListId), scrollBar(std::make_unique<DebugScrollBar>(interface)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_SCROLL_EVENT, [this](HexEvent* event) { processMouseScrollEvent(event); },
        subscriptionLabel()));
}

DebugCraftMenu::~DebugCraftMenu() {
    // The callbacks use scrollBar, so they are dropped before the bar is destroyed.
    subscriptions.clear();
    scrollBar.reset();
}

bool DebugCraftMenu::hasSelection() const { return hoveredRow >= 0 || scrollBar->hasSelection(); }

// The factor 0.02 is 1 / ROW_HEIGHT, so the two must change together. The cast drops a partial
// row: the default height of 565 gives (565 - 15) * 0.02 = 11 rows.
int32_t DebugCraftMenu::getMaxShownEntries() const { return static_cast<int32_t>((size.y - LIST_TOP) * 0.02); }

void DebugCraftMenu::updateScrollBar() {
    const auto& list = HexCraftingListLibrary::getInstance()->getCraftingList(craftListId);
    scrollBar->setBorders(getDrawnMenuMax().x, getCloseButtonBotY(), getDrawnMenuMin().y);
    scrollBar->setRange(static_cast<int32_t>(list.size()), getMaxShownEntries());
    scrollBar->setFocused(focused);
}

void DebugCraftMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    updateScrollBar();
    if (scrollBar->processMouseMove(x, y)) {
        // While the bar has the pointer no row is hovered, so a press on the bar cannot begin a
        // click on a recipe.
        hoveredRow = -1;
        return;
    }
    if (minX < x && x < maxX - scrollBar->getWidth() && minY < y && y < maxY - LIST_TOP) {
        // y grows upwards, so the distance is taken down from the list's top: with maxY 600 and y
        // 520 it is 65, and 65 / 50 gives row 1, the second. The row may lie below the last
        // recipe; users of hoveredRow check that against the list.
        hoveredRow = (maxY - LIST_TOP - y) / ROW_HEIGHT;
    } else {
        hoveredRow = -1;
    }
}

void DebugCraftMenu::processMouseScrollEvent(HexEvent* event) {
    // For a wheel event POS_Y carries the scroll amount. Only its sign counts: each event moves
    // the list by one row, and a positive value moves towards the start.
    const auto offset = event->getValue<int32_t>(HexEvent::POS_Y);
    if (!isMouseOnWindow()) return;
    updateScrollBar();
    if (offset < 0) scrollBar->setOffset(scrollBar->getOffset() + 1);
    if (offset > 0) scrollBar->setOffset(scrollBar->getOffset() - 1);
}

void DebugCraftMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT) return;
    if (keyAction == HexInputLibrary::KEY_PRESS) {
        scrollBar->processMousePress();
        pressedRow = hoveredRow;
        return;
    }
    if (keyAction != HexInputLibrary::KEY_RELEASE) return;
    // A click is a press and a release on the same row: a release that ends
    // a drag begun elsewhere (a window's title, an item) crafts nothing.
    const int32_t pressed = pressedRow;
    // Cleared before the returns below, so a press cannot be paired with a later release.
    pressedRow = -1;
    if (scrollBar->processMouseRelease()) return;
    // The test for -1 is needed on its own: a press and a release both off the rows would
    // otherwise compare equal.
    if (hoveredRow < 0 || hoveredRow != pressed) return;
    const auto& list = HexCraftingListLibrary::getInstance()->getCraftingList(craftListId);
    const auto index = static_cast<std::size_t>(scrollBar->getOffset() + hoveredRow);
    // A short list leaves empty rows that can still be hovered: with 4 recipes and offset 0, row 6
    // gives index 6 and sends nothing.
    if (index >= list.size()) return;
    EventHandler::addEvent(HexEvent::makeCraftRequestEvent(creatureId, itemId, abilityId, list[index]));
}

void DebugCraftMenu::drawMenuContent() {
    updateScrollBar();
    drawCrafts();
    scrollBar->draw();
}

void DebugCraftMenu::drawCrafts() {
    const auto& list = HexCraftingListLibrary::getInstance()->getCraftingList(craftListId);
    const auto first = static_cast<std::size_t>(scrollBar->getOffset());
    const int32_t shown = getMaxShownEntries();
    bool hoveredDrawn = false;
    uint64_t hoveredCraft = 0;
    for (int32_t row = 0; row < shown && first + static_cast<std::size_t>(row) < list.size(); ++row) {
        const uint64_t craft = list[first + static_cast<std::size_t>(row)];
        if (row == hoveredRow) {
            hoveredDrawn = true;
            hoveredCraft = craft;
            // The hovered row is held back and drawn last, because its white frame lies on the
            // same lines as its neighbours' black separators, which would paint over it.
            continue;
        }
        drawCraft(craft, false, row);
    }
    if (hoveredDrawn) drawCraft(hoveredCraft, true, hoveredRow);
}

void DebugCraftMenu::drawCraft(uint64_t craftId, bool selected, int32_t row) {
    glPushMatrix();
    // Puts the origin at the row's top left corner; row 2 starts 115 px below the window's top
    // edge.
    glTranslated(minX, maxY - (ROW_HEIGHT * row + LIST_TOP), 0);
    const double right = size.x - 4 - scrollBar->getWidth();
    if (selected) {
        glColor3f(1, 1, 1);
        glBegin(GL_LINE_LOOP);
        glVertex2d(4, 0);
        glVertex2d(right, 0);
        glVertex2d(right, -ROW_HEIGHT);
        glVertex2d(4, -ROW_HEIGHT);
        glEnd();
    } else {
        glColor3f(0, 0, 0);
        glBegin(GL_LINES);
        // Separators are drawn between rows only: none above the first row and none below the last
        // one that fits.
        if (row > 0) {
            glVertex2d(4, 0);
            glVertex2d(right, 0);
        }
        if (row < getMaxShownEntries() - 1) {
            glVertex2d(right, -ROW_HEIGHT);
            glVertex2d(4, -ROW_HEIGHT);
        }
        glEnd();
    }
    const auto& craft = HexCraftingLibrary::getInstance()->getCraftingDef(craftId);
    glTranslated(0, -ROW_HEIGHT / 2.0, 0);
    bool first = true;
    // Moves the drawing position along the row, and the moves add up until the final glPopMatrix.
    // The first element stands at x = 45; each later one is 90 px further on, with a plus sign
    // halfway.
    const auto beforeElement = [&] {
        if (!first) {
            glColor3f(0, 0, 0);
            glTranslated(45, 0, 0);
            drawPlus();
        }
        first = false;
        glTranslated(45, 0, 0);
    };
    for (const auto& input : craft.inputs) {
        beforeElement();
        drawItemIcon(input.item_type_id, input.count);
    }
    for (std::size_t colour = 0; colour < craft.mana_costs.size() && colour < mana_colors.size(); ++colour) {
        // Costs of zero are skipped before beforeElement, so they leave neither a gap nor a stray
        // plus sign.
        if (craft.mana_costs[colour] <= 0) continue;
        beforeElement();
        DebugTextDrawer::drawOutlinedText2d(std::to_string(craft.mana_costs[colour]), {15, 0}, 0, mana_colors[colour],
                                            mana_outline_colors[colour], DebugTextDrawer::RIGHT_CENTER);
    }
    // drawArrow and drawPlus set no colour themselves, and the mana texts above use other colours.
    glColor3f(0, 0, 0);
    glTranslated(60, 0, 0);
    drawArrow();
    glTranslated(15, 0, 0);
    // Starts the outputs without a plus sign. With two inputs at 45 and 135, the arrow stands at
    // 195 and the first output at 210 + 45 = 255.
    first = true;
    for (const auto& output : craft.outputs) {
        beforeElement();
        drawItemIcon(output.item_type_id, output.count);
    }
    glPopMatrix();
}

void DebugCraftMenu::drawItemIcon(uint64_t itemTypeId, int32_t count) {
    glPushMatrix();
    glScaled(ItemSlotDrawing::SLOT_RADIUS, ItemSlotDrawing::SLOT_RADIUS, 1);
    ItemSlotDrawing::drawSpriteOnHexagon(ItemSlotDrawing::itemTypeSpriteId(itemTypeId), false);
    // The scale is undone first, so the count's offset is in pixels and not in slot radii.
    glPopMatrix();
    ItemSlotDrawing::drawStackCount(count, 22, -10);
}

void DebugCraftMenu::drawPlus() {
    glBegin(GL_LINES);
    glVertex2d(0, 8);
    glVertex2d(0, -8);
    glVertex2d(8, 0);
    glVertex2d(-8, 0);
    glEnd();
}

// The shaft and both strokes of the head meet at the tip, 12 px right of the current origin.
void DebugCraftMenu::drawArrow() {
    glBegin(GL_LINES);
    glVertex2d(12, 0);
    glVertex2d(-12, 0);
    glVertex2d(12, 0);
    glVertex2d(0, -8);
    glVertex2d(12, 0);
    glVertex2d(0, 8);
    glEnd();
}
