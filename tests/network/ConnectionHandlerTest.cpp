// One connection of the UDP link, driven through a real loopback socket: its
// sequence numbers and gap reports, the version handshake on both sides, the
// client's heartbeat, the time-out, the identity a server stamps on a client's
// requests, and the client's cache misses.
#include "network/ConnectionHandler.h"
#include "client/ClientConnectionHandler.h"
#include "server/ServerConnectionHandler.h"

#include "HexWorld.h"
#include "NetworkTestPeer.h"
#include "TickHandler.h"
#include "client/ClientRemoteActionHandler.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/ShippedCreatureTypes.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/SubscriptionLabel.h"
#include "network/LinkProof.h"
#include "network/SentPacketLog.h"
#include "network/UdpSocket.h"
#include "server/ServerRemoteActionHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = HexEvent;

class ConnectionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        TickHandler::getInstance()->resumeTicking();
        socket->bind(0, NetworkTestPeer::LOOPBACK);
        for (E::EventType type : {E::DISCONNECT_EVENT, E::NEW_CLIENT_CONNECTION_EVENT, E::PROFILE_SETUP_REQUEST_EVENT,
                                  E::CREATURE_CONTROL_REQUEST_EVENT}) {
            recorders.push_back(EventHandler::subscribeToEvent(
                type, [this](HexEvent* event) { posted.push_back(std::make_unique<HexEvent>(*event)); },
                subscriptionLabel()));
        }
    }
    void TearDown() override {
        connection.reset();
        recorders.clear();
        EventHandler::getInstance()->reset();
        TickHandler::getInstance()->resumeTicking();
    }

    ServerConnectionHandler& makeServerSide() {
        auto server = std::make_unique<ServerConnectionHandler>(peer.endpoint(), socket, &world, &serverGate);
        ServerConnectionHandler& made = *server;
        connection = std::move(server);
        return made;
    }
    // Its heartbeat counts steady ticks alone unless a test asks for the
    // wall clock's too: a loaded machine must not add beats to a count.
    ClientConnectionHandler& makeClientSide() {
        auto client = std::make_unique<ClientConnectionHandler>(peer.endpoint(), socket, nullptr, &clientGate);
        client->setHeartbeatTime(std::chrono::hours(1));
        ClientConnectionHandler& made = *client;
        connection = std::move(client);
        return made;
    }
    // An event as a peer would send it, numbered.
    static std::unique_ptr<HexEvent> numbered(std::unique_ptr<HexEvent> event, uint32_t count) {
        event->setField(E::COUNT, &count, sizeof(count));
        return event;
    }
    static std::unique_ptr<HexEvent> versionRequest(int32_t major, int32_t minor, int32_t patch, uint32_t count) {
        auto event = E::makeVersionCheckRequestEvent();
        event->setField(E::VERSION_MAJOR_NUMBER, &major, 4);
        event->setField(E::VERSION_MINOR_NUMBER, &minor, 4);
        event->setField(E::VERSION_PATCH_NUMBER, &patch, 4);
        return numbered(std::move(event), count);
    }
    static std::vector<uint8_t> serialized(std::unique_ptr<HexEvent> event) {
        std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
        const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
        return std::vector<uint8_t>(static_cast<const uint8_t*>(buffer.data()), end);
    }
    static void drain() { EventHandler::getInstance()->processEvents(); }
    // Ticks as the main loop does: a steady tick, and a game tick unless paused.
    static void advance(uint32_t ticks) {
        for (uint32_t i = 0; i < ticks; ++i) {
            TickHandler::getInstance()->tick();
            drain();
        }
    }
    // The requests for lost datagrams that reached the peer, as (first, amount).
    std::vector<std::pair<uint32_t, uint32_t>> namedLost() {
        std::vector<std::pair<uint32_t, uint32_t>> named;
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(20))) {
            if (event->getType() == E::LOST_PACKETS_REQUEST_EVENT) {
                named.emplace_back(event->getValue<uint32_t>(E::PACKET_NUMBER), event->getValue<uint32_t>(E::AMOUNT));
            }
        }
        return named;
    }
    std::vector<E::EventType> postedTypes() const {
        std::vector<E::EventType> types;
        for (const auto& event : posted) types.push_back(event->getType());
        return types;
    }

    HexWorld world{16, true, "network_world", 0, nullptr};
    ServerRemoteActionHandler serverGate{&world};
    ClientRemoteActionHandler clientGate{nullptr};
    NetworkTestPeer peer;
    std::shared_ptr<UdpSocket> socket = std::make_shared<UdpSocket>();
    std::unique_ptr<ConnectionHandler> connection;
    std::vector<std::unique_ptr<EventSubscription>> recorders;
    std::vector<std::unique_ptr<HexEvent>> posted;
};

