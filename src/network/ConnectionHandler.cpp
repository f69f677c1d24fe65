#include "network/ConnectionHandler.h"

#include "Diagnostics.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "events/SubscriptionLabel.h"
#include "network/HexVersion.h"
#include "network/PeerEventCheck.h"
#include "network/RemoteActionHandler.h"
#include "network/UdpSocket.h"
#include "HexIdMaker.h"

#include <array>
#include <iostream>
#include <stdexcept>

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

void ConnectionHandler::transmitEvent(HexEvent* event) {
    ++lastSentNumber;
    const uint32_t number = lastSentNumber;
    event->setField(HexEvent::COUNT, &number, sizeof(number));
    std::array<uint8_t, PACKET_SIZE> buffer;
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
    socket->send(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(end - buffer.data())), peer);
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
    std::unique_ptr<HexEvent> event;
    HexEventSerializer::unserializeEvent(event, packet.data(), packet.data() + packet.size());
    const std::string problem = server ? PeerEventCheck::checkFromClient(*event, world ? static_cast<int32_t>(world->getSize()) : 0)
                                       : PeerEventCheck::checkFromServer(*event);
    if (!problem.empty()) {
        throw std::runtime_error("Error. Refused a packet from " + peer.addressText() + ':' + std::to_string(peer.port) +
                                 ": " + problem + ".");
    }
    handleRemoteEvent(std::move(event));
    updateTimeout();
}

void ConnectionHandler::handleRemoteEvent(std::unique_ptr<HexEvent> event) {
    const auto type = static_cast<HexEvent::EventType>(event->getValue<uint32_t>(HexEvent::TYPE));
    const auto number = event->getValue<uint32_t>(HexEvent::COUNT);
    if (static_cast<uint32_t>(lastReceivedNumber + 1) != number && mayReportGap()) {
        std::cout << "lost packet: " << static_cast<int32_t>(lastReceivedNumber) << " -> "
                  << static_cast<int32_t>(number) << '\n'
                  << std::flush;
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
    mainSubscriptions.clear();
    heartbeatSubscription.reset();
    DiagnosticLine::warning("ConnectionHandler", __LINE__)
        << "Server rejected the connection, server version " << HexVersion::getVersionString(major, minor, patch)
        << " does not match client version " << HexVersion::getOwnVersionString();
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

void ConnectionHandler::sendDisconnectEvent() { transmitEvent(HexEvent::makeDisconnectEvent(connectionId).get()); }

// ---------------------------------------------------------------- server lists

void ConnectionHandler::subscribeToServerEvents() {
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    mainSubscriptions.push_back(EventHandler::subscribeToEvent(HexEvent::PAUSE_GAME_EVENT, transmit, subscriptionLabel()));
    mainSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    mainSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_SETUP_REQUEST_EVENT, [this](HexEvent* event) { processCreatureSetupRequestEvent(event); },
        subscriptionLabel()));
    mainSubscriptions.push_back(
        EventHandler::subscribeToEvent(HexEvent::CREATURE_MASTER_CHANGED_EVENT, transmit, subscriptionLabel()));
}

void ConnectionHandler::processCreatureControlEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) != connectionId) {
        return;
    }
    controlledCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    transmitFromBus(event);
}

void ConnectionHandler::processCreatureSetupRequestEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) == connectionId) {
        transmitFromBus(event);
    }
}

// ---------------------------------------------------------------- answers

