// The cell, face and world point under the pointer as the renderer last
// found them. The renderer posts each pick as MOUSE_WORLD_MOVE_EVENT too, but
// a click that comes in one batch with the pointer's move is read before
// that announcement, which waits behind it in the queue; the handlers that
// act on a click read the pick here, so that the click falls on the cell
// drawn under the pointer when it was pressed, whatever the frame rate.
//
// Main thread only, like the renderer and the handlers.
#pragma once

#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"

#include <array>
#include <cstdint>

class PointerPick {
public:
    struct Pick {
        HexCoord cell;
        HexFace::Face face = HexFace::FACE_TOP;
        std::array<float, 3> point{};
        uint64_t serial = 0; // differs for every pick; 0 when there is none
    };

    static void set(const HexCoord& cell, HexFace::Face face, const std::array<float, 3>& point);
    // The last pick; serial 0 when there was none since the last clear.
    static const Pick& get() { return last; }
    // Forgets the pick (a world that goes takes its cells with it).
    static void clear();

private:
    static Pick last;
};
