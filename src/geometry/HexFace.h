// The faces of a tile: six side faces numbered like the column directions and
// the two horizontal faces. Mouse picking reports the face under the pointer,
// and item drops, tile use and abilities carry it in their events to find the
// column that lies beyond a side face.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>

class HexFace {
public:
    // Side face k faces the neighbour in direction k. Events carry the face as
    // a 32-bit integer.
    enum Face : int32_t {
        FACE_0 = 0,
        FACE_1 = 1,
        FACE_2 = 2,
        FACE_3 = 3,
        FACE_4 = 4,
        FACE_5 = 5,
        FACE_TOP = 6,    // the tile's upper surface
        FACE_BOTTOM = 7, // the other horizontal face
    };

    // The six side faces and their directions; the horizontal faces have no
    // entry.
    static const std::map<Face, HexCoord2d::HexDirection> FACE_TO_DIRECTION;
    static const std::map<HexCoord2d::HexDirection, Face> DIRECTION_TO_FACE;

    // The column next to the tile across a side face. A horizontal or unknown
    // face is reported like an invalid direction and gives the tile's own
    // column.
    static HexCoord2d getAdjacentColumn(const HexCoord& tile, Face face);
};
