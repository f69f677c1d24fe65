/*
 * Runs the UDP link of a server or a client from tick events. A tick sends what the connections
 * have queued, then reads the socket: a client handles datagrams as they arrive, a server first
 * sorts them into the shared room, and both paths end in handleDatagram. There a known sender's
 * datagram goes to its connection, while a server puts an unknown sender through admit. endpoints
 * leads from an address to an id and connections from the id to its owner, so both must change
 * together. Connections are ended by a disconnect event, not inside the loops over them.
 */
#include "network/NetworkHandler.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/SubscriptionLabel.h"
#include "network/ConnectionGate.h"
#include "network/ConnectionHandler.h"
#include "network/DatagramShare.h"
#include "network/HexVersion.h"
#include "network/RefusalSummary.h"
#include "network/UdpSocket.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace {
uint16_t checkedPort(uint32_t port) {
    // The test comes before the narrowing cast, which would turn 65536 into port 0.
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
    : world(world), remoteActionHandler(remoteActionHandler),
      refusals(std::make_unique<RefusalSummary>(std::cerr, "Error. ", " more packets were refused in the last 10 s.")),
      rejections(std::make_unique<RefusalSummary>(std::cout, "Rejected ",
                                                  " more connections for their version in the last 10 s.")) {}

NetworkHandler::~NetworkHandler() {
    // The subscriptions go first because their callbacks capture this object; the connections go
    // before this handler gives up the socket they were made with.
    subscriptions.clear();
    endpoints.clear();
    connections.clear();
    socket.reset();
}

std::shared_ptr<UdpSocket> NetworkHandler::openServerSocket(uint32_t serverPort, uint32_t address) {
    const uint16_t bindPort = checkedPort(serverPort);
    auto opened = std::make_shared<UdpSocket>();
    opened->bind(bindPort, address);
    opened->growReceiveBuffer(SOCKET_BUFFER_BYTES);
    opened->growSendBuffer(SOCKET_BUFFER_BYTES);
    return opened;
}

void NetworkHandler::startServer(uint32_t serverPort, uint32_t address) {
    startServer(openServerSocket(serverPort, address));
}

void NetworkHandler::startServer(std::shared_ptr<UdpSocket> boundSocket) {
    // The port is read from the socket, which must be bound already, and before the move below
    // empties the pointer.
    port = boundSocket->getLocalPort();
    server = true;
    // Only a server has a gate and a room. They exist before the tick subscription, since
    // receiveShared and admit use them without a null check.
    gate = std::make_unique<ConnectionGate>();
    share = std::make_unique<DatagramShare>();
    socket = std::move(boundSocket);
    subscribeToEvents();
}

void NetworkHandler::startClient(const std::string& host, uint32_t serverPort) {
    // A port out of range throws here, before any member has changed.
    const NetworkEndpoint serverEndpoint = UdpSocket::resolve(host, checkedPort(serverPort));
    port = serverPort;
    client = true;
    socket = std::make_shared<UdpSocket>();
    socket->growReceiveBuffer(SOCKET_BUFFER_BYTES);
    socket->growSendBuffer(SOCKET_BUFFER_BYTES);
    subscribeToEvents();
    serverLost = false;
    serverLostReason.clear();
    serverAnswered = false;
    // Comes last: the connection is made with the socket, and takes the gap handler only once
    // client is set.
    addConnection(serverEndpoint);
}

ConnectionHandler* NetworkHandler::addConnection(const NetworkEndpoint& endpoint) {
    // The connection maker must be set before a client starts or a server admits its first peer.
    if (connectionMaker == nullptr) {
        throw std::logic_error("Error. The network handler was given no connection maker.");
    }
    std::unique_ptr<ConnectionHandler> connection = connectionMaker(endpoint, socket, world, remoteActionHandler);
    // The raw pointer stays valid after the move into the map, until the connection is erased.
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
    // Sending comes first, so packets queued while this tick's datagrams are handled are not part
    // of this pass.
    sendQueuedPackets();
    receiveData();
    if (server) {
        closeConnectionsNotLoggedIn();
    }
}

void NetworkHandler::closeConnectionsNotLoggedIn() {
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [id, connection] : connections) {
        // Exactly reaching the limit counts as too late. Should a second event be raised for the
        // same id before the first is dispatched, processDisconnectEvent finds no connection for
        // it and returns.
        if (!connection->isLoggedIn() && now - connection->getOpenedTime() >= logInTimeLimit) {
            // Deleted when the event is dispatched; the peer is told why.
            std::unique_ptr<HexEvent> disconnect = HexEvent::makeDisconnectEvent(id);
            disconnect->addValue(HexEvent::TEXT, std::string(LOG_IN_TOO_LATE_MESSAGE));
            EventHandler::addEvent(std::move(disconnect));
        }
    }
}