// Links deliver late and twice as well as not at all: a server acts on a
// client's request at most once (a tick request that comes late is still
// answered: no newer request of its kind replaces what it asks); a number
// behind the highest is no gap, and never moves it back.
TEST_F(ConnectionHandlerTest, GapsAreReportedAndADoubledRequestIsActedOnOnce) {
    struct Case {
        std::vector<uint32_t> numbers; // after the version request, numbered 1
        std::string report;
        std::size_t answered; // tick requests acted on
    };
    const std::vector<Case> cases = {
        {{2, 3, 4}, "", 3},
        {{2, 4}, "lost packet: 2 -> 4\n", 2},
        // 3 comes after 4: late, still answered, and 5 follows 4 without a gap.
        {{2, 4, 3, 5}, "lost packet: 2 -> 4\n", 4},
        {{2, 5, 3, 4, 6}, "lost packet: 2 -> 5\n", 5},
        // Doubled: once.
        {{2, 2, 3, 3, 2}, "", 2},
        // The version request itself, again: no second answer.
        {{1, 2}, "", 1},
    };
    for (const Case& c : cases) {
        ConnectionHandler& server = makeServerSide();
        server.handleRemoteEvent(versionRequest(0, 1, 2169, 1));
        ASSERT_NE(peer.receive(), nullptr); // the accepting answer
        testing::internal::CaptureStdout();
        for (uint32_t number : c.numbers) server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), number));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report);
        const auto answers = peer.receiveAll();
        EXPECT_EQ(answers.size(), c.answered) << c.report;
        for (const auto& answer : answers) EXPECT_EQ(answer->getType(), E::TICK_EVENT);
    }

    // A number far past the last is no peer's (a link drops a silent peer
    // long before it could skip so many): refused, and it moves nothing.
    ConnectionHandler& server = makeServerSide();
    server.handleRemoteEvent(versionRequest(0, 1, 2169, 1));
    peer.receiveAll();
    EXPECT_THROW(server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), 1u << 30)), std::runtime_error);
    testing::internal::CaptureStdout();
    server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(peer.receiveAll().size(), 1u);
}

TEST_F(ConnectionHandlerTest, GapsArePrintedOneLineABurstWithTheCountOfThoseLeftOut) {
    using C = ConnectionHandler;
    ConnectionHandler& server = makeServerSide();
    server.handleRemoteEvent(versionRequest(0, 1, 2169, 1));
    // The steady ticks run; the game clock, and with it the time-out, stands.
    TickHandler::getInstance()->pauseTicking();
    testing::internal::CaptureStdout();
    // A peer that numbers at random, or a link that drops every other
    // datagram, for many ticks: one burst, whose gaps come closer than the
    // quiet that ends it.
    uint32_t number = 10;
    for (; number < 50; number += 2) {
        server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), number));
        advance(C::GAP_BURST_QUIET_STEADY_TICKS / 4);
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "lost packet: 1 -> 10\n");

    // After a quiet, the next gap opens a burst of its own, whose line counts
    // the gaps the last one passed over.
    advance(C::GAP_BURST_QUIET_STEADY_TICKS + 1);
    testing::internal::CaptureStdout();
    server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), 99));
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "lost packet: 48 -> 99 (19 more gaps since the last line)\n");

    // A burst that never stills prints again once it has lasted its longest.
    testing::internal::CaptureStdout();
    for (number = 101; number < 101 + 2 * (C::GAP_BURST_LONGEST_STEADY_TICKS / 50 + 2); number += 2) {
        server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), number));
        advance(50);
    }
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "lost packet: 139 -> 141 (20 more gaps since the last line)\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(ConnectionHandlerTest, TheServerAdmitsOnlyItsOwnVersionAndNamesBothWhenItRefuses) {
    ConnectionHandler& accepted = makeServerSide();
    accepted.handleRemoteEvent(versionRequest(0, 1, 2169, 1));
    auto answer = peer.receive();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getType(), E::VERSION_CHECK_EVENT);
    EXPECT_TRUE(answer->getValue<bool>(E::VERSION_ACCEPTED));
    EXPECT_EQ(answer->getValue<uint32_t>(E::COUNT), 1u);
    EXPECT_TRUE(accepted.isVersionAccepted());

    struct Case {
        int32_t major, minor, patch;
        std::string text;
    };
    for (const Case& c : {Case{0, 1, 2168, "0.1.2168"}, Case{1, 1, 2169, "1.1.2169"}, Case{-1, 2, 30, "-1.2.30"}}) {
        posted.clear();
        ConnectionHandler& server = makeServerSide();
        testing::internal::CaptureStdout();
        server.handleRemoteEvent(versionRequest(c.major, c.minor, c.patch, 1));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Rejected connection from 127.0.0.1:" + std::to_string(peer.port()) + ", client version " + c.text +
                      " does not match server version 0.1.2169\n");
        answer = peer.receive();
        ASSERT_NE(answer, nullptr);
        EXPECT_FALSE(answer->getValue<bool>(E::VERSION_ACCEPTED));
        EXPECT_EQ(answer->getValue<int32_t>(E::VERSION_PATCH_NUMBER), 2169);
        EXPECT_FALSE(server.isVersionAccepted());
        drain();
        ASSERT_EQ(postedTypes(), std::vector<E::EventType>{E::DISCONNECT_EVENT});
        EXPECT_EQ(posted[0]->getValue<uint64_t>(E::CONNECTION_ID), server.getConnectionId());
    }
}

