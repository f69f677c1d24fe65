// A reusable stopwatch for the event profiler's measurements. The bus and the
// filter handlers keep one per thing they time; its list of time points is
// kept between uses so that timing a call allocates nothing once it has grown.
#pragma once

#include <chrono>
#include <vector>

class EventStopwatch {
public:
    // Empties the list and appends now.
    void start() {
        points.clear();
        points.push_back(std::chrono::steady_clock::now());
    }
    // Appends now.
    void stop() { points.push_back(std::chrono::steady_clock::now()); }
    // Last point minus first, in seconds; 0 with fewer than two points.
    double seconds() const {
        if (points.size() < 2) return 0.0;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(points.back() - points.front()).count();
        return static_cast<double>(ns) * 1e-9;
    }

private:
    std::vector<std::chrono::steady_clock::time_point> points;
};
