// What every window of the interface is: an integer area in screen pixels
// (origin bottom-left, y up) kept in step with its centre and size, a draw
// operation, a focus flag that the interface manager sets from the pointer, a
// close request and a default size. The interface manager (DebugInterface)
// owns the windows of a running game through this class; text fields and the
// title windows implement it too, outside the manager's list.
//
// Main thread only, like every window.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <cstdint>
#include <utility>
#include <vector>

class HexWorld;

class DebugInterfaceMenuI {
public:
    // An area as (centre, size), in pixels.
    using Area = std::pair<HexDraw::vec2d, HexDraw::vec2d>;

    // Takes a window id from the process-wide id source. The area is left to
    // the owner, who calls setBorders right after construction.
    DebugInterfaceMenuI(HexWorld* world, bool occupiesArea);
    virtual ~DebugInterfaceMenuI() = default;

    DebugInterfaceMenuI(const DebugInterfaceMenuI&) = delete;
    DebugInterfaceMenuI& operator=(const DebugInterfaceMenuI&) = delete;

    // Stores the area; centre and size are computed in single precision, so
    // that every window agrees on them to the bit.
    virtual void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY);
    // The four-integer form with the edges truncated toward zero.
    virtual void setBorders(HexDraw::vec2d center, HexDraw::vec2d size);
    virtual void draw() {}
    virtual bool hasCloseRequest() { return false; }
    // The areas this window covers for the placement of new windows.
    virtual std::vector<Area> getOccupiedAreas();
    virtual HexDraw::vec2d getDefaultSize() { return {200, 100}; }
    // Whether what it draws stands over the world rather than in a window
    // (the information messages): the interface manager draws such windows
    // first, under every other window.
    virtual bool drawsUnderWindows() const { return false; }
    // Takes the focus when the point lies strictly inside the area, drops it
    // otherwise; returns the new flag.
    virtual bool checkFocus(HexDraw::vec2d point);
    virtual void removeFocus() { focused = false; }

    uint64_t getId() const { return id; }
    HexWorld* getWorld() const { return world; }
    int32_t getMinX() const { return minX; }
    int32_t getMaxX() const { return maxX; }
    int32_t getMinY() const { return minY; }
    int32_t getMaxY() const { return maxY; }
    HexDraw::vec2d getCenter() const { return center; }
    HexDraw::vec2d getSize() const { return size; }
    bool isFocused() const { return focused; }
    bool isOccupyingArea() const { return occupiesArea; }

protected:
    HexWorld* world;   // the world shown; null for the title windows
    uint64_t id;       // window id, also the requester id of cursor and text-focus requests
    int32_t minX = 0;  // area in pixels
    int32_t maxX = 0;
    int32_t minY = 0;
    int32_t maxY = 0;
    HexDraw::vec2d center{0, 0};
    HexDraw::vec2d size{0, 0};
    bool occupiesArea; // counts as occupied when new windows are placed
    bool focused = false; // the pointer is over this window and no window in front of it
};
