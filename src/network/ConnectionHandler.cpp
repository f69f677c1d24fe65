#include "network/ConnectionHandler.h"

#include "Diagnostics.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/SubscriptionLabel.h"
#include "network/ClientRequests.h"
#include "network/ConnectionGate.h"
#include "network/HexVersion.h"
#include "network/PeerEventCheck.h"
#include "network/PeerRequestCheck.h"
#include "network/RemoteActionHandler.h"
#include "network/UdpSocket.h"
#include "HexIdMaker.h"
#include "HexDebugManager.h"
#include "abilities/HexAbility.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <array>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace {
// The requests of a client's log-in sequence, answered before log-in.
bool isLogInRequest(HexEvent::EventType type) {
    return type == HexEvent::TICK_REQUEST_EVENT || type == HexEvent::TERRAIN_SIZE_REQUEST_EVENT ||
           type == HexEvent::WORLD_INFO_REQUEST_EVENT;
}

// A request the connection answers itself (ClientRequests marks them).
bool isInformationRequest(HexEvent::EventType type) {
    const ClientRequests::Row* row = ClientRequests::find(type);
    return row != nullptr && row->check == ClientRequests::Check::ANSWERED;
}

} // namespace

ConnectionHandler::ConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket, bool isServer,
                                     HexWorld* world, RemoteActionHandler* remoteActionHandler)
    : connectionId(HexIdMaker::getInstance()->getUniqueId()), peer(peer), socket(std::move(socket)),
      server(isServer), world(world), remoteActionHandler(remoteActionHandler) {
    if (!server) {
        subscribeToClientEvents();
        subscribeToHeartbeatTick();
        transmitEvent(HexEvent::makeVersionCheckRequestEvent().get());
    }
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
    const std::span<const uint8_t> datagram(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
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
    if (outgoing.empty() && takeSendShare()) {
        socket->send(datagram, peer);
        return;
    }
    if (outgoingBytes + datagram.size() > MAX_QUEUED_BYTES) {
        ++droppedPackets;
        return;
    }
    outgoing.emplace_back(datagram.begin(), datagram.end());
    outgoingBytes += datagram.size();
}

void ConnectionHandler::sendQueuedPackets() {
    while (!outgoing.empty() && takeSendShare()) {
        // Off the queue first: a datagram the socket refuses is not tried forever.
        const std::vector<uint8_t> datagram = std::move(outgoing.front());
        outgoing.pop_front();
        outgoingBytes -= datagram.size();
        socket->send(datagram, peer);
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

void ConnectionHandler::handlePacket(std::span<const uint8_t> packet) {
    // Only the bytes that arrived are read: a declared length past them is a
    // short packet, never a read of an earlier datagram's leftovers.
    std::string problem = PeerEventCheck::checkPacketKeys(packet);
    std::unique_ptr<HexEvent> event;
    if (problem.empty()) {
        HexEventSerializer::unserializeEvent(event, packet.data(), packet.data() + packet.size());
        problem = server ? PeerEventCheck::checkFromClient(*event, world ? static_cast<int32_t>(world->getSize()) : 0)
                         : PeerEventCheck::checkFromServer(*event, clientTerrainSize());
    }
    if (!problem.empty()) {
        throw std::runtime_error("Error. Refused a packet from " + peer.addressText() + ':' + std::to_string(peer.port) +
                                 ": " + problem + ".");
    }
    try {
        if (!server && ConnectionGate::isTicket(*event)) {
            answerTicket(ConnectionGate::getTicket(*event));
        } else {
            handleRemoteEvent(std::move(event));
        }
    } catch (const PeerRequestCheck::Refused& refusal) {
        throw std::runtime_error("Error. Refused a packet from " + peer.addressText() + ':' +
                                 std::to_string(peer.port) + ": " + refusal.what() + ".");
    }
    lastHeardTime = std::chrono::steady_clock::now();
    updateTimeout();
}

int32_t ConnectionHandler::clientTerrainSize() const {
    // The copy's terrain, sized by the server's answer: a cell outside it
    // could not be held, and would reach the coordinate arithmetic unbounded.
    const HexTerrain* terrain = world ? world->getTerrain() : nullptr;
    return terrain ? terrain->getSize().q : 0;
}

void ConnectionHandler::handleRemoteEvent(std::unique_ptr<HexEvent> event) {
    const auto type = static_cast<HexEvent::EventType>(event->getValue<uint32_t>(HexEvent::TYPE));
    const auto number = event->getValue<uint32_t>(HexEvent::COUNT);
    if (static_cast<uint32_t>(lastReceivedNumber + 1) != number) {
        if (mayReportGap()) {
            std::cout << "lost packet: " << static_cast<int32_t>(lastReceivedNumber) << " -> "
                      << static_cast<int32_t>(number) << '\n'
                      << std::flush;
        }
        if (!server && gapHandler) {
            gapHandler();
        }
    }
    lastReceivedNumber = number;

    // Until its version is accepted a client is heard only for its version.
    if (server && !versionAccepted && type != HexEvent::VERSION_CHECK_REQUEST_EVENT) {
        return;
    }
    switch (type) {
    case HexEvent::VERSION_CHECK_REQUEST_EVENT:
        if (server) {
            processVersionCheckRequestEvent(event.get());
        }
        return;
    case HexEvent::VERSION_CHECK_EVENT:
        if (!server) {
            processVersionCheckEvent(event.get());
        }
        return;
    case HexEvent::PROFILE_SETUP_REQUEST_EVENT:
    case HexEvent::CREATURE_CONTROL_REQUEST_EVENT:
        // A client speaks only for its own connection, whatever id it sent.
        event->setField(HexEvent::CONNECTION_ID, &connectionId, sizeof(connectionId));
        break;
    case HexEvent::DISCONNECT_REQUEST_EVENT:
        event->setField(HexEvent::CONNECTION_ID, &connectionId, sizeof(connectionId));
        sendDisconnectEvent();
        break;
    case HexEvent::DISCONNECT_EVENT:
        if (!server) {
            adoptServerDisconnect(*event);
        }
        break;
    default:
        if (answerRequest(*event)) {
            return;
        }
        break;
    }
    remoteActionHandler->processEvent(std::move(event), controlledCreatureId);
}

bool ConnectionHandler::mayReportGap() {
    // A peer that numbers at random must not turn every datagram into a line.
    const uint32_t steadyTick = TickHandler::getInstance()->getSteadyTick();
    if (steadyTick != gapReportTick) {
        gapReportTick = steadyTick;
        gapReports = 0;
    }
    return gapReports++ < MAX_GAP_REPORTS_PER_TICK;
}

// ---------------------------------------------------------------- handshake

void ConnectionHandler::processVersionCheckRequestEvent(HexEvent* event) {
    const auto major = event->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER);
    const auto minor = event->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER);
    const auto patch = event->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER);
    if (HexVersion::isAccepted(major, minor, patch)) {
        transmitEvent(HexEvent::makeVersionCheckEvent(true).get());
        if (!versionAccepted) {
            versionAccepted = true;
            subscribeToServerEvents();
        }
        return;
    }
    transmitEvent(HexEvent::makeVersionCheckEvent(false).get());
    std::cout << "Rejected connection from " << peer.addressText() << ':' << peer.port << ", client version "
              << HexVersion::getVersionString(major, minor, patch) << " does not match server version "
              << HexVersion::getOwnVersionString() << '\n'
              << std::flush;
    EventHandler::addEvent(HexEvent::makeDisconnectEvent(connectionId));
}

