#include "network/ServerVersionProbe.h"

#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/ConnectionGate.h"
#include "network/HexVersion.h"
#include "network/UdpSocket.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace {
constexpr std::size_t PACKET_SIZE = 1400;

uint16_t checkedPort(uint32_t port) {
    if (port > 0xFFFF) {
        throw std::runtime_error("Error. Port " + std::to_string(port) + " is not a UDP port.");
    }
    return static_cast<uint16_t>(port);
}
} // namespace

ServerVersionProbe::ServerVersionProbe(const std::string& address, uint32_t port)
    : socket(std::make_unique<UdpSocket>()), server(UdpSocket::resolve(address, checkedPort(port))),
      startTime(std::chrono::steady_clock::now()), lastSendTime(startTime) {
    transmitEvent(ConnectionGate::makeVersionRequest().get());
}

ServerVersionProbe::~ServerVersionProbe() = default;

void ServerVersionProbe::transmitEvent(HexEvent* event) {
    try {
        ++packetCount;
        event->setField(HexEvent::COUNT, &packetCount, sizeof(packetCount));
        std::array<uint8_t, PACKET_SIZE> buffer;
        const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
        socket->send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), server);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n' << std::flush;
    }
}

void ServerVersionProbe::receiveData() {
    try {
        std::array<uint8_t, PACKET_SIZE> buffer;
        while (state == WAITING) {
            NetworkEndpoint sender;
            const std::optional<std::size_t> length = socket->receive(buffer, sender);
            if (!length) {
                return;
            }
            if (sender != server) {
                continue;
            }
            std::unique_ptr<HexEvent> event;
            HexEventSerializer::unserializeEvent(event, buffer.data(), buffer.data() + *length);
            if (event->getValue<uint32_t>(HexEvent::TYPE) != HexEvent::VERSION_CHECK_EVENT) {
                continue;
            }
            if (ConnectionGate::isTicket(*event)) {
                // A server hands a ticket only to its own version, and opens
                // no connection before it is returned: nothing to close.
                serverVersion = HexVersion::getOwnVersionString();
                state = ACCEPTED;
                return;
            }
            // A refusal too short to carry the server's version still refuses.
            serverVersion = "unknown";
            if (event->hasField(HexEvent::VERSION_MAJOR_NUMBER)) {
                serverVersion =
                    HexVersion::getVersionString(event->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER),
                                                 event->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER),
                                                 event->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER));
            }
            if (event->getValue<bool>(HexEvent::VERSION_ACCEPTED)) {
                state = ACCEPTED;
                transmitEvent(HexEvent::makeDisconnectRequestEvent(0).get());
            } else {
                state = VERSION_MISMATCH;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n' << std::flush;
    }
}

ServerVersionProbe::State ServerVersionProbe::poll() {
    if (state != WAITING) {
        return state;
    }
    receiveData();
    if (state != WAITING) {
        return state;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - startTime > GIVE_UP_AFTER) {
        state = NO_RESPONSE;
        return state;
    }
    if (now - lastSendTime > RESEND_AFTER) {
        lastSendTime = now;
        transmitEvent(ConnectionGate::makeVersionRequest().get());
    }
    return state;
}
