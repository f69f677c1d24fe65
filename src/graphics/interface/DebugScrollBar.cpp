/*
 * Turns pointer moves, presses and releases into a clamped list offset, and places the three
 * buttons from that offset. setRange, setOffset and a drag in processMouseMove change the offset,
 * and each then calls updateButtonsPositions so that the slider follows. Press and release carry
 * no pointer position: they go by the hover flags and lastMouseY that the last processMouseMove
 * left, so a move has to come before a press can hit anything.
 */
#include "graphics/interface/DebugScrollBar.h"

#include <algorithm>
#include <cmath>

DebugScrollBar::DebugScrollBar(DebugInterface* interface)
    : upButton(SCROLL_UP_IMAGE_NAME, interface), downButton(SCROLL_DOWN_IMAGE_NAME, interface),
      dragButton(SCROLL_DRAG_IMAGE_NAME, interface) {}

void DebugScrollBar::setBorders(double newX, double newTopY, double newBottomY) {
    x = newX;
    topY = newTopY;
    bottomY = newBottomY;
    updateButtonsPositions();
}

void DebugScrollBar::setRange(int32_t newTotal, int32_t newVisible) {
    total = newTotal;
    visible = newVisible;
    // A shorter list can leave the offset past its end: with 10 entries, 4 of them visible, an old
    // offset of 9 becomes 6. The slider is placed after this, from the corrected offset.
    clampOffset();
    updateButtonsPositions();
}

void DebugScrollBar::setOffset(int32_t newOffset) {
    offset = newOffset;
    clampOffset();
    updateButtonsPositions();
}

int32_t DebugScrollBar::getMaxOffset() const {
    // Widened first, because subtracting a negative visible count from a large total would
    // overflow 32 bits. A list shorter than the view gives a negative difference, which is clamped
    // to 0.
    const int64_t difference = static_cast<int64_t>(total) - visible;
    return static_cast<int32_t>(std::clamp<int64_t>(difference, 0, INT32_MAX));
}

void DebugScrollBar::clampOffset() { offset = std::clamp(offset, 0, getMaxOffset()); }

double DebugScrollBar::getWidth() const { return upButton.getSize().x; }

double DebugScrollBar::getDragTravel() const {
    return std::max(0.0, topY - dragButton.getSize().y - (upButton.getSize().y + downButton.getSize().y) - bottomY);
}

void DebugScrollBar::setFocused(bool focused) {
    upButton.setFocused(focused);
    downButton.setFocused(focused);
    dragButton.setFocused(focused);
}

bool DebugScrollBar::hasSelection() const {
    return dragging || upButton.isHovered() || downButton.isHovered() || dragButton.isHovered();
}

void DebugScrollBar::updateButtonsPositions() {
    upButton.setTopRight({x, topY});
    downButton.setBotRight({x, bottomY});
    double sliderTop = topY - upButton.getSize().y;
    // This test also keeps the division defined, since getMaxOffset is then at least 1. With a
    // travel of 140, a largest offset of 7 and an offset of 2, the slider hangs 40 below the up
    // button.
    if (total > visible) {
        // At offset 0 the slider touches the up button, at the largest offset the down button.
        sliderTop -= getDragTravel() * offset / getMaxOffset();
    }
    dragButton.setTopRight({x, sliderTop});
}

bool DebugScrollBar::processMouseMove(int32_t mouseX, int32_t mouseY) {
    lastMouseY = mouseY;
    // The button sizes follow the interface width, so the buttons are placed again before they are
    // tested against the pointer.
    updateButtonsPositions();
    upButton.setHovered(upButton.isMouseOn(mouseX, mouseY));
    downButton.setHovered(downButton.isMouseOn(mouseX, mouseY));
    // The slider stays hovered for the whole drag, even when the pointer slips off it.
    dragButton.setHovered(dragging || dragButton.isMouseOn(mouseX, mouseY));
    const double travel = getDragTravel();
    if (dragging && travel > 0) {
        // The pointer going down (y decreasing) scrolls further into the list.
        const int64_t moved = (static_cast<int64_t>(dragStartMouseY) - mouseY) * getMaxOffset();
        // Measured from where the drag began, not from the last move, so rounding does not add up.
        // With a travel of 140 and a largest offset of 7, a pointer going from y 100 to 60 gives
        // 40 * 7 / 140 = 2 entries.
        const double delta = static_cast<double>(moved) / travel;
        const double wanted = std::round(dragStartOffset + delta);
        // Clamped while still a double: a pointer far outside the bar could give a value that does
        // not fit an int32.
        offset = static_cast<int32_t>(std::clamp(wanted, 0.0, static_cast<double>(getMaxOffset())));
        updateButtonsPositions();
    }
    if (dragging) return true;
    return upButton.isHovered() || downButton.isHovered() || dragButton.isHovered();
}

bool DebugScrollBar::processMousePress() {
    // When every entry is visible the slider is not drawn, so it must not take the press either.
    if (dragButton.isHovered() && total > visible) {
        dragging = true;
        dragStartMouseY = lastMouseY;
        dragStartOffset = offset;
        dragButton.setPressed(true);
        return true;
    }
    if (upButton.isHovered()) {
        upButton.setPressed(true);
        return true;
    }
    if (downButton.isHovered()) {
        downButton.setPressed(true);
        return true;
    }
    return false;
}

bool DebugScrollBar::processMouseRelease() {
    bool result = dragging;
    // Both flags are needed: a press that slid off its button, or a release on a button that was
    // not pressed, steps nothing. At either end of the list setOffset clamps the step away, yet
    // the release still counts as taken.
    if (upButton.isHovered() && upButton.isPressed()) {
        setOffset(offset - 1);
        result = true;
    } else if (downButton.isHovered() && downButton.isPressed()) {
        setOffset(offset + 1);
        result = true;
    }
    dragging = false;
    upButton.setPressed(false);
    downButton.setPressed(false);
    dragButton.setPressed(false);
    return result;
}

void DebugScrollBar::draw() {
    updateButtonsPositions();
    upButton.draw();
    downButton.draw();
    if (total > visible) dragButton.draw();
}
