// The process-wide flags of the main loop. Plain booleans without a lock: only
// the main thread reads and writes them (the console commands that change them
// run in a tick handler on the main thread). The one exception is
// stop_signal, which a signal handler sets on whatever thread the signal lands.
#pragma once

#include <atomic>

// The main loop keeps running while set; the console command "stop" clears it.
extern bool hex_running;
// Due ticks run back to back without waiting for real time.
extern bool speed_fast;
// A server saves its world at the end of the next tick, then clears the flag.
extern bool force_save;

// Number of the interrupt or termination signal that asked the server to stop;
// 0 while none has. Set only by the handler that installStopSignals installs
// (a lock-free atomic, so async-signal-safe); the main loop reads it and stops
// as the console's "stop" does: it saves, and the process ends with status 0.
extern std::atomic<int> stop_signal;

// Points SIGINT and SIGTERM at a handler that only records the signal in
// stop_signal. The handler is reset by its first signal: a second interrupt
// ends the process at once (by the signal, without a save), for a start or a
// save that the user will not wait for. Call from the main thread, after
// HexStackTracer::install, once the run is one that keeps a world.
void installStopSignals();