void ConnectionHandler::processVersionCheckEvent(HexEvent* event) {
    if (versionAccepted || versionRejected) {
        return;
    }
    if (event->getValue<bool>(HexEvent::VERSION_ACCEPTED)) {
        versionAccepted = true;
        EventHandler::addEvent(HexEvent::makeNewClientConnectionEvent(connectionId));
        return;
    }
    const auto major = event->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER);
    const auto minor = event->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER);
    const auto patch = event->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER);
    versionRejected = true;
    versionRejection = "server version " + HexVersion::getVersionString(major, minor, patch) +
                       " does not match client version " + HexVersion::getOwnVersionString();
    mainSubscriptions.clear();
    heartbeatSubscription.reset();
    DiagnosticLine::warning("ConnectionHandler", __LINE__) << "Server rejected the connection, " << versionRejection;
}

void ConnectionHandler::answerTicket(uint64_t ticket) {
    if (versionAccepted || versionRejected) {
        return;
    }
    // The server makes its connection at the ticketed request, and that
    // connection counts from 1.
    lastSentNumber = 0;
    transmitEvent(ConnectionGate::makeTicketedRequest(ticket).get());
}

// ---------------------------------------------------------------- heartbeat and time-out

void ConnectionHandler::subscribeToHeartbeatTick() {
    heartbeatSubscription = EventHandler::subscribeToSteadyTickEvent(
        TickHandler::getInstance()->getSteadyTick() + HEARTBEAT_STEADY_TICKS,
        [this](HexEvent*) { processHeartbeatTickEvent(); }, subscriptionLabel());
}

