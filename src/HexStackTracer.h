// Stack traces and the crash handler. printStack is used by code that reports
// an impossible argument and carries on; handler is installed by the program
// entry for the fatal signals and never returns.
#pragma once

class HexStackTracer {
public:
    // Writes the calling thread's stack, one numbered line per frame, to the
    // given file descriptor (1 standard output, 2 standard error, or a file).
    static void printStack(int fd);

    // Signal handler: message, trace, crash log, then exit status 1.
    [[noreturn]] static void handler(int signalNumber);
};
