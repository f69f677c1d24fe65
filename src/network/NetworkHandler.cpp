#include "network/NetworkHandler.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/SubscriptionLabel.h"
#include "network/ConnectionHandler.h"
#include "network/UdpSocket.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace {
uint16_t checkedPort(uint32_t port) {
    if (port > 65535) {
        throw std::runtime_error("Error. The port " + std::to_string(port) + " is not between 0 and 65535.");
    }
    return static_cast<uint16_t>(port);
}

std::string endpointText(const NetworkEndpoint& endpoint) {
    return endpoint.addressText() + ':' + std::to_string(endpoint.port);
}
} // namespace

NetworkHandler::NetworkHandler(HexWorld* world, RemoteActionHandler* remoteActionHandler)
    : world(world), remoteActionHandler(remoteActionHandler) {}

NetworkHandler::~NetworkHandler() {
    subscriptions.clear();
    endpoints.clear();
    connections.clear();
    socket.reset();
}

void NetworkHandler::startServer(uint32_t serverPort, uint32_t address) {
    const uint16_t bindPort = checkedPort(serverPort);
    port = serverPort;
    server = true;
    auto opened = std::make_shared<UdpSocket>();
    opened->bind(bindPort, address);
    opened->growReceiveBuffer(SOCKET_BUFFER_BYTES);
    opened->growSendBuffer(SOCKET_BUFFER_BYTES);
    socket = std::move(opened);
    subscribeToEvents();
}

void NetworkHandler::startClient(const std::string& host, uint32_t serverPort) {
    const NetworkEndpoint serverEndpoint = UdpSocket::resolve(host, checkedPort(serverPort));
    port = serverPort;
    client = true;
    socket = std::make_shared<UdpSocket>();
    socket->growReceiveBuffer(SOCKET_BUFFER_BYTES);
    socket->growSendBuffer(SOCKET_BUFFER_BYTES);
    subscribeToEvents();
    serverLost = false;
    serverLostReason.clear();
    addConnection(serverEndpoint);
}

ConnectionHandler* NetworkHandler::addConnection(const NetworkEndpoint& endpoint) {
    auto connection = std::make_unique<ConnectionHandler>(endpoint, socket, server, world, remoteActionHandler);
    ConnectionHandler* added = connection.get();
    if (client && gapHandler) {
        added->setGapHandler(gapHandler);
    }
    const uint64_t id = connection->getConnectionId();
    connections[id] = std::move(connection);
    endpoints[endpoint] = id;
    return added;
}

void NetworkHandler::subscribeToEvents() {
    subscriptions.clear();
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DISCONNECT_EVENT, [this](HexEvent* event) { processDisconnectEvent(event); }, subscriptionLabel()));
}

void NetworkHandler::processTickEvent(HexEvent*) {
    sendQueuedPackets();
    receiveData();
}

void NetworkHandler::sendQueuedPackets() {
    for (auto& [id, connection] : connections) {
        try {
            connection->sendQueuedPackets();
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n' << std::flush;
        }
    }
}

void NetworkHandler::setGapHandler(std::function<void()> handler) {
    gapHandler = std::move(handler);
    if (client) {
        for (auto& [id, connection] : connections) {
            connection->setGapHandler(gapHandler);
        }
    }
}

void NetworkHandler::disconnectAllPeers() {
    if (!server) {
        return;
    }
    for (auto& [id, connection] : connections) {
        try {
            connection->sendDisconnectEvent();
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n' << std::flush;
        }
    }
}

void NetworkHandler::receiveData() {
    if (!socket) {
        return;
    }
    reportsThisTick = 0;
    unreportedThisTick = 0;
    std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
    for (std::size_t handled = 0; handled < MAX_DATAGRAMS_PER_TICK; ++handled) {
        NetworkEndpoint sender;
        std::optional<std::size_t> length;
        try {
            length = socket->receive(buffer, sender);
        } catch (const std::exception& error) {
            report(error.what());
            break;
        }
        if (!length) {
            break;
        }
        try {
            handleDatagram(sender, std::span<const uint8_t>(buffer.data(), *length));
        } catch (const std::exception& error) {
            report(error.what());
        }
    }
    if (unreportedThisTick > 0) {
        std::cerr << unreportedThisTick << " more packets failed in this tick.\n" << std::flush;
    }
}

void NetworkHandler::handleDatagram(const NetworkEndpoint& sender, std::span<const uint8_t> datagram) {
    ConnectionHandler* connection = getConnection(sender);
    if (connection == nullptr) {
        // A client talks only to its server.
        if (!server) {
            return;
        }
        // Only a version request opens a connection: anything else from an
        // unknown sender costs no memory and no handshake.
        std::unique_ptr<HexEvent> first;
        HexEventSerializer::unserializeEvent(first, datagram.data(), datagram.data() + datagram.size());
        if (first->getType() != HexEvent::VERSION_CHECK_REQUEST_EVENT) {
            throw std::runtime_error("Error. Refused a packet from " + endpointText(sender) +
                                     ": an unknown peer must first send its version.");
        }
        if (connections.size() >= MAX_CONNECTIONS) {
            throw std::runtime_error("Error. Refused a connection from " + endpointText(sender) + ": " +
                                     std::to_string(MAX_CONNECTIONS) + " connections are open.");
        }
        std::cout << "New connection from " << sender.addressText() << ':' << sender.port << '\n' << std::flush;
        connection = addConnection(sender);
    }
    connection->handlePacket(datagram);
}

void NetworkHandler::report(const std::string& message) {
    if (reportsThisTick >= MAX_REPORTS_PER_TICK) {
        ++unreportedThisTick;
        return;
    }
    ++reportsThisTick;
    std::cerr << message << '\n' << std::flush;
}

void NetworkHandler::processDisconnectEvent(HexEvent* event) {
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    const auto found = connections.find(connectionId);
    if (found == connections.end()) {
        return;
    }
    if (server && event->hasField(HexEvent::TEXT)) {
        // Ended for a reason the peer's player must read (a refused log-in).
        try {
            found->second->sendDisconnectEvent(event->getValue<std::string>(HexEvent::TEXT));
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n' << std::flush;
        }
    }
    if (client) {
        serverLost = true;
        serverLostReason = event->hasField(HexEvent::TEXT) ? event->getValue<std::string>(HexEvent::TEXT) : "";
    }
    connections.erase(found);
    for (auto it = endpoints.begin(); it != endpoints.end(); ++it) {
        if (it->second == connectionId) {
            std::cout << "Connection closed " << it->first.addressText() << ':' << it->first.port << '\n'
                      << std::flush;
            endpoints.erase(it);
            break;
        }
    }
}

uint64_t NetworkHandler::getConnectionId() const {
    if (!client || connections.empty()) {
        return 0;
    }
    return connections.begin()->first;
}

std::string NetworkHandler::getVersionRejection() const {
    for (const auto& [id, connection] : connections) {
        if (!server && connection->isVersionRejected()) {
            return connection->getVersionRejection();
        }
    }
    return {};
}

ConnectionHandler* NetworkHandler::getConnection(const NetworkEndpoint& endpoint) const {
    const auto it = endpoints.find(endpoint);
    if (it == endpoints.end()) {
        return nullptr;
    }
    const auto connection = connections.find(it->second);
    return connection == connections.end() ? nullptr : connection->second.get();
}

uint16_t NetworkHandler::getLocalPort() const { return socket ? socket->getLocalPort() : 0; }

UdpSocket::Traffic NetworkHandler::getTraffic() const { return socket ? socket->getTraffic() : UdpSocket::Traffic{}; }
