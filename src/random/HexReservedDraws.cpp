/*
 * Copies the shared engine before skipping ahead, so the copy replays the values that the shared
 * one jumped over.
 */
#include "random/HexReservedDraws.h"

#include <stdexcept>
#include <utility>

HexReservedDraws::HexReservedDraws(uint32_t count) : sequence(HexRandom::getGenerator()), remaining(count) {
    HexRandom::skip(count);
}

int32_t HexReservedDraws::getUniformInt(int32_t a, int32_t b) {
    if (remaining == 0) throw std::logic_error("More draws read than were reserved.");
    if (static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u) <= 0)
        throw std::logic_error("A reserved draw over an empty range.");
    // The shared formula, run on the reserved part of the sequence.
    HexRandom::Generator& shared = HexRandom::getGenerator();
    // Both checks come before this swap: a throw between the two swaps would leave the shared
    // sequence at the reserved position.
    std::swap(shared, sequence);
    const int32_t value = HexRandom::getUniformInt(a, b);
    std::swap(shared, sequence);
    --remaining;
    return value;
}
