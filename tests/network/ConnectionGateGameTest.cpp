// A headless server process met by hostile raw peers on the loopback address:
// what a stranger must show before it holds a connection, what a peer learns
// before it logs in, what a forged source can make the server send, a key
// given twice, and a player served under a flood from one sender.
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/ConnectionGate.h"
#include "network/UdpSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <iostream>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = HexEvent;
using namespace std::chrono_literals;

// Counts matches that may overlap, since each search starts one character after the last hit: "aa"
// is found twice in "aaa". The tests use it to count log lines in a process's output.
std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// A packet written record by record, as a hostile peer may write it.
class RawPacket {
public:
    // Appends one record: a key byte, the value's length in two bytes with the low one first, then
    // the value. The leading byte is raised with each record, so the declared count stays true
    // even when a key is repeated. Nothing checks for duplicates, and a value must stay under
    // 65,536 bytes for its length to fit.
    RawPacket& field(E::DataType key, std::vector<uint8_t> value) {
        bytes.push_back(static_cast<uint8_t>(key));
        bytes.push_back(static_cast<uint8_t>(value.size() & 0xFF));
        bytes.push_back(static_cast<uint8_t>(value.size() >> 8));
        bytes.insert(bytes.end(), value.begin(), value.end());
        ++bytes[0];
        return *this;
    }
    // Writes the value as four bytes, lowest first, whatever the host's byte order: 2169 becomes
    // 0x79 0x08 0x00 0x00. With its key and length, such a record takes seven bytes.
    RawPacket& number(E::DataType key, uint32_t value) {
        return field(key, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    }
    // TYPE, COUNT and the program's own version numbers.
    static RawPacket versionRequest() {
        // Builds five records of seven bytes after the count byte, 36 bytes in all. The result is
        // returned as a copy, so a caller can chain further fields onto it, as the "an extra key"
        // case does.
        RawPacket packet;
        packet.number(E::TYPE, E::VERSION_CHECK_REQUEST_EVENT).number(E::COUNT, 1);
        packet.number(E::VERSION_MAJOR_NUMBER, 0).number(E::VERSION_MINOR_NUMBER, 1);
        // This must follow the program's version. With another patch number the server answers
        // with a refusal, and the sound request in the first test would get no ticket.
        return packet.number(E::VERSION_PATCH_NUMBER, 2169);
    }
    // Starts with the record count at zero. The byte has to exist before the first field is added,
    // because field() increments bytes[0] in place.
    std::vector<uint8_t> bytes{0};
};

// Each test gets a server process of its own on its own port, so searches and counts in the
// server's output see only what that test caused.
class ConnectionGateGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = NetworkTestPeer::freeUdpPort();
        server = std::make_unique<GameProcess>(std::vector<std::string>{
            "--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", "gate_server", "--port",
            std::to_string(port)});
        // Waiting for this line keeps the tests from sending datagrams to a server that is still
        // loading. If it fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(server->waitForOutput("World initialization complete."))
            << server->output() << server->errors();
        address = {NetworkTestPeer::LOOPBACK, port};
    }
    void TearDown() override {
        // The server is null when SetUp threw before creating it, and TearDown is called in that
        // case too.
        if (server) {
            server->send("stop\n");
            // Makes an orderly exit part of every test: a server that crashed under the hostile
            // traffic, or does not stop in time, fails here even if the test's own checks passed.
            EXPECT_EQ(server->wait(std::chrono::seconds(30)), 0) << server->errors();
        }
    }
    // Looks for the server's log line naming this peer's port. The closing newline is part of the
    // search, so port 4000 is not mistaken for 40001. It suits only peers bound to 127.0.0.1.
    bool opened(const NetworkTestPeer& peer) const {
        return server->output().find("New connection from 127.0.0.1:" + std::to_string(peer.port()) + "\n") !=
               std::string::npos;
    }

    uint16_t port = 0;
    std::unique_ptr<GameProcess> server;
    NetworkEndpoint address;
};

