/*
 * Fixes the exact numbers that HexRandom draws, how many draws each helper makes, and what it
 * returns for odd ranges. The generator is one shared object, and its state is the last value
 * drawn, so comparing states shows how many draws were made without making another. The fixture
 * seeds it with 1 before and after each test, and tests seed it again wherever an expectation
 * starts from the first draw. Most expected values are the known first states reduced by the width
 * of the range.
 */
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The state after n draws from 1: x' = 48271 * x mod 2147483647.
constexpr uint32_t STATE_1 = 48271;
constexpr uint32_t STATE_2 = 182605794;
constexpr uint32_t STATE_3 = 1291394886;

// Compares with a generator freshly seeded with x; equality means that all later draws agree too.
// It draws nothing itself.
bool stateIs(uint32_t x) {
    return HexRandom::getGenerator() == HexRandom::Generator(x);
}

class HexRandomTest : public testing::Test {
protected:
    void SetUp() override { HexRandom::seed(1); }
    void TearDown() override { HexRandom::seed(1); }
};

} // namespace

// State 0 would multiply to 0 forever, so a seed that is a multiple of 2147483647 becomes 1
// instead.
TEST_F(HexRandomTest, SeedsThatReduceToZeroStartLikeAFreshGenerator) {
    for (uint32_t s : {0u, 2147483647u}) {
        HexRandom::seed(s);
        EXPECT_TRUE(stateIs(1)) << s;
        EXPECT_EQ(HexRandom::getGenerator()(), 48271u) << s;
    }
    HexRandom::seed(2147483648u); // reduces to 1
    EXPECT_TRUE(stateIs(1));
    HexRandom::seed(12345);
    EXPECT_TRUE(stateIs(12345));
}

// The last digits of the first three states, 1, 4 and 6, are the results, because the range has
// width 10.
TEST_F(HexRandomTest, UniformIntFollowsTheMinimalStandardSequence) {
    EXPECT_EQ(HexRandom::getUniformInt(0, 9), 1);
    EXPECT_TRUE(stateIs(STATE_1));
    EXPECT_EQ(HexRandom::getUniformInt(0, 9), 4);
    EXPECT_TRUE(stateIs(STATE_2));
    EXPECT_EQ(HexRandom::getUniformInt(0, 9), 6);
    EXPECT_TRUE(stateIs(STATE_3));
    EXPECT_EQ(HexRandom::getGenerator()(), 1914720637u);
}

TEST_F(HexRandomTest, UniformIntOffsetsNegativeRanges) {
    // 48271 mod 11 = 3, so the result is -2.
    EXPECT_EQ(HexRandom::getUniformInt(-5, 5), -5 + 48271 % 11);
    HexRandom::seed(1);
    // The widest range whose 32-bit width is still positive.
    EXPECT_EQ(HexRandom::getUniformInt(INT_MIN, -2), INT_MIN + 48271);
    // Backwards across the boundary the width wraps to 2, and so does the result.
    HexRandom::seed(1);
    // The remainder 48271 mod 2 = 1 is added to INT_MAX, which wraps to INT_MIN.
    EXPECT_EQ(HexRandom::getUniformInt(INT_MAX, INT_MIN), INT_MIN);
}

// A range of one value still costs a draw. A width of zero or less costs none and returns 0, which
// may lie outside the range, as with (8, 7), so a caller cannot tell it from a drawn 0.
TEST_F(HexRandomTest, UniformIntDrawsOnlyForANonEmptyRange) {
    EXPECT_EQ(HexRandom::getUniformInt(7, 7), 7);
    EXPECT_TRUE(stateIs(STATE_1));
    EXPECT_EQ(HexRandom::getUniformInt(8, 7), 0);
    EXPECT_EQ(HexRandom::getUniformInt(5, 3), 0);
    EXPECT_EQ(HexRandom::getUniformInt(INT_MIN, INT_MAX), 0); // full range: width wraps to 0
    EXPECT_EQ(HexRandom::getUniformInt(INT_MIN, -1), 0);      // width 2^31 is negative in 32 bits
    EXPECT_TRUE(stateIs(STATE_1));
}

TEST_F(HexRandomTest, UniformUintWrapsAndSkipsTheFullRange) {
    // The width 2^32 wraps to 0, so the answer is 0 without a draw.
    EXPECT_EQ(HexRandom::getUniformUint(0, 4294967295u), 0u);
    EXPECT_TRUE(stateIs(1));
    EXPECT_EQ(HexRandom::getUniformUint(10, 19), 10u + 48271u % 10u);
    // A range that wraps through 0 has the width 12: 4294967290 + 48271 mod 12 wraps to 1.
    HexRandom::seed(1);
    EXPECT_EQ(HexRandom::getUniformUint(4294967290u, 5u), 1u);
    EXPECT_TRUE(stateIs(STATE_1));
}

