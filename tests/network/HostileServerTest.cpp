// A real client, as a child process, joined to a hostile server: a raw
// loopback peer that answers the client's log-in as a server does and then
// sends what no server would. The client must refuse it, stay responsive and
// end when told to.
#include "GameProcess.h"
#include "client/ClientConnectionHandler.h"
#include "creatures/HexCreature.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/ConnectionGate.h"
#include "network/NetworkEndpoint.h"
#include "network/UdpSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = HexEvent;
constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr uint64_t PLAYER = 5001;

// The server side of the link: it learns the client's address from its first
// datagram and numbers what it sends as a connection does.
class FakeServer {
public:
    FakeServer() { socket.bind(0, LOOPBACK); }

    uint16_t port() const { return socket.getLocalPort(); }

    // The next event of that type from the client within the wait (others are
    // passed over); none after the wait.
    std::unique_ptr<HexEvent> await(E::EventType type, std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + GameProcess::timeLimit(wait);
        std::array<uint8_t, 1400> buffer;
        while (std::chrono::steady_clock::now() < deadline) {
            NetworkEndpoint from;
            if (auto length = socket.receive(buffer, from)) {
                client = from;
                std::unique_ptr<HexEvent> event;
                HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
                if (event && event->getType() == type) return event;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return nullptr;
    }

    void send(std::unique_ptr<HexEvent> event) {
        const uint32_t number = ++lastSent;
        event->setField(E::COUNT, &number, sizeof(number));
        std::array<uint8_t, 1400> buffer;
        const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
        socket.send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), client);
    }

private:
    UdpSocket socket;
    NetworkEndpoint client;
    uint32_t lastSent = 0;
};

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

} // namespace

// One update moving the client's own creature to (2147483647, 0, 0) once froze
// the client for good: its coordinate arithmetic overflowed and it spun, deaf
// even to SIGTERM. Headless and, with a display, windowed.
TEST(HostileServerTest, ACellOutsideTheTerrainIsRefusedAndTheClientStaysResponsive) {
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed client" : "headless client");
        if (windowed && !hasDisplay()) {
            std::cout << "no display (DISPLAY is unset): the windowed client is not tried\n";
            continue;
        }
        FakeServer server;
        std::vector<std::string> arguments = {"--ip", "127.0.0.1", "--port", std::to_string(server.port())};
        if (!windowed) arguments.insert(arguments.begin(), "--disable_graphics");
        GameProcess client(arguments);

        ASSERT_NE(server.await(E::VERSION_CHECK_REQUEST_EVENT, std::chrono::seconds(20)), nullptr);
        server.send(E::makeVersionCheckEvent(true));
        const std::unique_ptr<HexEvent> setup = server.await(E::PROFILE_SETUP_REQUEST_EVENT, std::chrono::seconds(10));
        ASSERT_NE(setup, nullptr);
        server.send(E::makeTerrainSizeEvent(32));
        server.send(E::makeWorldInfoEvent("hostile", std::string(100, 'h')));
        E::CreatureProperties properties{};
        properties[HexCreature::VALID] = 1;
        properties[HexCreature::ALIVE] = 1;
        properties[HexCreature::MAX_HEALTH] = 10;
        properties[HexCreature::CURRENT_HEALTH] = 10;
        const HexCoord home(10, 10, 1);
        server.send(E::makeCreatureInfoEvent(PLAYER, home, properties, HexCreature::EFFECTIVE_PROPERTIES));
        server.send(E::makeCreatureControlEvent(setup->getValue<uint64_t>(E::CONNECTION_ID), PLAYER));
        // The client loads the terrain around its creature: it has taken control.
        ASSERT_NE(server.await(E::COLUMN_INFO_REQUEST_EVENT, std::chrono::seconds(10)), nullptr) << client.errors();

        server.send(E::makeCreatureUpdatePosEvent(PLAYER, home, HexCoord(2147483647, 0, 0)));
        server.send(E::makeCreatureUpdatePosEvent(PLAYER, HexCoord(-2147483647 - 1, 7, 70), home));

        // Still running: its heartbeat (a tick request a second) goes on.
        for (int beat = 0; beat < 2; ++beat) {
            ASSERT_NE(server.await(E::TICK_REQUEST_EVENT, std::chrono::seconds(3)), nullptr)
                << "beat " << beat << "\n" << client.errors();
        }

        client.signal(SIGTERM);
        EXPECT_EQ(client.wait(std::chrono::seconds(10)), 0) << client.errors();
        const std::string errors = client.errors();
        EXPECT_NE(errors.find("field POS lies outside the world"), std::string::npos) << errors;
        EXPECT_NE(errors.find("field OLD_POS lies outside the world"), std::string::npos) << errors;
    }
}

// A source that answers every version request with a new ticket, as a forged
// or broken server may: the client answers one ticket a heartbeat, gives up
// after a few with one error line, and ends.
TEST(HostileServerTest, AServerThatOnlyHandsOutTicketsIsGivenUpAfterAFew) {
    FakeServer server;
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(server.port())});
    std::atomic<bool> answering{true};
    std::atomic<int> requests{0};
    std::thread answerer([&] {
        uint64_t ticket = 1000;
        while (answering) {
            if (server.await(E::VERSION_CHECK_REQUEST_EVENT, std::chrono::milliseconds(100)) == nullptr) continue;
            ++requests;
            server.send(ConnectionGate::makeTicketEvent(++ticket));
        }
    });
    const int status = client.wait(std::chrono::seconds(30), true);
    answering = false;
    answerer.join();
    const std::string errors = client.errors();
    EXPECT_EQ(status, 1) << errors;
    std::size_t errorLines = 0;
    for (auto at = errors.find("Error."); at != std::string::npos; at = errors.find("Error.", at + 1)) ++errorLines;
    EXPECT_EQ(errorLines, 1u) << errors;
    EXPECT_NE(errors.find("never admitted this client"), std::string::npos) << errors;
    // Its own request and the answer to a ticket, a heartbeat each.
    EXPECT_GT(requests.load(), 2);
    EXPECT_LE(requests.load(), 2 * static_cast<int>(ClientConnectionHandler::MAX_TICKETS_ANSWERED + 2))
        << client.output();
}
