// What a connection sends is paced: a burst goes out a tick's share at a
// time, in order and without a number skipped, so that the peer's receive
// buffer never overflows; a disconnect goes at once, ahead of what waits. A
// client hears of a gap in its server's numbers (what was lost must be asked
// for again), and takes its server's disconnect, which names the server's
// own id for the link, as the end of its own connection.
#include "client/ClientConnectionHandler.h"
#include "network/ConnectionHandler.h"
#include "server/ServerConnectionHandler.h"

#include "HexWorld.h"
#include "NetworkTestPeer.h"
#include "TickHandler.h"
#include "client/ClientRemoteActionHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "network/SentPacketLog.h"
#include "network/UdpSocket.h"
#include "server/ServerRemoteActionHandler.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <iostream>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = HexEvent;
using namespace std::chrono_literals;

class ConnectionHandlerPacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        TickHandler::getInstance()->resumeTicking();
        socket->bind(0, NetworkTestPeer::LOOPBACK);
        disconnects = EventHandler::subscribeToEvent(
            E::DISCONNECT_EVENT, [this](HexEvent* event) { posted.push_back(std::make_unique<HexEvent>(*event)); },
            subscriptionLabel());
    }
    void TearDown() override {
        connection.reset();
        disconnects.reset();
        EventHandler::getInstance()->reset();
    }
    static void tick() {
        TickHandler::getInstance()->tick();
        EventHandler::getInstance()->processEvents();
    }
    // The numbers of the datagrams that wait at the peer now.
    std::vector<uint32_t> received() {
        std::vector<uint32_t> numbers;
        while (std::unique_ptr<HexEvent> event = peer.receive(50ms)) {
            numbers.push_back(event->getValue<uint32_t>(E::COUNT));
        }
        return numbers;
    }

    HexWorld world{16, true, "pacing_world", 0, nullptr};
    ServerRemoteActionHandler gate{&world};
    ClientRemoteActionHandler clientGate{nullptr};
    NetworkTestPeer peer;
    std::shared_ptr<UdpSocket> socket = std::make_shared<UdpSocket>();
    std::unique_ptr<ConnectionHandler> connection;
    std::unique_ptr<EventSubscription> disconnects;
    std::vector<std::unique_ptr<HexEvent>> posted;
};

TEST_F(ConnectionHandlerPacingTest, ABurstGoesOutATicksShareAtATimeInOrderAndADisconnectGoesAtOnce) {
    connection = std::make_unique<ServerConnectionHandler>(peer.endpoint(), socket, &world, &gate);
    const uint32_t share = ConnectionHandler::PACKETS_PER_TICK;
    const uint32_t burst = share * 2 + 5;
    for (uint32_t i = 0; i < burst; ++i) {
        connection->transmitEvent(E::makeTickRequestEvent().get());
    }
    std::vector<uint32_t> numbers = received();
    ASSERT_EQ(numbers.size(), share);
    EXPECT_EQ(connection->getQueuedPacketCount(), burst - share);

    // Waiting on the same tick sends nothing more; each tick sends its share.
    connection->sendQueuedPackets();
    EXPECT_TRUE(received().empty());
    tick();
    connection->sendQueuedPackets();
    for (uint32_t number : received()) numbers.push_back(number);
    EXPECT_EQ(numbers.size(), 2 * share);
    // What comes meanwhile queues behind what waits: the order holds.
    connection->transmitEvent(E::makeTickRequestEvent().get());
    tick();
    connection->sendQueuedPackets();
    for (uint32_t number : received()) numbers.push_back(number);
    ASSERT_EQ(numbers.size(), burst + 1);
    for (uint32_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], i + 1);
    }
    EXPECT_EQ(connection->getQueuedPacketCount(), 0u);

    // A new burst, then the link ends: the disconnect goes at once, with its reason.
    for (uint32_t i = 0; i < burst; ++i) {
        connection->transmitEvent(E::makeTickRequestEvent().get());
    }
    (void)received();
    connection->sendDisconnectEvent("Gone.");
    EXPECT_EQ(connection->getQueuedPacketCount(), 0u);
    std::unique_ptr<HexEvent> last = peer.receive(500ms);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getType(), E::DISCONNECT_EVENT);
    EXPECT_EQ(last->getValue<uint64_t>(E::CONNECTION_ID), connection->getConnectionId());
    EXPECT_EQ(last->getValue<std::string>(E::TEXT), "Gone.");
}

