// What one run of the benchmark binary sets up once and takes down at its end.
//
// The game root: worlds and libraries find their data and write their files
// ("../saves", "../input_config.txt") beside their program's folder, so the
// benchmarks hand them the program path of a temporary game root (its data
// linked to the shipped data) and never one in the source tree. The root is
// made on first use and removed when the run ends.
//
// The end of the run: a world kept for the whole run (made once, reused by
// every repetition) holds threads that read the world and the process-wide
// libraries. Left to the static destructors it would end after some of those
// libraries, with its threads still running over them; so each such world
// registers its ending with atEnd, and the benchmarks' main calls end() after
// the last benchmark, while everything still exists. Main thread only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace BenchRun {

namespace detail {

struct State {
    std::filesystem::path root;              // the temporary game root; empty until made
    std::string program;                     // <root>/bin/quillmarsh
    std::vector<char*> argv;                 // {program, null}
    std::vector<std::function<void()>> ends; // in the order registered
};

inline State& state() {
    static State instance;
    return instance;
}

} // namespace detail

// The program path of the temporary game root, to hand over as argv[0].
inline const std::string& program() {
    detail::State& run = detail::state();
    if (run.root.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmarsh-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "Error. Cannot make the benchmarks' game root " << pattern << ".\n";
            std::exit(1);
        }
        run.root = pattern;
        std::filesystem::create_directory(run.root / "bin");
        std::filesystem::create_directory_symlink(std::filesystem::path(QUILLMARSH_SOURCE_DIR) / "data",
                                                  run.root / "data");
        run.program = (run.root / "bin" / "quillmarsh").string();
        run.argv = {run.program.data(), nullptr};
    }
    return run.program;
}

// An argument vector of one: the program path. Lives for the whole run.
inline char** argv() {
    program();
    return detail::state().argv.data();
}

// Registers what ends a world kept for the whole run.
inline void atEnd(std::function<void()> end) { detail::state().ends.push_back(std::move(end)); }

// Ends the registered worlds, last registered first, and removes the game root.
inline void end() {
    detail::State& run = detail::state();
    while (!run.ends.empty()) {
        std::function<void()> last = std::move(run.ends.back());
        run.ends.pop_back();
        last();
    }
    if (!run.root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(run.root, ignored);
        run.root.clear();
    }
}

} // namespace BenchRun
