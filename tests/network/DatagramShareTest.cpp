// The fair share of a tick's datagrams: who is served in which order, and
// what a sender that sends too much loses.
#include "network/DatagramShare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sender = DatagramShare::Sender;

TEST(DatagramShareTest, ConnectionsComeFirstInEachRoundAndStrangersTakeTurns) {
    DatagramShare share;
    const Sender flooder{false, {1, 1}};
    const Sender player{false, {1, 2}};
    const Sender strangerA{true, {2, 1}};
    const Sender strangerB{true, {3, 1}};
    auto add = [&](const Sender& sender, uint8_t tag, int times) {
        for (int i = 0; i < times; ++i) {
            const uint8_t bytes[2] = {tag, static_cast<uint8_t>(i)};
            ASSERT_TRUE(share.add(sender, bytes));
        }
    };
    add(strangerA, 'a', 3);
    add(flooder, 'f', 100);
    add(strangerB, 'b', 3);
    add(player, 'p', 2);
    std::string order;
    auto record = [&](const NetworkEndpoint&, std::span<const uint8_t> datagram) {
        order += static_cast<char>(datagram[0]);
    };
    EXPECT_EQ(share.serve(7, record), 7u);
    EXPECT_EQ(order, "fpabfpa"); // a sender's datagrams keep their order; the next round resumes after a
    order.clear();
    EXPECT_EQ(share.serve(5, record), 5u);
    EXPECT_EQ(order, "fbafb");
    EXPECT_EQ(share.waiting(), 108u - 12u);
}

TEST(DatagramShareTest, ASenderHoldsABoundedQueueAndTheRoomABoundedNumber) {
    DatagramShare share;
    const uint8_t byte[1] = {0};
    std::size_t taken = 0;
    for (std::size_t i = 0; i < DatagramShare::MAX_WAITING_PER_SENDER + 10; ++i) {
        taken += share.add(Sender{false, {1, 1}}, byte);
    }
    EXPECT_EQ(taken, DatagramShare::MAX_WAITING_PER_SENDER);
    for (uint16_t port = 0; share.waiting() < DatagramShare::MAX_WAITING; ++port) {
        ASSERT_TRUE(share.add(Sender{true, {2, port}}, byte));
    }
    EXPECT_FALSE(share.add(Sender{false, {1, 2}}, byte));
    std::size_t served = 0;
    while (share.serve(128, [&](const NetworkEndpoint&, std::span<const uint8_t>) { ++served; }) > 0) {
    }
    EXPECT_EQ(served, DatagramShare::MAX_WAITING);
    EXPECT_TRUE(share.add(Sender{false, {1, 2}}, byte)) << "served slots are free again";
}

} // namespace
