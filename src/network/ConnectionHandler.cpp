#include "network/ConnectionHandler.h"

#include "HexIdMaker.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/SubscriptionLabel.h"
#include "network/LinkProof.h"
#include "network/PeerEventCheck.h"
#include "network/PeerRequestCheck.h"
#include "network/RemoteActionHandler.h"
#include "network/UdpSocket.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>
#include <stdexcept>

ConnectionHandler::ConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket, HexWorld* world,
                                     RemoteActionHandler* remoteActionHandler)
    : world(world), connectionId(HexIdMaker::getInstance()->getUniqueId()),
      openedTime(std::chrono::steady_clock::now()), peer(peer), socket(std::move(socket)),
      remoteActionHandler(remoteActionHandler) {
    updateTimeout();
}

ConnectionHandler::~ConnectionHandler() = default;

// ---------------------------------------------------------------- packets

void ConnectionHandler::transmitEvent(HexEvent* event) { transmit(event, false); }

void ConnectionHandler::transmit(HexEvent* event, bool now) {
    ++lastSentNumber;
    const uint32_t number = lastSentNumber;
    event->setField(HexEvent::COUNT, &number, sizeof(number));
    std::array<uint8_t, PACKET_SIZE> buffer;
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
    std::size_t length = static_cast<std::size_t>(end - buffer.data());
    // The verdict tells the key itself; every other datagram proves it.
    if (proofKey && event->getType() != HexEvent::VERSION_CHECK_EVENT) {
        length = LinkProof::append(buffer, length, *proofKey);
    }
    const std::span<const uint8_t> datagram(buffer.data(), length);
    noteNumbered(number, *event, datagram.size());
    if (now) {
        socket->send(datagram, peer);
    } else {
        sendOrQueue(datagram);
    }
}

// ---------------------------------------------------------------- pacing

bool ConnectionHandler::takeSendShare() {
    const uint32_t steadyTick = TickHandler::getInstance()->getSteadyTick();
    if (steadyTick != shareTick) {
        shareTick = steadyTick;
        sentInTick = 0;
    }
    if (sentInTick >= PACKETS_PER_TICK) {
        return false;
    }
    ++sentInTick;
    return true;
}

void ConnectionHandler::sendOrQueue(std::span<const uint8_t> datagram) {
    if (outgoingLengths.empty() && takeSendShare()) {
        socket->send(datagram, peer);
        return;
    }
    const std::size_t cost = datagram.size() + QUEUED_ENTRY_COST;
    if (outgoingCost + cost > MAX_QUEUED_BYTES) {
        ++droppedPackets;
        return;
    }
    outgoing.insert(outgoing.end(), datagram.begin(), datagram.end());
    outgoingLengths.push_back(static_cast<uint16_t>(datagram.size()));
    outgoingCost += cost;
}

void ConnectionHandler::sendQueuedPackets() {
    std::array<uint8_t, PACKET_SIZE> datagram;
    while (!outgoingLengths.empty() && takeSendShare()) {
        // Off the queue first: a datagram the socket refuses is not tried forever.
        const std::size_t length = outgoingLengths.front();
        outgoingLengths.pop_front();
        std::copy_n(outgoing.begin(), length, datagram.begin());
        outgoing.erase(outgoing.begin(), outgoing.begin() + static_cast<std::ptrdiff_t>(length));
        outgoingCost -= length + QUEUED_ENTRY_COST;
        socket->send(std::span<const uint8_t>(datagram.data(), length), peer);
    }
}

void ConnectionHandler::transmitFromBus(HexEvent* event) {
    try {
        transmitEvent(event);
    } catch (const std::exception& error) {
        std::cerr << error.what() << " (an event of type " << static_cast<uint32_t>(event->getType())
                  << " was not sent to " << peer.addressText() << ':' << peer.port << ")\n";
    }
}