void ConnectionHandler::processHeartbeatTickEvent() {
    subscribeToHeartbeatTick();
    if (!versionAccepted && !versionRejected) {
        transmitEvent(HexEvent::makeVersionCheckRequestEvent().get());
    }
    EventHandler::addEvent(HexEvent::makeTickRequestEvent());
}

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
    if (server && !versionAccepted) {
        EventHandler::addEvent(HexEvent::makeDisconnectEvent(connectionId));
        return;
    }
    // As if the peer had asked to leave; numbered so that no gap is reported.
    std::unique_ptr<HexEvent> request = HexEvent::makeDisconnectRequestEvent(connectionId);
    const uint32_t number = lastReceivedNumber + 1;
    request->setField(HexEvent::COUNT, &number, sizeof(number));
    handleRemoteEvent(std::move(request));
}

void ConnectionHandler::sendDisconnectEvent(const std::string& reason) {
    // The link ends: what still waits for its share would never go.
    outgoing.clear();
    outgoingBytes = 0;
    std::unique_ptr<HexEvent> disconnect = HexEvent::makeDisconnectEvent(connectionId);
    if (!reason.empty()) {
        disconnect->addValue(HexEvent::TEXT, reason);
    }
    // Past the tick's share: the connection is deleted before the next tick.
    transmit(disconnect.get(), true);
}

void ConnectionHandler::adoptServerDisconnect(HexEvent& event) const {
    event.setField(HexEvent::CONNECTION_ID, &connectionId, sizeof(connectionId));
}

// ---------------------------------------------------------------- server lists

void ConnectionHandler::transmitToLoggedIn(HexEvent* event) {
    if (loggedIn) {
        transmitFromBus(event);
    }
}

void ConnectionHandler::subscribeToServerEvents() {
    // The world's news goes only to a peer that has logged in.
    auto transmit = [this](HexEvent* event) { transmitToLoggedIn(event); };
    auto posFilter = [this](HexEvent* event) { transmitPosFilterEvent(event); };
    auto add = [&](HexEvent::EventType type, std::function<void(HexEvent*)> callback) {
        mainSubscriptions.push_back(EventHandler::subscribeToEvent(type, std::move(callback), subscriptionLabel()));
    };
    // The creature flush runs before the item flush on every tick.
    add(HexEvent::TICK_EVENT, [this](HexEvent*) { processFlushCreatureInfoTickEvent(); });
    add(HexEvent::TICK_EVENT, [this](HexEvent*) { processFlushItemInfoTickEvent(); });
    add(HexEvent::PAUSE_GAME_EVENT, transmit);
    add(HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); });
    add(HexEvent::CREATURE_SETUP_REQUEST_EVENT, [this](HexEvent* event) { processCreatureSetupRequestEvent(event); });
    add(HexEvent::CREATURE_MASTER_CHANGED_EVENT, transmit);
    add(HexEvent::TILE_INFO_EVENT, posFilter);
    add(HexEvent::TILE_UPDATE_EVENT, [this](HexEvent* event) { processTileUpdateEvent(event); });
    // Column information is never posted on a server's bus (a client gets it
    // only as the answer to its own request), so no subscription mirrors it.
    add(HexEvent::ITEM_INFO_EVENT, transmit);
    add(HexEvent::ITEM_PLACED_EVENT, posFilter);
    add(HexEvent::ITEM_REMOVED_EVENT, posFilter);
    add(HexEvent::ITEM_UPDATE_PROPERTY_EVENT, [this](HexEvent* event) { processItemUpdateEvent(event); });
    add(HexEvent::ITEM_DELETED_EVENT, transmit);
    add(HexEvent::CONTAINER_INFO_EVENT, transmit);
    add(HexEvent::CONTAINER_UPDATE_EVENT, posFilter);
    add(HexEvent::INVENTORY_UPDATE_EVENT, posFilter);
    add(HexEvent::CONTAINER_DELETED_EVENT, transmit);
    add(HexEvent::ABILITY_STATE_EVENT, transmit);
    add(HexEvent::VISUAL_EFFECT_PROJECTILE_EVENT, posFilter);
    add(HexEvent::TRIGGER_EFFECT_EVENT, posFilter);
}

void ConnectionHandler::processCreatureControlEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) != connectionId) {
        return;
    }
    const uint64_t previous = controlledCreatureId;
    controlledCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (previous != 0 && previous != controlledCreatureId) {
        forgetWatchedCreatures();
    }
    loggedIn = true;
    try {
        sendCreatureInfoEvent(controlledCreatureId, HexCreature::EFFECTIVE_PROPERTIES);
        sendCreatureMasterInfoEvents(controlledCreatureId);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
    transmitFromBus(event);
    subscribeToFilteredCreatureServerEvents();
}

