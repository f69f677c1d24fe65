// The process-wide game tick and steady tick. The game tick is the world's
// time (saved, mirrored to clients, frozen while paused); the steady tick
// counts every step of the main loop. Only the main thread changes them;
// worker threads and diagnostics read them.
#pragma once

#include <atomic>
#include <cstdint>

class TickHandler {
public:
    static TickHandler* getInstance();

    uint32_t getTick() const { return tick.load(std::memory_order_relaxed); }
    uint32_t getSteadyTick() const { return steadyTick.load(std::memory_order_relaxed); }

    // Sets the game tick only; the clock's time marks and tick debt stay.
    void setTick(uint32_t t) { tick.store(t, std::memory_order_relaxed); }

    virtual ~TickHandler() = default;

protected:
    TickHandler() = default;

    // Atomic so that worker threads may read them while the main thread ticks.
    std::atomic<uint32_t> tick{0};       // game tick number
    std::atomic<uint32_t> steadyTick{0}; // main-loop step number, counts through pauses
};