TEST_F(ConnectionHandlerPacingTest, AClientHearsOfGapsAndTakesItsServersDisconnectAsItsOwn) {
    connection = std::make_unique<ClientConnectionHandler>(peer.endpoint(), socket, nullptr, &clientGate);
    int gaps = 0;
    connection->setGapHandler([&] { ++gaps; });
    const NetworkEndpoint client{NetworkTestPeer::LOOPBACK, socket->getLocalPort()};
    (void)received(); // its version request

    testing::internal::CaptureStdout();
    auto deliver = [&](std::unique_ptr<HexEvent> event, uint32_t count) {
        peer.send(std::move(event), client, count);
        std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
        NetworkEndpoint from;
        for (int i = 0; i < 200; ++i) {
            if (auto length = socket->receive(buffer, from)) {
                connection->handlePacket(std::span<const uint8_t>(buffer.data(), *length));
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
        FAIL() << "the datagram did not arrive";
    };
    // Admitted, the client names what it lost itself; only a gap longer than
    // the server remembers is handed on, for the area to be asked anew.
    deliver(E::makeVersionCheckEvent(true), 1);
    deliver(E::makeGamePauseEvent(0, false, 1000), 2);
    deliver(E::makeGamePauseEvent(0, false, 1000), 5);
    EXPECT_EQ(gaps, 0);
    const uint32_t far = 6 + SentPacketLog::CAPACITY;
    deliver(E::makeGamePauseEvent(0, false, 1000), far);
    EXPECT_EQ(gaps, 1);

    // The server's disconnect names the server's id for the link.
    deliver(E::makeDisconnectEvent(987654321), far + 1);
    EventHandler::getInstance()->processEvents();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front()->getValue<uint64_t>(E::CONNECTION_ID), connection->getConnectionId());
}

TEST_F(ConnectionHandlerPacingTest, AQueueThatFillsHoldsNoMoreMemoryThanItsCap) {
    // A peer that asks far faster than its share goes out: the answers pile
    // up until the cap. What the queue holds then is what the cap says, the
    // cost of every small datagram counted.
    connection = std::make_unique<ServerConnectionHandler>(peer.endpoint(), socket, &world, &gate);
    const auto heapInUse = [] {
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    const std::size_t before = heapInUse();
    const std::size_t most = ConnectionHandler::MAX_QUEUED_BYTES / 8;
    std::size_t sent = 0;
    for (; sent < most && connection->getDroppedPacketCount() == 0; ++sent) {
        connection->transmitEvent(E::makeTickRequestEvent().get());
    }
    ASSERT_GT(connection->getDroppedPacketCount(), 0u) << "the queue never filled";
    const std::size_t held = heapInUse() - before;
    if (held == 0) {
        GTEST_SKIP() << "the allocator does not report its heap (a sanitizer build)";
    }
    std::cout << connection->getQueuedPacketCount() << " datagrams wait in " << held << " bytes\n";
    EXPECT_LE(connection->getQueuedBytes(), ConnectionHandler::MAX_QUEUED_BYTES);
    EXPECT_LT(static_cast<double>(held), 1.1 * ConnectionHandler::MAX_QUEUED_BYTES)
        << connection->getQueuedPacketCount() << " datagrams";

    // What waits goes out whole and in order.
    uint32_t previous = 0;
    bool inOrder = true;
    for (int i = 0; i < 10; ++i) {
        tick();
        connection->sendQueuedPackets();
        for (uint32_t number : received()) {
            inOrder = inOrder && (previous == 0 || number == previous + 1);
            previous = number;
        }
    }
    EXPECT_TRUE(inOrder);
    EXPECT_GE(previous, 10 * ConnectionHandler::PACKETS_PER_TICK);
}

} // namespace
