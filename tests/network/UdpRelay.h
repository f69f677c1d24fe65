// A UDP relay between one client and the server for the network tests that
// shape the link: the client talks to port(), the server sees the relay's
// other socket, and each datagram passes a hook for its direction that may
// count it, read its event, rewrite it in place or drop it. Lossy links,
// counting links and blackouts are hooks on this one relay. A timing for a
// direction may hold a datagram back or send it more than once, as real
// links deliver late (a route that changes) and twice (a radio's retry).
//
// Threads: both sockets, the hooks and the writers given to sendToServer run
// on the relay's own thread, one datagram at a time, so state that only they
// touch needs no lock; what they share with the test thread does (atomics or
// a mutex of the test's). A hook that captures its owner's members must be
// destroyed after the relay, which joins its thread on destruction: declare
// the relay after them.
#pragma once

#include "NetworkTestPeer.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/NetworkEndpoint.h"
#include "network/UdpSocket.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

class UdpRelay {
public:
    enum Verdict { FORWARD, DROP };
    // Sees a datagram of `length` bytes at the start of `buffer`; it may
    // rewrite it in place, up to the buffer's size, and set `length` to the
    // new size. Called for every datagram received, also those from the
    // server before the client is known (which are then not forwarded).
    using Hook = std::function<Verdict(std::span<uint8_t> buffer, std::size_t& length)>;
    // Writes a datagram of its own into the buffer and returns its length.
    using Writer = std::function<std::size_t(std::span<uint8_t> buffer)>;
    // For a datagram the hook forwards: how long after now each copy of it
    // leaves ({0}: once, at once; {0, 40ms}: twice; {90ms}: late). Runs on
    // the relay's thread.
    using Timing = std::function<std::vector<std::chrono::microseconds>()>;

    // An empty hook forwards everything, an empty timing at once and once.
    explicit UdpRelay(const NetworkEndpoint& server, Hook toServer = {}, Hook toClient = {}, Timing toServerTiming = {},
                      Timing toClientTiming = {})
        : server(server), toServer(std::move(toServer)), toClient(std::move(toClient)),
          toServerTiming(std::move(toServerTiming)), toClientTiming(std::move(toClientTiming)) {
        front.bind(0, NetworkTestPeer::LOOPBACK);
        worker = std::thread([this] { run(); });
    }
    ~UdpRelay() {
        stopping = true;
        worker.join();
    }
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // The port the client is to send to.
    uint16_t port() const { return front.getLocalPort(); }

    // Sends a datagram to the server as the client's. The writer runs on the
    // relay's thread between two of the client's datagrams, so that it can
    // number its datagram in the client's stream as the hook towards the
    // server sees it.
    void sendToServer(Writer write) {
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back(std::move(write));
    }

    // Sends a datagram to the client from the relay's front socket, the
    // server's address as the client knows it: what a forger who knows both
    // addresses sends. Nothing goes before the client has sent anything.
    void sendToClient(Writer write) {
        std::lock_guard<std::mutex> lock(mutex);
        pendingToClient.push_back(std::move(write));
    }

    // The event a datagram carries; null when it carries none.
    static std::unique_ptr<HexEvent> parse(std::span<const uint8_t> datagram) {
        try {
            std::unique_ptr<HexEvent> event;
            HexEventSerializer::unserializeEvent(event, datagram.data(), datagram.data() + datagram.size());
            return event;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

private:
    std::vector<Writer> takePending(std::vector<Writer>& from) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(from, {});
    }
    Verdict see(const Hook& hook, std::size_t& length) {
        return hook ? hook(std::span<uint8_t>(buffer), length) : FORWARD;
    }
    // Sends the buffer's datagram now, or holds its copies for their time.
    void pass(bool towardsServer, std::size_t length, const NetworkEndpoint& client) {
        const Timing& timing = towardsServer ? toServerTiming : toClientTiming;
        if (!timing) {
            sendOut(towardsServer, std::span<const uint8_t>(buffer.data(), length), client);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        for (const std::chrono::microseconds delay : timing()) {
            if (delay.count() <= 0) {
                sendOut(towardsServer, std::span<const uint8_t>(buffer.data(), length), client);
            } else {
                held.emplace(now + delay, Held{towardsServer, std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
            }
        }
    }
    void sendOut(bool towardsServer, std::span<const uint8_t> datagram, const NetworkEndpoint& client) {
        if (towardsServer) {
            back.send(datagram, server);
        } else if (client.port != 0) {
            front.send(datagram, client);
        }
    }
    void run() {
        NetworkEndpoint client{};
        while (!stopping) {
            bool idle = true;
            for (const Writer& write : takePending(pending)) {
                const std::size_t length = write(std::span<uint8_t>(buffer));
                back.send(std::span<const uint8_t>(buffer.data(), length), server);
                idle = false;
            }
            if (client.port != 0) {
                for (const Writer& write : takePending(pendingToClient)) {
                    const std::size_t length = write(std::span<uint8_t>(buffer));
                    front.send(std::span<const uint8_t>(buffer.data(), length), client);
                    idle = false;
                }
            }
            NetworkEndpoint from;
            if (auto length = front.receive(buffer, from)) {
                client = from;
                if (see(toServer, *length) == FORWARD) pass(true, *length, client);
                idle = false;
            }
            if (auto length = back.receive(buffer, from)) {
                if (see(toClient, *length) == FORWARD) pass(false, *length, client);
                idle = false;
            }
            const auto now = std::chrono::steady_clock::now();
            while (!held.empty() && held.begin()->first <= now) {
                sendOut(held.begin()->second.towardsServer, held.begin()->second.bytes, client);
                held.erase(held.begin());
                idle = false;
            }
            if (idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    struct Held {
        bool towardsServer;
        std::vector<uint8_t> bytes;
    };

    NetworkEndpoint server;
    Hook toServer;
    Hook toClient;
    Timing toServerTiming;
    Timing toClientTiming;
    std::multimap<std::chrono::steady_clock::time_point, Held> held; // copies not yet due; the relay's thread only
    UdpSocket front;                    // towards the client
    UdpSocket back;                     // towards the server
    std::array<uint8_t, 1400> buffer{}; // the relay's thread only
    std::mutex mutex;                   // guards pending and pendingToClient
    std::vector<Writer> pending;        // datagrams for the server, not yet written
    std::vector<Writer> pendingToClient; // datagrams for the client, not yet written
    std::atomic<bool> stopping{false};
    std::thread worker; // last: it starts once all above is built
};
