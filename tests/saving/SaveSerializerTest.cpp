/*
 * Pins down how values in a save become text and come back: coordinates, id lists, tile names,
 * visual effects and unsigned numbers. Good text is checked for its value, bad text for the
 * exception it raises and mostly for the exact wording, which errorText turns into a string to
 * compare. The tile test loads the shipped tiles before it asks for an id; the other tests work on
 * literal input alone.
 */
#include "saving/SaveSerializer.h"

#include "SavingTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Hands back the message of the Error that the call throws, or "no error" when it returns
// normally, so one comparison covers both outcomes. An exception of another type is not caught
// here and fails the test.
template <typename Error, typename F>
std::string errorText(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(SaveSerializerTest, CoordinatesRoundTrip) {
    EXPECT_EQ(SaveSerializer::coordToString(HexCoord(0, 0, 0)), "0,0,0");
    EXPECT_EQ(SaveSerializer::coordToString(HexCoord(-1, 250, 63)), "-1,250,63");
    EXPECT_EQ(SaveSerializer::coordToString(HexCoord(12, -3, 40)), "12,-3,40");
    EXPECT_EQ(SaveSerializer::stringToCoord("-1,250,63"), HexCoord(-1, 250, 63));
    EXPECT_EQ(SaveSerializer::stringToCoord(" 4 , -2 , 7 "), HexCoord(4, -2, 7));
    // One trailing comma opens no fourth part, while "4,-2,7,1" in the next test has four and is
    // refused.
    EXPECT_EQ(SaveSerializer::stringToCoord("4,-2,7,"), HexCoord(4, -2, 7));
    EXPECT_EQ(SaveSerializer::stringToCoord("4x,1,2"), HexCoord(4, 1, 2));
}

TEST(SaveSerializerTest, MalformedCoordinatesRaiseTheirExactErrors) {
    for (const char* text : {"4,-2", "4,-2,7,1", ""}) {
        EXPECT_EQ(errorText<std::runtime_error>([&] { SaveSerializer::stringToCoord(text); }),
                  std::string("Error: invalid coord: ") + text + ".");
    }
    // The empty middle part still counts, so the text passes as three parts and the number
    // conversion is what fails.
    EXPECT_EQ(errorText<std::invalid_argument>([] { SaveSerializer::stringToCoord("4,,7"); }), "stoi");
    EXPECT_EQ(errorText<std::invalid_argument>([] { SaveSerializer::stringToCoord("x4,1,2"); }), "stoi");
    // 3000000000 is past the largest 32-bit int, 2147483647.
    EXPECT_EQ(errorText<std::out_of_range>([] { SaveSerializer::stringToCoord("3000000000,1,2"); }), "stoi");
}

TEST(SaveSerializerTest, IdListsKeepOrderAndDuplicates) {
    EXPECT_EQ(SaveSerializer::idVectorToString({}), "");
    EXPECT_EQ(SaveSerializer::idVectorToString({5}), "5");
    EXPECT_EQ(SaveSerializer::idVectorToString({1001, 1002, 1017}), "1001,1002,1017");
    EXPECT_EQ(SaveSerializer::stringToIdVector(""), std::vector<uint64_t>{});
    EXPECT_EQ(SaveSerializer::stringToIdVector("5,5,3"), (std::vector<uint64_t>{5, 5, 3}));
    EXPECT_EQ(SaveSerializer::stringToIdVector("5,3,"), (std::vector<uint64_t>{5, 3}));
    EXPECT_EQ(SaveSerializer::stringToIdVector("18446744073709551615"),
              (std::vector<uint64_t>{18446744073709551615ull}));
    EXPECT_EQ(errorText<std::invalid_argument>([] { SaveSerializer::stringToIdVector("5,,3"); }), "stoull");
    EXPECT_EQ(errorText<std::out_of_range>([] { SaveSerializer::stringToIdVector("18446744073709551616"); }),
              "stoull");
}

TEST(SaveSerializerTest, TileTypesByName) {
    loadShippedTiles();
    const uint64_t grass = HexTileLibrary::getInstance()->getTileId("grass");
    // 0 is what "unwritten" stands for, so grass must have another id for the checks below to tell
    // the two apart.
    ASSERT_NE(grass, 0u);
    EXPECT_EQ(SaveSerializer::tileTypeToString(0), "unwritten");
    EXPECT_EQ(SaveSerializer::tileTypeToString(grass), "grass");
    EXPECT_EQ(SaveSerializer::tileTypeToString(254), "invalid");
    EXPECT_EQ(SaveSerializer::stringToTileType("unwritten"), 0u);
    EXPECT_EQ(SaveSerializer::stringToTileType("grass"), grass);
    // Names match exactly: a capital letter, a leading blank or an empty name is an error and does
    // not fall back to 0.
    for (const char* name : {"Unwritten", " unwritten", "no_such_tile", ""}) {
        EXPECT_EQ(errorText<std::runtime_error>([&] { SaveSerializer::stringToTileType(name); }),
                  std::string("Error: unknown tile name in save: ") + name + ".");
    }
}

// Unlike a tile name, an effect name that is not known reads as 0 without an exception.
TEST(SaveSerializerTest, UnknownVisualEffectsAreNotErrors) {
    EXPECT_EQ(SaveSerializer::stringToVisualEffect("no_such_effect"), 0u);
    EXPECT_EQ(SaveSerializer::visualEffectToString(987654), "invalid");
}

TEST(SaveSerializerTest, EntityNumbersReadLikeTheStandardConversionsWithTheirLimitsEverywhere) {
    struct Case {
        std::string text;
        uint64_t value64;
        uint32_t value32;
    };
    // A minus sign wraps around at the width of the reader: -5 becomes 2^64 - 5 in 64 bits and
    // 2^32 - 5 = 4294967291 in 32 bits.
    for (const Case& c : {Case{"5", 5, 5}, Case{"  7x", 7, 7}, Case{"+12", 12, 12},
                          Case{"-5", 18446744073709551611ull, 4294967291u}, Case{"4294967295", 4294967295u, 4294967295u},
                          Case{"-0", 0, 0}}) {
        EXPECT_EQ(SaveSerializer::stringToUnsigned64(c.text), c.value64) << c.text;
        EXPECT_EQ(SaveSerializer::stringToUnsigned32(c.text), c.value32) << c.text;
    }
    // The last text is a UTF-8 no-break space before a 1, which is not skipped as a blank. Its
    // literal is split because "\xa01" would be read as one longer escape.
    for (const std::string bad : {"", "x", " -", "--1", "\xc2\xa0" "1"}) {
        EXPECT_EQ(errorText([&] { SaveSerializer::stringToUnsigned64(bad); }), "stoull") << bad;
        EXPECT_EQ(errorText([&] { SaveSerializer::stringToUnsigned32(bad); }), "stoul") << bad;
        EXPECT_THROW(SaveSerializer::stringToUnsigned32(bad), std::invalid_argument);
    }
    // Above 2^32 - 1 the 32-bit reader fails, whatever the platform's own
    // conversion does; above 2^64 - 1 both do.
    EXPECT_THROW(SaveSerializer::stringToUnsigned32("4294967296"), std::out_of_range);
    // The limit holds for the digits behind a minus sign too; cut to 32 bits, this value would
    // quietly have become 0.
    EXPECT_THROW(SaveSerializer::stringToUnsigned32("-4294967296"), std::out_of_range);
    EXPECT_EQ(SaveSerializer::stringToUnsigned64("4294967296"), 4294967296u);
    EXPECT_EQ(errorText([] { SaveSerializer::stringToUnsigned64("18446744073709551616"); }), "stoull");
    EXPECT_THROW(SaveSerializer::stringToUnsigned64("18446744073709551616"), std::out_of_range);
}