TEST_F(ConnectionGateGameTest, AStrangerHoldsASlotOnlyWithAWholeVersionRequestAndItsOwnTicket) {
    // Malformed version requests get no answer and open nothing.
    struct Case {
        std::string name;
        RawPacket packet;
    };
    // Each row departs from the sound request in one way, so an answer to a row points to the rule
    // that was not enforced.
    const std::vector<Case> malformed = {
        {"TYPE only", RawPacket().number(E::TYPE, E::VERSION_CHECK_REQUEST_EVENT)},
        {"no COUNT", RawPacket()
                         .number(E::TYPE, E::VERSION_CHECK_REQUEST_EVENT)
                         .number(E::VERSION_MAJOR_NUMBER, 0)
                         .number(E::VERSION_MINOR_NUMBER, 1)
                         .number(E::VERSION_PATCH_NUMBER, 2169)},
        {"a 2-byte MAJOR", RawPacket()
                               .number(E::TYPE, E::VERSION_CHECK_REQUEST_EVENT)
                               .number(E::COUNT, 1)
                               .field(E::VERSION_MAJOR_NUMBER, {0, 0})
                               .number(E::VERSION_MINOR_NUMBER, 1)
                               .number(E::VERSION_PATCH_NUMBER, 2169)},
        {"an extra key", RawPacket::versionRequest().number(E::TICK, 5)},
        // Parsed, the later MAJOR would win and make the request sound.
        {"MAJOR given twice", RawPacket()
                                  .number(E::TYPE, E::VERSION_CHECK_REQUEST_EVENT)
                                  .number(E::COUNT, 1)
                                  .number(E::VERSION_MAJOR_NUMBER, 7)
                                  .number(E::VERSION_MINOR_NUMBER, 1)
                                  .number(E::VERSION_PATCH_NUMBER, 2169)
                                  .number(E::VERSION_MAJOR_NUMBER, 0)},
    };
    std::vector<std::unique_ptr<NetworkTestPeer>> hostile;
    for (const Case& c : malformed) {
        // One peer per row gives each packet its own source port, so that both a stray answer and
        // an opened connection can be traced to the row that caused it.
        hostile.push_back(std::make_unique<NetworkTestPeer>());
        hostile.back()->sendBytes(c.packet.bytes, address);
    }
    // A sound request in the same hand-written form is answered: the table
    // above fails for its faults alone.
    NetworkTestPeer sound;
    sound.sendBytes(RawPacket::versionRequest().bytes, address);
    // This request was sent after the malformed ones, so waiting for its ticket also gives the
    // server time to reach them. The silence checks below can then be short.
    auto ticket = sound.receive(GameProcess::timeLimit(5s));
    ASSERT_NE(ticket, nullptr);
    EXPECT_TRUE(ConnectionGate::isTicket(*ticket));
    for (std::size_t i = 0; i < malformed.size(); ++i) {
        EXPECT_EQ(hostile[i]->receive(200ms), nullptr) << malformed[i].name;
    }
    // Silence alone would not show why the last row was refused. The message proves that the
    // repeated key was the reason.
    EXPECT_NE(server->errors().find("field VERSION_MAJOR_NUMBER appears twice"), std::string::npos)
        << server->errors();

    // Two thousand version requests that never return their ticket, as from
    // forged addresses, hold no slot: the real client that comes next joins.
    NetworkTestPeer forger;
    for (int i = 0; i < 2000; ++i) {
        forger.send(E::makeVersionCheckRequestEvent(), address);
        // Pauses after every fiftieth request, 40 times in all, which spreads the flood over at
        // least 40 ms instead of sending it in one burst.
        if (i % 50 == 49) std::this_thread::sleep_for(1ms);
    }
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(port), "--world_size",
                        "16"});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.")) << client.output() << client.errors();
    EXPECT_TRUE(server->waitForOutput("New connection from 127.0.0.1:")) << server->output();
    // Exactly one connection covers every other sender at once: the malformed peers, the forger,
    // and the sound peer, which was given a ticket but never returned it.
    EXPECT_EQ(countOf(server->output(), "New connection from"), 1u) << server->output();
    EXPECT_EQ(client.output().find("lost packet"), std::string::npos) << client.output();
    for (const auto& peer : hostile) EXPECT_FALSE(opened(*peer));
    EXPECT_FALSE(opened(forger));
    // The flood's refusals are summarised, not a line each.
    EXPECT_LT(countOf(server->errors(), "\n"), 40u) << server->errors();
    // The client is stopped while the server still runs, so its exit code is judged without the
    // loss of its server interfering.
    client.send("stop\n");
    EXPECT_EQ(client.wait(std::chrono::seconds(30)), 0) << client.errors();
}