void ConnectionHandler::processCreatureSetupRequestEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) == connectionId) {
        // A new player: it chooses its creature next, and may ask about the world meanwhile.
        loggedIn = true;
        transmitFromBus(event);
    }
}

void ConnectionHandler::subscribeToFilteredCreatureServerEvents() {
    subscribeToCreatureEvents(controlledCreatureId);
    controlledCreatureSubscriptions.clear();
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    auto add = [&](HexEvent::EventType type, std::function<void(HexEvent*)> callback) {
        controlledCreatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
            type, HexEvent::CREATURE_ID, controlledCreatureId, std::move(callback), subscriptionLabel()));
    };
    add(HexEvent::ABILITY_UPDATE_EVENT, [this](HexEvent* event) { processAbilityUpdateEvent(event); });
    for (HexEvent::EventType type :
         {HexEvent::EXPERIENCE_STAT_SCORE_EVENT, HexEvent::TARGET_SET_EVENT, HexEvent::OPEN_CONTAINER_EVENT,
          HexEvent::OPEN_CRAFTING_EVENT, HexEvent::OPEN_BOOK_EVENT, HexEvent::OPEN_RULER_EVENT,
          HexEvent::INFO_MESSAGE_EVENT}) {
        add(type, transmit);
    }
    if (world != nullptr && world->getProximityDetector() != nullptr) {
        controlledCreatureSubscriptions.push_back(world->getProximityDetector()->subscribeToCreatureProximityEvent(
            controlledCreatureId, MIRROR_RANGE, [this](HexEvent* event) { processCreatureProximityEvent(event); }));
    }
}

void ConnectionHandler::subscribeToCreatureEvents(uint64_t creatureId) {
    if (watchedCreatures.count(creatureId) != 0) {
        return;
    }
    std::vector<std::unique_ptr<EventSubscription>>& subscriptions = watchedCreatures[creatureId];
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    auto add = [&](HexEvent::EventType type, std::function<void(HexEvent*)> callback) {
        subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
            type, HexEvent::CREATURE_ID, creatureId, std::move(callback), subscriptionLabel()));
    };
    add(HexEvent::CREATURE_START_MOVE_EVENT, transmit);
    add(HexEvent::CREATURE_UPDATE_POS_EVENT, transmit);
    add(HexEvent::CREATURE_INFO_EVENT, transmit);
    add(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, [this](HexEvent* event) { processCreatureUpdateEvent(event); });
    add(HexEvent::STAT_EFFECT_UPDATE_EVENT, [this](HexEvent* event) { processStatEffectUpdateEvent(event); });
    for (HexEvent::EventType type :
         {HexEvent::DEATH_EVENT, HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_DESTROYED_EVENT,
          HexEvent::ATTACK_START_EVENT, HexEvent::DAMAGE_EVENT, HexEvent::DEFENSE_EVENT, HexEvent::ABILITY_USE_EVENT,
          HexEvent::REWARD_EXPERIENCE_EVENT, HexEvent::CHAT_MESSAGE_EVENT}) {
        add(type, transmit);
    }
}

void ConnectionHandler::unsubscribeFromCreatureEvents(uint64_t creatureId) {
    watchedCreatures.erase(creatureId);
    pendingCreatureUpdates.erase(creatureId);
}

void ConnectionHandler::forgetWatchedCreatures() {
    std::vector<uint64_t> forgotten;
    for (const auto& [creatureId, subscriptions] : watchedCreatures) {
        if (creatureId != controlledCreatureId) {
            forgotten.push_back(creatureId);
        }
    }
    for (uint64_t creatureId : forgotten) {
        unsubscribeFromCreatureEvents(creatureId);
        try {
            transmitEvent(HexEvent::makeCreatureOutOfRangeEvent(creatureId).get());
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
        }
    }
}

void ConnectionHandler::processCreatureProximityEvent(HexEvent* event) {
    const auto type = event->getType();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    try {
        if (type == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
            subscribeToCreatureEvents(creatureId);
            sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
        } else if (type == HexEvent::CREATURE_LEFT_PROXIMITY_EVENT && creatureId != controlledCreatureId) {
            unsubscribeFromCreatureEvents(creatureId);
            transmitEvent(HexEvent::makeCreatureOutOfRangeEvent(creatureId).get());
        }
    } catch (const std::exception& error) {
        // A message that cannot be sent is reported; the bus goes on.
        std::cerr << error.what() << '\n';
    }
}

void ConnectionHandler::transmitPosFilterEvent(HexEvent* event) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    if (controlledCreatureId == 0 || world == nullptr) {
        return;
    }
    const HexCoord centre = world->getCreature(controlledCreatureId)->getPos();
    const int32_t levels = centre.z > pos.z ? centre.z - pos.z : pos.z - centre.z;
    if (centre.getDistance2d(pos) + levels <= MIRROR_RANGE) {
        transmitFromBus(event);
    }
}

