/*
 * Pins down how code points turn into UTF-8 bytes and back, which byte sequences count as valid,
 * and how characters are counted and cut. The functions differ in strictness: encode gives three
 * bytes for the surrogate 0xD800 that isValid refuses, decode ends at the first bad sequence, and
 * keepShown drops it and goes on. Literals are split where a hex digit follows a hex escape,
 * because the escape would otherwise take that digit in.
 */
#include "HexUtf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(HexUtf8Test, EncodesByValueSize) {
    // The values sit on both sides of each change of length, such as 0x7FF and 0x800. For 0xE9 the
    // lead is 0xC0 | (0xE9 >> 6) = 0xC3 and the continuation 0x80 | (0xE9 & 0x3F) = 0xA9.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {0x41, "\x41"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& [cp, bytes] : cases) EXPECT_EQ(HexUtf8::encode(cp), bytes) << std::hex << cp;
    // Built with an explicit length: a plain "\0" literal would compare as the empty string, which
    // is the result for values above 0x10FFFF.
    EXPECT_EQ(HexUtf8::encode(0), std::string(1, '\0'));
}

TEST(HexUtf8Test, DecodeStopsAtTheFirstMalformedSequence) {
    // 0xFF can't start a sequence, so the valid 0x42 behind it is lost too.
    EXPECT_EQ(HexUtf8::decode("\x41\xC3\xA9\xFF\x42"), (std::vector<uint32_t>{0x41, 0xE9}));
    EXPECT_EQ(HexUtf8::decode("A\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0x41, 0x20AC, 0x1F600}));
    EXPECT_EQ(HexUtf8::decode("A\xE2\x82"), (std::vector<uint32_t>{0x41})); // cut short at the end
    EXPECT_TRUE(HexUtf8::decode("").empty());
    EXPECT_EQ(HexUtf8::decode(std::string("a\0b", 3)), (std::vector<uint32_t>{'a', 0, 'b'}));
}

TEST(HexUtf8Test, ValidityFollowsTheSequenceRules) {
    const std::vector<std::string> valid = {
        "", "plain", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF",
    };
    // An over-long form spends more bytes than its value needs: C0 80 carries just 0. F4 90 80 80
    // would be 0x110000, one past the last code point.
    const std::vector<std::string> invalid = {
        "\xC0\x80",         // over-long
        "\xE0\x80\x80",     // over-long three bytes
        "\xF0\x80\x80\x80", // over-long four bytes
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above 0x10FFFF
        "\xE2\x82",         // cut short
        "\xA9",             // stray continuation byte
        "\xF8\x80\x80\x80\x80",
        "\xFF",
        "\xC3\x41", // lead without its continuation
        "ok\xC3",
    };
    for (const auto& text : valid) EXPECT_TRUE(HexUtf8::isValid(text)) << text;
    for (const auto& text : invalid) EXPECT_FALSE(HexUtf8::isValid(text)) << text;
    for (uint32_t cp : {0x41u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        EXPECT_EQ(HexUtf8::decode(HexUtf8::encode(cp)), std::vector<uint32_t>{cp});
    }
}

TEST(HexUtf8Test, PrintableExcludesControlsSurrogatesAndOutOfRange) {
    for (uint32_t cp : {0u, 10u, 31u, 127u, 0x9Fu, 0xD800u, 0xDC00u, 0xDFFFu, 0x110000u}) {
        EXPECT_FALSE(HexUtf8::isPrintable(cp)) << cp;
    }
    // 160 follows the last C1 control 0x9F, while 0xD7FF and 0xE000 enclose the surrogates.
    for (uint32_t cp : {32u, 126u, 160u, 0xE9u, 0xD7FFu, 0xE000u, 0x10FFFFu}) {
        EXPECT_TRUE(HexUtf8::isPrintable(cp)) << cp;
    }
}

TEST(HexUtf8Test, ShownTextKeepsNoControlDirectionOverrideOrMalformedByte) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Of a terminal sequence just the ESC goes, so "[31m" stays as text. A bad lead must not
    // swallow its neighbour: C3 28 loses C3 and keeps 28, the "(".
    const std::vector<Case> cases = {
        {"plain words", "plain words"},
        {"\x1b[31mred\x1b[0m", "[31mred[0m"},
        {std::string("a\r\nb\x07" "c") + '\0' + "d\x7f", "abcd"},
        {"\xc2\x9b" "2J\xc2\x85", "2J"},                                 // C1 controls
        {"left\xe2\x80\xae" "thgir\xe2\x81\xa6x\xe2\x80\x8f", "leftthgirx"}, // direction controls
        {"\xC3\xA9t\xC3\xA9 \xE2\x80\x83 \xF0\x9F\x99\x82", "\xC3\xA9t\xC3\xA9 \xE2\x80\x83 \xF0\x9F\x99\x82"},
        {"a\xC3\x28" "b\x80" "c\xED\xA0\x80" "d", "a(bcd"}, // malformed bytes alone are dropped
        // line and paragraph separators, zero-width space, word joiner, byte order mark
        {"one\xE2\x80\xA8two\xE2\x80\xA9three", "onetwothree"},
        {"\xEF\xBB\xBFz\xE2\x80\x8Bw\xE2\x81\xA0j", "zwj"},
        {"\xE2\x80\x8B\xE2\x80\x8B\xEF\xBB\xBF", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HexUtf8::keepShown(c.text), c.shown) << c.text;
    EXPECT_TRUE(HexUtf8::isShown(U'A'));
    EXPECT_FALSE(HexUtf8::isShown(0x202E));
    EXPECT_FALSE(HexUtf8::isShown(0x1B));
}

TEST(HexUtf8Test, CharacterPositionsCountNonContinuationBytes) {
    const std::string text = "\xC3\xA9\x41"; // é A
    EXPECT_EQ(HexUtf8::length(text), 2u);
    // Nothing is validated here: a stray continuation byte counts 0 and a lone lead byte counts 1.
    EXPECT_EQ(HexUtf8::length("\xA9"), 0u);
    EXPECT_EQ(HexUtf8::length("\xC3"), 1u);
    EXPECT_EQ(HexUtf8::length(""), 0u);

    EXPECT_EQ(HexUtf8::byteOffset(text, 0), 0u);
    EXPECT_EQ(HexUtf8::byteOffset(text, 1), 2u);
    EXPECT_EQ(HexUtf8::byteOffset(text, 2), 3u);
    // Positions past the last character clamp to the size in bytes, 3 here.
    EXPECT_EQ(HexUtf8::byteOffset(text, 5), 3u);
    EXPECT_EQ(HexUtf8::byteOffset("", 0), 0u);

    EXPECT_EQ(HexUtf8::substr(text, 1, 10), "\x41");
    EXPECT_EQ(HexUtf8::substr(text, 0, 1), "\xC3\xA9");
    EXPECT_EQ(HexUtf8::substr(text, 0, 0), "");
    EXPECT_EQ(HexUtf8::substr(text, 3, 1), "");
    EXPECT_EQ(HexUtf8::substr(text, 1, SIZE_MAX), "\x41"); // no overflow of first + count
    // Character 1 starts at byte 1 and character 2 at byte 4, so the cut takes the three bytes of
    // the euro sign whole.
    EXPECT_EQ(HexUtf8::substr("a\xE2\x82\xAC" "b", 1, 1), "\xE2\x82\xAC");
}
