// How much a reused buffer held over the last few dozen ticks, so that the
// capacity a burst left behind can be given back once the burst has passed.
// A crowd's first ticks hand the proximity detector millions of results; its
// buffers kept that capacity for good: at 10,000 creatures, room for eight
// million results, some 380 MB, long after the burst. A steadily busy buffer
// still keeps what it needs, so that it does not regrow every tick.
//
// The remembered peak falls by 1/128 of itself per quieter tick (unless told
// otherwise), and a capacity counts as leftover once it passes four times the
// peak: some 180 ticks, under two seconds, after a burst. A world whose busy
// ticks come every second or so, vectors that grew by doubling, and ticks
// that use somewhat less than the last keep their buffers. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>

class RecentPeak {
public:
    // floor: a capacity up to which nothing counts as leftover, however quiet
    // the ticks have been. keptPerTick: the share of the peak that a quieter
    // tick keeps; a peak that lower ticks should forget sooner keeps less.
    explicit RecentPeak(std::size_t floor, double keptPerTick = 127.0 / 128.0)
        : floor(floor), keptPerTick(keptPerTick) {}

    // Notes what one tick used.
    void note(std::size_t used) { peak = std::max(static_cast<double>(used), peak * keptPerTick); }

    // The most worth keeping: four times the recent peak, and never below the floor.
    std::size_t keep() const { return std::max(floor, static_cast<std::size_t>(4 * peak)); }

    // Whether a capacity is a burst's leftover rather than what recent ticks need.
    bool isLeftover(std::size_t capacity) const { return capacity > keep(); }

private:
    std::size_t floor; // in the buffer's own unit (entries, batches)
    double keptPerTick;
    // Not a whole number: a small peak, a count of batches say, must fall too.
    double peak = 0;
};