TEST_F(ConnectionHandlerTest, BeforeItsVersionAClientIsHeardForNothingElseButItsNumbersCount) {
    ConnectionHandler& server = makeServerSide();
    testing::internal::CaptureStdout();
    server.handleRemoteEvent(numbered(E::makeTickRequestEvent(), 3));
    server.handleRemoteEvent(numbered(E::makeProfileSetupRequestEvent("uid", 0), 4));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lost packet: 0 -> 3\n");
    drain();
    EXPECT_EQ(peer.receive(std::chrono::milliseconds(100)), nullptr);
    EXPECT_TRUE(posted.empty());
}

TEST_F(ConnectionHandlerTest, AClientSpeaksOnlyForItsOwnConnection) {
    ConnectionHandler& server = makeServerSide();
    server.handleRemoteEvent(versionRequest(0, 1, 2169, 1));
    const std::string uid(100, 'u');
    loadShippedCreatureTypes();
    const uint64_t human = HexCreatureLibrary::getInstance()->getCreatureId("human");
    server.handleRemoteEvent(numbered(E::makeProfileSetupRequestEvent(uid, 424242), 2));
    server.handleRemoteEvent(numbered(E::makeCreatureControlRequestEvent(777, uid, 0, human, "Ann"), 3));
    server.handleRemoteEvent(numbered(E::makeDisconnectRequestEvent(999), 4));
    drain();
    ASSERT_EQ(postedTypes(), (std::vector<E::EventType>{E::PROFILE_SETUP_REQUEST_EVENT,
                                                        E::CREATURE_CONTROL_REQUEST_EVENT, E::DISCONNECT_EVENT}));
    for (const auto& event : posted) {
        EXPECT_EQ(event->getValue<uint64_t>(E::CONNECTION_ID), server.getConnectionId());
    }
    // The leaving client is told that its connection is closed.
    std::vector<E::EventType> sent;
    for (const auto& event : peer.receiveAll()) sent.push_back(event->getType());
    EXPECT_EQ(sent, (std::vector<E::EventType>{E::VERSION_CHECK_EVENT, E::DISCONNECT_EVENT}));
}

TEST_F(ConnectionHandlerTest, AClientAsksForItsVersionThenKeepsItsServerInformedAndGivesUpOnSilence) {
    ConnectionHandler& client = makeClientSide();
    auto first = peer.receive();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getType(), E::VERSION_CHECK_REQUEST_EVENT);
    EXPECT_EQ(first->getValue<uint32_t>(E::COUNT), 1u);
    EXPECT_EQ(first->getValue<int32_t>(E::VERSION_PATCH_NUMBER), 2169);

    // Every 100 steady ticks: a new version request and a tick request, numbered on.
    advance(99);
    EXPECT_EQ(peer.receive(std::chrono::milliseconds(50)), nullptr);
    advance(1);
    auto beats = peer.receiveAll();
    ASSERT_EQ(beats.size(), 2u);
    EXPECT_EQ(beats[0]->getType(), E::VERSION_CHECK_REQUEST_EVENT);
    EXPECT_EQ(beats[0]->getValue<uint32_t>(E::COUNT), 2u);
    EXPECT_EQ(beats[1]->getType(), E::TICK_REQUEST_EVENT);
    EXPECT_EQ(beats[1]->getValue<uint32_t>(E::COUNT), 3u);

    // A pause stops the game tick, and with it the time-out.
    TickHandler::getInstance()->pauseTicking();
    advance(1500);
    drain();
    EXPECT_TRUE(posted.empty());
    TickHandler::getInstance()->resumeTicking();
    // 1000 game ticks after construction the silent server is given up:
    // it is told so, and the connection is ended locally.
    advance(899);
    EXPECT_TRUE(posted.empty());
    peer.receiveAll(std::chrono::milliseconds(20));
    advance(1);
    ASSERT_EQ(postedTypes(), std::vector<E::EventType>{E::DISCONNECT_EVENT});
    EXPECT_EQ(posted[0]->getValue<uint64_t>(E::CONNECTION_ID), client.getConnectionId());
    bool toldServer = false;
    for (const auto& event : peer.receiveAll()) toldServer = toldServer || event->getType() == E::DISCONNECT_EVENT;
    EXPECT_TRUE(toldServer);
}

