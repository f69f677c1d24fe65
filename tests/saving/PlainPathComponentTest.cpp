#include "saving/PlainPathComponent.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(PlainPathComponentTest, AcceptsPlainNames) {
    for (const char* name : {"default_world", "a", "World-2.v1", "0", "A_b-C.d", "x."}) {
        EXPECT_TRUE(isPlainPathComponent(name)) << name;
    }
    EXPECT_TRUE(isPlainPathComponent(std::string(64, 'w')));
}

TEST(PlainPathComponentTest, RefusesEverythingThatIsNotOnePlainComponent) {
    const std::string cases[] = {
        "",           ".",           "..",          ".hidden",      "../saves",   "a/b",
        "/etc",       "a\\b",        "C:",          "with space",   "tab\tname",  std::string("nul\0x", 5),
        "new\nline",  "caf\xc3\xa9", "*",           "a?",           std::string(65, 'w'),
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
        EXPECT_EQ(message.rfind("Error: invalid world uid \"../x\\x0a\"", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}