void ConnectionHandler::processTileUpdateEvent(HexEvent* event) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto kind = event->getValue<int32_t>(HexEvent::TILE_UPDATE_TYPE);
    if (controlledCreatureId == 0 || world == nullptr) {
        return;
    }
    // Levels are left out: a change above or below still alters what the player sees.
    if (world->getCreature(controlledCreatureId)->getPos().getDistance2d(pos) > MIRROR_RANGE) {
        return;
    }
    try {
        sendTileInfoEvent(pos);
        if (kind == static_cast<int32_t>(HexTile::NUM_ITEMS_CHANGED)) {
            sendTileItemsEvent(pos);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

void ConnectionHandler::processItemUpdateEvent(HexEvent* event) {
    if (!loggedIn) {
        return;
    }
    pendingItemUpdates.insert(event->getValue<uint64_t>(HexEvent::ITEM_ID));
}

void ConnectionHandler::processCreatureUpdateEvent(HexEvent* event) {
    pendingCreatureUpdates[event->getValue<uint64_t>(HexEvent::CREATURE_ID)].insert(
        event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
}

void ConnectionHandler::processFlushCreatureInfoTickEvent() {
    std::map<uint64_t, std::set<uint32_t>> pending;
    pending.swap(pendingCreatureUpdates);
    for (const auto& [creatureId, types] : pending) {
        for (uint32_t type : types) {
            try {
                sendCreatureInfoEvent(creatureId, type);
            } catch (const std::exception& error) {
                std::cerr << error.what() << '\n';
            }
        }
    }
}

void ConnectionHandler::processFlushItemInfoTickEvent() {
    std::set<uint64_t> pending;
    pending.swap(pendingItemUpdates);
    for (uint64_t itemId : pending) {
        try {
            sendItemInfoEvent(itemId);
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
        }
    }
}

void ConnectionHandler::processAbilityUpdateEvent(HexEvent*) {
    try {
        sendAbilitiesInfoEvent(controlledCreatureId);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

void ConnectionHandler::processStatEffectUpdateEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    try {
        sendStatEffectUpdateEvent(creatureId, effectId);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

// ---------------------------------------------------------------- answers

bool ConnectionHandler::answerRequest(const HexEvent& request) {
    if (server && !loggedIn && !isLogInRequest(request.getType())) {
        // Before log-in the world's contents are nobody's business; the
        // request is taken and dropped.
        return isInformationRequest(request.getType());
    }
    switch (request.getType()) {
    case HexEvent::TICK_REQUEST_EVENT:
        sendServerTickEvent();
        return true;
    case HexEvent::TERRAIN_SIZE_REQUEST_EVENT:
        sendTerrainSizeEvent();
        return true;
    case HexEvent::WORLD_INFO_REQUEST_EVENT:
        sendWorldInfoEvent();
        return true;
    case HexEvent::STRING_INFO_REQUEST_EVENT:
        sendStringInfoEvent(request.getValue<uint64_t>(HexEvent::STRING_ID));
        return true;
    case HexEvent::CREATURE_INFO_REQUEST_EVENT: {
        const auto creatureId = request.getValue<uint64_t>(HexEvent::CREATURE_ID);
        sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
        if (world != nullptr && world->isCreature(creatureId)) {
            for (const auto& entry : world->getCreature(creatureId)->getEffects()) {
                sendStatEffectUpdateEvent(creatureId, entry.first);
            }
            if (creatureId == controlledCreatureId) {
                sendAbilitiesInfoEvent(creatureId);
            }
        }
        return true;
    }
    case HexEvent::TILE_INFO_REQUEST_EVENT: {
        const auto pos = request.getValue<HexCoord>(HexEvent::POS);
        sendTileInfoEvent(pos);
        sendTileItemsEvent(pos);
        return true;
    }
    case HexEvent::COLUMN_INFO_REQUEST_EVENT:
        sendColumnInfoEvents(request.getValue<HexCoord2d>(HexEvent::POS2D));
        return true;
    case HexEvent::ITEM_INFO_REQUEST_EVENT:
        sendItemInfoEvent(request.getValue<uint64_t>(HexEvent::ITEM_ID));
        return true;
    case HexEvent::CONTAINER_INFO_REQUEST_EVENT:
        sendContainerInfoEvent(request.getValue<uint64_t>(HexEvent::CONTAINER_ID));
        return true;
    case HexEvent::ABILITY_INFO_REQUEST_EVENT:
        sendAbilityInfoEvent(request.getValue<uint64_t>(HexEvent::ABILITY_ID));
        return true;
    case HexEvent::BEHAVIOR_INFO_REQUEST_EVENT:
        sendBehaviorInfoEvent(request.getValue<uint64_t>(HexEvent::CREATURE_ID));
        return true;
    case HexEvent::GRAPHICS_INFO_REQUEST_EVENT:
        sendGraphicsInfoEvent(request.getValue<uint64_t>(HexEvent::GRAPHICS_ID));
        return true;
    case HexEvent::ATTACK_STAT_REQUEST_EVENT:
        sendAttackStatEvent(request.getValue<uint64_t>(HexEvent::ATTACK_STAT_ID));
        return true;
    case HexEvent::DICE_BONUS_INFO_REQUEST_EVENT:
        sendDiceBonusInfoEvent(request.getValue<uint64_t>(HexEvent::DICE_BONUS_ID));
        return true;
    default:
        return false;
    }
}

void ConnectionHandler::sendServerTickEvent() {
    const TickHandler* clock = TickHandler::getInstance();
    transmitEvent(HexEvent::makeServerTickEvent(clock->getTick(), clock->isPaused()).get());
}

void ConnectionHandler::sendTerrainSizeEvent() {
    transmitEvent(HexEvent::makeTerrainSizeEvent(world ? static_cast<int32_t>(world->getSize()) : 0).get());
}

void ConnectionHandler::sendWorldInfoEvent() {
    transmitEvent(HexEvent::makeWorldInfoEvent(world ? world->getName() : std::string(),
                                               world ? world->getWorldUid() : std::string())
                      .get());
}

void ConnectionHandler::sendStringInfoEvent(uint64_t stringId) {
    transmitEvent(HexEvent::makeStringInfoEvent(stringId, HexStringLibrary::getInstance()->getString(stringId)).get());
}

void ConnectionHandler::sendCreatureInfoEvent(uint64_t creatureId, uint32_t propertyType) {
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    const auto type = static_cast<HexCreature::PropertyType>(propertyType);
    const HexCreature* creature = world->getCreature(creatureId);
    transmitEvent(HexEvent::makeCreatureInfoEvent(creatureId, creature->getPos(), creature->getAllProperties(type), type)
                      .get());
    sendAttackStatEvent(static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::ATTACK_ID, type))));
}

void ConnectionHandler::sendAttackStatEvent(uint64_t attackStatId) {
    if (attackStatId == 0 || world == nullptr || world->getDiceRollManager() == nullptr) {
        return;
    }
    const HexDiceRoll* roll = world->getDiceRollManager()->getRoll(attackStatId);
    if (roll != nullptr) {
        transmitEvent(HexEvent::makeAttackStatEvent(attackStatId, roll->serialize()).get());
    }
}

void ConnectionHandler::sendAbilitiesInfoEvent(uint64_t creatureId) {
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    transmitEvent(
        HexEvent::makeCreatureAbilityInfoEvent(creatureId, world->getCreature(creatureId)->getAbilities()).get());
}

void ConnectionHandler::sendStatEffectUpdateEvent(uint64_t creatureId, uint64_t effectId) {
    std::unique_ptr<HexEvent> message = HexEvent::makeStatEffectUpdateEvent(creatureId, effectId);
    const HexCreature* creature =
        world != nullptr ? world->getCreature(creatureId) : HexCreature::getInvalidCreature();
    const auto& effects = creature->getEffects();
    const auto found = effects.find(effectId);
    if (found != effects.end()) {
        const HexCreature::StatEffect& effect = found->second;
        if (effect.type == HexCreature::STAT_DICE_BONUS) {
            const auto bonusId = static_cast<uint64_t>(static_cast<int64_t>(effect.value));
            if (diceBonusesSent.count(bonusId) == 0) {
                sendDiceBonusInfoEvent(bonusId);
            }
        }
        message->addValue(HexEvent::STAT_EFFECT_TYPE, static_cast<uint32_t>(effect.type));
        message->addValue(HexEvent::STAT_EFFECT_PROPERTY, static_cast<uint32_t>(effect.property));
        message->addValue(HexEvent::STAT_EFFECT_VALUE, effect.value);
        if (effect.endTick != 0) {
            message->addValue(HexEvent::START_TICK, effect.startTick);
            message->addValue(HexEvent::END_TICK, effect.endTick);
        }
        if (effect.iconId != 0) {
            message->addValue(HexEvent::ICON_ID, effect.iconId);
            std::string description;
            if (HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
                description = descriptions->getDescription(effectId);
                if (description.empty()) {
                    description = descriptions->generateDescription(effect);
                }
            }
            // Strings are cut to their limit at a character boundary.
            message->addValue(HexEvent::DESCRIPTION, description);
        }
    }
    transmitEvent(message.get());
}

void ConnectionHandler::sendDiceBonusInfoEvent(uint64_t diceBonusId) {
    const HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    if (!bonuses->isDiceBonus(diceBonusId)) {
        return;
    }
    const HexDiceRoll* roll = bonuses->getRoll(diceBonusId);
    transmitEvent(HexEvent::makeDiceBonusInfoEvent(diceBonusId, roll != nullptr ? roll->serialize() : std::string(),
                                                   bonuses->serializeConditions(diceBonusId))
                      .get());
    diceBonusesSent.insert(diceBonusId);
}

void ConnectionHandler::sendItemInfoEvent(uint64_t itemId) {
    if (world == nullptr || !world->isItem(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    if (item->getLocationType() != HexItem::ON_TERRAIN) {
        transmitEvent(HexEvent::makeItemInfoEvent(itemId, item->getAllProperties(), item->getPosContainerId(),
                                                  static_cast<uint32_t>(item->getPosSlotNum()))
                          .get());
    } else {
        transmitEvent(HexEvent::makeItemInfoEvent(itemId, item->getAllProperties(), item->getPosTerrain()).get());
    }
    if (!item->getAbilities().empty()) {
        transmitEvent(HexEvent::makeItemAbilityInfoEvent(itemId, item->getAbilities()).get());
    }
}

void ConnectionHandler::sendContainerInfoEvent(uint64_t containerId) {
    if (world == nullptr || world->getContainerManager() == nullptr ||
        !world->getContainerManager()->isContainer(containerId)) {
        return;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    std::vector<uint64_t> slots;
    std::vector<HexContainer::ContainerSlotType> types;
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        slots.push_back(container->getItemOnSlot(slot));
        types.push_back(container->getSlotType(slot));
    }
    transmitEvent(HexEvent::makeContainerInfoEvent(containerId, slots, types).get());
}

void ConnectionHandler::sendAbilityInfoEvent(uint64_t abilityId) {
    if (world == nullptr || !world->isAbility(abilityId)) {
        return;
    }
    const HexAbility* ability = world->getAbility(abilityId);
    transmitEvent(HexEvent::makeAbilityInfoEvent(abilityId, ability->getTypeId(), ability->getTargetType(),
                                                 ability->getDelayGroup(), ability->getStaminaCost(),
                                                 ability->getManaCosts(), ability->getCooldown(),
                                                 ability->getIconId(), ability->getPreferredTargetList(),
                                                 ability->isUsableFromInventory(), ability->getDiceType(),
                                                 ability->getDiceMultiplier())
                      .get());
}

void ConnectionHandler::sendBehaviorInfoEvent(uint64_t creatureId) {
    if (world == nullptr || world->getDebugManager() == nullptr) {
        return;
    }
    transmitEvent(world->getDebugManager()->makeBehaviorInfoEvent(creatureId).get());
}

void ConnectionHandler::sendGraphicsInfoEvent(uint64_t graphicsId) {
    if (world == nullptr || world->getCustomizedSpriteHandler() == nullptr) {
        return;
    }
    const CustomizedSpriteHandler::CustomSpriteDefinition definition =
        world->getCustomizedSpriteHandler()->getCustomSpriteDefinition(graphicsId);
    if (definition.baseId == 0) {
        return;
    }
    transmitEvent(HexEvent::makeCustomGraphicsDefinitionEvent(graphicsId, definition.baseId, definition.colors).get());
}

void ConnectionHandler::sendTileInfoEvent(const HexCoord& pos) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(pos)) {
        return;
    }
    transmitEvent(HexEvent::makeTileInfoEvent(pos, world->getTerrain()->getTile(pos).getState()).get());
}

void ConnectionHandler::sendTileItemsEvent(const HexCoord& pos) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(pos)) {
        return;
    }
    const HexColumn::ItemList items = world->getTerrain()->getTile(pos).getItemsCopy();
    if (!items.empty()) {
        transmitEvent(HexEvent::makeTileItemsEvent(pos, items).get());
    }
}

void ConnectionHandler::sendTileCreatures(const HexCoord& pos) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(pos)) {
        return;
    }
    for (uint64_t creatureId : world->getTerrain()->getTile(pos).getCreaturesCopy()) {
        sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
    }
}

