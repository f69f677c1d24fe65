// The process-wide flags of the main loop. Plain booleans without a lock: only
// the main thread reads and writes them (the console commands that change them
// run in a tick handler on the main thread).
#pragma once

// The main loop keeps running while set; the console command "stop" clears it.
extern bool hex_running;
// Due ticks run back to back without waiting for real time.
extern bool speed_fast;
// A server saves its world at the end of the next tick, then clears the flag.
extern bool force_save;
