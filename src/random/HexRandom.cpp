#include "random/HexRandom.h"

#include "HexStackTracer.h"

#include <stdexcept>

namespace {
// Made on first use so that a draw from another file's static initialisation
// still sees the state 1 rather than an engine not yet constructed.
HexRandom::Generator& engine() {
    static HexRandom::Generator generator;
    return generator;
}
} // namespace

void HexRandom::seed(uint32_t s) {
    // The engine's own seeding is exactly "s mod 2147483647, 0 becomes 1".
    engine().seed(s);
}

HexRandom::Generator& HexRandom::getGenerator() {
    return engine();
}

int32_t HexRandom::getUniformInt(int32_t a, int32_t b) {
    // Width in 32-bit two's complement: b < a and the full range both come out <= 0.
    auto n = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u);
    if (n <= 0) return 0;
    auto x = static_cast<uint32_t>(engine()());
    // Wrapping like the width: a range given backwards across the 32-bit
    // boundary (a near the top, b near the bottom) has a small positive width.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + x % static_cast<uint32_t>(n));
}

uint32_t HexRandom::getUniformUint(uint32_t a, uint32_t b) {
    uint32_t n = b - a + 1u;
    if (n == 0) return 0;
    auto x = static_cast<uint32_t>(engine()());
    return a + x % n;
}

double HexRandom::getUniformDouble(double a, double b) {
    auto x = static_cast<uint32_t>(engine()());
    return ((b - a) * 1e-7) * static_cast<double>(x % 10000001u) + a;
}

void HexRandom::throwEmptySet() {
    HexStackTracer::printStack(1);
    throw std::runtime_error("Empty set.");
}
