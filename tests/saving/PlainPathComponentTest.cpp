/*
 * Runs tables of accepted and refused names through isPlainPathComponent and
 * requirePlainPathComponent, so the yes-or-no answer and the throwing check have to agree on each
 * name, then checks the wording of the error. Length is counted in bytes, not letters: 64 pass and
 * 65 do not.
 */
#include "saving/PlainPathComponent.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// n Cyrillic letters of two bytes each.
std::string cyrillic(int n) {
    // The result has 2 * n bytes, so cyrillic(32) is exactly 64 and one more "x" makes 65.
    std::string text;
    for (int i = 0; i < n; ++i) text += "\xd0\xb6";
    return text;
}

} // namespace

TEST(PlainPathComponentTest, AcceptsAnySingleSafeFolderName) {
    const std::string cases[] = {
        "default_world", "a",          "World-2.v1",       "0",          "A_b-C.d",  "x.",
        "my world",      "New World 1", "caf\xc3\xa9",     ".hidden",    "...",      "a?*:",
        "\xe4\xb8\x96\xe7\x95\x8c",     // two CJK characters
        "\xf0\x9f\x8c\x8d planet",      // a four-byte character
        std::string(64, 'w'),
        cyrillic(32),                   // exactly 64 bytes
    };
    for (const std::string& name : cases) {
        EXPECT_TRUE(isPlainPathComponent(name)) << name;
        EXPECT_NO_THROW(requirePlainPathComponent("world name", name)) << name;
    }
}

TEST(PlainPathComponentTest, RefusesEverythingThatIsNotOneSafeFolderName) {
    // The explicit length 5 keeps the NUL byte inside the string; built from the bare literal it
    // would end at "nul", an ordinary name.
    const std::string cases[] = {
        "",                  ".",             "..",                 "../saves",        "a/b",
        "/etc",              "a\\b",          " leading",           "trailing ",       " ",
        "tab\tname",         std::string("nul\0x", 5), "new\nline",  "del\x7f",         "c1\xc2\x85",
        "\xc2\xa0no lead",       "caf\xc3",       "\xc0\xaf",           "\xed\xa0\x80",    "x\xe3\x80\x80",
        std::string(65, 'w'), cyrillic(32) + "x",
    };
    for (const std::string& name : cases) {
        EXPECT_FALSE(isPlainPathComponent(name)) << name;
        EXPECT_THROW(requirePlainPathComponent("world name", name), std::runtime_error) << name;
    }
}

TEST(PlainPathComponentTest, ErrorNamesWhatWasRefusedWithoutRawControlBytes) {
    try {
        requirePlainPathComponent("world uid", "../x\n");
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        // Position 0 makes rfind match only at the start, and the newline must show up as the four
        // characters \x0a.
        EXPECT_EQ(message.rfind("Error. Invalid world uid \"../x\\x0a\"", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}
