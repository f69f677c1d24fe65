/*
 * Checks both ends of a one-line progress protocol: report prints a fraction and a text to
 * standard output behind an "@progress " prefix, and parse recovers them from such a line. The
 * tests pin the exact format, the looser input that parse accepts, and what it leaves untouched.
 */
#include "HexLoadingProgress.h"

#include <gtest/gtest.h>

#include <string>

TEST(HexLoadingProgressTest, ReportWritesOneFlushedLine) {
    testing::internal::CaptureStdout();
    HexLoadingProgress::report(0.85, "Spawning creatures");
    HexLoadingProgress::report(1, "");
    // The fraction is rounded to three decimals, and a percent sign in the text is printed as it
    // stands, not taken as a format.
    HexLoadingProgress::report(0.3334, "100% done");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "@progress 0.850 Spawning creatures\n"
              "@progress 1.000 \n"
              "@progress 0.333 100% done\n");
}

TEST(HexLoadingProgressTest, ParseReadsFractionAndText) {
    double fraction = -1;
    std::string text = "before";
    ASSERT_TRUE(HexLoadingProgress::parse("@progress 0.900 Preparing world", fraction, text));
    EXPECT_DOUBLE_EQ(fraction, 0.9);
    EXPECT_EQ(text, "Preparing world");

    // The spaces between number and text are skipped, however many; those inside and after the
    // text stay.
    ASSERT_TRUE(HexLoadingProgress::parse("@progress 0.5   two  words ", fraction, text));
    EXPECT_DOUBLE_EQ(fraction, 0.5);
    EXPECT_EQ(text, "two  words ");

    // The number may have an exponent, and the text starts at the first character that cannot
    // belong to it.
    ASSERT_TRUE(HexLoadingProgress::parse("@progress 1e-1x", fraction, text));
    EXPECT_DOUBLE_EQ(fraction, 0.1);
    EXPECT_EQ(text, "x");
}

// An absent or blank text still counts as success and leaves the old string in place, so a caller
// that reuses the string sees the previous text.
TEST(HexLoadingProgressTest, ParseWithoutTextKeepsTheTextOutput) {
    double fraction = -1;
    std::string text = "kept";
    ASSERT_TRUE(HexLoadingProgress::parse("@progress 0.75", fraction, text));
    EXPECT_DOUBLE_EQ(fraction, 0.75);
    EXPECT_EQ(text, "kept");
    ASSERT_TRUE(HexLoadingProgress::parse("@progress 1.000 ", fraction, text));
    EXPECT_DOUBLE_EQ(fraction, 1.0);
    EXPECT_EQ(text, "kept");
}

TEST(HexLoadingProgressTest, ParseRejectsOtherLinesWithoutTouchingOutputs) {
    // The prefix must open the line and include its space, and a number must follow. The preset
    // values show that a refused line changes neither output.
    for (const char* line : {"@progress0.5 x", "progress 0.5 x", "@progress abc", "@progress ", "@prog", "",
                             "Server ready", " @progress 0.5 x"}) {
        double fraction = -1;
        std::string text = "kept";
        EXPECT_FALSE(HexLoadingProgress::parse(line, fraction, text)) << line;
        EXPECT_EQ(fraction, -1) << line;
        EXPECT_EQ(text, "kept") << line;
    }
}

TEST(HexLoadingProgressTest, ReportedLinesParseBack) {
    testing::internal::CaptureStdout();
    HexLoadingProgress::report(0.125, "Generating caves");
    std::string line = testing::internal::GetCapturedStdout();
    ASSERT_EQ(line.back(), '\n');
    // The line is handed to parse without the newline that report adds.
    line.pop_back();
    double fraction = 0;
    std::string text;
    ASSERT_TRUE(HexLoadingProgress::parse(line, fraction, text));
    EXPECT_DOUBLE_EQ(fraction, 0.125);
    EXPECT_EQ(text, "Generating caves");
}