void NetworkHandler::sendQueuedPackets() {
    for (auto& [id, connection] : connections) {
        // The try stands inside the loop so that one failing connection does not keep the others
        // from sending.
        try {
            connection->sendQueuedPackets();
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n' << std::flush;
        }
    }
}

void NetworkHandler::setGapHandler(std::function<void()> handler) {
    // Stored as well as passed on, so it may be set before or after startClient: addConnection
    // gives it to connections made later.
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
            // Only tells the peers; the connections stay in both maps.
            connection->sendDisconnectEvent(SERVER_STOPPED_MESSAGE);
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n' << std::flush;
        }
    }
}

void NetworkHandler::receiveData() {
    if (!socket) {
        return;
    }
    // Flushed on ticks without datagrams too, so a pending summary need not wait for another
    // refusal.
    refusals->flush();
    rejections->flush();
    if (server) {
        receiveShared();
    } else {
        receiveInOrder();
    }
}

std::optional<std::size_t> NetworkHandler::receiveNext(std::span<uint8_t> buffer, NetworkEndpoint& sender) {
    try {
        return socket->receive(buffer, sender);
    } catch (const std::exception& error) {
        report(error.what());
        // A failed receive looks to the callers like an empty socket: they stop reading for this
        // tick instead of retrying in a loop.
        return std::nullopt;
    }
}

void NetworkHandler::receiveInOrder() {
    std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
    for (std::size_t handled = 0; handled < MAX_DATAGRAMS_PER_TICK; ++handled) {
        NetworkEndpoint sender;
        const std::optional<std::size_t> length = receiveNext(buffer, sender);
        if (!length) {
            break;
        }
        try {
            // The span ends at the received length, because the buffer beyond it is not part of
            // this datagram.
            handleDatagram(sender, std::span<const uint8_t>(buffer.data(), *length));
        } catch (const std::exception& error) {
            report(error.what());
        }
    }
}

void NetworkHandler::receiveShared() {
    std::array<uint8_t, ConnectionHandler::PACKET_SIZE> buffer;
    // This bounds what is taken from the socket, refused datagrams included;
    // MAX_DATAGRAMS_PER_TICK bounds what is handled. The difference waits in the room for later
    // ticks.
    for (std::size_t received = 0; received < MAX_RECEIVED_PER_TICK; ++received) {
        NetworkEndpoint sender;
        const std::optional<std::size_t> length = receiveNext(buffer, sender);
        if (!length) {
            break;
        }
        const DatagramShare::Sender queue{getConnection(sender) == nullptr, sender};
        if (queue.stranger) {
            // All a stranger may ask is its version: anything else would be
            // refused at its turn, and would meanwhile hold a place in the
            // room that a newcomer's request needs.
            std::string problem;
            if (ConnectionGate::readVersionRequest(std::span<const uint8_t>(buffer.data(), *length), problem) ==
                nullptr) {
                report("Error. Refused a packet from " + endpointText(sender) + ": " + problem + ".");
                continue;
            }
        }
        // add copies the bytes, so the next receive may overwrite the buffer.
        if (!share->add(queue, std::span<const uint8_t>(buffer.data(), *length))) {
            report("Error. Dropped a packet from " + endpointText(sender) + ": too many of its packets wait.");
        }
    }
    // Serving starts after the reading loop, so a sender whose datagrams came late in a burst
    // still shares in this tick's budget.
    share->serve(MAX_DATAGRAMS_PER_TICK, [this](const NetworkEndpoint& sender, std::span<const uint8_t> datagram) {
        // Catching here lets serveOne release the slot and lower its counts, and lets the
        // remaining datagrams have their turn.
        try {
            handleDatagram(sender, datagram);
        } catch (const std::exception& error) {
            report(error.what());
        }
    });
}