// A client whose frames run slow runs fewer steady ticks than the clock; its
// server ends a link silent for some seconds. The client beats by the clock
// too, so a slow client stays heard.
TEST_F(ConnectionHandlerTest, AClientWhoseTicksRunSlowerThanTheClockStillBeatsEverySecond) {
    ClientConnectionHandler& client = makeClientSide();
    client.setHeartbeatTime(std::chrono::milliseconds(300));
    peer.receiveAll(std::chrono::milliseconds(20));
    // 20 steady ticks over about 1.4 s: a fifth of a heartbeat's ticks.
    int tickRequests = 0;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
        advance(1);
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(1))) {
            if (event->getType() == E::TICK_REQUEST_EVENT) ++tickRequests;
        }
    }
    EXPECT_GE(tickRequests, 3) << "a beat every 300 ms of the clock";
    EXPECT_LE(tickRequests, 5) << "no more than one a beat";
}

// A server that fell behind the clock runs its missed ticks back to back; a
// client steps its clock to the server's. A peer heard a moment ago is kept
// however many game ticks that races through; a silent one is still given up
// at the first deadline after the keep time.
TEST_F(ConnectionHandlerTest, AGameClockThatRacesAheadOfTheWallClockKeepsALivePeer) {
    ConnectionHandler& server = makeServerSide();
    const auto keep = std::chrono::milliseconds(1000); // far longer than the ticks below take
    server.setTimeoutKeepTime(keep);
    server.handlePacket(serialized(versionRequest(0, 1, 2169, 1)));
    ASSERT_TRUE(server.isVersionAccepted());
    posted.clear();

    // 3,000 game ticks at once, the peer heard after each thousand.
    uint32_t count = 2;
    for (int round = 0; round < 3; ++round) {
        advance(1000);
        server.handlePacket(serialized(numbered(E::makeTickRequestEvent(), count++)));
    }
    EXPECT_TRUE(posted.empty()) << "a live peer is kept";
    // Racing on while the peer is silent, within the keep time: kept.
    advance(2000);
    EXPECT_TRUE(posted.empty());

    // Silent for longer than the keep time: the next deadline ends it.
    std::this_thread::sleep_for(keep + std::chrono::milliseconds(50));
    advance(1000);
    ASSERT_EQ(postedTypes(), std::vector<E::EventType>{E::DISCONNECT_EVENT});
    EXPECT_EQ(posted[0]->getValue<uint64_t>(E::CONNECTION_ID), server.getConnectionId());
}

TEST_F(ConnectionHandlerTest, AClientTakesTheFirstVerdictOnlyAndARefusedOneStopsItsRequests) {
    {
        ConnectionHandler& client = makeClientSide();
        peer.receiveAll(std::chrono::milliseconds(20));
        client.handleRemoteEvent(numbered(E::makeVersionCheckEvent(true), 1));
        client.handleRemoteEvent(numbered(E::makeVersionCheckEvent(false), 2)); // too late: ignored
        drain();
        EXPECT_TRUE(client.isVersionAccepted());
        EXPECT_FALSE(client.isVersionRejected());
        EXPECT_EQ(postedTypes(), std::vector<E::EventType>{E::NEW_CLIENT_CONNECTION_EVENT});
        EventHandler::addEvent(E::makeWorldInfoRequestEvent(0));
        drain();
        auto forwarded = peer.receive();
        ASSERT_NE(forwarded, nullptr);
        EXPECT_EQ(forwarded->getType(), E::WORLD_INFO_REQUEST_EVENT);
    }
    posted.clear();
    ConnectionHandler& refused = makeClientSide();
    peer.receiveAll(std::chrono::milliseconds(20));
    auto verdict = E::makeVersionCheckEvent(false);
    const int32_t otherPatch = 2170;
    verdict->setField(E::VERSION_PATCH_NUMBER, &otherPatch, 4);
    testing::internal::CaptureStdout();
    refused.handleRemoteEvent(numbered(std::move(verdict), 1));
    const std::string warning = testing::internal::GetCapturedStdout();
    EXPECT_NE(warning.find("Server rejected the connection, server version 0.1.2170 does not match client version "
                           "0.1.2169"),
              std::string::npos)
        << warning;
    EXPECT_EQ(warning.rfind("Warning. ConnectionHandler:", 0), 0u) << warning;
    EXPECT_TRUE(refused.isVersionRejected());
    EventHandler::addEvent(E::makeWorldInfoRequestEvent(0));
    advance(200); // no heartbeat either
    EXPECT_EQ(peer.receive(std::chrono::milliseconds(50)), nullptr);

    // A refusal too short to name the server's version refuses all the same.
    ConnectionHandler& refusedShort = makeClientSide();
    auto first = peer.receive();
    ASSERT_NE(first, nullptr);
    testing::internal::CaptureStdout();
    auto bare = std::make_unique<HexEvent>(E::VERSION_CHECK_EVENT);
    const bool accepted = false;
    bare->setField(E::VERSION_ACCEPTED, &accepted, sizeof(accepted));
    EXPECT_NO_THROW(refusedShort.handlePacket(serialized(numbered(std::move(bare), 1))));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(refusedShort.isVersionRejected());
    EXPECT_EQ(refusedShort.getVersionRejection(), "server version unknown does not match client version 0.1.2169");
}

