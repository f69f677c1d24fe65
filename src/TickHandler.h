// The process-wide fixed-step clock of the simulation. It counts the game
// tick, the world's time (saved, mirrored to clients, frozen while paused),
// and the steady tick, which counts every step of the main loop. Each step
// posts one STEADY_TICK_EVENT and one TICK_EVENT on the event bus; every timed
// thing in the world hangs off these two. The main loop asks the clock whether
// a step is due and how long to sleep, the renderer how far the current step
// has run, and a client uses it to follow the server's tick.
//
// Only the main thread changes the clock; worker threads and diagnostics read
// the two counters, which are atomic for that reason.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class TickHandler {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Where the clock reads the time; the steady clock unless replaced (tests).
    using TimeSource = std::function<TimePoint()>;

    // Length of one game tick in milliseconds.
    static constexpr int64_t TICK_MILLISECONDS = 10;

    static TickHandler* getInstance();

    uint32_t getTick() const { return gameTick.load(std::memory_order_relaxed); }
    uint32_t getSteadyTick() const { return steadyTick.load(std::memory_order_relaxed); }

    // The tick a delay after now, without wrapping: a tick past the last one
    // stays on the last instead of coming round early.
    static uint32_t tickAfter(uint32_t now, uint64_t delay) {
        return delay >= UINT32_MAX - now ? UINT32_MAX : static_cast<uint32_t>(now + delay);
    }

    // Sets the game tick only; the clock's time marks and tick debt stay.
    void setTick(uint32_t t) { gameTick.store(t, std::memory_order_relaxed); }

    // True when strictly more than one tick length has passed since the start
    // of the current tick interval (since the last paused step while paused).
    bool shouldTick() const;
    // One step of the main loop: the steady tick always advances; the game
    // tick advances unless paused. Posts STEADY_TICK_EVENT, then TICK_EVENT.
    void tick();
    // One game step: the due time moves by exactly one tick length, so a loop
    // that fell behind catches up step by step; a tick debt holds the number.
    void advanceGameTick();

    // Seconds until the next game step is due; negative when overdue.
    double getTimeToTick() const;
    // Seconds until the next paused step is due.
    double getPausedTimeToTick() const;
    // Start of the current tick interval minus now, in seconds: between minus
    // one tick length and 0 while the loop keeps up, lower when it lags.
    double getTimeError() const;
    // How far the current tick interval has run, 0 to 1.
    float getFractionalTick() const;

    // Restarts the tick interval now without catching up the time before.
    void resyncTime();
    void pauseTicking();
    // Restarts the tick interval now: the paused time is not caught up.
    void resumeTicking();
    bool isPaused() const { return paused; }
    // Brings the game tick to the server's: announces each skipped tick when
    // less than 1000 behind, jumps when further, and when ahead holds the
    // number still for as many coming steps as it is ahead.
    void syncToTick(uint32_t target);

    uint32_t getTickDebt() const { return tickDebt; }
    // Replaces the time source (an empty function restores the steady clock)
    // and restarts both time marks from it.
    void setTimeSource(TimeSource source);

    virtual ~TickHandler() = default;

protected:
    TickHandler();

private:
    TimePoint now() const { return timeSource ? timeSource() : std::chrono::steady_clock::now(); }
    void postTickEvent(uint32_t number) const;
    void postSteadyTickEvent(uint32_t number) const;

    TimeSource timeSource;       // empty: the steady clock
    TimePoint tickStartTime;     // start of the current tick interval; the next game tick is due one length later
    std::chrono::milliseconds tickLength{TICK_MILLISECONDS};
    // Atomic so that worker threads may read them while the main thread ticks.
    std::atomic<uint32_t> gameTick{0}; // game tick number (a field named tick would hide tick())
    TimePoint pausedTickTime;      // when the last step was delivered while paused
    bool paused = false;           // game ticking is paused
    uint32_t tickDebt = 0;         // coming game steps that post TICK_EVENT without advancing tick
    std::atomic<uint32_t> steadyTick{0}; // main-loop step number, counts through pauses
};

// A tick in debug details: "never" for 0, "1500 (in 300)" for a future tick,
// "1000 (200 ago)" for a past one (the current tick counts as past).
std::string tickToDebugStr(uint32_t t);
