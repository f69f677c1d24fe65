// A player that speaks the wire format itself, for the tests that play beside
// a server child process: it can send what no real client sends, and every
// event it receives is kept, so that a wait for one kind loses none of the
// others.
#pragma once

#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "events/HexEvent.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RawPlayer {
public:
    explicit RawPlayer(uint16_t serverPort) : server{NetworkTestPeer::LOOPBACK, serverPort} {}

    void send(std::unique_ptr<HexEvent> event) { peer.send(std::move(event), server); }
    uint16_t port() const { return peer.port(); }

    // The server accepted this peer's version.
    bool join() {
        using namespace std::chrono_literals;
        const std::unique_ptr<HexEvent> verdict = peer.join(server, GameProcess::timeLimit(5s));
        return verdict != nullptr && verdict->getValue<bool>(HexEvent::VERSION_ACCEPTED);
    }
    // Joins as a new player of the uid with a creature of the type; the
    // creature's id, 0 when none came.
    uint64_t logIn(const std::string& uid, uint64_t creatureType, const std::string& name) {
        if (!join()) return 0;
        send(HexEvent::makeProfileSetupRequestEvent(uid, 0));
        if (waitFor(HexEvent::CREATURE_SETUP_REQUEST_EVENT) == nullptr) return 0;
        send(HexEvent::makeCreatureControlRequestEvent(0, uid, 0, creatureType, name));
        const HexEvent* control = waitFor(HexEvent::CREATURE_CONTROL_EVENT);
        return control != nullptr ? control->getValue<uint64_t>(HexEvent::CREATURE_ID) : 0;
    }

    // The first event of the kind received so far or within the wait (a
    // tick request now and then keeps the connection heard).
    const HexEvent* waitFor(HexEvent::EventType type, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(wait);
        do {
            for (const auto& event : received) {
                if (event->getType() == type) return event.get();
            }
            while (auto event = peer.receive(20ms)) received.push_back(std::move(event));
        } while (std::chrono::steady_clock::now() < end);
        for (const auto& event : received) {
            if (event->getType() == type) return event.get();
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<HexEvent>> received;

private:
    NetworkTestPeer peer;
    NetworkEndpoint server;
};