// A look-up of a missing thing misses at every frame; the client asks for it
// once, again when no answer came in time (each wait twice the last), after a
// gap in the server's numbering, or once the thing it had is missed anew.
// A client that sees a gap names the numbers it lost to its server, and
// names them again after each of the growing waits (the request may be lost
// too); only a gap longer
// than the server remembers makes it ask for its whole area anew. A datagram
// that comes late is no loss.
// After the verdict every datagram proves its link, both ways: a server's
// connection refuses what does not (but the client's bare version and tick
// requests, sent before the verdict reached it), and its answers carry the
// proof; a client passes over the server's proven news that comes before the
// verdict (named as lost once the verdict came) and refuses bare or foreign
// datagrams after it, except late copies of the handshake.
TEST_F(ConnectionHandlerTest, AfterTheVerdictEveryDatagramProvesItsLinkBothWays) {
    const auto proven = [](std::unique_ptr<HexEvent> event, uint32_t count, uint64_t key) {
        std::vector<uint8_t> bytes = serialized(numbered(std::move(event), count));
        std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer{};
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        return std::vector<uint8_t>(
            buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(LinkProof::append(buffer, bytes.size(), key)));
    };
    const auto refusal = [](ConnectionHandler& side, const std::vector<uint8_t>& bytes) -> std::string {
        try {
            side.handlePacket(bytes);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    };
    // The proof of the next datagram the peer receives; none when it has none.
    const auto nextProof = [this]() -> std::optional<uint64_t> {
        std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
        NetworkEndpoint from;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            if (auto length = peer.rawSocket().receive(buffer, from)) {
                return LinkProof::read(std::span<const uint8_t>(buffer.data(), *length));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "nothing came";
        return std::nullopt;
    };

    ServerConnectionHandler& server = makeServerSide();
    server.handlePacket(serialized(versionRequest(0, 1, 2169, 1)));
    ASSERT_EQ(nextProof(), std::nullopt) << "the verdict tells the key and proves nothing";
    const uint64_t key = server.getLinkKey();
    EXPECT_EQ(refusal(server, serialized(numbered(E::makeTickRequestEvent(), 2))), "");
    EXPECT_EQ(refusal(server, serialized(versionRequest(0, 1, 2169, 3))), "");
    EXPECT_EQ(nextProof(), std::nullopt) << "a bare version request is answered with the verdict again";
    EXPECT_NE(refusal(server, serialized(numbered(E::makeChatMessageRequestEvent(1, "hi"), 4)))
                  .find("it does not prove its link"),
              std::string::npos);
    EXPECT_NE(refusal(server, proven(E::makeTickRequestEvent(), 5, key + 1)).find("it proves another link"),
              std::string::npos);
    EXPECT_EQ(peer.receive(std::chrono::milliseconds(50)), nullptr) << "nothing unproven was answered";
    // Nothing unproven moved the count: the proven request numbered 2 is the next one.
    testing::internal::CaptureStdout();
    EXPECT_EQ(refusal(server, proven(E::makeTickRequestEvent(), 2, key)), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(nextProof(), key) << "the answer proves the link";

    ClientConnectionHandler& client = makeClientSide();
    peer.receiveAll(std::chrono::milliseconds(20));
    TickHandler::getInstance()->pauseTicking(); // the time-out stands; the steady ticks run
    // News the server sent after its verdict, come first: not yet to be checked.
    EXPECT_EQ(refusal(client, proven(E::makeServerTickEvent(5, false), 2, key)), "");
    auto verdict = E::makeVersionCheckEvent(true);
    verdict->setField(E::LINK_KEY, &key, sizeof(key));
    EXPECT_EQ(refusal(client, serialized(numbered(std::move(verdict), 1))), "");
    drain();
    ASSERT_TRUE(client.isVersionAccepted());
    EXPECT_EQ(refusal(client, serialized(numbered(E::makeVersionCheckEvent(true), 1))), "") << "a late copy";
    EXPECT_NE(refusal(client, serialized(numbered(E::makeServerTickEvent(5, false), 40000)))
                  .find("it does not prove its link"),
              std::string::npos);
    EXPECT_NE(refusal(client, proven(E::makeServerTickEvent(5, false), 40000, key ^ 1)).find("it proves another link"),
              std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(refusal(client, proven(E::makeServerTickEvent(5, false), 3, key)), "");
    advance(ClientConnectionHandler::LATE_WAIT_STEADY_TICKS);
    testing::internal::GetCapturedStdout();
    std::vector<std::pair<uint32_t, uint32_t>> named;
    std::optional<uint64_t> proof;
    std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
    NetworkEndpoint from;
    while (auto length = peer.rawSocket().receive(buffer, from)) {
        const std::span<const uint8_t> datagram(buffer.data(), *length);
        std::unique_ptr<HexEvent> event;
        HexEventSerializer::unserializeEvent(event, datagram.data(), datagram.data() + datagram.size());
        if (event->getType() != E::LOST_PACKETS_REQUEST_EVENT) continue;
        named.emplace_back(event->getValue<uint32_t>(E::PACKET_NUMBER), event->getValue<uint32_t>(E::AMOUNT));
        proof = LinkProof::read(datagram);
    }
    EXPECT_EQ(named, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}})) << "the news passed over, and only it";
    EXPECT_EQ(proof, key);
}

TEST_F(ConnectionHandlerTest, AClientNamesWhatItLostAndAsksForItsAreaOnlyWhenTheServerCannotKnow) {
    using C = ClientConnectionHandler;
    ClientConnectionHandler& client = makeClientSide();
    int areaRequests = 0;
    client.setGapHandler([&] { ++areaRequests; });
    peer.receiveAll(std::chrono::milliseconds(20));
    TickHandler::getInstance()->pauseTicking(); // the time-out stands; the steady ticks run
    testing::internal::CaptureStdout();
    client.handleRemoteEvent(numbered(E::makeVersionCheckEvent(true), 1));
    drain();
    const auto lostRequests = [&] { return namedLost(); };
    using Named = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_TRUE(lostRequests().empty());

    client.handleRemoteEvent(numbered(E::makeGamePauseEvent(0, true, 1000), 5));
    // Named once they had their time to come late.
    advance(C::LATE_WAIT_STEADY_TICKS - 1);
    EXPECT_TRUE(lostRequests().empty());
    advance(1);
    EXPECT_EQ(lostRequests(), (Named{{2, 3}}));
    uint32_t waited = 0;
    for (const uint32_t repeat : C::LOST_REQUEST_REPEATS) {
        advance(repeat - waited - 1);
        EXPECT_TRUE(lostRequests().empty()) << "before the repeat at " << repeat;
        advance(1);
        EXPECT_EQ(lostRequests(), (Named{{2, 3}})) << "the repeat at " << repeat;
        waited = repeat;
    }
    ASSERT_GE(C::LOST_REQUEST_REPEATS.size(), 2u) << "two sends in all leave a gap in a hundred unmended at 10 %";
    advance(C::LOST_REQUEST_REPEATS.back());
    EXPECT_TRUE(lostRequests().empty());
    EXPECT_EQ(areaRequests, 0);

    // Late, or twice: nothing more to ask. Longer than the server
    // remembers: the area anew.
    client.handleRemoteEvent(numbered(E::makeGamePauseEvent(0, true, 1000), 4));
    client.handleRemoteEvent(numbered(E::makeGamePauseEvent(0, true, 1000), 5));
    advance(C::LATE_WAIT_STEADY_TICKS);
    EXPECT_TRUE(lostRequests().empty());
    EXPECT_EQ(areaRequests, 0);
    client.handleRemoteEvent(numbered(E::makeGamePauseEvent(0, true, 1000), 6 + SentPacketLog::CAPACITY));
    EXPECT_TRUE(lostRequests().empty());
    EXPECT_EQ(areaRequests, 1);
    testing::internal::GetCapturedStdout();
}

// The server's datagrams may come late or twice. A late one is applied while
// nothing newer of the things it names was (a chat line always), and costs no
// repair; one that newer news of the same thing overtook is dropped and named
// as lost, so that the server sends the present state; a second copy is never
// applied again.
TEST_F(ConnectionHandlerTest, AClientAppliesLateNewsUnlessNewerOvertookItAndDoubledNewsOnce) {
    using C = ClientConnectionHandler;
    ClientConnectionHandler& client = makeClientSide();
    int areaRequests = 0;
    client.setGapHandler([&] { ++areaRequests; });
    TickHandler::getInstance()->pauseTicking();
    std::vector<std::pair<E::EventType, uint64_t>> applied; // kind, and the chat's creature or the master
    for (E::EventType type : {E::CHAT_MESSAGE_EVENT, E::CREATURE_MASTER_CHANGED_EVENT}) {
        recorders.push_back(EventHandler::subscribeToEvent(
            type,
            [&applied](HexEvent* event) {
                applied.emplace_back(event->getType(), event->getType() == E::CREATURE_MASTER_CHANGED_EVENT
                                                           ? event->getValue<uint64_t>(E::TARGET_ID)
                                                           : event->getValue<uint64_t>(E::CREATURE_ID));
            },
            subscriptionLabel()));
    }
    client.handleRemoteEvent(numbered(E::makeVersionCheckEvent(true), 1));
    drain();
    peer.receiveAll(std::chrono::milliseconds(20));
    testing::internal::CaptureStdout();
    const auto deliver = [&](std::unique_ptr<HexEvent> event, uint32_t number) {
        client.handleRemoteEvent(numbered(std::move(event), number));
        drain();
    };
    // 2 and 3 come after 4 and 5: the chat line, late, is applied; creature
    // 7's master, overtaken by 5, is not. 4 and 6 come twice.
    deliver(E::makeCreatureMasterChangedEvent(8, 80), 4);
    deliver(E::makeCreatureMasterChangedEvent(7, 71), 5);
    deliver(E::makeCreatureMasterChangedEvent(8, 80), 4);
    deliver(E::makeChatMessageEvent(21, "late", "Ann"), 2);
    deliver(E::makeCreatureMasterChangedEvent(7, 70), 3);
    deliver(E::makeChatMessageEvent(22, "twice", "Bob"), 6);
    deliver(E::makeChatMessageEvent(22, "twice", "Bob"), 6);
    deliver(E::makeChatMessageEvent(21, "late", "Ann"), 2);
    using Applied = std::vector<std::pair<E::EventType, uint64_t>>;
    EXPECT_EQ(applied, (Applied{{E::CREATURE_MASTER_CHANGED_EVENT, 80},
                                {E::CREATURE_MASTER_CHANGED_EVENT, 71},
                                {E::CHAT_MESSAGE_EVENT, 21},
                                {E::CHAT_MESSAGE_EVENT, 22}}));

    // A step that a newer step of its creature overtook is dropped, and
    // nothing of it is missing: the newer one places the creature.
    deliver(E::makeCreatureStartMoveEvent(9, HexCoord(3, 3, 1), HexCoord(4, 3, 1), 20, 30), 8);
    deliver(E::makeCreatureStartMoveEvent(9, HexCoord(2, 3, 1), HexCoord(3, 3, 1), 10, 20), 7);

    // Only the overtaken master change is named, once its wait is over.
    EXPECT_TRUE(namedLost().empty());
    advance(C::LATE_WAIT_STEADY_TICKS);
    EXPECT_EQ(namedLost(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 1}}));
    EXPECT_EQ(areaRequests, 0);
    // (This bare connection has no world to take the steps.)
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(printed.find("lost packet"), std::string::npos) << printed;
    EXPECT_EQ(printed.substr(printed.find("lost packet")), "lost packet: 2 -> 4\n") << printed;
}