TEST_F(ConnectionGateGameTest, OneAddressHoldsAFewConnectionsOnly) {
    // The peers are kept until the test ends, so their sockets stay open and each attempt comes
    // from a different port of the same address.
    std::vector<std::unique_ptr<NetworkTestPeer>> peers;
    std::size_t accepted = 0;
    // Tries two more than the limit, so the test sees both that the allowed number gets in and
    // that the next ones do not.
    for (std::size_t i = 0; i < ConnectionGate::MAX_CONNECTIONS_PER_ADDRESS + 2; ++i) {
        peers.push_back(std::make_unique<NetworkTestPeer>());
        auto verdict = peers.back()->join(address, GameProcess::timeLimit(1500ms));
        // A missing verdict and a refusing one both add nothing. The null check comes first, so
        // the value is read only from a verdict that arrived.
        accepted += verdict != nullptr && verdict->getValue<bool>(E::VERSION_ACCEPTED);
    }
    EXPECT_EQ(accepted, ConnectionGate::MAX_CONNECTIONS_PER_ADDRESS);
    // The limit is spelled out in this text, so a change to MAX_CONNECTIONS_PER_ADDRESS needs a
    // change here as well.
    EXPECT_NE(server->errors().find("8 connections from this address are open"), std::string::npos)
        << server->errors();
    // Another machine is not held back by the full one.
    NetworkTestPeer neighbour(NetworkTestPeer::LOOPBACK + 1);
    auto verdict = neighbour.join(address, GameProcess::timeLimit(5s));
    ASSERT_NE(verdict, nullptr);
    EXPECT_TRUE(verdict->getValue<bool>(E::VERSION_ACCEPTED));
}

TEST_F(ConnectionGateGameTest, BeforeLogInAPeerLearnsTheTickTheSizeAndTheNameOnly) {
    NetworkTestPeer peer;
    auto verdict = peer.join(address, GameProcess::timeLimit(5s));
    ASSERT_NE(verdict, nullptr);
    ASSERT_TRUE(verdict->getValue<bool>(E::VERSION_ACCEPTED));
    // The same eight questions are put before and after log-in, so a difference in the answers
    // comes from the log-in and not from the wording of the requests.
    auto askEverything = [&] {
        peer.send(E::makeColumnInfoRequestEvent({8, 8}), address);
        peer.send(E::makeTileInfoRequestEvent({8, 8, 1}), address);
        peer.send(E::makeStringInfoRequestEvent(1), address);
        peer.send(E::makeItemInfoRequestEvent(1), address);
        peer.send(E::makeCreatureInfoRequestEvent(1), address);
        peer.send(E::makeTickRequestEvent(), address);
        peer.send(E::makeTerrainSizeRequestEvent(), address);
        peer.send(E::makeWorldInfoRequestEvent(0), address);
    };
    askEverything();
    std::set<E::EventType> kinds;
    for (const auto& event : peer.receiveAll(GameProcess::timeLimit(500ms))) kinds.insert(event->getType());
    // The sets are compared whole: an extra kind of answer fails as a leak, and a missing one
    // fails because those three questions are open to any joined peer.
    EXPECT_EQ(kinds, (std::set<E::EventType>{E::TICK_EVENT, E::TERRAIN_SIZE_EVENT, E::WORLD_INFO_EVENT}));

    // Logged in as a new player, the same questions are answered.
    peer.send(E::makeProfileSetupRequestEvent(std::string(100, 'g'), 0), address);
    bool setUp = false;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(5s);
    // Other events may come before the one that marks the log-in, and they are dropped. A receive
    // that times out after 100 ms just leads to another try, until the deadline.
    while (!setUp && std::chrono::steady_clock::now() < end) {
        auto event = peer.receive(100ms);
        setUp = event != nullptr && event->getType() == E::CREATURE_SETUP_REQUEST_EVENT;
    }
    ASSERT_TRUE(setUp);
    askEverything();
    // The kinds from the first round must go, or they would be mixed with what log-in unlocked.
    // After log-in only presence is tested, since the server may also send events nobody asked
    // for.
    kinds.clear();
    for (const auto& event : peer.receiveAll(GameProcess::timeLimit(500ms))) kinds.insert(event->getType());
    EXPECT_TRUE(kinds.count(E::COLUMN_INFO_EVENT)) << kinds.size();
    EXPECT_TRUE(kinds.count(E::STRING_INFO_EVENT)) << kinds.size();
}

