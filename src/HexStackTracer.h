// Stack traces and the crash handler.
//
// printStack is used by code that reports an impossible argument and carries
// on. install is called by the program entry before anything else runs: it
// creates the state of the symbolised trace ahead of time and points SIGSEGV,
// SIGFPE, SIGABRT and SIGILL at handler, which writes the message and the
// trace to standard error and to the crash log
// "quillmarsh_crash_log_<seconds>.txt" in the working folder and ends the
// process with status 1. Interrupt and termination are no crash: a server
// saves and stops for them (installStopSignals in MainLoopFlags.h).
#pragma once

class HexStackTracer {
public:
    HexStackTracer() = delete;

    // Creates the trace state (after which tracing is async-signal-safe),
    // gives the calling thread an alternate signal stack so that a stack
    // overflow is reported too, and installs handler. Call early, from the
    // main thread; later calls change nothing.
    static void install();

    // Writes the calling thread's stack, one numbered line per frame in
    // Boost.Stacktrace's form, to the given file descriptor (1 standard output,
    // 2 standard error, or a file). Not for signal handlers.
    static void printStack(int fd);

    // Signal handler: "\n\nError: signal N:\n" and the trace to standard error,
    // "Error: signal N:\n" and the trace to the crash log, then _exit(1). Uses
    // only async-signal-safe calls: no stdio, no allocation, no exit handlers.
    // Frames are written "N# function at file:line", names not demangled.
    [[noreturn]] static void handler(int signalNumber);
};
