// Asks a server whether its version agrees with this program's, before a
// remote world is joined and without a world, a network handler or a
// connection of its own: it sends VERSION_CHECK_REQUEST_EVENT from a socket
// of its own, once at construction and again every second, and reads the
// server's VERSION_CHECK_EVENT straight from the socket. Five seconds without
// an answer give up. The server takes the probe for a new peer; an accepted
// probe tells it that it leaves, so that the server drops that connection.
//
// Polled by its owner on the main thread; no thread, no timer, no event bus.
// The owner destroys it once poll gives a result.
#pragma once

#include "network/NetworkEndpoint.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class HexEvent;
class UdpSocket;

class ServerVersionProbe {
public:
    enum State : int32_t {
        WAITING = 0,
        ACCEPTED = 1,
        VERSION_MISMATCH = 2,
        NO_RESPONSE = 3,
    };

    static constexpr std::chrono::nanoseconds GIVE_UP_AFTER = std::chrono::seconds(5);
    static constexpr std::chrono::nanoseconds RESEND_AFTER = std::chrono::seconds(1);

    // Resolves the address and sends the first request; a socket or address
    // that cannot be used raises its system error, and nothing is sent then.
    ServerVersionProbe(const std::string& address, uint32_t port);
    virtual ~ServerVersionProbe();
    ServerVersionProbe(const ServerVersionProbe&) = delete;
    ServerVersionProbe& operator=(const ServerVersionProbe&) = delete;

    // The state; while waiting, reads any answer first, then gives up after
    // five seconds or repeats the request once a second. A result is final.
    State poll();
    // "major.minor.patch" of the server's answer; empty before it came.
    std::string getServerVersionString() const { return serverVersion; }

    void receiveData();
    // Numbers the event and sends it; errors are printed and dropped.
    void transmitEvent(HexEvent* event);

    uint32_t getPacketCount() const { return packetCount; }

private:
    std::unique_ptr<UdpSocket> socket;
    NetworkEndpoint server;
    uint32_t packetCount = 0;
    State state = WAITING;
    std::string serverVersion;
    std::chrono::steady_clock::time_point startTime;
    std::chrono::steady_clock::time_point lastSendTime;
};
