/*
 * Keeps a scrolling list of visible creatures and turns pointing and clicking on it into events.
 * Visibility events merge into creatureIds, drawing copies the scrolled slice into drawnRows, and
 * creatureAt maps the pointer onto that copy. The result goes through hover, which announces
 * changes, and a SELECT press sends the hovered id as a target request. The press does not touch
 * targetId: the red outline moves when TARGET_SET_EVENT reports the new target.
 */
#include "graphics/hud/DebugInterfaceCreatureMenu.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteSheets.h"
#include "graphics/renderer/DrawRules.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

// The step through uint32_t stops a negative property from being sign-extended: -1 becomes
// 4294967295, not the largest 64-bit value.
uint64_t idOf(int32_t value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); }

} // namespace

DebugInterfaceCreatureMenu::DebugInterfaceCreatureMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugResizableMenu(world, interface, true, true), mainCreatureId(creatureId) {
    // Binds a member function to an event type. The stored callback captures this, so the
    // subscriptions are kept as a member of the window they call.
    const auto subscribe = [this](HexEvent::EventType type, void (DebugInterfaceCreatureMenu::*handler)(HexEvent*)) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, subscriptionLabel()));
    };
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &DebugInterfaceCreatureMenu::processCreatureControlEvent);
    subscribe(HexEvent::MOUSE_MOVE_EVENT, &DebugInterfaceCreatureMenu::processMouseMoveEvent);
    subscribe(HexEvent::INPUT_ACTION_EVENT, &DebugInterfaceCreatureMenu::processInputActionEvent);
    subscribe(HexEvent::MOUSE_SCROLL_EVENT, &DebugInterfaceCreatureMenu::processMouseScrollEvent);
    subscribe(HexEvent::CREATURE_SELECTED_EVENT, &DebugInterfaceCreatureMenu::processCreatureSelectedEvent);
    subscribe(HexEvent::TARGET_SET_EVENT, &DebugInterfaceCreatureMenu::processTargetSetEvent);
    subscribe(HexEvent::VISIBLE_CREATURES_EVENT, &DebugInterfaceCreatureMenu::processVisibleCreaturesEvent);
}

// Defined here because the header only forward-declares EventSubscription, and deleting through
// unique_ptr needs the complete type.
DebugInterfaceCreatureMenu::~DebugInterfaceCreatureMenu() = default;

std::string DebugInterfaceCreatureMenu::getDescription() {
    return "Shows a list of nearby creatures.\nCreatures can be targeted using this menu.";
}

void DebugInterfaceCreatureMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugResizableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    // Read after the base call, so the count follows the borders as the base class left them.
    // Whole rows only: a window 175 px high gives (175 - 22) / 30 = 5, and one below 52 px gives
    // none.
    shownEntries = (maxY - minY - 22) / ENTRY_HEIGHT;
}

bool DebugInterfaceCreatureMenu::hasSelection() const {
    // A hovered row counts as a selection of this window, in addition to whatever the base class
    // reports.
    return DebugResizableMenu::hasSelection() || hoveredCreatureId != 0;
}

uint64_t DebugInterfaceCreatureMenu::creatureAt(int32_t x, int32_t y) const {
    // The frame is not part of the list: 4 px at the sides and the bottom and 19 px at the top
    // give 0.
    if (!(minX + 4 < x && x < maxX - 4 && minY + 4 < y && y < maxY - 19)) return 0;
    // Uses the same 20 px top offset and row height as the drawing, so both must change together.
    // With maxY 500, y 480 down to 451 is row 0 and y 450 starts row 1.
    const auto row = static_cast<int64_t>((maxY - y - 20) / ENTRY_HEIGHT);
    // The drawn rows already begin at the scroll offset, so the row is used as it is; adding the
    // offset here would count it twice. The full list below does need it.
    if (drawnRows) {
        return row >= 0 && row < static_cast<int64_t>(drawnRows->size()) ? (*drawnRows)[static_cast<size_t>(row)] : 0;
    }
    const int64_t index = row + scrollOffset;
    if (index < 0 || index >= static_cast<int64_t>(creatureIds.size())) return 0;
    return creatureIds[static_cast<size_t>(index)];
}