bool ConnectionHandler::answerRequest(const HexEvent& request) {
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
    case HexEvent::CREATURE_INFO_REQUEST_EVENT:
    case HexEvent::TILE_INFO_REQUEST_EVENT:
    case HexEvent::COLUMN_INFO_REQUEST_EVENT:
    case HexEvent::ITEM_INFO_REQUEST_EVENT:
    case HexEvent::CONTAINER_INFO_REQUEST_EVENT:
    case HexEvent::ABILITY_INFO_REQUEST_EVENT:
    case HexEvent::BEHAVIOR_INFO_REQUEST_EVENT:
    case HexEvent::GRAPHICS_INFO_REQUEST_EVENT:
    case HexEvent::ATTACK_STAT_REQUEST_EVENT:
    case HexEvent::DICE_BONUS_INFO_REQUEST_EVENT:
        // Information requests go nowhere but to this connection; those of
        // objects this server does not describe yet get no answer, as an id
        // it does not hold gets none.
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
    send(HexEvent::TICK_REQUEST_EVENT);
    send(HexEvent::PAUSE_GAME_REQUEST_EVENT);
    send(HexEvent::TERRAIN_SIZE_REQUEST_EVENT);
    send(HexEvent::WORLD_INFO_REQUEST_EVENT);
    send(HexEvent::CREATURE_MOVE_REQUEST_EVENT);
    send(HexEvent::CREATURE_PATH_MOVE_REQUEST);
    send(HexEvent::CREATURE_ROTATE_REQUEST_EVENT);
    send(HexEvent::CREATURE_STOP_REQUEST_EVENT);
    miss(HexEvent::CREATURE_INVALID_EVENT, &ConnectionHandler::processCreatureInvalidEvent);
    send(HexEvent::CREATURE_INFO_REQUEST_EVENT);
    send(HexEvent::CREATURE_CONTROL_REQUEST_EVENT);
    send(HexEvent::PROFILE_SETUP_REQUEST_EVENT);
    miss(HexEvent::TILE_INVALID_EVENT, &ConnectionHandler::processTileInvalidEvent);
    send(HexEvent::TILE_INFO_REQUEST_EVENT);
    send(HexEvent::COLUMN_INFO_REQUEST_EVENT);
    miss(HexEvent::CONTAINER_INVALID_EVENT, &ConnectionHandler::processContainerInvalidEvent);
    send(HexEvent::CONTAINER_INFO_REQUEST_EVENT);
    miss(HexEvent::ITEM_INVALID_EVENT, &ConnectionHandler::processItemInvalidEvent);
    send(HexEvent::ITEM_INFO_REQUEST_EVENT);
    send(HexEvent::ITEM_DRAG_REQUEST_EVENT);
    send(HexEvent::ITEM_DROP_REQUEST_EVENT);
    send(HexEvent::ITEM_PICK_REQUEST_EVENT);
    send(HexEvent::ITEM_SWAP_REQUEST_EVENT);
    send(HexEvent::ITEM_USE_REQUEST_EVENT);
    send(HexEvent::OPEN_CONTAINER_REQUEST_EVENT);
    send(HexEvent::TILE_USE_REQUEST_EVENT);
    send(HexEvent::TARGET_REQUEST_EVENT);
    miss(HexEvent::ABILITY_INVALID_EVENT, &ConnectionHandler::processAbilityInvalidEvent);
    send(HexEvent::ABILITY_INFO_REQUEST_EVENT);
    send(HexEvent::ABILITY_USE_REQUEST_EVENT);
    miss(HexEvent::STRING_INVALID_EVENT, &ConnectionHandler::processStringInvalidEvent);
    send(HexEvent::STRING_INFO_REQUEST_EVENT);
    send(HexEvent::ATTACK_STAT_REQUEST_EVENT);
    miss(HexEvent::DICE_BONUS_INVALID_EVENT, &ConnectionHandler::processDiceBonusInvalidEvent);
    send(HexEvent::DICE_BONUS_INFO_REQUEST_EVENT);
    send(HexEvent::BEHAVIOR_INFO_REQUEST_EVENT);
    send(HexEvent::CRAFT_REQUEST_EVENT);
    send(HexEvent::CHAT_MESSAGE_REQUEST_EVENT);
    send(HexEvent::DISCONNECT_REQUEST_EVENT);
    miss(HexEvent::GRAPHICS_INVALID_EVENT, &ConnectionHandler::processGraphicsInvalidEvent);
    send(HexEvent::GRAPHICS_INFO_REQUEST_EVENT);
    send(HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT);
    send(HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT);
    send(HexEvent::ACTIVE_WEAPON_REQUEST_EVENT);
    send(HexEvent::RENAME_CREATURE_REQUEST_EVENT);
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
