/*
 * Counts game and steady ticks and posts an event for each step. The caller asks shouldTick
 * whether a step is due, then calls tick, which does one step without checking the time again.
 * Normal steps move tickStartTime by a fixed length, while resyncing, resuming and syncing set it
 * to the present and so drop any backlog.
 */
#include "TickHandler.h"

#include "TickSyncLimit.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <algorithm>

namespace {
double toSeconds(std::chrono::steady_clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) * 1e-9;
}
} // namespace

TickHandler* TickHandler::getInstance() {
    struct Instance : TickHandler {};
    static Instance instance;
    return &instance;
}

TickHandler::TickHandler() : tickStartTime(now()), pausedTickTime(now()) {}

// Twelve milliseconds after the mark, a length of 10 gives 10 - 12 = -2, so a step is due; at
// exactly 10 the result is 0 and it is not.
bool TickHandler::shouldTick() const {
    TimePoint mark = paused ? pausedTickTime : tickStartTime;
    return toSeconds(tickLength - (now() - mark)) < 0.0;
}

void TickHandler::tick() {
    uint32_t steady = steadyTick.load(std::memory_order_relaxed) + 1;
    steadyTick.store(steady, std::memory_order_relaxed);
    postSteadyTickEvent(steady);
    if (!paused) {
        advanceGameTick();
    } else {
        // Set to the present, not moved by one length, so steps missed during a pause are not made
        // up.
        pausedTickTime = now();
        postTickEvent(getTick());
    }
}

void TickHandler::advanceGameTick() {
    tickStartTime += tickLength;
    if (tickDebt > 0) {
        --tickDebt;
    } else {
        gameTick.store(getTick() + 1, std::memory_order_relaxed);
    }
    postTickEvent(getTick());
}

double TickHandler::getTimeToTick() const { return toSeconds(tickStartTime + tickLength - now()); }

double TickHandler::getPausedTimeToTick() const { return toSeconds(pausedTickTime + tickLength - now()); }

double TickHandler::getTimeError() const { return toSeconds(tickStartTime - now()); }

float TickHandler::getFractionalTick() const {
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now() - tickStartTime).count();
    // Nanoseconds times 1e-6 are milliseconds: 4,000,000 over a length of 10 gives 0.4.
    float x = static_cast<float>(elapsed) * 1e-6f / static_cast<float>(tickLength.count());
    return std::min(std::max(x, 0.0f), 1.0f);
}

void TickHandler::resyncTime() { tickStartTime = now(); }

void TickHandler::pauseTicking() { paused = true; }

void TickHandler::resumeTicking() {
    if (!paused) return;
    paused = false;
    tickStartTime = now();
}

// From tick 100, a target of 105 posts events 101 to 105, while a target of 97 leaves a debt of 3,
// so the next three game steps post 100 again. Older debt is dropped first, since the gap is
// measured afresh.
void TickHandler::syncToTick(uint32_t target) {
    tickDebt = 0;
    uint32_t current = getTick();
    if (current < target) {
        // Compared as a difference so that ticks near the top of the range cannot wrap.
        if (target - current < MAX_ANNOUNCED_TICK_SKIP) {
            while (current < target) {
                ++current;
                gameTick.store(current, std::memory_order_relaxed);
                postTickEvent(current);
            }
        } else {
            gameTick.store(target, std::memory_order_relaxed);
        }
    } else if (target < current) {
        tickDebt = current - target;
    }
    tickStartTime = now();
}

void TickHandler::setTimeSource(TimeSource source) {
    timeSource = std::move(source);
    tickStartTime = now();
    pausedTickTime = now();
}

void TickHandler::postTickEvent(uint32_t number) const {
    EventHandler::addEvent(HexEvent::makeTickEvent(number));
}

void TickHandler::postSteadyTickEvent(uint32_t number) const {
    EventHandler::addEvent(HexEvent::makeSteadyTickEvent(number));
}

std::string tickToDebugStr(uint32_t t) {
    if (t == 0) return "never";
    uint32_t current = TickHandler::getInstance()->getTick();
    if (current < t) return std::to_string(t) + " (in " + std::to_string(t - current) + ")";
    return std::to_string(t) + " (" + std::to_string(current - t) + " ago)";
}
