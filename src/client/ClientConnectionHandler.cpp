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
#include "network/SentPacketLog.h"
#include "terrain/HexTerrain.h"

ClientConnectionHandler::ClientConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket,
                                                 HexWorld* world, RemoteActionHandler* remoteActionHandler)
    : ConnectionHandler(peer, std::move(socket), world, remoteActionHandler) {
    subscribeToClientEvents();
    subscribeToHeartbeatTick();
    heartbeatClockSubscription = EventHandler::subscribeToEvent(
        HexEvent::STEADY_TICK_EVENT,
        [this](HexEvent*) {
            if (std::chrono::steady_clock::now() - lastHeartbeatTime >= heartbeatTime) processHeartbeatTickEvent();
            if (!missing.empty()) nameOverdueGaps();
            if (!lostRequests.empty()) repeatLostRequests();
        },
        subscriptionLabel());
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
    if (!provesLink() && event.hasField(HexEvent::LINK_KEY) && event.getType() != HexEvent::VERSION_CHECK_EVENT) {
        // The server's news after its verdict, come before it on a late link:
        // its proof cannot be told from a forger's yet. Passed over, its
        // number stays missing and is asked for once the verdict is here.
        return true;
    }
    if (!ConnectionGate::isTicket(event)) {
        return false;
    }
    answerTicket(ConnectionGate::getTicket(event));
    return true;
}

bool ClientConnectionHandler::passesUnproven(std::span<const uint8_t> datagram) {
    // Copies of the handshake's answers (a ticket, the verdict) that a late
    // link delivers after the verdict are passed over; nothing else comes
    // from the server without the key.
    return kindOf(datagram) == HexEvent::VERSION_CHECK_EVENT;
}

bool ClientConnectionHandler::handleOwnEvent(HexEvent& event) {
    switch (event.getType()) {
    case HexEvent::VERSION_CHECK_EVENT: processVersionCheckEvent(&event); return true;
    case HexEvent::VERSION_CHECK_REQUEST_EVENT: return true; // only a server answers a version request
    case HexEvent::DISCONNECT_EVENT: adoptServerDisconnect(event); return false;
    default: noteArrival(event); return false;
    }
}

