// Progress lines written while a world is created or loaded: "@progress ",
// the fraction done with three decimals, a blank, the step's text, a line
// feed. A server run as a child process writes them on standard output and
// the parent picks them out of the child's output to drive its loading
// screen; both sides use this class so that they agree on the format.
#pragma once

#include <string>
#include <string_view>

class HexLoadingProgress {
public:
    static constexpr std::string_view PREFIX = "@progress ";

    HexLoadingProgress() = delete;

    // Writes one progress line (fraction 0 for nothing done, 1 for all done)
    // and flushes at once so that a reading parent sees it without delay.
    static void report(double fraction, const std::string& text);

    // Reads a line given without its line feed. False, outputs untouched, when
    // it is not a progress line. When nothing follows the number, text keeps
    // the value it had.
    static bool parse(const std::string& line, double& fraction, std::string& text);
};
