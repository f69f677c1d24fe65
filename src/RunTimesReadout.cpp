#include "RunTimesReadout.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

void RunTimesReadout::Span::add(double seconds) {
    ++count;
    total += seconds;
    longest = std::max(longest, seconds);
}

RunTimesReadout::RunTimesReadout(std::ostream& out, Clock::time_point start) : out(out), periodStart(start) {}

void RunTimesReadout::recordFrame(double seconds) { frames.add(seconds); }

void RunTimesReadout::recordTick(double seconds, const UdpSocket::Traffic& traffic, std::size_t peers,
                                 Clock::time_point now) {
    ticks.add(seconds);
    if (now - periodStart < PERIOD) {
        return;
    }
    print(std::chrono::duration<double>(now - periodStart).count(), traffic, peers);
    periodStart = now;
    ticks = Span{};
    frames = Span{};
    trafficAtStart = traffic;
}

void RunTimesReadout::print(double periodSeconds, const UdpSocket::Traffic& traffic, std::size_t peers) {
    const auto mean = [](const Span& span) { return span.count == 0 ? 0.0 : span.total / static_cast<double>(span.count); };
    // Totals that went back began anew (the network went and its zeros
    // came, or a new socket counts from zero): what they hold now is all of
    // this period's, never the wrapped difference.
    const auto perSecond = [&](uint64_t now, uint64_t before) {
        return static_cast<double>(now >= before ? now - before : now) / periodSeconds;
    };
    // One buffer written at once: a line stays whole beside other output.
    char line[512];
    std::snprintf(line, sizeof line,
                  "Times: %.1f s: %llu ticks, mean %.3f ms, longest %.3f ms; %llu frames, %.1f per s, "
                  "mean %.3f ms, longest %.3f ms; network %zu peers, sent %.0f B/s in %.1f datagrams/s, "
                  "received %.0f B/s in %.1f datagrams/s\n",
                  periodSeconds, static_cast<unsigned long long>(ticks.count), mean(ticks) * 1000.0,
                  ticks.longest * 1000.0, static_cast<unsigned long long>(frames.count),
                  static_cast<double>(frames.count) / periodSeconds, mean(frames) * 1000.0, frames.longest * 1000.0,
                  peers, perSecond(traffic.bytesSent, trafficAtStart.bytesSent),
                  perSecond(traffic.datagramsSent, trafficAtStart.datagramsSent),
                  perSecond(traffic.bytesReceived, trafficAtStart.bytesReceived),
                  perSecond(traffic.datagramsReceived, trafficAtStart.datagramsReceived));
    out << line << std::flush;
}
