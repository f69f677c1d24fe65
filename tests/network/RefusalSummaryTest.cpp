// Refusal lines under a flood: the first few of a window, then their count.
#include "network/RefusalSummary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

namespace {

TEST(RefusalSummaryTest, AWindowPrintsAFewLinesThenOneCount) {
    std::ostringstream out;
    RefusalSummary summary(out, "Error. ", " more packets were refused in the last 10 s.");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 600; ++i) summary.report("refused " + std::to_string(i), start + std::chrono::milliseconds(i));
    summary.flush(start + std::chrono::seconds(9));
    std::string expected;
    for (std::size_t i = 0; i < RefusalSummary::LINES_PER_WINDOW; ++i) expected += "refused " + std::to_string(i) + "\n";
    EXPECT_EQ(out.str(), expected);

    summary.flush(start + RefusalSummary::WINDOW);
    expected += "Error. 590 more packets were refused in the last 10 s.\n";
    EXPECT_EQ(out.str(), expected);
    summary.flush(start + 2 * RefusalSummary::WINDOW);
    EXPECT_EQ(out.str(), expected) << "a count is printed once";

    // A later refusal opens a new window and is printed again.
    summary.report("refused again", start + std::chrono::seconds(60));
    EXPECT_EQ(out.str(), expected + "refused again\n");
}

} // namespace
