// The "view" record that a server and a client print on their consoles: the
// creatures around a creature and a checksum of the columns there. Tests that
// compare a client's copy of the world with its server's read it through here.
#pragma once

#include "GameProcess.h"

#include <array>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>

namespace console_view {

inline size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// Sends "view <arguments>" and returns the record it printed; empty when none came in time.
inline std::string view(GameProcess& process, const std::string& arguments) {
    using namespace std::chrono_literals;
    const size_t before = countOf(process.output(), "view end\n");
    process.send("view " + arguments + "\n");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (std::chrono::steady_clock::now() < end) {
        const std::string out = process.output();
        if (countOf(out, "view end\n") > before) {
            const size_t stop = out.rfind("view end\n");
            const size_t start = out.rfind("view controlled", stop);
            return out.substr(start, stop + 9 - start);
        }
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

inline std::string controlledId(const std::string& record) {
    std::smatch match;
    static const std::regex line("view controlled ([0-9]+) pos");
    return std::regex_search(record, match, line) ? match[1].str() : std::string();
}

inline std::optional<std::array<int, 3>> controlledCell(const std::string& record) {
    std::smatch match;
    static const std::regex line("view controlled [0-9]+ pos \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)");
    if (!std::regex_search(record, match, line)) return std::nullopt;
    return std::array<int, 3>{std::stoi(match[1].str()), std::stoi(match[2].str()), std::stoi(match[3].str())};
}

// Sends the client's creature to the cell and waits until it stands still
// there or elsewhere (no way on), at most the limit; the cell it reached.
inline std::array<int, 3> walkTo(GameProcess& client, const std::array<int, 3>& from, const std::array<int, 3>& to,
                                 std::chrono::milliseconds limit = std::chrono::milliseconds(6000)) {
    using namespace std::chrono_literals;
    client.send("goto " + std::to_string(to[0]) + "," + std::to_string(to[1]) + "," + std::to_string(to[2]) + "\n");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
    std::array<int, 3> last = from;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        const std::optional<std::array<int, 3>> now = controlledCell(view(client, "0"));
        if (!now) break;
        // Still: arrived, or no way there.
        if (*now == last && *now != from) break;
        last = *now;
    }
    return last;
}

} // namespace console_view