std::vector<uint64_t> DebugInterfaceCreatureMenu::shownCreatureIds() const {
    const auto count = static_cast<int32_t>(creatureIds.size());
    std::vector<uint64_t> shown;
    // Stops at the end of the list as well as at the window's capacity: with 12 creatures, offset
    // 9 and room for 5, it returns the entries 9, 10 and 11.
    for (int32_t k = 0; k < shownEntries && scrollOffset + k < count; ++k) {
        shown.push_back(creatureIds[static_cast<size_t>(scrollOffset + k)]);
    }
    return shown;
}

// Sends an event only when the hovered creature changes, since every draw comes through here.
// Leaving the rows is a change to 0, which tells listeners that no entry is pointed at.
void DebugInterfaceCreatureMenu::hover(uint64_t creatureId) {
    if (creatureId == hoveredCreatureId) return;
    EventHandler::addEvent(HexEvent::makeMenuCreatureSelectedEvent(creatureId));
    hoveredCreatureId = creatureId;
}

void DebugInterfaceCreatureMenu::updateSelectedCreature() { hover(creatureAt(mouseX, mouseY)); }

void DebugInterfaceCreatureMenu::processMouseMoveEvent(HexEvent* event) {
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
    updateSelectedCreature();
}

void DebugInterfaceCreatureMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT || keyAction != HexInputLibrary::KEY_PRESS) return;
    // Both conditions are needed: the pointer may be over this area while another window has the
    // focus. The id sent is the one hover stored last, so a press beside the rows sends 0.
    if (focused && isMouseOnWindow()) {
        EventHandler::addEvent(HexEvent::makeTargetRequestEvent(mainCreatureId, hoveredCreatureId));
    }
}

void DebugInterfaceCreatureMenu::processMouseScrollEvent(HexEvent* event) {
    if (!focused || !isMouseOnWindow()) return;
    const auto amount = event->getValue<int32_t>(HexEvent::POS_Y);
    const auto count = static_cast<int32_t>(creatureIds.size());
    // Moves one row per event, whatever the amount. Scrolling down ends once the last entry is in
    // view: with 12 creatures and room for 5, the offset stops at 7. The pointer sees the moved
    // rows after the next draw.
    if (amount < 0 && scrollOffset + shownEntries < count) ++scrollOffset;
    if (amount > 0 && scrollOffset > 0) --scrollOffset;
}

void DebugInterfaceCreatureMenu::processCreatureSelectedEvent(HexEvent* event) {
    selectedCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
}

void DebugInterfaceCreatureMenu::processTargetSetEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // Targets of other creatures arrive here too and are ignored.
    if (creatureId == mainCreatureId) targetId = target;
}

void DebugInterfaceCreatureMenu::processCreatureControlEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Control events that are not this client's own must not change whose targets are shown and
    // requested.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    mainCreatureId = creatureId;
}

// Merges instead of copying, so that rows don't jump about with the order of the incoming list.
// Vanished ids are erased first, then unknown ones are appended: 5, 8, 9 with 9, 7, 5 visible
// becomes 5, 9 and then 5, 9, 7.
void DebugInterfaceCreatureMenu::processVisibleCreaturesEvent(HexEvent* event) {
    const auto visible = event->getValue<std::vector<uint64_t>>(HexEvent::CREATURE_LIST);
    const auto isVisible = [&visible](uint64_t id) {
        return std::find(visible.begin(), visible.end(), id) != visible.end();
    };
    std::erase_if(creatureIds, [&](uint64_t id) { return !isVisible(id); });
    for (uint64_t id : visible) {
        if (std::find(creatureIds.begin(), creatureIds.end(), id) == creatureIds.end()) creatureIds.push_back(id);
    }
    // The player's own creature may be in the visible list and would then have been appended just
    // above, so it has to be taken out after the merge.
    std::erase(creatureIds, mainCreatureId);
    if (static_cast<int32_t>(creatureIds.size()) < shownEntries) scrollOffset = 0;
}