TEST_F(ConnectionHandlerTest, AMissIsAskedForOnceAndAgainOnlyForAReason) {
    makeClientSide();
    peer.receiveAll(std::chrono::milliseconds(20));
    // The heartbeat's ticks go on; the game clock stands, and with it the time-out.
    TickHandler::getInstance()->pauseTicking();
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<HexEvent>()> miss;
        E::EventType request;
    };
    const std::vector<Kind> kinds = {
        {"creature", [] { return E::makeCreatureInvalidEvent(7001); }, E::CREATURE_INFO_REQUEST_EVENT},
        {"container", [] { return E::makeContainerInvalidEvent(1501); }, E::CONTAINER_INFO_REQUEST_EVENT},
        {"item", [] { return E::makeItemInvalidEvent(5001); }, E::ITEM_INFO_REQUEST_EVENT},
        {"ability", [] { return E::makeAbilityInvalidEvent(6001); }, E::ABILITY_INFO_REQUEST_EVENT},
        {"string", [] { return E::makeStringInvalidEvent(42); }, E::STRING_INFO_REQUEST_EVENT},
        {"dice bonus", [] { return E::makeDiceBonusInvalidEvent(77); }, E::DICE_BONUS_INFO_REQUEST_EVENT},
    };
    // Misses of every kind at each steady tick for so many ticks; the requests sent per kind.
    auto missFor = [&](uint32_t ticks, int perTick = 1) {
        std::map<E::EventType, int> sent;
        for (uint32_t i = 0; i < ticks; ++i) {
            for (const Kind& kind : kinds) {
                for (int n = 0; n < perTick; ++n) EventHandler::addEvent(kind.miss());
            }
            advance(1);
        }
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(50))) ++sent[event->getType()];
        return sent;
    };
    const uint32_t wait = ClientConnectionHandler::MISS_RETRY_STEADY_TICKS;
    auto each = [&](const std::map<E::EventType, int>& sent, int expected, const std::string& when) {
        for (const Kind& kind : kinds) {
            const auto found = sent.find(kind.request);
            EXPECT_EQ(found == sent.end() ? 0 : found->second, expected) << kind.name << ": " << when;
        }
    };
    each(missFor(1, 20), 1, "twenty misses in a tick");
    each(missFor(wait - 1), 0, "within the wait");
    each(missFor(1), 1, "no answer came in time");
    each(missFor(2 * wait - 1), 0, "the second wait is twice the first");
    each(missFor(1), 1, "no answer again");
    EXPECT_EQ(static_cast<ClientConnectionHandler&>(*connection).unansweredRequestCount(), kinds.size());

    // A gap may have lost the requests: the next misses ask again.
    connection->handlePacket(serialized(numbered(E::makeServerTickEvent(1000, true), 5)));
    each(missFor(1), 1, "after a gap");
    each(missFor(wait - 1), 0, "within the wait after a gap");

    // The answers come; what was answered and is missed anew (the client
    // dropped it) is asked again once the wait after the answer has passed.
    uint32_t count = 5;
    testing::internal::CaptureStdout(); // a client without a world refuses to apply them
    connection->handlePacket(serialized(numbered(
        E::makeCreatureInfoEvent(7001, HexCoord(1, 1, 1), E::CreatureProperties{}, CreatureKinds::EFFECTIVE_PROPERTIES),
        ++count)));
    connection->handlePacket(
        serialized(numbered(E::makeContainerInfoEvent(1501, {0}, {ContainerKinds::ContainerSlotType{}}), ++count)));
    connection->handlePacket(
        serialized(numbered(E::makeItemInfoEvent(5001, E::ItemProperties{}, HexCoord(1, 1, 1)), ++count)));
    connection->handlePacket(
        serialized(numbered(E::makeAbilityInfoEvent(6001, 1, AbilityKinds::TargetType{}, AbilityKinds::DelayGroup{}, 0,
                                                    E::ManaCosts{}, 0, 0, 0, false, CombatKinds::DiceType{}, 1),
                            ++count)));
    connection->handlePacket(serialized(numbered(E::makeStringInfoEvent(42, "Ann"), ++count)));
    connection->handlePacket(serialized(numbered(E::makeDiceBonusInfoEvent(77, "1d4", ""), ++count)));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<ClientConnectionHandler&>(*connection).unansweredRequestCount(), 0u);
    each(missFor(wait - 1), 0, "answered");
    each(missFor(1), 1, "missed anew after the wait");

    // A thing it was sent and lost, which the server no longer answers for:
    // two minutes of misses at every frame cost a handful of requests.
    const uint32_t twoMinutes = 12000;
    std::map<E::EventType, int> sent = missFor(twoMinutes);
    for (const Kind& kind : kinds) EXPECT_LE(sent[kind.request], 5) << kind.name;
    for (const Kind& kind : kinds) EXPECT_GE(sent[kind.request], 2) << kind.name << ": it keeps asking, slowly";
}

