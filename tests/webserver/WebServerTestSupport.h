// Helpers for the debug web server's tests: a minimal HTTP/1.0 client that
// sends a raw request path (so escapes are sent as written), a free port, and
// a main-thread pump that dispatches tick events until a request thread's
// answer has come, as the game's main loop would.
#pragma once

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

namespace web_test {

struct HttpAnswer {
    int status = 0;          // 0 when no answer came
    std::string contentType;
    std::string body;
    std::string raw;         // the whole answer, headers included
};

// GET of the path as written, with "Connection: close"; waits at most 20 s.
inline HttpAnswer httpGet(uint32_t port, const std::string& path) {
    HttpAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return answer;
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return answer;
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return answer;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.raw.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t headerEnd = answer.raw.find("\r\n\r\n");
    if (answer.raw.compare(0, 5, "HTTP/") != 0 || headerEnd == std::string::npos) return answer;
    answer.status = std::stoi(answer.raw.substr(answer.raw.find(' ') + 1, 3));
    answer.body = answer.raw.substr(headerEnd + 4);
    const std::string headers = answer.raw.substr(0, headerEnd);
    const size_t type = headers.find("Content-Type: ");
    if (type != std::string::npos) {
        answer.contentType = headers.substr(type + 14, headers.find("\r\n", type) - type - 14);
    }
    return answer;
}

// How many times the part occurs in the text (overlaps included).
inline size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A port that was free a moment ago (bound to port 0, then released).
inline uint32_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Dispatches one tick event on this (the main) thread.
inline void runOneTick() {
    TickHandler* clock = TickHandler::getInstance();
    clock->setTick(clock->getTick() + 1);
    EventHandler::addEvent(HexEvent::makeTickEvent(clock->getTick()));
    EventHandler::getInstance()->processEvents();
}

// Ticks on this thread until the future is ready (at most 20 s of ticks).
template <typename T>
T tickUntilReady(std::future<T>& result) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > end) throw std::runtime_error("no answer while ticking");
        runOneTick();
    }
    return result.get();
}

// A GET answered while this thread ticks.
inline HttpAnswer getWhileTicking(uint32_t port, const std::string& path) {
    std::future<HttpAnswer> answer = std::async(std::launch::async, [port, path] { return httpGet(port, path); });
    return tickUntilReady(answer);
}

} // namespace web_test
