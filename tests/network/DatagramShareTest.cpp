// The fair share of a tick's datagrams: who is served in which order, and
// what a sender that sends too much loses.
#include "network/DatagramShare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sender = DatagramShare::Sender;

TEST(DatagramShareTest, ConnectionsComeFirstAndStrangersTakeTurnsInTheRest) {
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
    add(player, 'p', 3);
    add(strangerB, 'b', 3);
    std::string order;
    auto record = [&](const NetworkEndpoint&, std::span<const uint8_t> datagram) {
        order += static_cast<char>(datagram[0]);
    };
    EXPECT_EQ(share.serve(128, record), 9u);
    EXPECT_EQ(order, "pppababab"); // a sender's datagrams keep their order
    order.clear();

    // A flooding connection leaves the waiting strangers their share of the
    // budget, no more: the connections take the rest.
    add(flooder, 'f', 100);
    add(player, 'p', 2);
    add(strangerA, 'a', 10);
    add(strangerB, 'b', 10);
    const std::size_t budget = DatagramShare::STRANGERS_SHARE + 6;
    std::string strangersTurn;
    for (std::size_t i = 0; i < DatagramShare::STRANGERS_SHARE / 2; ++i) strangersTurn += "ab";
    EXPECT_EQ(share.serve(budget, record), budget);
    EXPECT_EQ(order, "fpfpff" + strangersTurn);
    order.clear();
    // Fewer strangers' datagrams than their share: the connections take the
    // budget they leave.
    const std::size_t strangersLeft = 20 - DatagramShare::STRANGERS_SHARE;
    ASSERT_LT(strangersLeft, DatagramShare::STRANGERS_SHARE);
    EXPECT_EQ(share.serve(budget, record), budget);
    std::string left;
    for (std::size_t i = 0; i < strangersLeft / 2; ++i) left += "ab"; // the turn resumes after b
    EXPECT_EQ(order, std::string(budget - strangersLeft, 'f') + left);
    EXPECT_EQ(share.waiting(), 100u - 4u - (budget - strangersLeft));
}

// A crowd of strangers as from a thousand machines, each with a datagram or
// two waiting, and players with a few requests each: the players' requests
// are all served in the first tick, and a newcomer that got in before the
// crowd keeps its place until its turn.
TEST(DatagramShareTest, AThousandStrangersNeitherDelayThePlayersNorPushOutANewcomer) {
    DatagramShare share;
    const uint8_t byte[1] = {'s'};
    const Sender newcomer{true, {0x7F000001, 40000}};
    const uint8_t newcomerByte[1] = {'n'};
    ASSERT_TRUE(share.add(newcomer, newcomerByte));
    std::size_t taken = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t machine = 0; machine < 1000; ++machine) {
            taken += share.add(Sender{true, {0x7F000100 + machine, 7}}, byte);
        }
    }
    EXPECT_EQ(taken, DatagramShare::MAX_WAITING_STRANGERS - 1);
    EXPECT_EQ(share.strangersWaiting(), DatagramShare::MAX_WAITING_STRANGERS);
    const uint8_t playerByte[1] = {'p'};
    for (uint16_t port = 1; port <= 4; ++port) {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(share.add(Sender{false, {0x7F000001, port}}, playerByte));
    }

    std::size_t players = 0;
    std::size_t strangers = 0;
    bool newcomerServed = false;
    auto count = [&](const NetworkEndpoint& from, std::span<const uint8_t> datagram) {
        players += datagram[0] == 'p';
        strangers += datagram[0] == 's';
        newcomerServed = newcomerServed || (datagram[0] == 'n' && from == newcomer.endpoint);
    };
    EXPECT_EQ(share.serve(128, count), 128u);
    EXPECT_EQ(players, 12u) << "every player's request in the first tick";
    for (int tick = 0; tick < 10 && share.serve(128, count) > 0; ++tick) {
    }
    EXPECT_EQ(share.waiting(), 0u);
    EXPECT_TRUE(newcomerServed) << "the newcomer lost its place to the crowd";
    EXPECT_EQ(share.displacedCount(), 0u);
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
