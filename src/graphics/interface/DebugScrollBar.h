// The vertical scroll bar of list windows: an up button at the top, a down
// button at the bottom and a slider between them. It keeps the scroll offset
// (the first visible entry) within 0..max(0, total − visible), steps it by
// one with the buttons (on the release, only if the pointer is still on the
// pressed button) and moves it proportionally while the slider is dragged.
// The owning window feeds it the pointer, its position and the range, reads
// the offset, returns hasSelection from its own so that the window is not
// dragged meanwhile, and draws it.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/MenuSpriteButton.h"

#include <cstdint>

class DebugInterface;

class DebugScrollBar {
public:
    static constexpr const char* SCROLL_UP_IMAGE_NAME = "menu_scroll_up_button.png";
    static constexpr const char* SCROLL_DOWN_IMAGE_NAME = "menu_scroll_down_button.png";
    static constexpr const char* SCROLL_DRAG_IMAGE_NAME = "menu_scroll_drag_button.png";

    explicit DebugScrollBar(DebugInterface* interface);
    virtual ~DebugScrollBar() = default;

    // x is the bar's right edge; topY and bottomY its ends.
    void setBorders(double x, double topY, double bottomY);
    // Entries in all and shown at once; the offset is clamped to the new range.
    void setRange(int32_t total, int32_t visible);
    void setOffset(int32_t offset);
    int32_t getOffset() const { return offset; }
    int32_t getMaxOffset() const;
    // The width the owner reserves for the bar.
    double getWidth() const;
    // How far the slider's top can move: the bar less the three buttons, never negative.
    double getDragTravel() const;
    void setFocused(bool focused);
    // Dragging, or the pointer on one of the three buttons.
    bool hasSelection() const;
    bool isDragging() const { return dragging; }

    // True while dragging, else whether the pointer is on a button.
    bool processMouseMove(int32_t x, int32_t y);
    // The owner's SELECT press: starts a drag on the slider (when the list
    // is longer than the view) or shows a button pressed; true when taken.
    bool processMousePress();
    // The owner's SELECT release: steps by a still-hovered pressed button;
    // true when it stepped or ended a drag.
    bool processMouseRelease();
    // Draws the two buttons, and the slider when the list is longer than the view.
    void draw();
    void updateButtonsPositions();

    const MenuSpriteButton& getUpButton() const { return upButton; }
    const MenuSpriteButton& getDownButton() const { return downButton; }
    const MenuSpriteButton& getDragButton() const { return dragButton; }

private:
    void clampOffset();

    MenuSpriteButton upButton;
    MenuSpriteButton downButton;
    MenuSpriteButton dragButton; // the slider
    double x = 0;                // right edge
    double topY = 0;
    double bottomY = 0;
    int32_t total = 0;   // entries
    int32_t visible = 0; // entries shown at once
    int32_t offset = 0;  // first visible entry, 0..max offset
    bool dragging = false;
    int32_t dragStartMouseY = 0;
    int32_t dragStartOffset = 0;
    int32_t lastMouseY = 0; // pointer y of the last move
};