void ConnectionHandler::sendStatEffectsInfoEvent(uint64_t creatureId) {
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    std::vector<uint64_t> effectIds;
    for (const auto& entry : world->getCreature(creatureId)->getEffects()) {
        effectIds.push_back(entry.first);
    }
    for (uint64_t effectId : effectIds) {
        sendStatEffectUpdateEvent(creatureId, effectId);
    }
}

void ConnectionHandler::sendCreatureMasterInfoEvents(uint64_t masterId) {
    if (world == nullptr || world->getControlCreatureManager() == nullptr) {
        return;
    }
    const std::set<uint64_t> followers = world->getControlCreatureManager()->getSlaves(masterId);
    for (uint64_t followerId : followers) {
        transmitEvent(HexEvent::makeCreatureMasterChangedEvent(followerId, masterId).get());
    }
}

void ConnectionHandler::sendColumnInfoEvents(const HexCoord2d& column) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(column)) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    transmitEvent(HexEvent::makeColumnInfoEvent(column, terrain->getColumnTilesState(column)).get());
    // Bottom up, what lies and stands on each level, so that the column
    // arrives before its contents.
    for (int32_t level = 0; level < 64; ++level) {
        const HexCoord pos(column.q, column.r, level);
        const HexTile tile = terrain->getTile(pos);
        sendTileItemsEvent(pos);
        for (uint64_t creatureId : tile.getCreaturesCopy()) {
            sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
        }
        if (tile.getOverlayTypeId() != 0) {
            sendTileInfoEvent(pos);
        }
    }
}