TEST_F(ConnectionGateGameTest, AForgedSourceGetsBackLessThanItSends) {
    // A stranger that never returns its ticket: what it sends, whatever the
    // kind, and what comes back to the address it gave.
    NetworkTestPeer forged;
    uint64_t bytesIn = 0;
    // Starts at the size of the send buffer, an upper bound for any request, so that the minimum
    // taken in send() settles on a real length.
    std::size_t shortestVersionRequest = 1400;
    // Serialises the event here instead of using the peer's own send, so that the exact payload
    // length is known for the byte totals. COUNT therefore has to be set by hand, and it is 1 in
    // each datagram.
    auto send = [&](std::unique_ptr<HexEvent> event) {
        const uint32_t one = 1;
        event->setField(E::COUNT, &one, sizeof(one));
        std::array<uint8_t, 1400> buffer;
        const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
        forged.sendBytes(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), address);
        bytesIn += static_cast<uint64_t>(end - buffer.data());
        if (event->getType() == E::VERSION_CHECK_REQUEST_EVENT) {
            shortestVersionRequest = std::min(shortestVersionRequest, static_cast<std::size_t>(end - buffer.data()));
        }
    };
    // Each round sends five datagrams, of which two are version requests, so 20 rounds send 100
    // datagrams and should draw 40 answers.
    for (int round = 0; round < 20; ++round) {
        send(E::makeVersionCheckRequestEvent());
        auto other = E::makeVersionCheckRequestEvent();
        // A patch number other than the program's own makes this request well formed but
        // unacceptable. It draws the refusal of the round, while the request before it draws the
        // ticket.
        const int32_t patch = 2168;
        other->setField(E::VERSION_PATCH_NUMBER, &patch, 4);
        send(std::move(other));
        // These three come from a source without a connection and must draw nothing. They add to
        // the bytes in but not to the expected answers.
        send(E::makeColumnInfoRequestEvent({8, 8}));
        send(E::makeTickRequestEvent());
        send(E::makeWorldInfoRequestEvent(0));
        std::this_thread::sleep_for(5ms);
    }
    uint64_t bytesOut = 0;
    std::size_t answers = 0;
    std::size_t longestAnswer = 0;
    std::array<uint8_t, 1400> buffer;
    // Answers are awaited until the 40 expected have come (a loaded server
    // is slow to give them), then a moment longer for any that should not.
    auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    bool allCame = false;
    // Reads the socket directly, because the test needs the length of each datagram and not its
    // parsed content.
    UdpSocket& socket = forged.rawSocket();
    while (std::chrono::steady_clock::now() < end) {
        if (!allCame && answers >= 40) {
            allCame = true;
            // Taking the minimum means the extra wait can shorten the original deadline but never
            // extend it. Surplus answers arriving in that time still raise the count and fail the
            // equality check below.
            end = std::min(end, std::chrono::steady_clock::now() + GameProcess::timeLimit(500ms));
        }
        NetworkEndpoint from;
        if (auto length = socket.receive(buffer, from)) {
            bytesOut += *length;
            ++answers;
            longestAnswer = std::max(longestAnswer, *length);
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    std::cout << "forged source: " << bytesIn << " bytes in, " << bytesOut << " bytes out in " << answers
              << " answers\n";
    EXPECT_EQ(answers, 40u); // a ticket and a refusal a round
    // Only version requests are answered, each with fewer bytes than it had.
    EXPECT_LT(longestAnswer, shortestVersionRequest);
    // The totals alone would be a weaker check, since the ignored questions also add to the bytes
    // in. The comparison of single lengths above holds without their help.
    EXPECT_LT(bytesOut, bytesIn);
    EXPECT_FALSE(opened(forged));
}

TEST_F(ConnectionGateGameTest, AKeyGivenTwiceRefusesTheDatagram) {
    NetworkTestPeer peer;
    auto verdict = peer.join(address, GameProcess::timeLimit(5s));
    ASSERT_NE(verdict, nullptr);
    RawPacket twice;
    // The packet declares three records and holds three, so the second COUNT is its only fault.
    twice.number(E::TYPE, E::TICK_REQUEST_EVENT).number(E::COUNT, 2).number(E::COUNT, 3);
    peer.sendProvenBytes(twice.bytes, address);
    EXPECT_EQ(peer.receive(GameProcess::timeLimit(300ms)), nullptr);
    EXPECT_NE(server->errors().find("field COUNT appears twice"), std::string::npos) << server->errors();
    // An ordinary request on the same connection shows that only the faulty datagram was refused:
    // the peer is still connected and still served.
    peer.send(E::makeTickRequestEvent(), address);
    auto answer = peer.receive(GameProcess::timeLimit(2s));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getType(), E::TICK_EVENT);
}

