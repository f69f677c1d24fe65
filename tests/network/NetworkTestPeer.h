// A raw UDP peer on the loopback address for the network tests: it sends
// events exactly as a peer's connection would (numbered, serialized, one per
// datagram), or any bytes at all, and waits a bounded time for what comes back.
#pragma once

#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/ConnectionGate.h"
#include "network/LinkProof.h"
#include "network/NetworkEndpoint.h"
#include "network/UdpSocket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <thread>
#include <vector>

class NetworkTestPeer {
public:
    static constexpr uint32_t LOOPBACK = 0x7F000001;

    // On 127.0.0.1, or on another loopback address (127.0.0.2 ...) to play a second machine.
    explicit NetworkTestPeer(uint32_t address = LOOPBACK) : address(address) { socket.bind(0, address); }

    // A UDP port on the loopback address that nothing held a moment ago, for a
    // server child to bind. It lies below the kernel's ephemeral range
    // (32768 and up): a port the kernel handed out and took back could be
    // handed at once to another test's socket before the child binds it.
    static uint16_t freeUdpPort() {
        static std::mt19937 draw(std::random_device{}());
        std::uniform_int_distribution<uint32_t> pick(20000, 32767);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto port = static_cast<uint16_t>(pick(draw));
            try {
                UdpSocket probe;
                probe.bind(port, LOOPBACK);
                return port;
            } catch (const std::exception&) {
                // Held: another one.
            }
        }
        UdpSocket probe;
        probe.bind(0, LOOPBACK);
        return probe.getLocalPort();
    }

    // The socket itself, to count what arrives byte by byte.
    UdpSocket& rawSocket() { return socket; }
    NetworkEndpoint endpoint() const { return {address, socket.getLocalPort()}; }
    uint16_t port() const { return socket.getLocalPort(); }

    // Sends the event numbered count (the next number when count is 0),
    // with the proof of its link once a verdict told the key, as a client does.
    void send(std::unique_ptr<HexEvent> event, const NetworkEndpoint& to, uint32_t count = 0) {
        const uint32_t number = count != 0 ? count : ++lastSent;
        if (count != 0) lastSent = count;
        event->setField(HexEvent::COUNT, &number, sizeof(number));
        std::array<uint8_t, 1400> buffer;
        const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
        std::size_t length = static_cast<std::size_t>(end - buffer.data());
        if (proofKey) length = LinkProof::append(buffer, length, *proofKey);
        sendBytes(std::span<const uint8_t>(buffer.data(), length), to);
    }
    // The key this peer proves its datagrams with; none: it sends them bare
    // (a forger, or a peer before its verdict). A verdict received sets it.
    void proveWith(std::optional<uint64_t> key) { proofKey = key; }
    std::optional<uint64_t> proof() const { return proofKey; }
    void sendBytes(std::span<const uint8_t> bytes, const NetworkEndpoint& to) { socket.send(bytes, to); }
    // The bytes with the proof of this peer's link after them (as they are
    // without a key): a malformed event its own client sends.
    void sendProvenBytes(std::span<const uint8_t> bytes, const NetworkEndpoint& to) {
        std::array<uint8_t, 1400> buffer;
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        const std::size_t length = proofKey ? LinkProof::append(buffer, bytes.size(), *proofKey) : bytes.size();
        sendBytes(std::span<const uint8_t>(buffer.data(), length), to);
    }

    // The next event that arrives within the wait, or none.
    std::unique_ptr<HexEvent> receive(std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::array<uint8_t, 1400> buffer;
        do {
            NetworkEndpoint from;
            if (auto length = socket.receive(buffer, from)) {
                std::unique_ptr<HexEvent> event;
                HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
                learnKey(*event);
                return event;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        return nullptr;
    }
    // A server answers a stranger's version request with a ticket; the peer
    // returns it as a client does, in its version request numbered 1, and the
    // server's verdict follows. False when the event is no ticket.
    bool answerTicket(const HexEvent& event, const NetworkEndpoint& to) {
        if (!ConnectionGate::isTicket(event)) return false;
        send(ConnectionGate::makeTicketedRequest(ConnectionGate::getTicket(event)), to, 1);
        return true;
    }
    // The handshake with a server that runs by itself (another process): the
    // version request, the ticket, and the verdict that comes back (none when
    // nothing comes within the wait).
    std::unique_ptr<HexEvent> join(const NetworkEndpoint& to, std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
        send(HexEvent::makeVersionCheckRequestEvent(), to);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            auto event = receive(std::chrono::milliseconds(100));
            if (event == nullptr || answerTicket(*event, to)) continue;
            if (event->getType() == HexEvent::VERSION_CHECK_EVENT) return event;
        }
        return nullptr;
    }
    // Every event that arrives within the wait.
    std::vector<std::unique_ptr<HexEvent>> receiveAll(std::chrono::milliseconds wait = std::chrono::milliseconds(200)) {
        std::vector<std::unique_ptr<HexEvent>> events;
        while (auto event = receive(wait)) events.push_back(std::move(event));
        return events;
    }

    // An accepting verdict tells the link's key: the peer proves its datagrams with it from then on.
    void learnKey(const HexEvent& event) {
        if (event.getType() == HexEvent::VERSION_CHECK_EVENT && event.hasField(HexEvent::LINK_KEY) &&
            event.hasField(HexEvent::VERSION_ACCEPTED) && event.getValue<bool>(HexEvent::VERSION_ACCEPTED)) {
            proofKey = event.getValue<uint64_t>(HexEvent::LINK_KEY);
        }
    }

private:
    std::optional<uint64_t> proofKey;
    uint32_t address;
    UdpSocket socket;
    uint32_t lastSent = 0;
};
