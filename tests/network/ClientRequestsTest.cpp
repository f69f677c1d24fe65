// The one table of what a client may send, walked kind by kind: the client's
// connection mirrors exactly its rows to the server over a real loopback
// socket; the server's connection and gate take every row, each where the row
// says, and refuse every other kind with a line.
#include "network/ClientRequests.h"

#include "HexWorld.h"
#include "NetworkTestPeer.h"
#include "TickHandler.h"
#include "client/ClientConnectionHandler.h"
#include "client/ClientRemoteActionHandler.h"
#include "creatures/ShippedCreatureTypes.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventCatalogue.h"
#include "network/ConnectionHandler.h"
#include "network/UdpSocket.h"
#include "server/ServerConnectionHandler.h"
#include "server/ServerRemoteActionHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using E = HexEvent;
using Check = ClientRequests::Check;

class ClientRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadShippedCreatureTypes();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        TickHandler::getInstance()->resumeTicking();
        socket->bind(0, NetworkTestPeer::LOOPBACK);
    }
    void TearDown() override {
        connection.reset();
        EventHandler::getInstance()->reset();
    }

    // Whether handing a bare event of the kind to the handler prints the
    // refusal of a kind it does not take; whatever else it raises (a missing
    // field, a refused request) shows the kind was taken and judged.
    template <typename Handle>
    static bool refusedAsUnknown(E::EventType type, Handle handle) {
        testing::internal::CaptureStdout();
        try {
            handle(std::make_unique<HexEvent>(type));
        } catch (const std::exception&) {
        }
        EventHandler::getInstance()->processEvents();
        const std::string out = testing::internal::GetCapturedStdout();
        return out.find("cannot handle event " + std::to_string(static_cast<uint32_t>(type)) + "\n") !=
               std::string::npos;
    }

    HexWorld world{16, true, "requests_world", 0, nullptr};
    NetworkTestPeer peer;
    std::shared_ptr<UdpSocket> socket = std::make_shared<UdpSocket>();
    std::unique_ptr<ConnectionHandler> connection;
};

TEST_F(ClientRequestsTest, TheRowsAreTheCataloguesKindsToTheServerEachOnce) {
    std::set<E::EventType> seen;
    for (const ClientRequests::Row& row : ClientRequests::rows()) {
        EXPECT_TRUE(seen.insert(row.type).second) << row.type;
        EXPECT_EQ(HexEventCatalogue::kind(row.type).net, HexEventCatalogue::Net::TO_SERVER) << row.type;
        EXPECT_EQ(ClientRequests::find(row.type), &row);
        EXPECT_EQ(row.mayPeerRequest != nullptr, row.check == Check::PEER_CHECKED) << row.type;
    }
    for (const auto& kind : HexEventCatalogue::EVENT_KINDS) {
        EXPECT_EQ(ClientRequests::find(kind.type) != nullptr, kind.net == HexEventCatalogue::Net::TO_SERVER)
            << kind.name;
    }
    EXPECT_EQ(ClientRequests::find(static_cast<E::EventType>(E::NUM_EVENT_TYPES)), nullptr);
}

TEST_F(ClientRequestsTest, AClientMirrorsExactlyItsRowsToTheServer) {
    ClientRemoteActionHandler gate{nullptr};
    connection = std::make_unique<ClientConnectionHandler>(peer.endpoint(), socket, nullptr, &gate);
    auto hello = peer.receive();
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->getType(), E::VERSION_CHECK_REQUEST_EVENT) << "the handshake is sent by the connection itself";

    std::multiset<E::EventType> expected;
    for (const ClientRequests::Row& row : ClientRequests::rows()) {
        if (ClientRequests::isMirroredByClient(row)) {
            EventHandler::addEvent(std::make_unique<HexEvent>(row.type));
            expected.insert(row.type);
        }
    }
    ASSERT_LT(expected.size(), ConnectionHandler::PACKETS_PER_TICK) << "one tick's share carries them all";
    EventHandler::getInstance()->processEvents();
    std::multiset<E::EventType> sent;
    for (const auto& event : peer.receiveAll()) sent.insert(event->getType());
    EXPECT_EQ(sent, expected);
}

