/*
 * Lets the pointer drag a window's edges. Each move stores the pointer, shifts the grabbed edges
 * and only then refreshes hover and cursor, so these are measured against the new area. A press
 * grabs the edges near the stored pointer and a release drops them all. Hover and grabs both feed
 * hasSelection, which keeps the movable base from starting a body drag on the same press.
 */
#include "graphics/interface/DebugResizableMenu.h"

#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <array>
#include <cmath>

DebugResizableMenu::DebugResizableMenu(HexWorld* world, DebugInterface* interface, bool occupiesArea,
                                       bool closeButtonEnabled)
    : DebugMovableMenu(world, interface, occupiesArea, closeButtonEnabled) {
    // After the movable window's own subscriptions, so its handlers run first.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
}

DebugResizableMenu::~DebugResizableMenu() {
    subscriptions.clear();
    // The input handler keeps showing a requester's resize cursor until that
    // requester asks for the arrow; a window closed under the pointer must
    // not leave its claim behind.
    if (hasSelection()) postCursor(CURSOR_ARROW);
}

bool DebugResizableMenu::hasSelection() const {
    return edgeHovered || leftGrabbed || rightGrabbed || topGrabbed || bottomGrabbed;
}

DebugResizableMenu::EdgeProximity DebugResizableMenu::measureProximity() const {
    // Truncation widens the zone to just under 6 px: a distance of 5.9 counts as 5, while 6.0 is
    // out.
    const auto near = [](double distance) { return static_cast<int64_t>(std::abs(distance)) <= GRAB_DISTANCE; };
    EdgeProximity p;
    // The near flags measure the distance to the endless line through an edge, on both sides of
    // it. Callers must combine them with insideX or insideY to know that the pointer is beside the
    // edge itself.
    p.nearLeft = near(pointer.x - (center.x - size.x / 2));
    p.nearRight = near(pointer.x - (center.x + size.x / 2));
    p.nearBottom = near(pointer.y - (center.y - size.y / 2));
    p.nearTop = near(pointer.y - (center.y + size.y / 2));
    p.insideX = minX <= pointer.x && pointer.x <= maxX;
    p.insideY = minY <= pointer.y && pointer.y <= maxY;
    return p;
}

void DebugResizableMenu::postCursor(int32_t cursorType) const {
    EventHandler::addEvent(HexEvent::makeCursorUpdateEvent(cursorType, id));
}

void DebugResizableMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action != HexInputLibrary::SELECT) return;
    if (keyAction == HexInputLibrary::KEY_PRESS && focused) {
        // The lock is not consulted: a locked window still grabs, its edges just do not move.
        grabEdges();
    } else if (keyAction == HexInputLibrary::KEY_RELEASE) {
        // Done without asking for focus, so no edge goes on following the pointer after the button
        // is up.
        leftGrabbed = rightGrabbed = topGrabbed = bottomGrabbed = false;
        postCursor(CURSOR_ARROW);
    }
}

void DebugResizableMenu::grabEdges() {
    const EdgeProximity p = measureProximity();
    // For an area of 0 to 200 both ways, a pointer at (3, 198) is near the left and top edges and
    // inside on both axes, so both are grabbed and resize together.
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    if (pointer.x >= minX) {
        top = p.insideX && p.nearTop;
        bottom = p.insideX && p.nearBottom;
        if (p.insideY) {
            left = p.nearLeft;
            right = p.nearRight;
        }
    } else if (p.insideY) {
        left = p.nearLeft;
        right = p.nearRight;
    }
    const auto grab = [this](bool wanted, bool& flag) {
        if (!wanted || flag) return;
        flag = true;
        // The pointer and area are recorded as the reference from which moveGrabbedEdges computes
        // every later position.
        grabPointer = pointer;
        grabCenter = center;
        grabSize = size;
    };
    grab(left, leftGrabbed);
    grab(right, rightGrabbed);
    grab(top, topGrabbed);
    grab(bottom, bottomGrabbed);
    // A corner shows the horizontal cursor, the same choice updateHover makes when insideY holds.
    if (leftGrabbed || rightGrabbed) {
        postCursor(CURSOR_HORIZONTAL_RESIZE);
    } else if (topGrabbed || bottomGrabbed) {
        postCursor(CURSOR_VERTICAL_RESIZE);
    } else {
        postCursor(CURSOR_ARROW);
    }
}

void DebugResizableMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    pointer = {static_cast<double>(x), static_cast<double>(y)};
    if (!isLocked()) moveGrabbedEdges();
    updateHover();
}

void DebugResizableMenu::moveGrabbedEdges() {
    if (!(leftGrabbed || rightGrabbed || topGrabbed || bottomGrabbed)) return;
    const std::array<int32_t, 4> before{minX, maxX, minY, maxY};
    // Taken before any edge moves: a window whose title bar is already covered can still be
    // resized, as only a change from free to covered is undone.
    const bool barWasFree = isTitleBarFreeAt(center, size);
    // Offsets count from the grab, so an edge held at its limit rejoins the pointer where it left
    // it. A right edge at 200 grabbed at 198 goes to 230 for pointer 228; for pointer 20 it would
    // be 22 and, with minX 0, stops at 50.
    const double dx = pointer.x - grabPointer.x;
    const double dy = pointer.y - grabPointer.y;
    const auto moved = [](double edge, double delta) {
        const double value = static_cast<double>(static_cast<int32_t>(edge)) + delta;
        // The clamp keeps the value within 32 bits, since converting an out-of-range double to an
        // integer is undefined.
        return static_cast<int32_t>(std::clamp(value, -2.0e9, 2.0e9));
    };
    if (leftGrabbed) {
        const int32_t left = std::min(moved(grabCenter.x - grabSize.x / 2, dx), maxX - MINIMUM_SIZE);
        // Each step updates the member edges, and the next one reads them, so a corner drag builds
        // on the side already moved.
        setBorders(left, maxX, minY, maxY);
    }
    if (rightGrabbed) {
        const int32_t right = std::max(moved(grabCenter.x + grabSize.x / 2, dx), minX + MINIMUM_SIZE);
        setBorders(minX, right, minY, maxY);
    }
    if (topGrabbed) {
        const int32_t top = std::max(moved(grabCenter.y + grabSize.y / 2, dy), minY + MINIMUM_SIZE);
        setBorders(minX, maxX, minY, top);
    }
    if (bottomGrabbed) {
        const int32_t bottom = std::min(moved(grabCenter.y - grabSize.y / 2, dy), maxY - MINIMUM_SIZE);
        setBorders(minX, maxX, bottom, maxY);
    }
    // An edge pulled off the screen or a title bar pulled under another
    // window would leave the close button out of reach: the edges stay.
    if (barWasFree && !isTitleBarFreeAt(center, size)) setBorders(before[0], before[1], before[2], before[3]);
}

void DebugResizableMenu::updateHover() {
    // A locked window keeps its hover state and asks for no cursor.
    if (isLocked()) return;
    // Dropping the hover also ends the selection, unless an edge is still grabbed.
    if (!focused) {
        edgeHovered = false;
        postCursor(CURSOR_ARROW);
        return;
    }
    const EdgeProximity p = measureProximity();
    const bool nearSide = p.nearLeft || p.nearRight;
    const bool nearEnd = p.nearTop || p.nearBottom;
    int32_t cursor = CURSOR_ARROW;
    // The inside tests matter here: with an area of 0 to 200, a pointer at (3, 500) is near the
    // left edge's line but well above the window, and gets the arrow.
    if (nearSide && !nearEnd) {
        edgeHovered = p.insideY;
        if (p.insideY) cursor = CURSOR_HORIZONTAL_RESIZE;
    } else if (nearSide && nearEnd) {
        edgeHovered = p.insideX || p.insideY;
        if (p.insideY) {
            cursor = CURSOR_HORIZONTAL_RESIZE;
        } else if (p.insideX) {
            cursor = CURSOR_VERTICAL_RESIZE;
        }
    } else if (nearEnd) {
        edgeHovered = p.insideX;
        if (p.insideX) cursor = CURSOR_VERTICAL_RESIZE;
    } else {
        edgeHovered = false;
    }
    postCursor(cursor);
}