TEST_F(ConnectionGateGameTest, APlayerIsServedUnderAFloodFromOneSender) {
    NetworkTestPeer player;
    auto verdict = player.join(address, GameProcess::timeLimit(5s));
    ASSERT_NE(verdict, nullptr);
    ASSERT_TRUE(verdict->getValue<bool>(E::VERSION_ACCEPTED));

    // 20,000 datagrams a second for two seconds from one connected sender,
    // and one player's tick request every 20 ms meanwhile.
    NetworkTestPeer flooder;
    // The flooder has to join first, so that its datagrams come from a connected sender and are
    // not turned away as a stranger's.
    ASSERT_NE(flooder.join(address, GameProcess::timeLimit(5s)), nullptr);
    std::atomic<bool> flooding{true};
    uint64_t sent = 0;
    // Shares the flag, the counter and the flooder by reference, so it must be joined before they
    // go out of scope. An ASSERT between here and the join would return with the thread still
    // running, and destroying it then ends the whole process.
    std::thread flood([&] {
        const auto start = std::chrono::steady_clock::now();
        while (flooding) {
            // The number due is worked out from elapsed time, one per 50 microseconds, so a late
            // wake-up is made good: 1 ms after the start 20 are due, whatever the sleeps really
            // took.
            const auto due = static_cast<uint64_t>((std::chrono::steady_clock::now() - start) / 50us);
            for (; sent < due; ++sent) flooder.send(E::makeTickRequestEvent(), address);
            std::this_thread::sleep_for(200us);
        }
    });
    std::size_t asked = 0;
    std::size_t answered = 0;
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
        player.send(E::makeTickRequestEvent(), address);
        ++asked;
        // Collecting for 20 ms also paces the loop, which makes about 100 requests in the two
        // seconds.
        for (const auto& event : player.receiveAll(20ms)) answered += event->getType() == E::TICK_EVENT;
    }
    flooding = false;
    // The counter is a plain integer written by the flood thread, so it may be read only after
    // this join.
    flood.join();
    // Gives answers still on their way a last chance to be counted.
    for (const auto& event : player.receiveAll(200ms)) answered += event->getType() == E::TICK_EVENT;
    std::cout << "player answered " << answered << " of " << asked << " under a flood of " << sent
              << " datagrams\n";
    // Asks for nine answers in ten without a division that would round: 100 requests need at least
    // 90 answers.
    EXPECT_GE(answered * 10, asked * 9) << answered << " of " << asked;
}

} // namespace

