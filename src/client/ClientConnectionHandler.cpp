#include "client/ClientConnectionHandler.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "network/ClientRequests.h"
#include "network/ConnectionGate.h"
#include "network/HexVersion.h"
#include "network/PeerEventCheck.h"
#include "terrain/HexTerrain.h"

ClientConnectionHandler::ClientConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket,
                                                 HexWorld* world, RemoteActionHandler* remoteActionHandler)
    : ConnectionHandler(peer, std::move(socket), world, remoteActionHandler) {
    subscribeToClientEvents();
    subscribeToHeartbeatTick();
    transmitEvent(ConnectionGate::makeVersionRequest().get());
}

ClientConnectionHandler::~ClientConnectionHandler() = default;

std::unique_ptr<ConnectionHandler> ClientConnectionHandler::make(const NetworkEndpoint& peer,
                                                                 std::shared_ptr<UdpSocket> socket, HexWorld* world,
                                                                 RemoteActionHandler* remoteActionHandler) {
    return std::make_unique<ClientConnectionHandler>(peer, std::move(socket), world, remoteActionHandler);
}

std::string ClientConnectionHandler::checkPeerEvent(const HexEvent& event) const {
    return PeerEventCheck::checkFromServer(event, clientTerrainSize());
}

bool ClientConnectionHandler::takeOutOfBand(const HexEvent& event) {
    if (!ConnectionGate::isTicket(event)) {
        return false;
    }
    answerTicket(ConnectionGate::getTicket(event));
    return true;
}

bool ClientConnectionHandler::handleOwnEvent(HexEvent& event) {
    switch (event.getType()) {
    case HexEvent::VERSION_CHECK_EVENT: processVersionCheckEvent(&event); return true;
    case HexEvent::VERSION_CHECK_REQUEST_EVENT: return true; // only a server answers a version request
    case HexEvent::DISCONNECT_EVENT: adoptServerDisconnect(event); return false;
    default: return false;
    }
}

void ClientConnectionHandler::processVersionCheckEvent(HexEvent* event) {
    if (versionAccepted || versionRejected) {
        return;
    }
    if (event->getValue<bool>(HexEvent::VERSION_ACCEPTED)) {
        versionAccepted = true;
        EventHandler::addEvent(HexEvent::makeNewClientConnectionEvent(getConnectionId()));
        return;
    }
    // A refusal too short to carry the server's version (an answer to a
    // stranger is never longer than its request) still refuses.
    std::string serverVersion = "unknown";
    if (event->hasField(HexEvent::VERSION_MAJOR_NUMBER)) {
        serverVersion = HexVersion::getVersionString(event->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER),
                                                     event->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER),
                                                     event->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER));
    }
    giveUp("server version " + serverVersion + " does not match client version " + HexVersion::getOwnVersionString());
    DiagnosticLine::warning("ConnectionHandler", __LINE__) << "Server rejected the connection, " << versionRejection;
}

void ClientConnectionHandler::giveUp(std::string reason) {
    versionRejected = true;
    versionRejection = std::move(reason);
    mainSubscriptions.clear();
    heartbeatSubscription.reset();
}

void ClientConnectionHandler::answerTicket(uint64_t ticket) {
    if (versionAccepted || versionRejected || ticketAnsweredInHeartbeat) {
        return;
    }
    if (ticketsAnswered >= MAX_TICKETS_ANSWERED) {
        giveUp("it answered " + std::to_string(ticketsAnswered) +
               " version requests with a ticket and never admitted this client (it may be full)");
        return;
    }
    ++ticketsAnswered;
    ticketAnsweredInHeartbeat = true;
    // The server makes its connection at the ticketed request, and that
    // connection counts from 1.
    restartNumbering();
    transmitEvent(ConnectionGate::makeTicketedRequest(ticket).get());
}

void ClientConnectionHandler::subscribeToHeartbeatTick() {
    heartbeatSubscription = EventHandler::subscribeToSteadyTickEvent(
        TickHandler::getInstance()->getSteadyTick() + HEARTBEAT_STEADY_TICKS,
        [this](HexEvent*) { processHeartbeatTickEvent(); }, subscriptionLabel());
}

void ClientConnectionHandler::processHeartbeatTickEvent() {
    subscribeToHeartbeatTick();
    ticketAnsweredInHeartbeat = false;
    if (!versionAccepted && !versionRejected) {
        transmitEvent(ConnectionGate::makeVersionRequest().get());
    }
    EventHandler::addEvent(HexEvent::makeTickRequestEvent());
}

void ClientConnectionHandler::adoptServerDisconnect(HexEvent& event) const {
    const uint64_t id = getConnectionId();
    event.setField(HexEvent::CONNECTION_ID, &id, sizeof(id));
}