std::optional<uint32_t> ConnectionHandler::kindOf(std::span<const uint8_t> datagram) {
    if (datagram.empty() || !PeerEventCheck::checkPacketKeys(datagram).empty()) {
        return std::nullopt;
    }
    try {
        std::unique_ptr<HexEvent> event;
        HexEventSerializer::unserializeEvent(event, datagram.data(), datagram.data() + datagram.size());
        if (!event->hasField(HexEvent::TYPE)) {
            return std::nullopt;
        }
        return event->getValue<uint32_t>(HexEvent::TYPE);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ConnectionHandler::handlePacket(std::span<const uint8_t> packet) {
    std::array<uint8_t, PACKET_SIZE> unproven;
    if (proofKey) {
        // Before anything else: what a stranger sends in the peer's name
        // must not move a number, nor refresh the time-out.
        const std::optional<uint64_t> key = LinkProof::read(packet);
        if (!key || *key != *proofKey) {
            // What the peer sent bare before the verdict reached it may come
            // now; a proof of another key never comes from the peer.
            if (!key && passesUnproven(packet)) {
                return;
            }
            throw std::runtime_error("Error. Refused a packet from " + peer.addressText() + ':' +
                                     std::to_string(peer.port) + ": " +
                                     (key ? "it proves another link" : "it does not prove its link") + ".");
        }
        packet = LinkProof::strip(packet, unproven);
    }
    // Only the bytes that arrived are read: a declared length past them is a
    // short packet, never a read of an earlier datagram's leftovers.
    std::string problem = PeerEventCheck::checkPacketKeys(packet);
    std::unique_ptr<HexEvent> event;
    if (problem.empty()) {
        HexEventSerializer::unserializeEvent(event, packet.data(), packet.data() + packet.size());
        problem = checkPeerEvent(*event);
    }
    if (!problem.empty()) {
        throw std::runtime_error("Error. Refused a packet from " + peer.addressText() + ':' +
                                 std::to_string(peer.port) + ": " + problem + ".");
    }
    bool heard = true;
    try {
        if (!takeOutOfBand(*event)) {
            heard = handleRemoteEvent(std::move(event));
        }
    } catch (const PeerRequestCheck::Refused& refusal) {
        throw std::runtime_error("Error. Refused a packet from " + peer.addressText() + ':' +
                                 std::to_string(peer.port) + ": " + refusal.what() + ".");
    }
    // A second copy of a datagram says nothing of the peer's being there:
    // replayed, it would keep a link alive whose client is gone.
    if (heard) {
        lastHeardTime = std::chrono::steady_clock::now();
        updateTimeout();
    }
}

bool ConnectionHandler::handleRemoteEvent(std::unique_ptr<HexEvent> event) {
    const auto type = static_cast<HexEvent::EventType>(event->getValue<uint32_t>(HexEvent::TYPE));
    const auto number = event->getValue<uint32_t>(HexEvent::COUNT);
    switch (received.classify(number)) {
    case ReceivedNumbers::Arrival::NEXT: break;
    case ReceivedNumbers::Arrival::AHEAD: onSequenceGap(received.highest(), number); break;
    case ReceivedNumbers::Arrival::LATE:
        // Marked received first: a second copy of it is never weighed again.
        received.take(number);
        if (!takesLate(*event, number)) {
            return true;
        }
        break;
    case ReceivedNumbers::Arrival::DOUBLE:
    case ReceivedNumbers::Arrival::STALE: return false;
    case ReceivedNumbers::Arrival::FAR_AHEAD:
        throw PeerRequestCheck::Refused("it is numbered " + std::to_string(number) + ", far past the last, " +
                                        std::to_string(received.highest()));
    }
    received.take(number);
    onTaken(*event, number);

    if (!hears(*event)) {
        return true;
    }
    switch (type) {
    case HexEvent::PROFILE_SETUP_REQUEST_EVENT:
    case HexEvent::CREATURE_CONTROL_REQUEST_EVENT:
        // A client speaks only for its own connection, whatever id it sent.
        event->setField(HexEvent::CONNECTION_ID, &connectionId, sizeof(connectionId));
        break;
    case HexEvent::DISCONNECT_REQUEST_EVENT:
        event->setField(HexEvent::CONNECTION_ID, &connectionId, sizeof(connectionId));
        sendDisconnectEvent();
        break;
    default: break;
    }
    if (handleOwnEvent(*event)) {
        return true;
    }
    remoteActionHandler->processEvent(std::move(event), controlledCreatureId);
    return true;
}

void ConnectionHandler::reportGap(uint32_t last, uint32_t number) {
    // A lossy link drops datagrams all along, and a peer that numbers at
    // random makes every datagram a gap: neither may turn each into a line.
    const uint32_t steadyTick = TickHandler::getInstance()->getSteadyTick();
    const bool inBurst = gapSeen && steadyTick - lastGapSteadyTick <= GAP_BURST_QUIET_STEADY_TICKS &&
                         steadyTick - gapLineSteadyTick < GAP_BURST_LONGEST_STEADY_TICKS;
    gapSeen = true;
    lastGapSteadyTick = steadyTick;
    if (inBurst) {
        ++gapsPassedOver;
        return;
    }
    std::cout << "lost packet: " << static_cast<int32_t>(last) << " -> " << static_cast<int32_t>(number);
    if (gapsPassedOver > 0) {
        std::cout << " (" << gapsPassedOver << " more gaps since the last line)";
    }
    std::cout << '\n' << std::flush;
    gapLineSteadyTick = steadyTick;
    gapsPassedOver = 0;
}

// ---------------------------------------------------------------- time-out

void ConnectionHandler::updateTimeout() {
    const uint32_t candidate = TickHandler::getInstance()->getTick() + TIMEOUT_TICKS;
    if (static_cast<uint32_t>(candidate - timeoutTick) <= TIMEOUT_MOVE_TICKS) {
        return;
    }
    timeoutTick = candidate;
    timeoutSubscription = EventHandler::subscribeToTickEvent(
        candidate, [this](HexEvent*) { processTimeoutTickEvent(); }, subscriptionLabel());
}

void ConnectionHandler::processTimeoutTickEvent() {
    // The deadline counts game ticks, so that a pause never ends a
    // connection. But a server that fell behind the clock runs its missed
    // ticks back to back, and a client steps its clock to the server's: a
    // thousand game ticks then pass in a second or less, between two
    // heartbeats of a peer that is alive. Such a peer gets a new deadline.
    if (std::chrono::steady_clock::now() - lastHeardTime < timeoutKeepTime) {
        updateTimeout();
        return;
    }
    if (dropsUnacceptedPeer()) {
        EventHandler::addEvent(HexEvent::makeDisconnectEvent(connectionId));
        return;
    }
    // As if the peer had asked to leave; numbered so that no gap is reported.
    std::unique_ptr<HexEvent> request = HexEvent::makeDisconnectRequestEvent(connectionId);
    const uint32_t number = received.highest() + 1;
    request->setField(HexEvent::COUNT, &number, sizeof(number));
    handleRemoteEvent(std::move(request));
}

void ConnectionHandler::sendDisconnectEvent(const std::string& reason) {
    // The link ends: what still waits for its share would never go.
    outgoing.clear();
    outgoingLengths.clear();
    outgoingCost = 0;
    std::unique_ptr<HexEvent> disconnect = HexEvent::makeDisconnectEvent(connectionId);
    if (!reason.empty()) {
        disconnect->addValue(HexEvent::TEXT, reason);
    }
    // Past the tick's share: the connection is deleted before the next tick.
    transmit(disconnect.get(), true);
}
