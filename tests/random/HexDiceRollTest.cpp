/*
 * Pins down the text form, the arithmetic and the random draws of a dice roll, which is a constant
 * plus an ordered list of pairs of count and sides. Parsed text is compared field by field and
 * then written out and parsed again. Rolls are checked against the generator shared through
 * HexRandom, so that test seeds it before its checks and compares its state afterwards to count
 * the draws. Combining is checked on the pairs themselves, since their order and sign are part of
 * the result.
 */
#include "random/HexDiceRoll.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Sets the fields without the parser, so an expected roll does not depend on parse.
HexDiceRoll makeRoll(int32_t constant, Pairs dice) {
    HexDiceRoll roll;
    roll.constant = constant;
    roll.dice = std::move(dice);
    return roll;
}

// The written form puts the constant first and the pairs in text order; a zero constant is left
// out unless there are no dice, which gives "0".
struct ParseCase {
    std::string text;
    int32_t constant;
    Pairs dice;
    std::string serialized;
};

} // namespace

TEST(HexDiceRollTest, ParsesAndWritesTheTextForm) {
    const std::vector<ParseCase> cases = {
        {"2d6+1d4-2", -2, {{2, 6}, {1, 4}}, "-2+2d6+1d4"},
        {"-1d4", 0, {{-1, 4}}, "-1d4"},
        {"", 0, {}, "0"},
        {" 3 ", 3, {}, "3"},
        {"-2", -2, {}, "-2"},
        {"2+1d6+-1d4", 2, {{1, 6}, {-1, 4}}, "2+1d6+-1d4"},
        {"2+1d6-1d4", 2, {{1, 6}, {-1, 4}}, "2+1d6+-1d4"},
        {"-3+1d6", -3, {{1, 6}}, "-3+1d6"},
        {"1d6+1d6", 0, {{1, 6}, {1, 6}}, "1d6+1d6"}, // equal pairs are not merged
        {"1 d 6 + 2", 2, {{1, 6}}, "2+1d6"},
        {"+1d6++2", 2, {{1, 6}}, "2+1d6"},       // empty pieces are skipped
        {"1d6d2", 1, {}, "1"},                   // three parts: read by its leading digits
        {"2d", 2, {}, "2"},                      // a trailing d gives a single part
        {"5+-5", 0, {}, "0"},
    };
    for (const ParseCase& c : cases) {
        HexDiceRoll roll = HexDiceRoll::parse(c.text);
        EXPECT_EQ(roll.constant, c.constant) << c.text;
        EXPECT_EQ(roll.dice, c.dice) << c.text;
        EXPECT_EQ(roll.serialize(), c.serialized) << c.text;
        // The text may change on the way, as "1d6++2" does, but the roll it stands for must not.
        EXPECT_EQ(HexDiceRoll::parse(roll.serialize()), roll) << c.text;
    }
}

// A lone or trailing minus throws, unlike an extra plus, which is skipped as an empty piece.
// Numbers beyond 32 signed bits, such as 3000000000, are out of range rather than wrapped.
TEST(HexDiceRollTest, MalformedNumbersThrowTheStandardExceptions) {
    for (const char* text : {"d6", "x", "1d6+x", "1dx", "-", "1d6-"}) {
        EXPECT_THROW(HexDiceRoll::parse(text), std::invalid_argument) << text;
    }
    for (const char* text : {"99999999999", "1d99999999999", "3000000000d6"}) {
        EXPECT_THROW(HexDiceRoll::parse(text), std::out_of_range) << text;
    }
}

TEST(HexDiceRollTest, RollDrawsDieByDieFromTheSharedSequence) {
    // State 1 draws 48271, 182605794, 1291394886: 1 + 48271 mod 6 = 2,
    // 1 + 182605794 mod 6 = 1, 1 + 1291394886 mod 4 = 3.
    HexRandom::seed(1);
    EXPECT_EQ(HexDiceRoll::parse("2d6+1d4-2").roll(), 2 + 1 + 3 - 2);
    EXPECT_TRUE(HexRandom::getGenerator() == HexRandom::Generator(1291394886));

    HexRandom::seed(1);
    // A negative count subtracts its dice: 48271 mod 4 = 3, so the die shows 4 and the roll is -4.
    EXPECT_EQ(HexDiceRoll::parse("-1d4").roll(), -(1 + 48271 % 4));

    HexRandom::seed(1);
    EXPECT_EQ(HexDiceRoll::parse("3").roll(), 3);
    EXPECT_EQ(makeRoll(5, {{4, 0}, {2, -3}}).roll(), 5); // dice without sides add and draw nothing
    EXPECT_TRUE(HexRandom::getGenerator() == HexRandom::Generator(1));

    // A one-sided die has a sure result but still uses up a draw, unlike a die without sides.
    EXPECT_EQ(HexDiceRoll::parse("2d1").roll(), 2);
    EXPECT_TRUE(HexRandom::getGenerator() == HexRandom::Generator(182605794)); // two draws
    HexRandom::seed(1);
}

// Each pair is cut toward zero before the sum: 1d4+1d4 gives 2 + 2 = 4, though 2d4 would average
// 5, and -1d6 goes from -3.5 to -3.
TEST(HexDiceRollTest, ExpectedValueTruncatesEachPairSeparately) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"1d6", 3}, {"2d6", 7}, {"1d4", 2}, {"-1d6", -3}, {"1d4+1d4", 4}, {"2d6+1d4-2", 7}, {"5", 5}, {"", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(HexDiceRoll::parse(text).expectedValue(), expected) << text;
    }
}

TEST(HexDiceRollTest, CombineMergesPairsOfTheSameSidesAndSign) {
    HexDiceRoll roll = HexDiceRoll::parse("2d6+1d4");
    roll.combine(HexDiceRoll::parse("1d6+1"));
    EXPECT_EQ(roll, makeRoll(1, {{3, 6}, {1, 4}}));

    HexDiceRoll mixed = HexDiceRoll::parse("2d6");
    mixed.combine(HexDiceRoll::parse("-1d6"));
    // Opposite signs stay apart: 2d6 and -1d6 do not cancel to 1d6.
    EXPECT_EQ(mixed, makeRoll(0, {{2, 6}, {-1, 6}}));

    HexDiceRoll same = HexDiceRoll::parse("1d6");
    same.combine(HexDiceRoll::parse("1d6"));
    EXPECT_EQ(same.serialize(), "2d6");

    HexDiceRoll other = HexDiceRoll::parse("1d6");
    other.combine(HexDiceRoll::parse("1d8"));
    EXPECT_EQ(other, makeRoll(0, {{1, 6}, {1, 8}}));

    // Pairs appended earlier in the same call take part in the search.
    HexDiceRoll empty;
    // 1d8 is appended and 2d8 joins it as 3d8; -1d8 finds no pair of its sign, is appended, and
    // -2d8 joins that.
    empty.combine(makeRoll(0, {{1, 8}, {2, 8}, {-1, 8}, {-2, 8}}));
    EXPECT_EQ(empty, makeRoll(0, {{3, 8}, {-3, 8}}));
}

// Here the argument is the very object being changed, so combine must cope with its source
// changing as it reads it.
TEST(HexDiceRollTest, CombiningARollWithItselfDoublesIt) {
    HexDiceRoll roll = HexDiceRoll::parse("1d6+1d8-1");
    roll.combine(roll);
    EXPECT_EQ(roll, makeRoll(-2, {{2, 6}, {2, 8}}));
}
