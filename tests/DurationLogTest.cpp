/*
 * Pins the printed form of a duration log: one entry per interval between neighbouring points,
 * then the total.
 */
#include "DurationLog.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(DurationLogTest, PrintsEachIntervalAndTheTotalInSeconds) {
    DurationLog durations;
    // A new log already holds its first point; adding offsets to it makes the intervals exact,
    // whatever the clock says.
    const DurationLog::TimePoint start = durations.getTimePoints().front();
    durations.addTimePoint(start + std::chrono::milliseconds(1500));
    // Offsets count from the start, so the second interval is 2.25 - 1.5 = 0.75.
    durations.addTimePoint(start + std::chrono::milliseconds(2250));
    std::ostringstream out;
    durations.print(out, "Initialization time: ");
    EXPECT_EQ(out.str(), "Initialization time:  durations: \tt0: 1.5 \tt1: 0.75 \ttotal: 2.25\n");
}

TEST(DurationLogTest, UsesSixSignificantDigitsAndPrintsOnlyTheTotalForOnePoint) {
    DurationLog single;
    std::ostringstream one;
    single.print(one, "L");
    EXPECT_EQ(one.str(), "L durations: \ttotal: 0\n");

    DurationLog durations;
    const DurationLog::TimePoint start = durations.getTimePoints().front();
    // 1.234567891 seconds rounds to 1.23457.
    durations.addTimePoint(start + std::chrono::nanoseconds(1234567891));
    std::ostringstream out;
    durations.print(out, "L");
    EXPECT_EQ(out.str(), "L durations: \tt0: 1.23457 \ttotal: 1.23457\n");
}