// ---------------------------------------------------------------- client list

void ConnectionHandler::subscribeToClientEvents() {
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    auto send = [&](HexEvent::EventType type) {
        mainSubscriptions.push_back(EventHandler::subscribeToEvent(type, transmit, subscriptionLabel()));
    };
    auto miss = [&](HexEvent::EventType type, void (ConnectionHandler::*callback)(HexEvent*)) {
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
    miss(HexEvent::CREATURE_INVALID_EVENT, &ConnectionHandler::processCreatureInvalidEvent);
    miss(HexEvent::TILE_INVALID_EVENT, &ConnectionHandler::processTileInvalidEvent);
    miss(HexEvent::CONTAINER_INVALID_EVENT, &ConnectionHandler::processContainerInvalidEvent);
    miss(HexEvent::ITEM_INVALID_EVENT, &ConnectionHandler::processItemInvalidEvent);
    miss(HexEvent::ABILITY_INVALID_EVENT, &ConnectionHandler::processAbilityInvalidEvent);
    miss(HexEvent::STRING_INVALID_EVENT, &ConnectionHandler::processStringInvalidEvent);
    miss(HexEvent::DICE_BONUS_INVALID_EVENT, &ConnectionHandler::processDiceBonusInvalidEvent);
    miss(HexEvent::GRAPHICS_INVALID_EVENT, &ConnectionHandler::processGraphicsInvalidEvent);
}

bool ConnectionHandler::askedRecently(std::map<uint64_t, uint32_t>& lastRequests, uint64_t id) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    const auto it = lastRequests.find(id);
    if (it != lastRequests.end() && static_cast<uint32_t>(now - it->second) < CACHE_MISS_TICKS) {
        return true;
    }
    lastRequests[id] = now;
    return false;
}

