// A server's UDP endpoint in a running flat world, met by raw peers on the
// loopback address: who may open a connection, how many, what a flood costs,
// and a table of hostile datagrams that each leave the world as it was.
#include "network/NetworkHandler.h"

#include "network/ConnectionHandler.h"

#include "HexWorld.h"
#include "HexWorldManager.h"
#include "NetworkTestPeer.h"
#include "ShippedFlatServer.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "network/ConnectionGate.h"
#include "network/ConnectionHandler.h"
#include "network/RefusalSummary.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = HexEvent;

// The lines a summarised flood printed, read window by window as a
// RefusalSummary writes them: up to LINES_PER_WINDOW lines as they come, and
// once the window has passed, one line with the count of the rest. How many
// windows a flood spans is the machine's: a slow one handles it over more of
// them, so the tests read the windows from the lines and bound their number
// by the time the flood took.
struct SummarisedLines {
    std::size_t windows = 0;    // windows the lines opened
    std::size_t lines = 0;      // every line of the summary, the counts' included
    std::size_t others = 0;     // lines of other sources (a slow tick's warning), passed over
    std::size_t printed = 0;    // lines printed as they came
    std::size_t lastWindow = 0; // of them, those of the last window
    std::size_t counts = 0;     // count lines
    uint64_t counted = 0;       // the counts' sum
    std::string fault;          // the first line out of place; empty when none
};

// `before` and `after` frame a count line's number; `isLine` tells a line
// printed as it came. A loaded machine's server may write lines of its own
// among them (a tick that ran long): they are counted apart.
SummarisedLines readSummarised(const std::string& text, const std::string& before, const std::string& after,
                               const std::function<bool(const std::string&)>& isLine) {
    SummarisedLines read;
    bool open = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const bool isCount = line.size() > before.size() + after.size() && line.rfind(before, 0) == 0 &&
                             line.compare(line.size() - after.size(), after.size(), after) == 0 &&
                             line.find_first_not_of("0123456789", before.size()) == line.size() - after.size();
        if (isCount) {
            // A window counts only what it did not print, so only after a full window.
            if ((!open || read.lastWindow != RefusalSummary::LINES_PER_WINDOW) && read.fault.empty()) {
                read.fault = "a count after " + std::to_string(read.lastWindow) + " lines: " + line;
            }
            read.counted += std::stoull(line.substr(before.size(), line.size() - before.size() - after.size()));
            ++read.counts;
            ++read.lines;
            open = false;
            continue;
        }
        if (!isLine(line)) {
            ++read.others;
            continue;
        }
        ++read.lines;
        // A full window with nothing left to count closes without a line.
        if (!open || read.lastWindow == RefusalSummary::LINES_PER_WINDOW) {
            open = true;
            ++read.windows;
            read.lastWindow = 0;
        }
        ++read.lastWindow;
        ++read.printed;
    }
    return read;
}

// At most this many windows fit in the time a flood took: each but the last
// lasted a whole window.
std::size_t windowsWithin(std::chrono::steady_clock::duration took) {
    return 1 + static_cast<std::size_t>(took / RefusalSummary::WINDOW);
}

class NetworkHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        server = std::make_unique<ShippedFlatServer>(5, 16, "network_server");
        testing::internal::GetCapturedStdout();
        network = server->worldManager()->getNetworkHandler();
        ASSERT_NE(network, nullptr);
        ASSERT_TRUE(network->isServer());
        address = {NetworkTestPeer::LOOPBACK, network->getLocalPort()};
    }
    void TearDown() override { server.reset(); }

    // A few ticks, with a breath between them for datagrams in flight.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            server->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The handshake of a raw peer with this server: the version request, the
    // ticket returned, and the verdict that comes back (none within 100 ticks).
    std::unique_ptr<HexEvent> join(NetworkTestPeer& peer) {
        peer.send(E::makeVersionCheckRequestEvent(), address);
        for (int attempt = 0; attempt < 100; ++attempt) {
            ticks(1);
            while (auto event = peer.receive(std::chrono::milliseconds(1))) {
                if (!peer.answerTicket(*event, address)) return event;
            }
        }
        return nullptr;
    }
    // Opens an accepted connection for the peer and returns the creature it
    // is given to control.
    uint64_t joinWithCreature(NetworkTestPeer& peer, const std::string& name) {
        auto verdict = join(peer);
        if (verdict == nullptr || !verdict->getValue<bool>(E::VERSION_ACCEPTED)) return 0;
        const uint64_t human = HexCreatureLibrary::getInstance()->getCreatureId("human");
        // A profile uid of 100 letters, one per player name.
        peer.send(E::makeCreatureControlRequestEvent(0, std::string(100, static_cast<char>('a' + name[0] % 26)), 0,
                                                     human, name),
                  address);
        for (int attempt = 0; attempt < 200; ++attempt) {
            ticks(1);
            while (auto event = peer.receive(std::chrono::milliseconds(1))) {
                if (event->getType() == E::CREATURE_CONTROL_EVENT) return event->getValue<uint64_t>(E::CREATURE_ID);
            }
        }
        return 0;
    }
    HexCreature* creature(uint64_t id) const { return server->world()->getCreature(id); }

    std::unique_ptr<ShippedFlatServer> server;
    NetworkHandler* network = nullptr;
    NetworkEndpoint address;
};

TEST_F(NetworkHandlerTest, OnlyAVersionRequestWithItsTicketOpensAConnectionOnePerPeer) {
    NetworkTestPeer first;
    NetworkTestPeer second;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    first.send(E::makeTickRequestEvent(), address);
    ticks(3);
    EXPECT_EQ(network->getConnectionCount(), 0u);

    // A version request alone is answered with a ticket and opens nothing.
    first.send(E::makeVersionCheckRequestEvent(), address);
    ticks(3);
    auto ticket = first.receive();
    ASSERT_NE(ticket, nullptr);
    ASSERT_TRUE(ConnectionGate::isTicket(*ticket));
    EXPECT_EQ(network->getConnectionCount(), 0u);

    // Another sender that returns that ticket gets one of its own instead.
    NetworkTestPeer thief;
    thief.send(ConnectionGate::makeTicketedRequest(ConnectionGate::getTicket(*ticket)), address);
    ticks(3);
    auto thiefAnswer = thief.receive();
    ASSERT_NE(thiefAnswer, nullptr);
    EXPECT_TRUE(ConnectionGate::isTicket(*thiefAnswer));
    EXPECT_NE(ConnectionGate::getTicket(*thiefAnswer), ConnectionGate::getTicket(*ticket));
    EXPECT_EQ(network->getConnectionCount(), 0u);

    ASSERT_TRUE(first.answerTicket(*ticket, address));
    auto secondVerdict = join(second);
    ticks(3);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("an unknown peer must first send its version"), std::string::npos) << err;
    EXPECT_NE(out.find("New connection from 127.0.0.1:" + std::to_string(first.port()) + "\n"), std::string::npos);
    EXPECT_NE(out.find("New connection from 127.0.0.1:" + std::to_string(second.port()) + "\n"), std::string::npos);
    EXPECT_EQ(out.find("lost packet"), std::string::npos) << out;
    EXPECT_EQ(network->getConnectionCount(), 2u);
    EXPECT_EQ(network->getConnectionId(), 0u); // a server has no one connection
    auto firstVerdict = first.receive();
    ASSERT_NE(firstVerdict, nullptr);
    EXPECT_TRUE(firstVerdict->getValue<bool>(E::VERSION_ACCEPTED));
    EXPECT_EQ(firstVerdict->getValue<uint32_t>(E::COUNT), 1u);
    ASSERT_NE(secondVerdict, nullptr);
    EXPECT_TRUE(secondVerdict->getValue<bool>(E::VERSION_ACCEPTED));

    // A disconnection of an id that names no connection changes nothing.
    testing::internal::CaptureStdout();
    EventHandler::addEvent(E::makeDisconnectEvent(123456789));
    ticks(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Connection closed"), std::string::npos);
    EXPECT_EQ(network->getConnectionCount(), 2u);
}

