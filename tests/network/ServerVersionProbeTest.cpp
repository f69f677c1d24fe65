// The version check before a join, against raw servers on the loopback
// address (silent, of another version, answering from the wrong port) and
// against a real server process.
#include "GameProcess.h"
#include "HexWorldManager.h"
#include "NetworkTestPeer.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/ConnectionGate.h"
#include "network/ServerVersionProbe.h"
#include "network/UdpSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using E = HexEvent;
constexpr uint32_t LOOPBACK = NetworkTestPeer::LOOPBACK;

// A raw server socket that sees who sent each request.
struct RawServer {
    // Public because tests also send through it: an answer from this socket carries the port the
    // probe wrote to.
    UdpSocket socket;
    // Port 0 lets the system pick a free port, which port() reads back, so tests need no fixed
    // number.
    RawServer() { socket.bind(0, LOOPBACK); }
    uint16_t port() const { return socket.getLocalPort(); }

    // Polls about once a millisecond and returns the first datagram's event, whatever its type,
    // leaving the sender in `from` for the reply. The do-while reads once even when the wait is
    // zero; nullptr also stands for a wait that ran out.
    std::unique_ptr<HexEvent> receive(NetworkEndpoint& from, std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        std::array<uint8_t, 1400> buffer;
        do {
            if (auto length = socket.receive(buffer, from)) {
                std::unique_ptr<HexEvent> event;
                HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
                return event;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
        return nullptr;
    }
};

// The caller picks the socket, and with it the source port the probe sees. Each event is stamped
// with COUNT 1, so two answers sent in a row carry the same number.
void sendFrom(UdpSocket& socket, std::unique_ptr<HexEvent> event, const NetworkEndpoint& to) {
    const uint32_t count = 1;
    event->setField(E::COUNT, &count, sizeof(count));
    std::array<uint8_t, 1400> buffer;
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
    socket.send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), to);
}

// Returns WAITING when the limit passes, so a caller comparing with ACCEPTED fails instead of
// hanging.
ServerVersionProbe::State pollUntilDecided(ServerVersionProbe& probe, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    ServerVersionProbe::State state = probe.poll();
    while (state == ServerVersionProbe::WAITING && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        state = probe.poll();
    }
    return state;
}