void NetworkHandler::handleDatagram(const NetworkEndpoint& sender, std::span<const uint8_t> datagram) {
    // Looked up again, since the sender may have changed standing while the datagram waited: if a
    // stranger queued two requests and the first is admitted, the second goes to the new
    // connection.
    ConnectionHandler* connection = getConnection(sender);
    if (connection == nullptr) {
        // A client talks only to its server.
        if (!server) {
            return;
        }
        connection = admit(sender, datagram);
        if (connection == nullptr) {
            return;
        }
    }
    // The datagram that got its sender admitted is also the first one the new connection handles.
    connection->handlePacket(datagram);
}

ConnectionHandler* NetworkHandler::admit(const NetworkEndpoint& sender, std::span<const uint8_t> datagram) {
    ConnectionGate::Judgement judgement =
        gate->judge(sender, datagram, connections.size(), connectionsOfAddress(sender.address), MAX_CONNECTIONS);
    switch (judgement.verdict) {
    case ConnectionGate::Verdict::REFUSE:
        // Caught around handleDatagram in receiveShared, which passes the text to report.
        throw std::runtime_error("Error. Refused a packet from " + endpointText(sender) + ": " + judgement.reason +
                                 ".");
    // The reply goes straight through the socket and no connection is made, so a peer that only
    // asks takes up no place. The null result ends handleDatagram.
    case ConnectionGate::Verdict::ANSWER: {
        std::array<uint8_t, ConnectionHandler::PACKET_SIZE> bytes;
        const uint8_t* end =
            HexEventSerializer::serializeEvent(*judgement.reply, bytes.data(), bytes.data() + bytes.size());
        socket->send(std::span<const uint8_t>(bytes.data(), static_cast<std::size_t>(end - bytes.data())), sender);
        if (judgement.versionRefused) {
            rejections->report("Rejected connection from " + sender.addressText() + ':' + std::to_string(sender.port) +
                               ", client version " + judgement.clientVersion + " does not match server version " +
                               HexVersion::getOwnVersionString());
        }
        return nullptr;
    }
    case ConnectionGate::Verdict::ADMIT: break;
    }
    std::cout << "New connection from " << sender.addressText() << ':' << sender.port << '\n' << std::flush;
    return addConnection(sender);
}

std::size_t NetworkHandler::connectionsOfAddress(uint32_t address) const {
    // Endpoints sort by address and then port, so one host's connections lie side by side between
    // ports 0 and 65535. Ports 5000, 5001 and 6000 of one address give 3.
    const auto first = endpoints.lower_bound(NetworkEndpoint{address, 0});
    const auto last = endpoints.upper_bound(NetworkEndpoint{address, 0xFFFF});
    return static_cast<std::size_t>(std::distance(first, last));
}

void NetworkHandler::report(const std::string& message) { refusals->report(message); }

void NetworkHandler::processDisconnectEvent(HexEvent* event) {
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    const auto found = connections.find(connectionId);
    // The connection may already be gone, for instance after an earlier event for the same id.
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
    // Must come before the erase, because serverAnswered is read from the connection that is about
    // to be deleted.
    if (client) {
        serverLost = true;
        serverLostReason = event->hasField(HexEvent::TEXT) ? event->getValue<std::string>(HexEvent::TEXT) : "";
        serverAnswered = found->second->isVersionAccepted();
    }
    connections.erase(found);
    // endpoints is keyed by address, so finding an id takes a scan. The loop stops after the
    // erase, which invalidates its iterator.
    for (auto it = endpoints.begin(); it != endpoints.end(); ++it) {
        if (it->second == connectionId) {
            std::cout << "Connection closed " << it->first.addressText() << ':' << it->first.port << '\n' << std::flush;
            endpoints.erase(it);
            break;
        }
    }
}

uint64_t NetworkHandler::getConnectionId() const {
    // A server, or a client without a connection, gets 0.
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
    // An id without a connection counts as no connection, so its sender is treated as unknown.
    return connection == connections.end() ? nullptr : connection->second.get();
}

// Before a start there is no socket, and the result is 0.
uint16_t NetworkHandler::getLocalPort() const { return socket ? socket->getLocalPort() : 0; }

UdpSocket::Traffic NetworkHandler::getTraffic() const { return socket ? socket->getTraffic() : UdpSocket::Traffic{}; }
