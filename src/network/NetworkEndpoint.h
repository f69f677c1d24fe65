// The address of a peer of the UDP link: an IPv4 address and a port. The
// network handler keys its connections by it, so it orders by address, then
// port; it keeps Boost.Asio's own endpoint type out of the headers.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

struct NetworkEndpoint {
    uint32_t address = 0; // IPv4 address, host byte order (127.0.0.1 is 0x7F000001)
    uint16_t port = 0;

    // The dotted text form of the address ("127.0.0.1").
    std::string addressText() const;

    auto operator<=>(const NetworkEndpoint&) const = default;
};