void DebugInterfaceCreatureMenu::drawMenuContent() {
    // The rows of this frame are the ones the pointer reads until the next.
    drawnRows = shownCreatureIds();
    // Must follow the assignment of drawnRows, which creatureAt reads. Running it on each draw
    // keeps the hovered id right when rows shift under a pointer that stands still.
    updateSelectedCreature();
    if (world == nullptr) return;
    const double x0 = minX + 5;
    for (size_t k = 0; k < drawnRows->size(); ++k) {
        drawCreatureEntry(world->getCreature((*drawnRows)[k]), x0, maxY - 20 - ENTRY_HEIGHT * static_cast<int32_t>(k));
    }
    drawHighlights();
}

void DebugInterfaceCreatureMenu::drawCreatureLifeBar(HexCreature* creature, double x0, double y) {
    const double fraction = DrawRules::lifeBarFraction(
        creature->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES),
        creature->getProperty(HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES));
    const double w = maxX - minX;
    glPushMatrix();
    glTranslated(x0 + 35, y - 28, 0);
    glColor3f(0, 0, 0);
    glRectd(0, 0, w - 53, 5);
    glColor3f(0, 0.5f, 0);
    // The green part lies inside the black bar with a 2 px margin. In a window 200 px wide the bar
    // is 147 px long and a fraction of 1 ends at 145; the cast keeps the end on a whole pixel.
    glRectd(2, 2, static_cast<int>((w - 55) * fraction), 3);
    glPopMatrix();
}

void DebugInterfaceCreatureMenu::drawCreatureEntry(HexCreature* creature, double x0, double y) {
    drawCreatureLifeBar(creature, x0, y);
    SpriteSheets* sprites = SpriteSheets::getInstance();
    for (HexCreature::Property property : {HexCreature::GRAPHICS_ID, HexCreature::EXTRA_GRAPHICS_ID}) {
        const uint64_t spriteId = idOf(creature->getProperty(property, HexCreature::EFFECTIVE_PROPERTIES));
        // For the extra graphics, 0 means there is none. The main graphics id is looked up
        // whatever its value.
        if (property == HexCreature::EXTRA_GRAPHICS_ID && spriteId == 0) continue;
        DebugSpriteDrawer* sprite = sprites->getSprite(spriteId);
        if (sprite == nullptr) continue;
        glPushMatrix();
        glTranslated(x0 + 15, y - 15, 0);
        glScaled(39, 39, 1);
        sprite->draw2d(1, 0, 1);
        glPopMatrix();
    }
    // The NAME property holds the id of a string, not the text itself.
    const std::string name = HexStringLibrary::getInstance()->getString(
        idOf(creature->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES)));
    DebugTextDrawer::drawOutlinedText2dLeftAligned(name, {static_cast<float>(x0 + 40), static_cast<float>(y - 10)}, 0,
                                                   {1, 1, 1});
}

// Runs after the entries are drawn, so no later row paints over an outline.
void DebugInterfaceCreatureMenu::drawHighlights() {
    const double x0 = minX + 5;
    const double w = maxX - minX;
    const auto outline = [&](double y, float r, float g) {
        glColor3f(r, g, 0);
        glLineWidth(2);
        glBegin(GL_LINE_LOOP);
        glVertex2d(x0, y - ENTRY_HEIGHT);
        glVertex2d(x0, y);
        glVertex2d(x0 + w - 10, y);
        // The right edge is minX + 5 + w - 10, which is maxX - 5, matching the 5 px inset on the
        // left.
        glVertex2d(x0 + w - 10, y - ENTRY_HEIGHT);
        glEnd();
        // Line width is global GL state, so it goes back to 1 for whatever draws lines next.
        glLineWidth(1);
    };
    for (size_t k = 0; k < drawnRows->size(); ++k) {
        const uint64_t id = (*drawnRows)[k];
        const double y = maxY - 20 - ENTRY_HEIGHT * static_cast<int32_t>(k);
        if (id == hoveredCreatureId || id == selectedCreatureId) outline(y, 0.6f, 0.6f);
        // Drawn second on the same rectangle, so a creature that is both selected and targeted
        // shows red.
        if (id == targetId) outline(y, 0.6f, 0);
    }
}
