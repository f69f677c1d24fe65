// The quillmarsh executable: everything lives in the library; this only hands
// over the command line.
#include "ProgramEntry.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    const int status = quillmarsh_main(argc, argv);
    // The process ends at once, without static destructors or exit handlers
    // (the console reader may still be blocked in its read); what is buffered
    // for a pipe must be written first. Only the output streams are flushed:
    // flushing every stream would wait for standard input's lock, which the
    // blocked reader holds until another line arrives.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}
