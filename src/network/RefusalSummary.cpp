#include "network/RefusalSummary.h"

#include <ostream>

RefusalSummary::RefusalSummary(std::ostream& out, std::string before, std::string after)
    : out(&out), before(std::move(before)), after(std::move(after)) {}

void RefusalSummary::report(const std::string& line, std::chrono::steady_clock::time_point now) {
    if (admit(now)) {
        *out << line << '\n' << std::flush;
    }
}

bool RefusalSummary::admit(std::chrono::steady_clock::time_point now) {
    flush(now);
    if (!windowOpen) {
        windowOpen = true;
        windowStart = now;
        linesInWindow = 0;
        unprinted = 0;
    }
    if (linesInWindow < LINES_PER_WINDOW) {
        ++linesInWindow;
        return true;
    }
    ++unprinted;
    return false;
}

void RefusalSummary::flush(std::chrono::steady_clock::time_point now) {
    if (!windowOpen || now - windowStart < WINDOW) {
        return;
    }
    windowOpen = false;
    if (unprinted > 0) {
        *out << before << unprinted << after << '\n' << std::flush;
    }
}
