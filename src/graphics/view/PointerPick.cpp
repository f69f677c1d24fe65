#include "graphics/view/PointerPick.h"

namespace {
uint64_t picks = 0; // every pick ever made: serials never repeat, not even after a clear
} // namespace

PointerPick::Pick PointerPick::last;

void PointerPick::set(const HexCoord& cell, HexFace::Face face, const std::array<float, 3>& point) {
    last = Pick{cell, face, point, ++picks};
}

void PointerPick::clear() { last = Pick{}; }
