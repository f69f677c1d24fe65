/*
 * Checks that numbers reserved ahead from the shared HexRandom sequence equal those drawn on the
 * spot, and that reading them later leaves the sequence where the reservation put it. The
 * reservation takes its draws when it is built; a read only turns one of them into a value of the
 * asked range. The generator is shared by the whole process, so each test seeds it itself and the
 * fixture puts seed 1 back around it.
 */
#include "random/HexRandom.h"
#include "random/HexReservedDraws.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

class HexReservedDrawsTest : public testing::Test {
protected:
    void SetUp() override { HexRandom::seed(1); }
    void TearDown() override { HexRandom::seed(1); }
};

// Ranges of every shape the formula treats alike: one value, small, large,
// negative and crossing zero.
const std::vector<std::pair<int32_t, int32_t>> RANGES = {
    {0, 0}, {0, 9}, {0, 249}, {0, 63}, {-5, 5}, {-100, -90}, {0, INT32_MAX - 1}, {INT32_MIN, -2}, {7, 7},
};

} // namespace

TEST_F(HexReservedDrawsTest, ReadsGiveTheDrawsThatWereTakenAndLaterDrawsFollowThem) {
    for (uint32_t seed : {1u, 7u, 11u, 2147483646u}) {
        // Drawn in place: the reserved values, then two ordinary draws.
        HexRandom::seed(seed);
        std::vector<int32_t> expected;
        // One draw is counted for each range, even {0, 0} and {7, 7}; if those drew nothing, nine
        // reservations would overshoot and the later draws would not match.
        for (const auto& [a, b] : RANGES) expected.push_back(HexRandom::getUniformInt(a, b));
        const int32_t afterFirst = HexRandom::getUniformInt(0, 999);
        const int32_t afterSecond = HexRandom::getUniformInt(0, 999);

        // Reserved, with the ordinary draws made between the reads.
        HexRandom::seed(seed);
        HexReservedDraws reserved(static_cast<uint32_t>(RANGES.size()));
        EXPECT_EQ(reserved.getRemaining(), RANGES.size());
        std::vector<int32_t> read;
        for (std::size_t i = 0; i < RANGES.size(); ++i) {
            read.push_back(reserved.getUniformInt(RANGES[i].first, RANGES[i].second));
            // After three of nine reads an ordinary draw must already give the tenth number of the
            // sequence.
            if (i == 2) {
                EXPECT_EQ(HexRandom::getUniformInt(0, 999), afterFirst) << "seed " << seed;
            }
        }
        EXPECT_EQ(read, expected) << "seed " << seed;
        EXPECT_EQ(HexRandom::getUniformInt(0, 999), afterSecond) << "seed " << seed;
        EXPECT_EQ(reserved.getRemaining(), 0u);
    }
}

TEST_F(HexReservedDrawsTest, NothingReservedLeavesTheSequenceAlone) {
    HexRandom::seed(42);
    const HexRandom::Generator before = HexRandom::getGenerator();
    HexReservedDraws reserved(0);
    EXPECT_TRUE(HexRandom::getGenerator() == before);
    EXPECT_THROW(reserved.getUniformInt(0, 9), std::logic_error);
}

TEST_F(HexReservedDrawsTest, ReadingPastTheReservationOrAnEmptyRangeIsRefused) {
    HexRandom::seed(3);
    HexReservedDraws reserved(2);
    const HexRandom::Generator afterReservation = HexRandom::getGenerator();
    // An empty range would draw nothing where a draw was reserved.
    EXPECT_THROW(reserved.getUniformInt(5, 4), std::logic_error);
    // This range holds 2^32 values, one more than a 32-bit count can express; the widest in RANGES
    // hold 2^31 - 1.
    EXPECT_THROW(reserved.getUniformInt(INT32_MIN, INT32_MAX), std::logic_error);
    // A refused read uses up no reservation.
    EXPECT_EQ(reserved.getRemaining(), 2u);
    reserved.getUniformInt(0, 1);
    reserved.getUniformInt(0, 1);
    EXPECT_THROW(reserved.getUniformInt(0, 1), std::logic_error);
    EXPECT_TRUE(HexRandom::getGenerator() == afterReservation) << "reads never move the shared sequence";
}