// A window that acts before the server has handed the player its creature
// asks for creature 0: the server refuses every such request with a line, so
// it is never sent. The same kinds for a creature go out.
TEST_F(ClientRequestsTest, AClientSendsNoRequestForCreatureZero) {
    ClientRemoteActionHandler gate{nullptr};
    connection = std::make_unique<ClientConnectionHandler>(peer.endpoint(), socket, nullptr, &gate);
    ASSERT_NE(peer.receive(), nullptr);
    // Every mirrored kind once for the creature, in a tick's share of its own.
    const auto sendAll = [&](uint64_t creatureId) {
        TickHandler::getInstance()->tick();
        for (const ClientRequests::Row& row : ClientRequests::rows()) {
            if (!ClientRequests::isMirroredByClient(row)) continue;
            auto request = std::make_unique<HexEvent>(row.type);
            request->addValue(E::CREATURE_ID, creatureId);
            EventHandler::addEvent(std::move(request));
        }
        EventHandler::getInstance()->processEvents();
        std::multiset<E::EventType> sent;
        // A heartbeat of the same tick carries no creature.
        for (const auto& event : peer.receiveAll()) {
            if (event->hasField(E::CREATURE_ID)) sent.insert(event->getType());
        }
        return sent;
    };
    std::multiset<E::EventType> forNobody;
    std::multiset<E::EventType> forACreature;
    for (const ClientRequests::Row& row : ClientRequests::rows()) {
        if (!ClientRequests::isMirroredByClient(row)) continue;
        forACreature.insert(row.type);
        const bool ownCreature = row.check == Check::OWN_CREATURE || row.check == Check::PEER_CHECKED ||
                                 row.check == Check::CHAT || row.check == Check::RENAME;
        if (!ownCreature) forNobody.insert(row.type);
    }
    ASSERT_LT(forACreature.size(), ConnectionHandler::PACKETS_PER_TICK) << "one tick's share carries them all";

    const std::multiset<E::EventType> sentForNobody = sendAll(0);
    EXPECT_EQ(sentForNobody, forNobody);
    EXPECT_EQ(sentForNobody.count(E::TARGET_REQUEST_EVENT), 0u);
    EXPECT_EQ(sentForNobody.count(E::CREATURE_CONTROL_REQUEST_EVENT), 1u) << "control of creature 0 asks for a new one";
    EXPECT_EQ(sendAll(42), forACreature);
}

TEST_F(ClientRequestsTest, TheServerTakesEveryRowWhereItSaysAndRefusesEveryOtherKind) {
    ServerRemoteActionHandler gate{&world};
    connection = std::make_unique<ServerConnectionHandler>(peer.endpoint(), socket, &world, &gate);
    auto request = E::makeVersionCheckRequestEvent();
    uint32_t number = 1;
    request->setField(E::COUNT, &number, sizeof(number));
    connection->handleRemoteEvent(std::move(request));
    ASSERT_TRUE(connection->isVersionAccepted());

    for (uint32_t kind = 1; kind < E::NUM_EVENT_TYPES; ++kind) {
        const auto type = static_cast<E::EventType>(kind);
        const ClientRequests::Row* row = ClientRequests::find(type);
        // Past the packet checks, the connection answers its rows itself or
        // hands them to the gate; a kind without a row is refused, but the
        // handshake's verdict, which only a client's connection reads.
        const bool refused = row == nullptr && type != E::VERSION_CHECK_EVENT;
        EXPECT_EQ(refusedAsUnknown(type,
                                   [&](std::unique_ptr<HexEvent> event) {
                                       ++number;
                                       event->setField(E::COUNT, &number, sizeof(number));
                                       connection->handleRemoteEvent(std::move(event));
                                   }),
                  refused)
            << "kind " << kind;
        // The gate judges the rows the connection hands on, and no other.
        const bool handedOn = row != nullptr && row->check != Check::HANDSHAKE && row->check != Check::ANSWERED;
        EXPECT_EQ(
            refusedAsUnknown(type, [&](std::unique_ptr<HexEvent> event) { gate.processEvent(std::move(event), 7); }),
            !handedOn)
            << "kind " << kind;
    }
}

TEST_F(ClientRequestsTest, AClientHasAHandlerForEveryKindAServerSends) {
    HexWorld clientWorld{16, false, "requests_client", 0, nullptr};
    ClientRemoteActionHandler gate{&clientWorld};
    for (const auto& kind : HexEventCatalogue::EVENT_KINDS) {
        // A kind travels from a server in its first form or in its second
        // (the server's tick answer is the second form of TICK_EVENT).
        auto sentByServers = [](const HexEventCatalogue::EventKindRow& row) {
            return row.net == HexEventCatalogue::Net::TO_CLIENTS || row.net == HexEventCatalogue::Net::ANSWER;
        };
        bool fromServer = sentByServers(kind);
        for (const auto& form : HexEventCatalogue::SECOND_FORMS) {
            fromServer = fromServer || (form.type == kind.type && sentByServers(form));
        }
        // The verdict on the client's version is taken by its connection.
        if (kind.type == E::VERSION_CHECK_EVENT) continue;
        EXPECT_EQ(ClientRemoteActionHandler::handles(kind.type),
                  fromServer || kind.type == E::DISCONNECT_REQUEST_EVENT || kind.type == E::CREATURE_CREATED_EVENT)
            << kind.name;
        if (!fromServer) {
            EXPECT_EQ(refusedAsUnknown(
                          kind.type, [&](std::unique_ptr<HexEvent> event) { gate.processEvent(std::move(event), 0); }),
                      !ClientRemoteActionHandler::handles(kind.type))
                << kind.name;
        }
    }
}

} // namespace
