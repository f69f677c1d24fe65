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

void HexRandom::skip(uint32_t count) {
    if (count == 0) return;
    // Each draw multiplies the state by the multiplier, so count draws
    // multiply it by the multiplier to the power count (modulo the modulus).
    // One real draw, then the remaining count - 1 in one product.
    constexpr uint64_t MODULUS = Generator::modulus;
    uint64_t factor = 1;
    uint64_t power = Generator::multiplier;
    for (uint32_t rest = count - 1; rest != 0; rest >>= 1) {
        if ((rest & 1u) != 0) factor = factor * power % MODULUS;
        power = power * power % MODULUS;
    }
    const uint64_t next = static_cast<uint64_t>(engine()());
    // The state stays in 1..modulus - 1, which seeding keeps as it is.
    engine().seed(static_cast<Generator::result_type>(next * factor % MODULUS));
}

void HexRandom::throwEmptySet() {
    HexStackTracer::printStack(1);
    throw std::runtime_error("Empty set.");
}
