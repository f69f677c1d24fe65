// The process's front door: installs the crash handler, reads the command
// line, runs a benchmark when one is asked for, builds the world and runs the
// main loop until "stop". Kept in the library so that tests can reach it;
// main only calls quillmarsh_main and ends the process with its result.
#pragma once

#include <optional>

struct CommandLineOptions;

// Returns the exit status: 0 after help, a benchmark or a normal shutdown; 1
// after a command-line error or a world that cannot be started.
int quillmarsh_main(int argc, char** argv);

// Runs the first benchmark switch that is set, in the order biome, game loop,
// event, super path, global path, random, and returns its exit status; empty
// when no switch is set.
std::optional<int> checkBenchmarks(int argc, char** argv, const CommandLineOptions& options);
