// The one process-wide pseudo-random sequence behind world generation and the
// simulation (terrain, scenery, loot, dice, behaviour delays). A world seed
// must reproduce the same world, so the draw formulas, the number of draws
// each call consumes and the order of draws are fixed: changing any of them
// changes every generated world for a given seed.
//
// The state is not locked: every draw reads and rewrites it, so it belongs to
// the thread that builds and runs the world (the main thread). Draws from two
// threads at once would interleave the sequence and break reproducibility.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <utility>

class HexRandom {
public:
    // Minimal-standard linear congruential engine: x' = 48271 * x mod 2147483647,
    // state in 1..2147483646, 1 before any seeding.
    using Generator = std::minstd_rand;

    HexRandom() = delete;

    // Restarts the sequence: state = s mod 2147483647, with 0 replaced by 1.
    static void seed(uint32_t s);

    // The shared engine; draws made through it advance the same sequence.
    static Generator& getGenerator();

    // a + (x mod n) with n = b - a + 1 and x one draw; 0 without a draw when
    // b < a or the range covers all 32-bit values. No rejection step: small
    // ranges lean very slightly to low values, and worlds depend on exactly that.
    static int32_t getUniformInt(int32_t a, int32_t b);

    // As getUniformInt in wrapping unsigned arithmetic; 0 without a draw for the full range.
    static uint32_t getUniformUint(uint32_t a, uint32_t b);

    // One draw x: ((b - a) * 1e-7) * (x mod 10000001) + a, that is 10000001
    // evenly spaced values from a to b, both ends included.
    static double getUniformDouble(double a, double b);

    // Advances the sequence past count draws whose values nobody reads (a
    // draw from a one-entry list, say): afterwards it stands exactly where
    // count draws would have left it, at the cost of a few multiplications.
    static void skip(uint32_t count);

    // One element of an ordered set, picked with one getUniformInt(0, size - 1)
    // draw and reached by stepping from the first element. An empty set prints
    // the stack on standard output and throws "Empty set.".
    template <typename Set>
    static const typename Set::value_type& randFromSet(const Set& set);

    // Fisher-Yates from the back: for i = n - 1 down to 1, j = getUniformInt(0, i)
    // and the elements at i and j swap when they differ; n - 1 draws for n elements.
    template <typename RandomIt>
    static void shuffle(RandomIt first, RandomIt last);

private:
    [[noreturn]] static void throwEmptySet();
};

template <typename Set>
const typename Set::value_type& HexRandom::randFromSet(const Set& set) {
    int32_t n = static_cast<int32_t>(set.size());
    if (n <= 0) throwEmptySet();
    int32_t i = getUniformInt(0, n - 1);
    auto it = set.begin();
    std::advance(it, i);
    return *it;
}

template <typename RandomIt>
void HexRandom::shuffle(RandomIt first, RandomIt last) {
    auto n = static_cast<int32_t>(last - first);
    for (int32_t i = n - 1; i >= 1; --i) {
        int32_t j = getUniformInt(0, i);
        if (j != i) {
            using std::swap;
            swap(first[i], first[j]);
        }
    }
}