namespace {

// One player sending 200 tick requests a second while sockets spread over
// eight loopback machines flood the server with 20,000 garbage datagrams a
// second in all: the share of the player's requests answered, and the
// server's tick rate read from the answers.
struct FloodResult {
    std::size_t asked = 0;
    std::size_t answered = 0;
    // Written by the flood thread, so it may be read only once that thread has been joined.
    uint64_t floodSent = 0;
    // Stays 0 when fewer than two answers came, as there is then no span of time to measure over.
    double ticksPerSecond = 0;
};

// Runs the flood on a second thread and the player's requests on the calling one, and returns only
// when both are done. The player must already be connected, and sockets must be at least 1 because
// it is used as a divisor.
FloodResult floodWhilePlaying(NetworkTestPeer& player, const NetworkEndpoint& address, std::size_t sockets,
                              std::chrono::milliseconds length) {
    std::vector<std::unique_ptr<NetworkTestPeer>> flooders;
    for (std::size_t i = 0; i < sockets; ++i) {
        flooders.push_back(std::make_unique<NetworkTestPeer>(NetworkTestPeer::LOOPBACK + 1 + i % 8));
    }
    FloodResult result;
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        // A fixed seed gives the same sequence of garbage in each run. The unsigned arithmetic
        // below wraps by definition.
        uint32_t noise = 12345;
        std::array<uint8_t, 200> garbage;
        const auto start = std::chrono::steady_clock::now();
        while (flooding) {
            const auto due = static_cast<uint64_t>((std::chrono::steady_clock::now() - start) / 50us);
            for (; result.floodSent < due; ++result.floodSent) {
                noise = noise * 1103515245u + 12345u;
                // Gives 20 to 199 bytes, which fits the 200-byte buffer.
                const std::size_t size = 20 + (noise >> 8) % 180;
                // Fills the datagram from a single generator step by shifting it 0 to 23 places,
                // so the bytes repeat every 24. That is cheap enough to keep up the rate.
                for (std::size_t b = 0; b < size; ++b) garbage[b] = static_cast<uint8_t>(noise >> (b % 24));
                flooders[result.floodSent % sockets]->sendBytes(std::span<const uint8_t>(garbage.data(), size),
                                                                address);
            }
            std::this_thread::sleep_for(200us);
        }
    });
    uint32_t firstTick = 0;
    uint32_t lastTick = 0;
    std::chrono::steady_clock::time_point firstTime;
    std::chrono::steady_clock::time_point lastTime;
    // Handles only tick answers. The first one fixes the start of the measurement and each one
    // moves its end, so the rate needs no knowledge of when the requests were sent.
    auto take = [&](const std::unique_ptr<HexEvent>& event) {
        if (event->getType() != E::TICK_EVENT) return;
        ++result.answered;
        const auto now = std::chrono::steady_clock::now();
        if (result.answered == 1) {
            firstTick = event->getValue<uint32_t>(E::TICK);
            firstTime = now;
        }
        lastTick = event->getValue<uint32_t>(E::TICK);
        lastTime = now;
    };
    const auto start = std::chrono::steady_clock::now();
    auto nextSend = start;
    while (std::chrono::steady_clock::now() < start + length) {
        if (std::chrono::steady_clock::now() >= nextSend) {
            player.send(E::makeTickRequestEvent(), address);
            ++result.asked;
            // Steps from the planned time and not from now, so a delayed pass is caught up by
            // later ones and the average stays at 200 a second: about 600 requests in 3 seconds.
            nextSend += 5ms;
        }
        while (auto event = player.receive(0ms)) take(event);
        std::this_thread::sleep_for(500us);
    }
    flooding = false;
    // After this join floodSent is settled, and the flooders and the flag can be destroyed without
    // the thread still using them.
    flood.join();
    for (const auto& event : player.receiveAll(GameProcess::timeLimit(300ms))) take(event);
    const double seconds = std::chrono::duration<double>(lastTime - firstTime).count();
    // For example, ticks 100 and 190 seen 3 seconds apart give 30 ticks a second. The guard avoids
    // a division by zero when one answer or none came.
    result.ticksPerSecond = seconds > 0 ? (lastTick - firstTick) / seconds : 0;
    return result;
}

} // namespace

