// Program entry: installs the crash handler, reads the command line and runs
// the process. Kept in the library so that tests can drive it.
#pragma once

namespace ProgramEntry {
int run(int argc, char** argv);
}