TEST(ServerVersionProbeTest, ASilentServerGetsFiveRequestsAndNoResponseAfterFiveSeconds) {
    RawServer silent;
    HexWorldManager manager;
    std::string failure;
    const auto start = std::chrono::steady_clock::now();
    // checkServerVersion gives false while undecided and true once there is a result, so it is
    // called repeatedly, as from a game loop. The loop has no limit of its own.
    while (!manager.checkServerVersion("127.0.0.1", silent.port(), failure)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(failure, "No response from the server.");
    std::vector<uint32_t> counts;
    NetworkEndpoint from;
    // The requests have queued in the socket during the whole wait and are read only now; 50 ms
    // without another ends the count. A sixth request or a repeated number would fail the
    // comparison below.
    while (auto request = silent.receive(from, std::chrono::milliseconds(50))) {
        EXPECT_EQ(request->getType(), E::VERSION_CHECK_REQUEST_EVENT);
        counts.push_back(request->getValue<uint32_t>(E::COUNT));
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST(ServerVersionProbeTest, APortWhereNothingListensGivesNoResponse) {
    uint16_t port = 0;
    {
        RawServer gone;
        port = gone.port();
    }
    HexWorldManager manager;
    std::string failure;
    while (!manager.checkServerVersion("127.0.0.1", port, failure)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(failure, "No response from the server.");
}

TEST(ServerVersionProbeTest, AnotherVersionIsReportedWithBothVersionStrings) {
    RawServer server;
    HexWorldManager manager;
    std::string failure;
    // The first call starts the check: the request received next, which gives the probe's address,
    // comes from it.
    EXPECT_FALSE(manager.checkServerVersion("127.0.0.1", server.port(), failure));
    NetworkEndpoint probe;
    ASSERT_NE(server.receive(probe, std::chrono::seconds(2)), nullptr);

    // An answer from the right address but another port is not the server's.
    UdpSocket stranger;
    // Same address as the server, but a port of its own. The answer it sends is an accepting one,
    // so a probe that compared addresses only would finish here and return true.
    stranger.bind(0, LOOPBACK);
    sendFrom(stranger, E::makeVersionCheckEvent(true), probe);
    // Gives the datagram time to arrive; without it the next call could return false merely
    // because nothing had come yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(manager.checkServerVersion("127.0.0.1", server.port(), failure));

    auto answer = E::makeVersionCheckEvent(false);
    // Only the patch number is changed, so the message must differ in its last part alone:
    // 0.1.2170 against 0.1.2169. The expected texts here spell out the client's version and have
    // to change with it.
    const int32_t patch = 2170;
    answer->setField(E::VERSION_PATCH_NUMBER, &patch, sizeof(patch));
    sendFrom(server.socket, std::move(answer), probe);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(manager.checkServerVersion("127.0.0.1", server.port(), failure));
    EXPECT_EQ(failure, "Server version 0.1.2170 does not match client version 0.1.2169.");
}

TEST(ServerVersionProbeTest, AnAcceptedProbeSaysItLeavesAndAnAnswerWithoutVerdictKeepsWaiting) {
    RawServer server;
    ServerVersionProbe probe("127.0.0.1", server.port());
    NetworkEndpoint from;
    // No poll has run yet: constructing the probe is enough to send the first request.
    ASSERT_NE(server.receive(from, std::chrono::seconds(2)), nullptr);

    auto undecided = E::makeVersionCheckEvent(true);
    // Built by hand to hold the three version numbers, copied from a full answer, but no verdict.
    // The probe must record the version and still wait, even though the numbers match its own.
    auto bare = std::make_unique<HexEvent>(E::VERSION_CHECK_EVENT);
    for (E::DataType key : {E::VERSION_MAJOR_NUMBER, E::VERSION_MINOR_NUMBER, E::VERSION_PATCH_NUMBER}) {
        bare->addValue(key, undecided->getValue<int32_t>(key));
    }
    sendFrom(server.socket, std::move(bare), from);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(probe.poll(), ServerVersionProbe::WAITING);
    EXPECT_EQ(probe.getServerVersionString(), "0.1.2169");

    sendFrom(server.socket, E::makeVersionCheckEvent(true), from);
    EXPECT_EQ(pollUntilDecided(probe, std::chrono::seconds(2)), ServerVersionProbe::ACCEPTED);
    auto leaving = server.receive(from, std::chrono::seconds(2));
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->getType(), E::DISCONNECT_REQUEST_EVENT);
    EXPECT_EQ(leaving->getValue<uint64_t>(E::CONNECTION_ID), 0u);
    // The numbering continues from the request, which was 1. This holds only if the probe is
    // accepted before it sends a second request.
    EXPECT_EQ(leaving->getValue<uint32_t>(E::COUNT), 2u);
    // The leaving message is sent once, not repeated.
    EXPECT_EQ(server.receive(from, std::chrono::milliseconds(100)), nullptr);
}

TEST(ServerVersionProbeTest, ATicketTellsTheProbeItsVersionIsTheServersAndNothingIsLeftToClose) {
    RawServer server;
    ServerVersionProbe probe("127.0.0.1", server.port());
    NetworkEndpoint from;
    ASSERT_NE(server.receive(from, std::chrono::seconds(2)), nullptr);
    auto ticket = ConnectionGate::makeTicketEvent(77);
    std::array<uint8_t, 1400> buffer;
    // Serialized here and not through sendFrom, which would stamp a COUNT on the ticket.
    const uint8_t* end = HexEventSerializer::serializeEvent(*ticket, buffer.data(), buffer.data() + buffer.size());
    server.socket.send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), from);
    EXPECT_EQ(pollUntilDecided(probe, std::chrono::seconds(2)), ServerVersionProbe::ACCEPTED);
    EXPECT_EQ(probe.getServerVersionString(), "0.1.2169");
    // Unlike acceptance by a version answer, acceptance by a ticket sends no disconnect request.
    EXPECT_EQ(server.receive(from, std::chrono::milliseconds(100)), nullptr);
}

TEST(ServerVersionProbeTest, ARunningServerAcceptsTheProbeWithoutOpeningAConnection) {
    const uint16_t port = NetworkTestPeer::freeUdpPort();
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", "probe_server",
                        "--port", std::to_string(port)});
    // Waits until the server has finished loading, so that loading time does not use up the
    // probe's requests.
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    HexWorldManager manager;
    // Starts non-empty so that the empty string expected below proves the check cleared it on
    // success.
    std::string failure = "unset";
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(std::chrono::seconds(10));
    bool decided = false;
    while (!decided && std::chrono::steady_clock::now() < end) {
        decided = manager.checkServerVersion("127.0.0.1", port, failure);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(decided);
    EXPECT_EQ(failure, "");
    // Checked while the server still runs and after the probe was accepted: its output must show
    // no connection opened for the probe.
    EXPECT_EQ(server.output().find("New connection from"), std::string::npos) << server.output();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

TEST(ServerVersionProbeTest, AServerThatCannotBeAddressedIsReportedAtOnce) {
    HexWorldManager manager;
    std::string failure;
    // 70000 is above 65535, the highest UDP port; cut to 16 bits it would become 4464, a valid but
    // wrong port. The very first call must already return true, with no loop and no wait for an
    // answer.
    EXPECT_TRUE(manager.checkServerVersion("127.0.0.1", 70000, failure));
    EXPECT_EQ(failure, "Could not find the server at 127.0.0.1.");
}

} // namespace