void ClientConnectionHandler::processVersionCheckEvent(HexEvent* event) {
    if (versionAccepted || versionRejected) {
        return;
    }
    if (event->getValue<bool>(HexEvent::VERSION_ACCEPTED)) {
        versionAccepted = true;
        if (event->hasField(HexEvent::LINK_KEY)) {
            linkKey = event->getValue<uint64_t>(HexEvent::LINK_KEY);
            // Everything after the verdict proves the link both ways.
            beginProof(linkKey);
        }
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
    heartbeatClockSubscription.reset();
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
    // The next beat is due 100 steady ticks or a second from now, whichever comes first.
    lastHeartbeatTime = std::chrono::steady_clock::now();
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
    // Until the server hands this client its creature, the windows ask for
    // creature 0; the server would refuse each such request with a line.
    auto transmitForACreature = [this](HexEvent* event) {
        if (!event->hasField(HexEvent::CREATURE_ID) || event->getValue<uint64_t>(HexEvent::CREATURE_ID) != 0) {
            transmitFromBus(event);
        }
    };
    // Every request the server takes from a client, but the handshake the
    // connection sends itself.
    for (const ClientRequests::Row& row : ClientRequests::rows()) {
        if (!ClientRequests::isMirroredByClient(row)) {
            continue;
        }
        if (ClientRequests::speaksForOwnCreature(row)) {
            mainSubscriptions.push_back(
                EventHandler::subscribeToEvent(row.type, transmitForACreature, subscriptionLabel()));
        } else {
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
}

void ClientConnectionHandler::askFor(RequestPacing& pacing, uint64_t id, std::unique_ptr<HexEvent> request) {
    // Steady ticks: the game tick follows the server's and may jump or stand still.
    if (pacing.shouldAsk(id, TickHandler::getInstance()->getSteadyTick())) {
        EventHandler::addEvent(std::move(request));
    }
}

void ClientConnectionHandler::noteArrival(const HexEvent& event) {
    const auto arrived = [&event](RequestPacing& pacing, HexEvent::DataType field) {
        if (event.hasField(field)) {
            pacing.answered(event.getValue<uint64_t>(field), TickHandler::getInstance()->getSteadyTick());
        }
    };
    switch (event.getType()) {
    case HexEvent::CREATURE_INFO_EVENT: arrived(creatureRequests, HexEvent::CREATURE_ID); break;
    case HexEvent::CONTAINER_INFO_EVENT: arrived(containerRequests, HexEvent::CONTAINER_ID); break;
    case HexEvent::ITEM_INFO_EVENT: arrived(itemRequests, HexEvent::ITEM_ID); break;
    case HexEvent::ABILITY_INFO_EVENT: arrived(abilityRequests, HexEvent::ABILITY_ID); break;
    case HexEvent::STRING_INFO_EVENT: arrived(stringRequests, HexEvent::STRING_ID); break;
    case HexEvent::DICE_BONUS_INFO_EVENT: arrived(diceBonusRequests, HexEvent::DICE_BONUS_ID); break;
    case HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT: arrived(graphicsRequests, HexEvent::GRAPHICS_ID); break;
    default: break;
    }
}

void ClientConnectionHandler::onSequenceGap(uint32_t last, uint32_t number) {
    // The server sends again the present state of what the lost datagrams
    // carried, as long as it remembers them; a gap longer than the server's
    // memory can only be mended by asking for the whole area again.
    const uint32_t lost = number - last - 1;
    if (!versionAccepted || lost >= SentPacketLog::CAPACITY || missing.size() + lost > SentPacketLog::CAPACITY) {
        reportGap(last, number);
        letMissesAskAgain();
        if (versionAccepted) callGapHandler();
        return;
    }
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    for (uint32_t skipped = last + 1; skipped != number; ++skipped) {
        missing.emplace(skipped, now);
    }
}

bool ClientConnectionHandler::takesLate(const HexEvent& event, uint32_t number) {
    if (!recency.admitsLate(event, number)) {
        // Overtaken: it stays missing, and its present state is asked for;
        // but a step holds nothing newer news of its creature (a later step
        // or record, which places it, or its leaving) does not replace.
        if (event.getType() == HexEvent::CREATURE_START_MOVE_EVENT) {
            missing.erase(number);
        }
        return false;
    }
    missing.erase(number);
    return true;
}

void ClientConnectionHandler::onTaken(const HexEvent& event, uint32_t number) {
    recency.note(event, number, number - ReceivedNumbers::WINDOW);
}

void ClientConnectionHandler::nameOverdueGaps() {
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    const auto overdue = [now](const auto& entry) { return now - entry.second >= LATE_WAIT_STEADY_TICKS; };
    bool named = false;
    for (auto at = missing.begin(); at != missing.end();) {
        if (!overdue(*at)) {
            ++at;
            continue;
        }
        const uint32_t first = at->first;
        uint32_t amount = 0;
        while (at != missing.end() && at->first == first + amount && overdue(*at)) {
            ++amount;
            at = missing.erase(at);
        }
        reportGap(first - 1, first + amount);
        if (lostRequests.size() < MAX_LOST_REQUESTS_WAITING) {
            askForLost(first, amount);
        } else {
            callGapHandler();
        }
        named = true;
    }
    if (named) {
        letMissesAskAgain();
    }
}

void ClientConnectionHandler::letMissesAskAgain() {
    // A request or its answer may be among what was lost.
    for (RequestPacing* pacing : {&creatureRequests, &containerRequests, &itemRequests, &abilityRequests,
                                  &stringRequests, &diceBonusRequests, &graphicsRequests}) {
        pacing->gapSeen();
    }
}

void ClientConnectionHandler::askForLost(uint32_t first, uint32_t amount) {
    transmitEvent(HexEvent::makeLostPacketsRequestEvent(first, amount, linkKey).get());
    lostRequests.push_back({first, amount, TickHandler::getInstance()->getSteadyTick(), 0});
}

void ClientConnectionHandler::repeatLostRequests() {
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    for (LostRequest& request : lostRequests) {
        if (request.repeats < LOST_REQUEST_REPEATS.size() &&
            now - request.sentSteadyTick >= LOST_REQUEST_REPEATS[request.repeats]) {
            ++request.repeats;
            transmitEvent(HexEvent::makeLostPacketsRequestEvent(request.first, request.amount, linkKey).get());
        }
    }
    while (!lostRequests.empty() && lostRequests.front().repeats >= LOST_REQUEST_REPEATS.size()) {
        lostRequests.pop_front();
    }
}

std::size_t ClientConnectionHandler::unansweredRequestCount() const {
    std::size_t count = 0;
    for (const RequestPacing* pacing : {&creatureRequests, &containerRequests, &itemRequests, &abilityRequests,
                                        &stringRequests, &diceBonusRequests, &graphicsRequests}) {
        count += pacing->unansweredCount();
    }
    return count;
}

void ClientConnectionHandler::processCreatureInvalidEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    askFor(creatureRequests, creatureId, HexEvent::makeCreatureInfoRequestEvent(creatureId));
}

void ClientConnectionHandler::processTileInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeTileInfoRequestEvent(event->getValue<HexCoord>(HexEvent::POS)));
}

void ClientConnectionHandler::processContainerInvalidEvent(HexEvent* event) {
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    askFor(containerRequests, containerId, HexEvent::makeContainerInfoRequestEvent(containerId));
}

void ClientConnectionHandler::processItemInvalidEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    askFor(itemRequests, itemId, HexEvent::makeItemInfoRequestEvent(itemId));
}

void ClientConnectionHandler::processAbilityInvalidEvent(HexEvent* event) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    askFor(abilityRequests, abilityId, HexEvent::makeAbilityInfoRequestEvent(abilityId));
}

void ClientConnectionHandler::processStringInvalidEvent(HexEvent* event) {
    const auto stringId = event->getValue<uint64_t>(HexEvent::STRING_ID);
    askFor(stringRequests, stringId, HexEvent::makeStringInfoRequestEvent(stringId));
}

void ClientConnectionHandler::processDiceBonusInvalidEvent(HexEvent* event) {
    const auto bonusId = event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID);
    askFor(diceBonusRequests, bonusId, HexEvent::makeDiceBonusInfoRequestEvent(bonusId));
}

void ClientConnectionHandler::processGraphicsInvalidEvent(HexEvent* event) {
    const auto graphicsId = event->getValue<uint64_t>(HexEvent::GRAPHICS_ID);
    askFor(graphicsRequests, graphicsId, HexEvent::makeGraphicsInfoRequestEvent(graphicsId));
}
