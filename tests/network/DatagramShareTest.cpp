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

TEST(DatagramShareTest, AHostIsOneStrangerWhateverItsPortsAndStrangersLeaveTheRoomToConnections) {
    DatagramShare share;
    const uint8_t byte[1] = {0};
    // A thousand sockets of one host wait as one stranger.
    std::size_t taken = 0;
    for (uint16_t port = 1; port <= 1000; ++port) {
        taken += share.add(Sender{true, {2, port}}, byte);
    }
    EXPECT_EQ(taken, DatagramShare::MAX_WAITING_PER_ADDRESS);
    // Hosts together fill the strangers' part only: once it is full, a host
    // gets in only in the place of one with more waiting.
    const uint32_t hosts = DatagramShare::MAX_WAITING_STRANGERS / DatagramShare::MAX_WAITING_PER_ADDRESS;
    for (uint32_t address = 3; address < 2 + hosts; ++address) {
        for (std::size_t i = 0; i < DatagramShare::MAX_WAITING_PER_ADDRESS; ++i) {
            ASSERT_TRUE(share.add(Sender{true, {address, 7}}, byte));
        }
    }
    EXPECT_EQ(share.strangersWaiting(), DatagramShare::MAX_WAITING_STRANGERS);
    EXPECT_EQ(share.displacedCount(), 0u);
    // Flooding connections fill the rest of the room, each up to its own cap.
    const std::size_t flooders = (DatagramShare::MAX_WAITING - DatagramShare::MAX_WAITING_STRANGERS) /
                                 DatagramShare::MAX_WAITING_PER_SENDER;
    for (uint16_t port = 0; port < flooders; ++port) {
        taken = 0;
        for (std::size_t i = 0; i < DatagramShare::MAX_WAITING_PER_SENDER + 10; ++i) {
            taken += share.add(Sender{false, {1, port}}, byte);
        }
        EXPECT_EQ(taken, DatagramShare::MAX_WAITING_PER_SENDER);
    }
    ASSERT_EQ(share.waiting(), DatagramShare::MAX_WAITING);

    // The room is full: a player's datagram takes a stranger's place, and a
    // newcomer's takes the place of a host with more waiting.
    const Sender player{false, {1, 500}};
    const uint8_t playerByte[1] = {'p'};
    EXPECT_TRUE(share.add(player, playerByte));
    EXPECT_EQ(share.strangersWaiting(), DatagramShare::MAX_WAITING_STRANGERS - 1);
    const uint8_t newcomerByte[1] = {'n'};
    EXPECT_TRUE(share.add(Sender{true, {99, 4242}}, newcomerByte));
    EXPECT_FALSE(share.add(Sender{true, {1 + hosts, 7}}, byte)) << "a host at its cap waits for its turn";
    EXPECT_EQ(share.waiting(), DatagramShare::MAX_WAITING);
    EXPECT_EQ(share.displacedCount(), 2u);

    // Once only connections wait, the player displaces the longest of them.
    std::size_t served = 0;
    bool playerServed = false;
    bool newcomerServed = false;
    while (share.serve(128, [&](const NetworkEndpoint& from, std::span<const uint8_t> datagram) {
        ++served;
        playerServed = playerServed || (datagram[0] == 'p' && from == player.endpoint);
        newcomerServed = newcomerServed || (datagram[0] == 'n' && from == NetworkEndpoint{99, 4242});
    }) > 0) {
    }
    EXPECT_EQ(served, DatagramShare::MAX_WAITING);
    EXPECT_TRUE(playerServed);
    EXPECT_TRUE(newcomerServed) << "a stranger is served with its own port";
    for (uint16_t port = 0; port < 4; ++port) {
        for (std::size_t i = 0; i < DatagramShare::MAX_WAITING_PER_SENDER; ++i) {
            ASSERT_TRUE(share.add(Sender{false, {1, port}}, byte));
        }
    }
    EXPECT_TRUE(share.add(player, playerByte));
    EXPECT_FALSE(share.add(Sender{true, {2, 1}}, byte)) << "a stranger never displaces a connection";
    EXPECT_EQ(share.waiting(), DatagramShare::MAX_WAITING);
}

} // namespace
