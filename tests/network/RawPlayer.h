// A player that speaks the wire format itself, for the tests that play a
// server process with peers that send what no real client sends: requests
// numbered out of order or twice, requests for lost datagrams of its own
// choosing. Every event it receives is kept, so that a wait for one kind
// loses none of the others, and every byte it receives is counted.
#pragma once

#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RawPlayer {
    using E = HexEvent;

public:
    explicit RawPlayer(uint16_t serverPort) : server{NetworkTestPeer::LOOPBACK, serverPort} {}

    // Sends the event numbered `count` (the next number when 0).
    void send(std::unique_ptr<HexEvent> event, uint32_t count = 0) {
        if (count == 0) count = ++lastSent;
        lastSent = std::max(lastSent, count);
        peer.send(std::move(event), server, count);
    }
    // Sends the event numbered `count` over this player's own socket without
    // the proof of its link: to the server, what a peer that forges this
    // player's address and never saw its traffic sends.
    void forge(std::unique_ptr<HexEvent> event, uint32_t count) {
        const std::optional<uint64_t> proof = peer.proof();
        peer.proveWith(std::nullopt);
        peer.send(std::move(event), server, count);
        peer.proveWith(proof);
    }
    uint16_t port() const { return peer.port(); }
    // The number the next datagram sent would carry.
    uint32_t nextNumber() const { return lastSent + 1; }

    // The server accepted this peer's version; the verdict's link key is kept.
    bool join() {
        const std::unique_ptr<HexEvent> verdict = peer.join(server, GameProcess::timeLimit(std::chrono::seconds(5)));
        if (verdict == nullptr || !verdict->getValue<bool>(E::VERSION_ACCEPTED)) return false;
        lastSent = 1; // the ticketed request
        key = verdict->hasField(E::LINK_KEY) ? verdict->getValue<uint64_t>(E::LINK_KEY) : 0;
        highest = verdict->getValue<uint32_t>(E::COUNT);
        return true;
    }
    // Joins as a new player of the uid with a creature of the type; the
    // creature's id, 0 when none came.
    uint64_t logIn(const std::string& uid, uint64_t creatureType, const std::string& name) {
        if (!join()) return 0;
        send(E::makeProfileSetupRequestEvent(uid, 0));
        if (waitFor(E::CREATURE_SETUP_REQUEST_EVENT) == nullptr) return 0;
        send(E::makeCreatureControlRequestEvent(0, uid, 0, creatureType, name));
        const HexEvent* control = waitFor(E::CREATURE_CONTROL_EVENT);
        return control != nullptr ? control->getValue<uint64_t>(E::CREATURE_ID) : 0;
    }
    // A stored player logging in again: the creature the server hands back, 0 when none.
    uint64_t comeBack(const std::string& uid) {
        if (!join()) return 0;
        send(E::makeProfileSetupRequestEvent(uid, 0));
        const HexEvent* control = waitFor(E::CREATURE_CONTROL_EVENT);
        return control != nullptr ? control->getValue<uint64_t>(E::CREATURE_ID) : 0;
    }

    // The first event of the kind received so far or within the wait.
    const HexEvent* waitFor(E::EventType type, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(wait);
        do {
            for (const auto& event : received) {
                if (event->getType() == type) return event.get();
            }
            take(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        for (const auto& event : received) {
            if (event->getType() == type) return event.get();
        }
        return nullptr;
    }
    // Receives what arrives until the wait passes without a datagram.
    void take(std::chrono::milliseconds wait) {
        auto quietUntil = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < quietUntil) {
            if (takeOne()) quietUntil = std::chrono::steady_clock::now() + wait;
        }
    }
    // Receives what arrives until the time.
    void takeUntil(std::chrono::steady_clock::time_point end) {
        while (std::chrono::steady_clock::now() < end) takeOne();
    }

    // The chat lines of the speaker's creature received so far, in order.
    std::vector<std::string> chatHeard(uint64_t speaker) const {
        std::vector<std::string> heard;
        for (const auto& event : received) {
            if (event->getType() == E::CHAT_MESSAGE_EVENT && event->getValue<uint64_t>(E::CREATURE_ID) == speaker) {
                heard.push_back(event->getValue<std::string>(E::TEXT));
            }
        }
        return heard;
    }
    // The server's secret for this link, from its verdict.
    uint64_t linkKey() const { return key; }
    // The highest number of the server's datagrams received.
    uint32_t highestNumber() const { return highest; }
    // Bytes received in all.
    uint64_t bytesReceived() const { return bytes; }

    std::vector<std::unique_ptr<HexEvent>> received;

private:
    // One datagram, when one waits (else a short sleep).
    bool takeOne() {
        std::array<uint8_t, 1400> buffer;
        NetworkEndpoint from;
        const auto length = peer.rawSocket().receive(buffer, from);
        if (!length) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        }
        bytes += *length;
        std::unique_ptr<HexEvent> event;
        HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
        if (event->hasField(E::COUNT)) {
            const uint32_t number = event->getValue<uint32_t>(E::COUNT);
            if (static_cast<int32_t>(number - highest) > 0) highest = number;
        }
        received.push_back(std::move(event));
        return true;
    }

    NetworkTestPeer peer;
    NetworkEndpoint server;
    uint32_t lastSent = 0;
    uint64_t key = 0;
    uint32_t highest = 0;
    uint64_t bytes = 0;
};
