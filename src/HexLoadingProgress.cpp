/*
 * Formats and reads back progress lines; parse relies on the exact prefix that report prints.
 */
#include "HexLoadingProgress.h"

#include <cstdio>
#include <sstream>

void HexLoadingProgress::report(double fraction, const std::string& text) {
    std::printf("%s%.3f %s\n", std::string(PREFIX).c_str(), fraction, text.c_str());
    std::fflush(stdout);
}

bool HexLoadingProgress::parse(const std::string& line, double& fraction, std::string& text) {
    if (line.size() < PREFIX.size() || line.compare(0, PREFIX.size(), PREFIX) != 0) return false;
    std::istringstream in(line.substr(PREFIX.size()));
    double value = 0;
    if (!(in >> value)) return false;
    fraction = value;
    std::string rest;
    // Skipping white space drops the blank that report puts after the number, so text starts at
    // its first visible character.
    if (std::getline(in >> std::ws, rest)) text = rest;
    return true;
}
