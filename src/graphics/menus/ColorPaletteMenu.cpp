/*
 * Shows a set of colours as a honeycomb of hexagons and lets the player pick one. Setting the
 * borders computes the radius and the slot centres, which both the hit test and the drawing then
 * use, so borders must be set before either gives a useful result. Pointer moves update the
 * hovered slot, and releasing the select key turns it into the selected one and runs the callback.
 */
#include "graphics/menus/ColorPaletteMenu.h"

#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <algorithm>

// At least one slot a row is enforced because updateSlots divides by values derived from it. The
// centres stay at (0, 0) until setBorders lays them out.
ColorPaletteMenu::ColorPaletteMenu(std::string caption, int captionHeight, int perRow, const std::vector<Color>& colors)
    : DebugInterfaceMenuI(nullptr, false), name(std::move(caption)), nameHeight(captionHeight),
      slotsPerRow(std::max(perRow, 1)) {
    for (const Color& color : colors) slots.emplace_back(color, HexDraw::vec2d{0, 0});
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
}

ColorPaletteMenu::~ColorPaletteMenu() { subscriptions.clear(); }

void ColorPaletteMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    updateSlots();
}

// at() throws std::out_of_range when the index names no slot, as with an empty palette.
Color ColorPaletteMenu::getSelectedColor() const { return slots.at(static_cast<size_t>(selectedIndex)).first; }

void ColorPaletteMenu::updateSlots() {
    const unsigned N = static_cast<unsigned>(slots.size());
    const unsigned a = static_cast<unsigned>(slotsPerRow);
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    // Rows alternate between a and a - 1 slots, on average a - 1/2, so this is 2N / (2a - 1)
    // rounded up: 7 slots with a = 4 give 20 / 7 = 2. The result is never below the number of rows
    // filled.
    const unsigned rows = (2 * N + 2 * a - 2) / (2 * a - 1);
    // A hexagon is sqrt(3) * r high and each further row adds half of that, so the height is
    // divided by sqrt(3) and by 1 + (rows - 1) / 2.
    const double byHeight = (H - nameHeight) * 0.5773502691896258 / ((static_cast<double>(rows) - 1) * 0.5 + 1.0);
    // Slots in a row are 3r apart. The integer division rounds down: a width of 250 with a = 4
    // gives 20.
    const double byWidth = static_cast<double>(W / (3 * static_cast<int32_t>(a)));
    const double r = std::min(byHeight, byWidth);
    slotRadius = r;
    const double cx = (minX + maxX) / 2;
    // This centres a full row on cx. With cx = 200, r = 20 and a = 4 the centres are 110, 170, 230
    // and 290; the short row after it gets 140, 200 and 260, nested in the gaps.
    double x = cx - 1.5 * r * a + 1.5 * r;
    double y = (maxY - nameHeight) - 0.5 * 0.8660254037844386 * r;
    unsigned row = 0;
    unsigned rowLength = a;
    unsigned count = 0;
    for (Slot& slot : slots) {
        slot.second = {x, y};
        ++count;
        if (count < rowLength) {
            x += 3 * r;
            continue;
        }
        ++row;
        count = 0;
        x = cx - 1.5 * r * a;
        if (row % 2 == 1) {
            x += 3 * r;
            rowLength = a - 1;
        } else {
            x += 1.5 * r;
            rowLength = a;
        }
        y -= 0.8660254037844386 * r;
        // A row of one fewer than one slot (one slot a row) holds one.
        if (rowLength == 0) rowLength = 1;
    }
}

void ColorPaletteMenu::processMouseMoveEvent(HexEvent* event) {
    const HexDraw::vec2d point{static_cast<double>(event->getValue<int32_t>(HexEvent::POS_X)),
                               static_cast<double>(event->getValue<int32_t>(HexEvent::POS_Y))};
    // Starting from -1 clears the hover once the pointer has left the slots; if several match, the
    // last one wins.
    hoveredIndex = -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (HexDraw::isInHexagon(point, slots[i].second, slotRadius)) hoveredIndex = static_cast<int>(i);
    }
}

void ColorPaletteMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT || keyAction != HexInputLibrary::KEY_RELEASE || hoveredIndex == -1) {
        return;
    }
    // The selection is stored before the callback runs, so the callback can read the new colour
    // through getSelectedColor. Picking the same colour again also runs it.
    selectedIndex = hoveredIndex;
    if (updateCallback) updateCallback();
}

void ColorPaletteMenu::draw() {
    drawName();
    drawSlots();
}

void ColorPaletteMenu::drawName() {
    glPushMatrix();
    glTranslated(center.x, maxY - nameHeight / 2 + 5, 0);
    DebugTextDrawer::drawOutlinedText2d(name, {0, 0}, 0, {1, 1, 1}, DebugTextDrawer::CENTER);
    glPopMatrix();
}

void ColorPaletteMenu::drawSlots() {
    for (size_t i = 0; i < slots.size(); ++i) drawSlot(static_cast<unsigned>(i), slots[i].second);
    // The outlines come after all the slots so that no neighbour's fill covers them. The hovered
    // one is drawn last, so white wins over grey when a slot is both.
    auto outline = [this](int index, float grey) {
        glPushMatrix();
        glTranslated(slots[static_cast<size_t>(index)].second.x, slots[static_cast<size_t>(index)].second.y, 0);
        glScaled(slotRadius, slotRadius, 1);
        glColor3f(grey, grey, grey);
        glLineWidth(3);
        drawHexagon();
        glPopMatrix();
    };
    const int count = static_cast<int>(slots.size());
    if (selectedIndex >= 0 && selectedIndex < count) outline(selectedIndex, 0.5f);
    if (hoveredIndex >= 0 && hoveredIndex < count) outline(hoveredIndex, 1.0f);
}

void ColorPaletteMenu::drawSlot(unsigned index, HexDraw::vec2d centre) {
    const Color& color = slots[index].first;
    glPushMatrix();
    glTranslated(centre.x, centre.y, 0);
    // The scale applies to the unit hexagon before the translation does; the line width is in
    // pixels and does not grow with it.
    glScaled(slotRadius, slotRadius, 1);
    glColor3f(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f);
    fillHexagon();
    glColor3f(0, 0, 0);
    glLineWidth(3);
    drawHexagon();
    glPopMatrix();
}

void ColorPaletteMenu::drawHexagon() {
    glBegin(GL_LINE_STRIP);
    for (const HexDraw::vec2d& point : HexDraw::HEX_POINTS) glVertex3d(point.x, point.y, 0);
    glEnd();
}

void ColorPaletteMenu::fillHexagon() {
    // A fan from the first point fills the shape without a centre vertex because a hexagon is
    // convex.
    glBegin(GL_TRIANGLE_FAN);
    for (const HexDraw::vec2d& point : HexDraw::HEX_POINTS) glVertex3d(point.x, point.y, 0);
    glEnd();
}
