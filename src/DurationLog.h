// Timing of an operation in steps: a list of steady-clock time points, started
// with the current time, to which the operation appends a point after each
// step. Printed as the label, " durations: ", one tab-separated "t<i>: <s>"
// per interval and the total in seconds. The program entry, the tick and the
// benchmarks report with it.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string_view>
#include <vector>

class DurationLog {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Starts with the current time as the first point.
    DurationLog();

    void addTimePoint();
    void addTimePoint(TimePoint point) { points.push_back(point); }

    // Seconds from the first point to the last.
    double getTotalSeconds() const;
    const std::vector<TimePoint>& getTimePoints() const { return points; }

    // Writes the log on standard output and flushes.
    void print(std::string_view label) const;
    // Writes the log on the stream and flushes it.
    void print(std::ostream& out, std::string_view label) const;

private:
    std::vector<TimePoint> points; // never empty
};
