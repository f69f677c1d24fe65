// The socket's own traffic counts, which the speed read-out reports: every
// datagram sent and received with its payload bytes, an empty one included,
// and nothing counted for a receive that finds nothing waiting.
#include "network/UdpSocket.h"

#include "NetworkTestPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

TEST(UdpSocketTest, TrafficCountsEveryDatagramAndItsBytesBothWays) {
    UdpSocket sender;
    UdpSocket receiver;
    receiver.bind(0, NetworkTestPeer::LOOPBACK);
    const NetworkEndpoint to{NetworkTestPeer::LOOPBACK, receiver.getLocalPort()};
    EXPECT_EQ(sender.getTraffic().datagramsSent, 0u);

    const std::vector<uint8_t> bytes(300, 7);
    for (size_t length : {size_t{100}, size_t{0}, size_t{300}}) {
        sender.send(std::span<const uint8_t>(bytes.data(), length), to);
    }
    EXPECT_EQ(sender.getTraffic().datagramsSent, 3u);
    EXPECT_EQ(sender.getTraffic().bytesSent, 400u);
    EXPECT_EQ(sender.getTraffic().datagramsReceived, 0u);

    std::array<uint8_t, 1400> buffer;
    NetworkEndpoint from;
    int received = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received < 3 && std::chrono::steady_clock::now() < end) {
        if (receiver.receive(buffer, from)) {
            ++received;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_EQ(received, 3);
    EXPECT_FALSE(receiver.receive(buffer, from).has_value());
    EXPECT_EQ(receiver.getTraffic().datagramsReceived, 3u);
    EXPECT_EQ(receiver.getTraffic().bytesReceived, 400u);
    EXPECT_EQ(receiver.getTraffic().bytesSent, 0u);
}