void ConnectionHandler::processCreatureInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeCreatureInfoRequestEvent(event->getValue<uint64_t>(HexEvent::CREATURE_ID)));
}

void ConnectionHandler::processTileInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeTileInfoRequestEvent(event->getValue<HexCoord>(HexEvent::POS)));
}

void ConnectionHandler::processContainerInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(
        HexEvent::makeContainerInfoRequestEvent(event->getValue<uint64_t>(HexEvent::CONTAINER_ID)));
}

void ConnectionHandler::processItemInvalidEvent(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    if (!askedRecently(lastItemRequest, itemId)) {
        EventHandler::addEvent(HexEvent::makeItemInfoRequestEvent(itemId));
    }
}

void ConnectionHandler::processAbilityInvalidEvent(HexEvent* event) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    if (!askedRecently(lastAbilityRequest, abilityId)) {
        EventHandler::addEvent(HexEvent::makeAbilityInfoRequestEvent(abilityId));
    }
}

void ConnectionHandler::processStringInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeStringInfoRequestEvent(event->getValue<uint64_t>(HexEvent::STRING_ID)));
}

void ConnectionHandler::processDiceBonusInvalidEvent(HexEvent* event) {
    const auto bonusId = event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID);
    if (!askedRecently(lastDiceBonusRequest, bonusId)) {
        EventHandler::addEvent(HexEvent::makeDiceBonusInfoRequestEvent(bonusId));
    }
}

void ConnectionHandler::processGraphicsInvalidEvent(HexEvent* event) {
    EventHandler::addEvent(HexEvent::makeGraphicsInfoRequestEvent(event->getValue<uint64_t>(HexEvent::GRAPHICS_ID)));
}
