#include "geometry/HexFace.h"

const std::map<HexFace::Face, HexCoord2d::HexDirection> HexFace::FACE_TO_DIRECTION = {
    {FACE_0, HexCoord2d::DIRECTION_0}, {FACE_1, HexCoord2d::DIRECTION_1}, {FACE_2, HexCoord2d::DIRECTION_2},
    {FACE_3, HexCoord2d::DIRECTION_3}, {FACE_4, HexCoord2d::DIRECTION_4}, {FACE_5, HexCoord2d::DIRECTION_5},
};

const std::map<HexCoord2d::HexDirection, HexFace::Face> HexFace::DIRECTION_TO_FACE = {
    {HexCoord2d::DIRECTION_0, FACE_0}, {HexCoord2d::DIRECTION_1, FACE_1}, {HexCoord2d::DIRECTION_2, FACE_2},
    {HexCoord2d::DIRECTION_3, FACE_3}, {HexCoord2d::DIRECTION_4, FACE_4}, {HexCoord2d::DIRECTION_5, FACE_5},
};

HexCoord2d HexFace::getAdjacentColumn(const HexCoord& tile, Face face) {
    auto found = FACE_TO_DIRECTION.find(face);
    // A face without a direction (top, bottom or a value from a peer) goes
    // through the direction check, which warns with a stack trace and gives the
    // zero step, rather than reading past the table.
    HexCoord2d::HexDirection direction =
        found != FACE_TO_DIRECTION.end() ? found->second : static_cast<HexCoord2d::HexDirection>(face);
    return HexCoord2d(tile) + HexCoord2d::HexCoord2dFromDirection(direction);
}
