// The --print_times read-out: one line per period with the ticks, frames and
// network traffic of that period alone, per second where a rate is meant.
#include "RunTimesReadout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using Clock = RunTimesReadout::Clock;

UdpSocket::Traffic traffic(uint64_t sent, uint64_t received) {
    UdpSocket::Traffic totals;
    totals.datagramsSent = sent / 100;
    totals.bytesSent = sent;
    totals.datagramsReceived = received / 100;
    totals.bytesReceived = received;
    return totals;
}

} // namespace

TEST(RunTimesReadoutTest, EachLineCoversItsOwnPeriodOnly) {
    std::ostringstream out;
    const Clock::time_point start{};
    RunTimesReadout readout(out, start);
    const auto at = [&](double seconds) {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };

    // First period: 4 ticks, 2 frames, and traffic from zero.
    readout.recordFrame(0.050);
    readout.recordFrame(0.150);
    readout.recordTick(0.001, traffic(1000, 2000), 1, at(1));
    readout.recordTick(0.002, traffic(2000, 4000), 1, at(2));
    readout.recordTick(0.004, traffic(3000, 6000), 1, at(5));
    EXPECT_EQ(out.str(), "") << "nothing before the period has passed";
    readout.recordTick(0.001, traffic(10000, 20000), 1, at(10));
    EXPECT_EQ(out.str(),
              "Times: 10.0 s: 4 ticks, mean 2.000 ms, longest 4.000 ms; 2 frames, 0.2 per s, mean 100.000 ms, "
              "longest 150.000 ms; network 1 peers, sent 1000 B/s in 10.0 datagrams/s, received 2000 B/s in "
              "20.0 datagrams/s\n");

    // Second period: only what came after the first line, over its own 20 s.
    out.str("");
    readout.recordTick(0.003, traffic(10000, 20000), 2, at(15));
    readout.recordTick(0.005, traffic(30000, 30000), 2, at(30));
    EXPECT_EQ(out.str(),
              "Times: 20.0 s: 2 ticks, mean 4.000 ms, longest 5.000 ms; 0 frames, 0.0 per s, mean 0.000 ms, "
              "longest 0.000 ms; network 2 peers, sent 1000 B/s in 10.0 datagrams/s, received 500 B/s in "
              "5.0 datagrams/s\n");
}

TEST(RunTimesReadoutTest, TotalsThatStartAgainAreNotSubtractedFromTheOldOnes) {
    std::ostringstream out;
    const Clock::time_point start{};
    RunTimesReadout readout(out, start);
    const auto at = [&](int seconds) { return start + std::chrono::seconds(seconds); };
    readout.recordTick(0.001, traffic(50000, 80000), 1, at(10));
    out.str("");
    // The connection is gone: the network reads zeros.
    readout.recordTick(0.001, UdpSocket::Traffic{}, 0, at(20));
    EXPECT_NE(out.str().find("network 0 peers, sent 0 B/s in 0.0 datagrams/s, received 0 B/s in 0.0 datagrams/s\n"),
              std::string::npos)
        << out.str();
    // A new connection's socket counts from zero again.
    out.str("");
    readout.recordTick(0.001, traffic(1000, 3000), 1, at(30));
    EXPECT_NE(out.str().find("network 1 peers, sent 100 B/s in 1.0 datagrams/s, received 300 B/s in 3.0 datagrams/s\n"),
              std::string::npos)
        << out.str();
    // A socket counting from zero afresh while the old totals were larger.
    readout.recordTick(0.001, traffic(200, 100), 1, at(40));
    EXPECT_NE(out.str().find("sent 20 B/s in 0.2 datagrams/s, received 10 B/s in 0.1 datagrams/s\n"), std::string::npos)
        << out.str();
}