TEST_F(ConnectionGateGameTest, ALoggedInPlayerIsServedUnderAFloodFromManySocketsOnManyMachines) {
    NetworkTestPeer player;
    auto verdict = player.join(address, GameProcess::timeLimit(5s));
    ASSERT_NE(verdict, nullptr);
    ASSERT_TRUE(verdict->getValue<bool>(E::VERSION_ACCEPTED));
    player.send(E::makeProfileSetupRequestEvent(std::string(100, 'f'), 0), address);
    bool loggedIn = false;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(5s);
    while (!loggedIn && std::chrono::steady_clock::now() < end) {
        auto event = player.receive(100ms);
        loggedIn = event != nullptr && event->getType() == E::CREATURE_SETUP_REQUEST_EVENT;
    }
    ASSERT_TRUE(loggedIn);
    // Discards what the log-in left waiting, so that it is not taken for answers during the flood.
    player.receiveAll(100ms);

    // Eight sockets put one on each of the eight addresses; a thousand put many on each. Both runs
    // use the same player and server, so the second also shows that the first did no lasting harm.
    for (const std::size_t sockets : {std::size_t{8}, std::size_t{1000}}) {
        const FloodResult result = floodWhilePlaying(player, address, sockets, 3s);
        std::cout << "player answered " << result.answered << " of " << result.asked << " under "
                  << result.floodSent << " garbage datagrams from " << sockets << " sockets; server at "
                  << result.ticksPerSecond << " ticks/s\n";
        // Only the share of answers is tested, and the tick rate is merely printed. Of 600
        // requests, at least 540 must be answered.
        EXPECT_GE(result.answered * 100, result.asked * 90) << sockets << " sockets";
    }
}

namespace {

// The events waiting on the peer's socket now, without waiting.
std::vector<std::unique_ptr<HexEvent>> waitingEvents(NetworkTestPeer& peer) {
    std::vector<std::unique_ptr<HexEvent>> events;
    std::array<uint8_t, 1400> buffer;
    NetworkEndpoint from;
    while (auto length = peer.rawSocket().receive(buffer, from)) {
        std::unique_ptr<HexEvent> event;
        try {
            HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
            events.push_back(std::move(event));
        } catch (const std::exception&) {
            // Not the server's: nothing to count.
        }
    }
    return events;
}

} // namespace

