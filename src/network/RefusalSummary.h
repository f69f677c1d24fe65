// Lines about what a server refused from its peers, summarised: a hostile
// sender decides how often they happen, so a flood must not become a flood of
// lines. The first LINES_PER_WINDOW lines of a ten-second window are printed
// as they come; the rest are counted, and when the window has passed one line
// gives their number ("Error. 5970 more packets were refused in the last 10 s.").
// The network handler summarises its refused packets so, and a manager that
// refuses a peer's requests after the network has passed them (the recolouring
// of a creature) its warnings.
//
// One thread: the one that reports and flushes (the main thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

class RefusalSummary {
public:
    static constexpr std::size_t LINES_PER_WINDOW = 10;
    static constexpr std::chrono::seconds WINDOW{10};

    // The summary line reads before, the count, then after (after ends the line).
    RefusalSummary(std::ostream& out, std::string before, std::string after);

    // Prints the line (a line end is added) or counts it.
    void report(const std::string& line, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // The same for a line its caller writes itself (a warning line that
    // writes itself): true when the line is to be written now, false when it
    // was counted instead.
    bool admit(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    // Prints the count of a window that has passed, once; called every tick.
    void flush(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    std::ostream* out;
    std::string before;
    std::string after;
    std::chrono::steady_clock::time_point windowStart; // when the current window began
    bool windowOpen = false;                             // a line came since the last summary
    std::size_t linesInWindow = 0;                       // lines printed in the current window
    uint64_t unprinted = 0;                              // lines counted, not printed, in it
};
