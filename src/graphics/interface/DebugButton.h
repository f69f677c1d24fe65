// A plain clickable area, a rectangle or a circle, with a draw function and
// an id that its owner supplies (an item, ability or action id). The owning
// window feeds it the pointer and draws it; the button only answers whether
// the pointer is on it.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <cstdint>
#include <functional>

class DebugButton {
public:
    enum ShapeType : int32_t {
        RECTANGLE = 0, // centre ± size/2
        CIRCLE = 1,    // radius size.x around the centre
    };
    using DrawFunction = std::function<void(DebugButton*)>;

    DebugButton() = default;
    virtual ~DebugButton() = default;

    void setShape(ShapeType newShape) { shape = newShape; }
    void setSize(HexDraw::vec2d newSize) { size = newSize; }
    void setPos(HexDraw::vec2d centre) { pos = centre; }
    void setSelected(bool value) { selected = value; }
    void setCustomId(uint64_t value) { customId = value; }
    ShapeType getShape() const { return shape; }
    HexDraw::vec2d getSize() const { return size; }
    HexDraw::vec2d getPos() const { return pos; }
    bool isSelected() const { return selected; }
    uint64_t getCustomId() const { return customId; }

    // Centre by integer halves truncated toward zero, size the spans.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY);
    // Selected while the pointer is strictly inside the shape.
    void setMousePos(HexDraw::vec2d mouse);
    void setDrawFunction(DrawFunction function) { drawFunction = std::move(function); }
    // Calls the draw function with the button; nothing without one.
    void draw();

private:
    ShapeType shape = RECTANGLE;
    HexDraw::vec2d size{0, 0};
    HexDraw::vec2d pos{0, 0}; // centre
    bool selected = false;    // the pointer is on the button
    uint64_t customId = 0;    // the owner's
    DrawFunction drawFunction;
};
