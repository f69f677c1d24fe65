// One IPv4 UDP socket, used synchronously from the main thread: the network
// handler owns it and shares it with every connection. It wraps Boost.Asio so
// that no widely included header pulls the library in. Failures are raised as
// the library's system errors, named by their operation ("open", "send_to",
// "receive_from"); a failed bind as a std::system_error "bind" whose code is
// the system's (std::errc::address_in_use when another socket holds the
// port); a host that cannot be resolved as one "Error. " line naming the host.
//
// Receiving never waits: the socket is non-blocking and receive answers "no
// datagram" at once. That also takes empty datagrams off the queue, which a
// loop driven by the count of waiting bytes would leave there for good (the
// count of an empty datagram is 0), stalling every datagram behind it.
#pragma once

#include "network/NetworkEndpoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class UdpSocket {
public:
    // Opens an unbound socket; the system picks the local port at the first send.
    UdpSocket();
    virtual ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to the port on the address (0: every local address; 0x7F000001:
    // loopback only); raises std::system_error "bind" when it cannot.
    void bind(uint16_t port, uint32_t address = 0);
    // The local port, once bound or after the first send; 0 before.
    uint16_t getLocalPort() const;

    // Asks the system for buffers of the given bytes; it grants what its
    // limits allow (on Linux up to net.core.rmem_max / wmem_max), and a
    // refusal leaves the buffer as it was. Returns what was granted.
    std::size_t growReceiveBuffer(std::size_t bytes);
    std::size_t growSendBuffer(std::size_t bytes);
    // The buffer sizes the system reports now.
    std::size_t getReceiveBufferSize() const;
    std::size_t getSendBufferSize() const;

    // Sends the bytes as one datagram.
    void send(std::span<const uint8_t> bytes, const NetworkEndpoint& peer);
    // Receives one waiting datagram into the buffer (a longer one is cut to
    // the buffer's size) and returns its length; none when nothing waits.
    std::optional<std::size_t> receive(std::span<uint8_t> buffer, NetworkEndpoint& sender);

    // The first IPv4 UDP endpoint of the host text and port; throws a
    // runtime error naming the host when it has none.
    static NetworkEndpoint resolve(const std::string& host, uint16_t port);

    // What went through the socket since it was opened: datagrams and their
    // bytes (UDP payload only), counted on success.
    struct Traffic {
        uint64_t datagramsSent = 0;
        uint64_t bytesSent = 0;
        uint64_t datagramsReceived = 0;
        uint64_t bytesReceived = 0;
    };
    const Traffic& getTraffic() const { return traffic; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    Traffic traffic;
};
