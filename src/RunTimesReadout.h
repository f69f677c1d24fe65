// The running game's own speed read-out, printed when the program is started
// with --print_times: every PERIOD of wall time one line on standard output
// with the ticks run in it (their count, mean and longest time), the frames
// drawn (their rate, mean and longest draw), and what the network socket sent
// and received per second, all peers together, with the count of peers. A
// server and its client started with it side by side give the figures of one
// run.
//
// The world manager records every tick and every frame; nothing is allocated
// or formatted between two lines. Main thread only.
#pragma once

#include "network/UdpSocket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

class RunTimesReadout {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds PERIOD{10};

    // Prints to the stream; the first period starts at the given time.
    explicit RunTimesReadout(std::ostream& out, Clock::time_point start = Clock::now());

    // One frame drawn (and shown) in the given seconds.
    void recordFrame(double seconds);
    // One tick run in the given seconds, with the socket's totals and peer
    // count after it; prints the line once a period has passed since the last.
    void recordTick(double seconds, const UdpSocket::Traffic& traffic, std::size_t peers,
                    Clock::time_point now = Clock::now());

private:
    // Accumulated since the last line; times in seconds.
    struct Span {
        uint64_t count = 0;
        double total = 0.0;
        double longest = 0.0;
        void add(double seconds);
    };

    void print(double periodSeconds, const UdpSocket::Traffic& traffic, std::size_t peers);

    std::ostream& out;
    Clock::time_point periodStart; // start of the period the next line covers
    Span ticks;
    Span frames;
    UdpSocket::Traffic trafficAtStart; // the socket's totals when the period started
};