TEST_F(HexRandomTest, UniformDoubleIsAMultipleOfATenMillionthOfTheRange) {
    EXPECT_DOUBLE_EQ(HexRandom::getUniformDouble(0, 1), 1e-7 * 48271);
    // 182605794 mod 10000001 = 2605776 steps of 2e-7 above 2, about 2.5211552. The modulus is one
    // more than ten million, so the upper end can be drawn as well.
    EXPECT_DOUBLE_EQ(HexRandom::getUniformDouble(2, 4), (2 * 1e-7) * (STATE_2 % 10000001) + 2);
    for (int i = 0; i < 1000; ++i) {
        double v = HexRandom::getUniformDouble(0, 1);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 1.0);
        double steps = v * 1e7;
        // The tolerance is needed because 1e-7 has no exact binary form.
        ASSERT_NEAR(steps, std::round(steps), 1e-6);
    }
}

TEST_F(HexRandomTest, RandFromSetStepsToTheDrawnPosition) {
    std::set<std::string> one{"only"};
    // A set of one element still takes a draw, so the sequence moves on whatever the size.
    EXPECT_EQ(HexRandom::randFromSet(one), "only");
    EXPECT_TRUE(stateIs(STATE_1));

    HexRandom::seed(1);
    std::set<std::string> words{"b", "a", "c"}; // ordered a, b, c; 48271 mod 3 = 1
    EXPECT_EQ(HexRandom::randFromSet(words), "b");

    HexRandom::seed(1);
    std::set<uint64_t> ids{30, 10, 20, 40}; // 48271 mod 4 = 3
    EXPECT_EQ(HexRandom::randFromSet(ids), 40u);
}

TEST_F(HexRandomTest, RandFromEmptySetPrintsTheStackAndThrows) {
    std::set<uint64_t> empty;
    // ADD_FAILURE does not leave the function, so the captured output is given back even when
    // nothing is thrown.
    testing::internal::CaptureStdout();
    try {
        HexRandom::randFromSet(empty);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Empty set.");
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(printed.empty());
    EXPECT_TRUE(stateIs(1)); // nothing drawn
}

TEST_F(HexRandomTest, ShuffleSwapsFromTheBackWithOneDrawPerPosition) {
    // Two elements: one draw of getUniformInt(0, 1); 48271 is odd, so no swap.
    std::vector<int> pair{1, 2};
    HexRandom::shuffle(pair.begin(), pair.end());
    EXPECT_EQ(pair, (std::vector<int>{1, 2}));
    EXPECT_TRUE(stateIs(STATE_1));
    // The next draw, 182605794, is even: swap.
    HexRandom::shuffle(pair.begin(), pair.end());
    EXPECT_EQ(pair, (std::vector<int>{2, 1}));

    // Five: j = 48271 mod 5 = 1, 182605794 mod 4 = 2, 1291394886 mod 3 = 0, 1914720637 mod 2 = 1.
    HexRandom::seed(1);
    std::vector<std::string> letters{"a", "b", "c", "d", "e"};
    HexRandom::shuffle(letters.begin(), letters.end());
    // Positions 4 down to 1 swap with j in turn: a e c d b, then a e d c b, then d e a c b, and
    // the last swaps with itself.
    EXPECT_EQ(letters, (std::vector<std::string>{"d", "e", "a", "c", "b"}));
    EXPECT_EQ(HexRandom::getGenerator()(), 2078669041u); // exactly four draws made

    // Zero or one element: nothing drawn.
    HexRandom::seed(1);
    std::vector<int> single{7};
    HexRandom::shuffle(single.begin(), single.end());
    HexRandom::shuffle(single.begin(), single.begin());
    EXPECT_TRUE(stateIs(1));
}

// The seeds include 2147483646, the largest state, and the counts include 0, which must leave the
// state alone. The reference is made by really drawing, so skip is compared with the generator
// itself.
TEST_F(HexRandomTest, SkipLeavesTheSequenceWhereThatManyDrawsWould) {
    for (uint32_t seed : {1u, 7u, 2147483646u, 987654321u}) {
        for (uint32_t count : {0u, 1u, 2u, 3u, 39u, 61u, 64u, 1000u, 1u << 20}) {
            HexRandom::seed(seed);
            for (uint32_t i = 0; i < count; ++i) HexRandom::getGenerator()();
            const HexRandom::Generator drawn = HexRandom::getGenerator();
            HexRandom::seed(seed);
            HexRandom::skip(count);
            EXPECT_TRUE(HexRandom::getGenerator() == drawn) << "seed " << seed << ", " << count << " draws";
        }
    }
    HexRandom::seed(1);
    HexRandom::skip(3);
    EXPECT_TRUE(stateIs(STATE_3));
}