int32_t ClientConnectionHandler::clientTerrainSize() const {
    // The copy's terrain, sized by the server's answer: a cell outside it
    // could not be held, and would reach the coordinate arithmetic unbounded.
    const HexTerrain* terrain = world ? world->getTerrain() : nullptr;
    return terrain ? terrain->getSize().q : 0;
}

void ClientConnectionHandler::subscribeToClientEvents() {
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    auto send = [&](HexEvent::EventType type) {
        mainSubscriptions.push_back(EventHandler::subscribeToEvent(type, transmit, subscriptionLabel()));
    };
    auto miss = [&](HexEvent::EventType type, void (ClientConnectionHandler::*callback)(HexEvent*)) {
        mainSubscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, callback](HexEvent* event) { (this->*callback)(event); }, subscriptionLabel()));
    };
    // Every request the server takes from a client, but the handshake the
    // connection sends itself.
    for (const ClientRequests::Row& row : ClientRequests::rows()) {
        if (ClientRequests::isMirroredByClient(row)) {
            send(row.type);
        }
    }
    miss(HexEvent::CREATURE_INVALID_EVENT, &ClientConnectionHandler::processCreatureInvalidEvent);
    miss(HexEvent::TILE_INVALID_EVENT, &ClientConnectionHandler::processTileInvalidEvent);
    miss(HexEvent::CONTAINER_INVALID_EVENT, &ClientConnectionHandler::processContainerInvalidEvent);
    miss(HexEvent::ITEM_INVALID_EVENT, &ClientConnectionHandler::processItemInvalidEvent);
    miss(HexEvent::ABILITY_INVALID_EVENT, &ClientConnectionHandler::processAbilityInvalidEvent);
    miss(HexEvent::STRING_INVALID_EVENT, &ClientConnectionHandler::processStringInvalidEvent);
    miss(HexEvent::DICE_BONUS_INVALID_EVENT, &ClientConnectionHandler::processDiceBonusInvalidEvent);
    miss(HexEvent::GRAPHICS_INVALID_EVENT, &ClientConnectionHandler::processGraphicsInvalidEvent);
    miss(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT, &ClientConnectionHandler::processCustomGraphicsDefinitionEvent);
}

bool ClientConnectionHandler::askedRecently(std::map<uint64_t, uint32_t>& lastRequests, uint64_t id) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    const auto it = lastRequests.find(id);
    if (it != lastRequests.end() && static_cast<uint32_t>(now - it->second) < CACHE_MISS_TICKS) {
        return true;
    }
    lastRequests[id] = now;
    return false;
}

void ClientConnectionHandler::processCreatureInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeCreatureInfoRequestEvent(event->getValue<uint64_t>(HexEvent::CREATURE_ID)));
}

void ClientConnectionHandler::processTileInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeTileInfoRequestEvent(event->getValue<HexCoord>(HexEvent::POS)));
}

void ClientConnectionHandler::processContainerInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeContainerInfoRequestEvent(event->getValue<uint64_t>(HexEvent::CONTAINER_ID)));
}

void ClientConnectionHandler::processItemInvalidEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (!askedRecently(lastItemRequest, itemId)) {
        EventHandler::addEvent(HexEvent::makeItemInfoRequestEvent(itemId));
    }
}

void ClientConnectionHandler::processAbilityInvalidEvent(HexEvent* event) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    if (!askedRecently(lastAbilityRequest, abilityId)) {
        EventHandler::addEvent(HexEvent::makeAbilityInfoRequestEvent(abilityId));
    }
}

void ClientConnectionHandler::processStringInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeStringInfoRequestEvent(event->getValue<uint64_t>(HexEvent::STRING_ID)));
}

void ClientConnectionHandler::processDiceBonusInvalidEvent(HexEvent* event) {
    const auto bonusId = event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID);
    if (!askedRecently(lastDiceBonusRequest, bonusId)) {
        EventHandler::addEvent(HexEvent::makeDiceBonusInfoRequestEvent(bonusId));
    }
}

void ClientConnectionHandler::processGraphicsInvalidEvent(HexEvent* event) {
    const auto graphicsId = event->getValue<uint64_t>(HexEvent::GRAPHICS_ID);
    // Steady ticks: the game tick follows the server's and may jump.
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    const uint32_t wait =
        graphicsAnswered.count(graphicsId) != 0 ? GRAPHICS_REASK_STEADY_TICKS : GRAPHICS_RETRY_STEADY_TICKS;
    const auto asked = graphicsAsked.find(graphicsId);
    if (asked != graphicsAsked.end() && static_cast<uint32_t>(now - asked->second) < wait) {
        return;
    }
    graphicsAsked[graphicsId] = now;
    EventHandler::addEvent(HexEvent::makeGraphicsInfoRequestEvent(graphicsId));
}

void ClientConnectionHandler::processCustomGraphicsDefinitionEvent(HexEvent* event) {
    graphicsAnswered.insert(event->getValue<uint64_t>(HexEvent::GRAPHICS_ID));
}
