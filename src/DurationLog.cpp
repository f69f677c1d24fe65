/*
 * Turns a list of clock readings into the seconds between neighbouring points and prints them with
 * the total as one line.
 */
#include "DurationLog.h"

#include <iostream>
#include <sstream>

namespace {

double seconds(DurationLog::TimePoint from, DurationLog::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

DurationLog::DurationLog() {
    points.reserve(8);
    // This first point keeps front() and back() valid in getTotalSeconds; until another is added
    // the total is 0.
    points.push_back(std::chrono::steady_clock::now());
}

void DurationLog::addTimePoint() {
    points.push_back(std::chrono::steady_clock::now());
}

double DurationLog::getTotalSeconds() const {
    return seconds(points.front(), points.back());
}

void DurationLog::print(std::string_view label) const {
    print(std::cout, label);
}

void DurationLog::print(std::ostream& out, std::string_view label) const {
    // Assembled first so that a line is written whole even when other
    // threads print at the same time.
    std::ostringstream text;
    text << label << " durations: ";
    // Intervals lie between points, so three points print t0 and t1, and a single point prints
    // only the total.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        text << "\tt" << i << ": " << seconds(points[i], points[i + 1]) << ' ';
    }
    text << "\ttotal: " << getTotalSeconds() << '\n';
    out << text.str() << std::flush;
}