TEST_F(ConnectionGateGameTest, APlayerAndNewcomersAreServedUnderGarbageFromAThousandAddresses) {
    NetworkTestPeer player;
    auto verdict = player.join(address, GameProcess::timeLimit(5s));
    ASSERT_NE(verdict, nullptr);
    ASSERT_TRUE(verdict->getValue<bool>(E::VERSION_ACCEPTED));
    player.send(E::makeProfileSetupRequestEvent(std::string(100, 'g'), 0), address);
    bool loggedIn = false;
    const auto logInEnd = std::chrono::steady_clock::now() + GameProcess::timeLimit(5s);
    while (!loggedIn && std::chrono::steady_clock::now() < logInEnd) {
        auto event = player.receive(100ms);
        loggedIn = event != nullptr && event->getType() == E::CREATURE_SETUP_REQUEST_EVENT;
    }
    ASSERT_TRUE(loggedIn);
    player.receiveAll(100ms);

    // Forty bytes of garbage, 20,000 a second in all, from a thousand
    // machines (127.0.1.0 and on: all of 127.0.0.0/8 is loopback).
    std::vector<std::unique_ptr<NetworkTestPeer>> machines;
    for (uint32_t i = 0; i < 1000; ++i) {
        machines.push_back(std::make_unique<NetworkTestPeer>(NetworkTestPeer::LOOPBACK + 0xFF + i));
    }
    std::atomic<bool> flooding{true};
    uint64_t floodSent = 0;
    std::thread flood([&] {
        uint32_t noise = 12345;
        std::array<uint8_t, 40> garbage;
        const auto start = std::chrono::steady_clock::now();
        while (flooding) {
            const auto due = static_cast<uint64_t>((std::chrono::steady_clock::now() - start) / 50us);
            for (; floodSent < due; ++floodSent) {
                for (uint8_t& byte : garbage) {
                    noise = noise * 1103515245u + 12345u;
                    // Takes higher bits of the generator, because the lowest bits of such a
                    // sequence repeat after very few steps.
                    byte = static_cast<uint8_t>(noise >> 16);
                }
                machines[floodSent % machines.size()]->sendBytes(garbage, address);
            }
            std::this_thread::sleep_for(200us);
        }
    });

    // The player asks for the tick 200 times a second throughout; after a
    // second of flood, ten newcomers (127.0.0.2 to 127.0.0.11) join as a
    // client does: a version request a second until the verdict, each ticket
    // returned as it comes.
    struct Newcomer {
        std::unique_ptr<NetworkTestPeer> peer;
        // Left at the clock's epoch, which normally lies far more than a second back, so the first
        // version request goes out at once.
        std::chrono::steady_clock::time_point lastAsked;
        // Empty until an accepting verdict comes, and so also the mark of which newcomers are
        // done.
        std::optional<std::chrono::steady_clock::duration> admittedAfter;
    };
    std::vector<Newcomer> newcomers;
    for (uint32_t i = 0; i < 10; ++i) {
        newcomers.push_back({std::make_unique<NetworkTestPeer>(NetworkTestPeer::LOOPBACK + 1 + i), {}, {}});
    }
    const auto admissionLimit = GameProcess::timeLimit(5s);
    const auto start = std::chrono::steady_clock::now();
    const auto newcomersStart = start + 1s;
    const auto floodEnd = newcomersStart + admissionLimit;
    std::deque<std::chrono::steady_clock::time_point> asked;
    std::size_t requests = 0;
    std::size_t answeredInTime = 0;
    auto nextRequest = start;
    auto allAdmitted = [&] {
        return std::all_of(newcomers.begin(), newcomers.end(), [](const Newcomer& n) { return n.admittedAfter; });
    };
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        // The flood ends early once all newcomers are in, but not before 3 seconds, so the player
        // is always measured under a sustained load.
        if (now >= floodEnd || (allAdmitted() && now >= start + 3s)) break;
        if (now >= nextRequest) {
            player.send(E::makeTickRequestEvent(), address);
            asked.push_back(now);
            ++requests;
            nextRequest += 5ms;
        }
        // Answers come in the order asked: each is matched to the oldest unanswered request.
        for (const auto& event : waitingEvents(player)) {
            if (event->getType() != E::TICK_EVENT || asked.empty()) continue;
            // A late answer is not counted but still uses up its request. If an answer is lost,
            // later ones are matched to an older request and look slower, by 5 ms for each loss,
            // so the count can err only against the server.
            answeredInTime += std::chrono::steady_clock::now() - asked.front() <= GameProcess::timeLimit(500ms);
            asked.pop_front();
        }
        if (now >= newcomersStart) {
            for (Newcomer& newcomer : newcomers) {
                if (newcomer.admittedAfter) continue;
                if (now - newcomer.lastAsked >= 1s) {
                    newcomer.peer->send(ConnectionGate::makeVersionRequest(), address, 1);
                    newcomer.lastAsked = now;
                }
                for (const auto& event : waitingEvents(*newcomer.peer)) {
                    // A ticket is returned and needs nothing more. Other events fall through to
                    // the verdict check, where a refusal is passed over and the newcomer goes on
                    // asking.
                    if (newcomer.peer->answerTicket(*event, address)) continue;
                    if (event->getType() == E::VERSION_CHECK_EVENT && event->getValue<bool>(E::VERSION_ACCEPTED)) {
                        newcomer.admittedAfter = now - newcomersStart;
                    }
                }
            }
        }
        std::this_thread::sleep_for(500us);
    }
    flooding = false;
    flood.join();
    std::size_t admitted = 0;
    for (const Newcomer& newcomer : newcomers) admitted += newcomer.admittedAfter.has_value();
    std::cout << "player: " << answeredInTime << " of " << requests << " requests answered in time; newcomers: "
              << admitted << " of " << newcomers.size() << " admitted; under " << floodSent
              << " garbage datagrams from 1,000 addresses\n";
    // Requests still unanswered when the loop ends count as missed, and the ten percent allowed
    // has to cover them too.
    EXPECT_GE(answeredInTime * 100, requests * 90) << answeredInTime << " of " << requests;
    EXPECT_EQ(admitted, newcomers.size());
}