// Every frame that draws a custom graphic without its sheet reports a miss;
// the client asks for it once, again only when no answer came in time, and
// after the answer hardly ever (a sheet the window could not build yet).
TEST_F(ConnectionHandlerTest, AMissingCustomGraphicIsAskedForOnceUntilItsAnswerIsOverdue) {
    makeClientSide();
    peer.receiveAll(std::chrono::milliseconds(20));
    // The heartbeat's ticks go on; the game clock stands, and with it the time-out.
    TickHandler::getInstance()->pauseTicking();
    auto asked = [this](uint32_t ticks) {
        int count = 0;
        for (uint32_t i = 0; i < ticks; ++i) {
            EventHandler::addEvent(E::makeGraphicsInvalidEvent(4001));
            EventHandler::addEvent(E::makeGraphicsInvalidEvent(4002));
            advance(1);
        }
        for (const auto& event : peer.receiveAll(std::chrono::milliseconds(50))) {
            if (event->getType() == E::GRAPHICS_INFO_REQUEST_EVENT &&
                event->getValue<uint64_t>(E::GRAPHICS_ID) == 4001) {
                ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(asked(ClientConnectionHandler::MISS_RETRY_STEADY_TICKS), 1);
    EXPECT_EQ(asked(1), 1) << "no answer came: asked again";

    connection->handlePacket(serialized(numbered(E::makeCustomGraphicsDefinitionEvent(4001, 12, {}), 1)));
    EXPECT_EQ(asked(ClientConnectionHandler::GRAPHICS_REASK_STEADY_TICKS - 1), 0);
    EXPECT_EQ(asked(1), 1);
}

TEST_F(ConnectionHandlerTest, AnEventTooLargeForAPacketIsNotSentAndSpendsItsNumber) {
    ConnectionHandler& client = makeClientSide();
    peer.receiveAll(std::chrono::milliseconds(20)); // the version request, number 1
    auto huge = E::makeChatMessageRequestEvent(1, std::string(700, 'a'));
    for (E::DataType key : {E::NAME, E::PROFILE_UID, E::PASSWORD, E::WORLD_NAME}) {
        huge->addValue(key, std::string(250, 'b'));
    }
    EXPECT_THROW(client.transmitEvent(huge.get()), std::runtime_error);
    client.transmitEvent(E::makeTickRequestEvent().get());
    auto next = peer.receive();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getValue<uint32_t>(E::COUNT), 3u);
}

} // namespace