TEST_F(NetworkHandlerTest, ConnectionsAreCappedPerAddressAndInAllAndATickHandlesABoundedNumberOfDatagrams) {
    // Ten machines on the loopback network (127.0.0.1 to 127.0.0.10), nine
    // peers each, all asking at once; then they return their tickets.
    std::vector<std::unique_ptr<NetworkTestPeer>> peers;
    for (uint32_t machine = 0; machine < 10; ++machine) {
        for (int i = 0; i < 9; ++i) {
            peers.push_back(std::make_unique<NetworkTestPeer>(NetworkTestPeer::LOOPBACK + machine));
            peers.back()->send(E::makeVersionCheckRequestEvent(), address);
        }
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ticks(1);
    EXPECT_EQ(network->getConnectionCount(), 0u);
    // The first machine's peers first, then all the others at once (the
    // strangers of one tick are served an address at a time).
    for (std::size_t i = 0; i < peers.size(); ++i) {
        auto ticket = peers[i]->receive(std::chrono::milliseconds(500));
        ASSERT_NE(ticket, nullptr);
        ASSERT_TRUE(peers[i]->answerTicket(*ticket, address));
        if (i == 8 || i + 1 == peers.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ticks(1);
        }
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(network->getConnectionCount(), NetworkHandler::MAX_CONNECTIONS);
    EXPECT_NE(err.find("8 connections from this address are open"), std::string::npos) << err;
    EXPECT_NE(err.find("64 connections are open"), std::string::npos) << err;
    std::size_t ofFirstMachine = 0;
    for (int i = 0; i < 9; ++i) ofFirstMachine += network->getConnection(peers[i]->endpoint()) != nullptr;
    EXPECT_EQ(ofFirstMachine, ConnectionGate::MAX_CONNECTIONS_PER_ADDRESS);

    // One peer sends more datagrams than a tick takes: the rest wait their turn.
    NetworkTestPeer* connected = nullptr;
    for (auto& peer : peers) {
        if (connected == nullptr && network->getConnection(peer->endpoint()) != nullptr) connected = peer.get();
    }
    ASSERT_NE(connected, nullptr);
    NetworkTestPeer& busy = *connected;
    busy.receiveAll(std::chrono::milliseconds(50)); // its verdict, which tells the link's key
    for (std::size_t i = 0; i < NetworkHandler::MAX_DATAGRAMS_PER_TICK + 50; ++i) {
        busy.send(E::makeTickRequestEvent(), address);
    }
    busy.receiveAll(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Each request handled is one answer, sent or waiting for the tick's
    // share of the connection's sending.
    const ConnectionHandler* connection = network->getConnection(busy.endpoint());
    ASSERT_NE(connection, nullptr);
    server->tick();
    std::size_t answered = busy.receiveAll(std::chrono::milliseconds(100)).size();
    EXPECT_EQ(answered + connection->getQueuedPacketCount(), NetworkHandler::MAX_DATAGRAMS_PER_TICK);
    server->tick();
    answered += busy.receiveAll(std::chrono::milliseconds(100)).size();
    EXPECT_EQ(answered + connection->getQueuedPacketCount(), NetworkHandler::MAX_DATAGRAMS_PER_TICK + 50);
}

TEST_F(NetworkHandlerTest, ConnectionsThatNeverLogInAreClosedInTimeSoAPlayerCanJoin) {
    const auto limit = std::chrono::seconds(3);
    network->setLogInTimeLimit(limit);
    NetworkTestPeer player;
    ASSERT_NE(joinWithCreature(player, "Player"), 0u);

    // Eight machines take every other slot with connections that never log
    // in, and keep them alive.
    std::vector<std::unique_ptr<NetworkTestPeer>> holders;
    for (uint32_t machine = 1; machine <= 8; ++machine) {
        for (std::size_t i = 0; i < ConnectionGate::MAX_CONNECTIONS_PER_ADDRESS; ++i) {
            holders.push_back(std::make_unique<NetworkTestPeer>(NetworkTestPeer::LOOPBACK + machine));
            holders.back()->send(E::makeVersionCheckRequestEvent(), address);
        }
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ticks(2);
    for (auto& holder : holders) {
        auto ticket = holder->receive(std::chrono::milliseconds(500));
        ASSERT_NE(ticket, nullptr);
        holder->answerTicket(*ticket, address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ticks(2);
    const auto filled = std::chrono::steady_clock::now();
    ASSERT_EQ(network->getConnectionCount(), NetworkHandler::MAX_CONNECTIONS);
    NetworkTestPeer newcomer(NetworkTestPeer::LOOPBACK + 9);
    EXPECT_EQ(join(newcomer), nullptr) << "the server is full";

    // Past the limit the holders are closed, told why; the player stays.
    const auto deadline = filled + limit + std::chrono::seconds(15);
    for (int round = 0; network->getConnectionCount() > 1 && std::chrono::steady_clock::now() < deadline; ++round) {
        if (round % 50 == 0) {
            for (auto& holder : holders) holder->send(E::makeTickRequestEvent(), address);
            player.send(E::makeTickRequestEvent(), address);
        }
        ticks(1);
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_GE(std::chrono::steady_clock::now() - filled, limit - std::chrono::milliseconds(200));
    ASSERT_EQ(network->getConnectionCount(), 1u);
    EXPECT_NE(network->getConnection(player.endpoint()), nullptr);
    bool told = false;
    for (auto& holder : holders) {
        for (const auto& event : holder->receiveAll(std::chrono::milliseconds(5))) {
            told = told || (event->getType() == E::DISCONNECT_EVENT &&
                            event->getValue<std::string>(E::TEXT) == NetworkHandler::LOG_IN_TOO_LATE_MESSAGE);
        }
    }
    EXPECT_TRUE(told);

    testing::internal::CaptureStdout();
    auto verdict = join(newcomer);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(verdict, nullptr);
    EXPECT_TRUE(verdict->getValue<bool>(E::VERSION_ACCEPTED));
}

TEST_F(NetworkHandlerTest, AFloodFromOneSenderLeavesThePlayersServedAndItsRefusalsSummarised) {
    NetworkTestPeer player;
    NetworkTestPeer flooder;
    ASSERT_NE(joinWithCreature(player, "Player"), 0u);
    player.receiveAll(std::chrono::milliseconds(20));
    auto tickAnswers = [](const std::vector<std::unique_ptr<HexEvent>>& events) {
        std::size_t count = 0;
        for (const auto& event : events) count += event->getType() == E::TICK_EVENT;
        return count;
    };

    // More refused datagrams from a stranger than a tick handles (and not
    // more than the system's buffer holds), then the player's request: one
    // tick answers it.
    for (std::size_t i = 0; i < NetworkHandler::MAX_DATAGRAMS_PER_TICK + 32; ++i) {
        flooder.send(E::makeTickRequestEvent(), address);
    }
    player.send(E::makeTickRequestEvent(), address);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    testing::internal::CaptureStderr();
    const auto floodStarted = std::chrono::steady_clock::now();
    server->tick();
    EXPECT_EQ(tickAnswers(player.receiveAll(std::chrono::milliseconds(50))), 1u);

    // A flood of a thousand refusals prints a few lines a window, not a line
    // each: one window when the machine keeps up.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 250; ++i) flooder.send(E::makeTickRequestEvent(), address);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ticks(3);
    }
    ticks(10);
    const auto took = std::chrono::steady_clock::now() - floodStarted;
    const std::string err = testing::internal::GetCapturedStderr();
    const SummarisedLines read = readSummarised(err, "Error. ", " more packets were refused in the last 10 s.",
                                                [](const std::string& line) { return line.rfind("Error. ", 0) == 0; });
    std::printf("the flood of refused packets took %.1f s: %zu lines in %zu windows\n",
                std::chrono::duration<double>(took).count(), read.lines, read.windows);
    // At most LINES_PER_WINDOW lines a window (a line more opens the next
    // one), in no more windows than the flood's time holds.
    EXPECT_EQ(read.fault, "") << err;
    EXPECT_LE(read.windows, windowsWithin(took)) << err;
    EXPECT_EQ(flooder.receiveAll(std::chrono::milliseconds(20)).size(), 0u);
}

// A player's looks pass the network (they speak for its own creature) and
// are refused by the recolouring itself: a thousand of them, paced over a
// few dozen ticks as a client sends them, print a few warnings a window and,
// when the window has passed, one count, as refused packets do. Every one of
// them arrived: the lines and the counts together say so.
TEST_F(NetworkHandlerTest, APlayersRefusedLooksAreSummarisedLikeRefusedPackets) {
    NetworkTestPeer player;
    const uint64_t own = joinWithCreature(player, "Player");
    ASSERT_NE(own, 0u);
    ticks(5);
    player.receiveAll(std::chrono::milliseconds(20));
    CustomizedSpriteHandler* looks = server->world()->getCustomizedSpriteHandler();
    ASSERT_NE(looks, nullptr);
    const int32_t shown = creature(own)->getProperty(HexCreature::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES);

    const std::size_t sent = 1000;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto floodStarted = std::chrono::steady_clock::now();
    for (std::size_t round = 0; round < sent / 50; ++round) {
        for (int i = 0; i < 50; ++i) {
            // The invalid sprite is no image to recolour.
            player.send(E::makeCustomizeCreatureGraphicsRequestEvent(own, 0, {{1, 2, 3, 255}}), address);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ticks(2);
    }
    ticks(10);
    const auto took = std::chrono::steady_clock::now() - floodStarted;
    const std::string flood = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "") << "the network passed every look";
    const std::string warning = "Warning. CustomizedSpriteHandler:";
    const std::string refused = " Recolouring refused: the base is no sprite of the sprite folder. creature_id: " +
                                std::to_string(own) + " base_graphics_id: 0 ";
    const std::string countAfter = " more recolouring requests were refused in the last 10 s.";
    const SummarisedLines read =
        readSummarised(flood, warning + " ", countAfter, [&](const std::string& line) {
            return line.rfind(warning, 0) == 0 && line.size() >= refused.size() &&
                   line.compare(line.size() - refused.size(), refused.size(), refused) == 0;
        });
    std::printf("the flood of refused looks took %.1f s: %zu lines in %zu windows\n",
                std::chrono::duration<double>(took).count(), read.lines, read.windows);
    EXPECT_EQ(read.fault, "") << flood.substr(0, 2000);
    EXPECT_EQ(flood.rfind(warning, 0), 0u) << flood.substr(0, 200);
    // One window when the flood is handled within one; a slow machine's
    // flood spans more, each printing its full share of lines before its
    // count (the reader's fault otherwise).
    ASSERT_GE(read.windows, 1u) << flood.substr(0, 2000);
    EXPECT_LE(read.windows, windowsWithin(took)) << flood.substr(0, 2000);
    EXPECT_EQ(creature(own)->getProperty(HexCreature::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES), shown);

    // What the last window did not print is counted once it has passed.
    ASSERT_LE(read.printed + read.counted, sent) << flood.substr(0, 2000);
    const uint64_t rest = sent - read.printed - read.counted;
    if (rest > 0) {
        EXPECT_EQ(read.lastWindow, RefusalSummary::LINES_PER_WINDOW);
    }
    testing::internal::CaptureStdout();
    looks->flushRefusals(std::chrono::steady_clock::now() + RefusalSummary::WINDOW);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              rest == 0 ? std::string() : warning + " " + std::to_string(rest) + countAfter + "\n")
        << "lines " << read.printed << ", counted before " << read.counted;
}

TEST_F(NetworkHandlerTest, GarbageFromAThousandAddressesDelaysNoPlayerAndPushesOutNoNewcomer) {
    NetworkTestPeer player;
    ASSERT_NE(joinWithCreature(player, "Player"), 0u);
    player.receiveAll(std::chrono::milliseconds(20));

    // A newcomer's version request and a player's requests, then 40 bytes of
    // garbage from each of a thousand machines (127.0.1.0 and on), all
    // waiting at once when the tick comes: first in the socket, so that
    // however little of the rest the system's buffer holds, they are there.
    NetworkTestPeer newcomer;
    newcomer.send(E::makeVersionCheckRequestEvent(), address);
    const std::size_t requests = 5;
    for (std::size_t i = 0; i < requests; ++i) player.send(E::makeTickRequestEvent(), address);
    uint32_t noise = 12345;
    std::array<uint8_t, 40> garbage;
    for (uint32_t machine = 0; machine < 1000; ++machine) {
        for (uint8_t& byte : garbage) {
            noise = noise * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(noise >> 16);
        }
        NetworkTestPeer(NetworkTestPeer::LOOPBACK + 0xFF + machine).sendBytes(garbage, address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    testing::internal::CaptureStderr();
    ticks(2);
    const std::string err = testing::internal::GetCapturedStderr();
    std::size_t answered = 0;
    for (const auto& event : player.receiveAll(std::chrono::milliseconds(50))) {
        answered += event->getType() == E::TICK_EVENT;
    }
    EXPECT_EQ(answered, requests) << "a connection is served before the strangers";
    auto ticket = newcomer.receive(std::chrono::milliseconds(50));
    ASSERT_NE(ticket, nullptr) << "the newcomer's request lost its place to garbage";
    EXPECT_TRUE(ConnectionGate::isTicket(*ticket));
    EXPECT_NE(err.find("Error. Refused a packet from 127.0.1."), std::string::npos) << err;
}

TEST_F(NetworkHandlerTest, HostileDatagramsLeaveTheWorldAsItWasAndTheServerServing) {
    NetworkTestPeer ann;
    NetworkTestPeer bob;
    const uint64_t annCreature = joinWithCreature(ann, "Ann");
    const uint64_t bobCreature = joinWithCreature(bob, "Bob");
    ASSERT_NE(annCreature, 0u);
    ASSERT_NE(bobCreature, 0u);
    ASSERT_NE(annCreature, bobCreature);
    ann.receiveAll(std::chrono::milliseconds(20));
    bob.receiveAll(std::chrono::milliseconds(20));
    const HexCoord annPos = creature(annCreature)->getPos();
    const auto health = [&](uint64_t id) {
        return creature(id)->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES);
    };
    const int32_t annHealth = health(annCreature);
    const std::size_t creatures = server->world()->getAllCreatures().size();

    auto bytesOf = [](std::unique_ptr<HexEvent> event, uint32_t count) {
        event->setField(E::COUNT, &count, sizeof(count));
        std::vector<uint8_t> bytes(1400);
        bytes.resize(static_cast<std::size_t>(
            HexEventSerializer::serializeEvent(*event, bytes.data(), bytes.data() + bytes.size()) - bytes.data()));
        return bytes;
    };
    struct Hostile {
        std::string name;
        std::function<void()> send;
    };
    uint32_t number = 1000;
    const std::vector<Hostile> table = {
        {"an empty datagram", [&] { bob.sendBytes({}, address); }},
        {"a truncated event",
         [&] {
             auto bytes = bytesOf(E::makeCreatureMoveRequestEvent(annCreature, HexCoord2d::DIRECTION_1), ++number);
             bytes.resize(bytes.size() - 3);
             bob.sendBytes(bytes, address);
         }},
        {"a field longer than a packet",
         [&] {
             const std::array<uint8_t, 6> bytes = {2, E::TYPE, 0xD0, 0x07, 0, 0};
             bob.sendBytes(bytes, address);
         }},
        {"two thousand bytes of noise",
         [&] {
             std::vector<uint8_t> bytes(2000, 0xAB);
             bob.sendBytes(bytes, address);
         }},
        {"a move of another player's creature",
         [&] { bob.send(E::makeCreatureMoveRequestEvent(annCreature, HexCoord2d::DIRECTION_1), address); }},
        {"a path for another player's creature",
         [&] {
             bob.send(E::makeCreaturePathMoveRequestEvent(annCreature, annPos + HexCoord(3, 0, 0)), address);
         }},
        {"control of another player's creature",
         [&] {
             bob.send(E::makeCreatureControlRequestEvent(0, std::string(100, 'b'), annCreature, 1, "Bob"), address);
         }},
        {"a second new creature",
         [&] { bob.send(E::makeCreatureControlRequestEvent(0, std::string(100, 'b'), 0, 1, "Bob"), address); }},
        {"direct damage of its own creature",
         [&] {
             ann.send(E::makeDirectDamageRequestEvent(annCreature, annCreature, 50, HexCombatHandler::DiceType{},
                                                      HexCombatHandler::AttackSource{}, false),
                      address);
         }},
        {"a damage announcement",
         [&] {
             ann.send(E::makeDamageEvent(bobCreature, annCreature, 50, 0, HexCombatHandler::DiceType{},
                                         HexCombatHandler::AttackSource{}, false),
                      address);
         }},
        {"a stop of its brain", [&] { bob.send(E::makeCreatureBrainStopRequestEvent(annCreature), address); }},
        {"a move with a direction out of range",
         [&] {
             ann.send(E::makeCreatureMoveRequestEvent(annCreature, static_cast<HexCoord2d::HexDirection>(9)), address);
         }},
        {"a chat with its text twice",
         [&] {
             auto bytes = bytesOf(E::makeChatMessageRequestEvent(annCreature, "hello"), ++number);
             const std::vector<uint8_t> second = {E::TEXT, 11, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'b', 'y', 'e'};
             bytes.insert(bytes.end(), second.begin(), second.end());
             ++bytes[0];
             ann.sendProvenBytes(bytes, address);
         }},
        {"a path to far outside the world",
         [&] { ann.send(E::makeCreaturePathMoveRequestEvent(annCreature, {-2000000, 0, 99999}), address); }},
    };
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Hostile& hostile : table) {
        hostile.send();
        ticks(2);
    }
    ticks(150); // time for any move that slipped through to show
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(creature(annCreature)->getPos(), annPos);
    EXPECT_EQ(health(annCreature), annHealth);
    EXPECT_EQ(server->world()->getAllCreatures().size(), creatures);
    EXPECT_NE(out.find("RemoteActionHandler cannot handle event 117"), std::string::npos) << out;
    EXPECT_NE(out.find("RemoteActionHandler cannot handle event " + std::to_string(E::DIRECT_DAMAGE_REQUEST_EVENT)),
              std::string::npos);
    // Bytes that are no whole event cannot end with the proof of a link.
    EXPECT_NE(err.find("it does not prove its link"), std::string::npos) << err;
    EXPECT_NE(err.find("DIRECTION is 9"), std::string::npos) << err;
    EXPECT_NE(err.find("POS lies outside the world"), std::string::npos) << err;
    EXPECT_NE(err.find("field TEXT appears twice"), std::string::npos) << err;
    EXPECT_EQ(network->getConnectionCount(), 2u);

    // The owner's own request still moves its creature, and a bad datagram in
    // the same tick does not stop the ones behind it.
    bob.sendBytes(std::vector<uint8_t>{1, 2, 3}, address);
    ann.send(E::makeCreatureMoveRequestEvent(annCreature, HexCoord2d::DIRECTION_1), address);
    testing::internal::CaptureStderr();
    ticks(150);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(creature(annCreature)->getPos(), annPos);
}

} // namespace
