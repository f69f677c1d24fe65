#include "network/UdpSocket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <stdexcept>
#include <string>
#include <system_error>

namespace {
using boost::asio::ip::udp;

udp::endpoint toAsio(const NetworkEndpoint& endpoint) {
    return udp::endpoint(boost::asio::ip::address_v4(endpoint.address), endpoint.port);
}

NetworkEndpoint fromAsio(const udp::endpoint& endpoint) {
    NetworkEndpoint result;
    if (endpoint.address().is_v4()) {
        result.address = endpoint.address().to_v4().to_uint();
    }
    result.port = endpoint.port();
    return result;
}
} // namespace

struct UdpSocket::Impl {
    boost::asio::io_context context;
    udp::socket socket{context};
};

UdpSocket::UdpSocket() : impl(std::make_unique<Impl>()) {
    impl->socket.open(udp::v4());
    impl->socket.non_blocking(true);
}

UdpSocket::~UdpSocket() {
    boost::system::error_code ignored;
    impl->socket.close(ignored);
}

void UdpSocket::bind(uint16_t port, uint32_t address) {
    boost::system::error_code error;
    impl->socket.bind(udp::endpoint(boost::asio::ip::address_v4(address), port), error);
    if (error) {
        // The library's own text names its header and line; the caller says
        // which port it was, and the code says why (in use, not allowed).
        throw std::system_error(std::error_code(error.value(), std::system_category()), "bind");
    }
}

uint16_t UdpSocket::getLocalPort() const {
    boost::system::error_code error;
    const udp::endpoint local = impl->socket.local_endpoint(error);
    return error ? 0 : local.port();
}

std::size_t UdpSocket::growReceiveBuffer(std::size_t bytes) {
    boost::system::error_code ignored;
    if (getReceiveBufferSize() < bytes) {
        impl->socket.set_option(boost::asio::socket_base::receive_buffer_size(static_cast<int>(bytes)), ignored);
    }
    return getReceiveBufferSize();
}

std::size_t UdpSocket::growSendBuffer(std::size_t bytes) {
    boost::system::error_code ignored;
    if (getSendBufferSize() < bytes) {
        impl->socket.set_option(boost::asio::socket_base::send_buffer_size(static_cast<int>(bytes)), ignored);
    }
    return getSendBufferSize();
}

std::size_t UdpSocket::getReceiveBufferSize() const {
    boost::asio::socket_base::receive_buffer_size option;
    boost::system::error_code error;
    impl->socket.get_option(option, error);
    return error ? 0 : static_cast<std::size_t>(option.value());
}

std::size_t UdpSocket::getSendBufferSize() const {
    boost::asio::socket_base::send_buffer_size option;
    boost::system::error_code error;
    impl->socket.get_option(option, error);
    return error ? 0 : static_cast<std::size_t>(option.value());
}

void UdpSocket::send(std::span<const uint8_t> bytes, const NetworkEndpoint& peer) {
    impl->socket.send_to(boost::asio::buffer(bytes.data(), bytes.size()), toAsio(peer));
    ++traffic.datagramsSent;
    traffic.bytesSent += bytes.size();
}

std::optional<std::size_t> UdpSocket::receive(std::span<uint8_t> buffer, NetworkEndpoint& sender) {
    udp::endpoint from;
    boost::system::error_code error;
    const std::size_t length = impl->socket.receive_from(boost::asio::buffer(buffer.data(), buffer.size()), from, 0, error);
    if (error == boost::asio::error::would_block || error == boost::asio::error::try_again) {
        return std::nullopt;
    }
    // A datagram longer than the buffer arrives cut to the buffer's size.
    if (error && error != boost::asio::error::message_size) {
        throw boost::system::system_error(error, "receive_from");
    }
    sender = fromAsio(from);
    ++traffic.datagramsReceived;
    traffic.bytesReceived += length;
    return length;
}

NetworkEndpoint UdpSocket::resolve(const std::string& host, uint16_t port) {
    boost::asio::io_context context;
    udp::resolver resolver(context);
    boost::system::error_code error;
    const auto results = resolver.resolve(udp::v4(), host, std::to_string(port), error);
    if (error || results.empty()) {
        // The library's own text of this error names its source file and
        // line; a player who mistyped an address needs the host it named.
        const std::string reason = error ? error.message() : "it has no IPv4 address";
        throw std::runtime_error("Error. Could not find the host " + host + ": " + reason + ".");
    }
    return fromAsio(results.begin()->endpoint());
}
