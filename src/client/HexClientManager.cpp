/*
 * Keeps the client's log-in going until it is answered. A new connection posts the opening
 * requests and raises a pending flag for three of them; the handler of each answer lowers the
 * flag, and a steady-tick subscription posts again whatever is still open. The request for a new
 * creature is held as an optional, whose presence plays the part of its flag. Each retry arms the
 * next one only while something is pending, so the chain ends by itself.
 */
#include "client/HexClientManager.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

HexClientManager::HexClientManager(HexWorld* world, std::string profileUid)
    : world(world), profileUid(std::move(profileUid)) {
    auto add = [this](HexEvent::EventType type, void (HexClientManager::*callback)(HexEvent*)) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, callback](HexEvent* event) { (this->*callback)(event); }, subscriptionLabel()));
    };
    add(HexEvent::NEW_CLIENT_CONNECTION_EVENT, &HexClientManager::processNewConnectionEvent);
    add(HexEvent::TERRAIN_SIZE_EVENT, &HexClientManager::processTerrainSizeEvent);
    add(HexEvent::WORLD_INFO_EVENT, &HexClientManager::processWorldInfoEvent);
    add(HexEvent::CREATURE_CONTROL_EVENT, &HexClientManager::processCreatureControlEvent);
    add(HexEvent::CREATURE_SETUP_REQUEST_EVENT, &HexClientManager::processCreatureSetupRequestEvent);
    add(HexEvent::CREATURE_CONTROL_REQUEST_EVENT, &HexClientManager::processCreatureControlRequestEvent);
    add(HexEvent::DISCONNECT_EVENT, &HexClientManager::processDisconnectEvent);
}

// Defined here and not in the header, where EventSubscription is only declared: destroying the
// unique_ptr members needs the complete type.
HexClientManager::~HexClientManager() = default;

// Replaces the retry already armed, so at most one is held and arming again puts it off for
// everything pending. Armed at steady tick 500 it is due at 600; a creature request at 550 moves
// that to 650.
void HexClientManager::armRetry() {
    retrySubscription = EventHandler::subscribeToSteadyTickEvent(
        TickHandler::getInstance()->getSteadyTick() + RETRY_STEADY_TICKS,
        [this](HexEvent*) { processSteadyTickEvent(); }, subscriptionLabel());
}

bool HexClientManager::anyPending() const {
    return terrainSizePending || worldInfoPending || profileSetupPending || creatureRequest.has_value();
}

void HexClientManager::processNewConnectionEvent(HexEvent* event) {
    connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    // A new log-in: the server asks anew for the creature it lacks.
    creatureRequest.reset();
    EventHandler::addEvent(HexEvent::makeTickRequestEvent());
    EventHandler::addEvent(HexEvent::makeTerrainSizeRequestEvent());
    EventHandler::addEvent(HexEvent::makeWorldInfoRequestEvent(connectionId));
    EventHandler::addEvent(HexEvent::makeProfileSetupRequestEvent(profileUid, connectionId));
    terrainSizePending = true;
    worldInfoPending = true;
    profileSetupPending = true;
    armRetry();
}

// Reads the flags afresh, so an answer that came since the last retry takes its request out of
// this one.
void HexClientManager::processSteadyTickEvent() {
    if (terrainSizePending) {
        EventHandler::addEvent(HexEvent::makeTerrainSizeRequestEvent());
    }
    if (worldInfoPending) {
        EventHandler::addEvent(HexEvent::makeWorldInfoRequestEvent(connectionId));
    }
    if (profileSetupPending) {
        EventHandler::addEvent(HexEvent::makeProfileSetupRequestEvent(profileUid, connectionId));
    }
    // Creature id 0 marks a request for a new creature. This manager subscribes to the same event
    // type, so the repeat also reaches processCreatureControlRequestEvent, which knows it by its
    // equal fields.
    if (creatureRequest) {
        EventHandler::addEvent(HexEvent::makeCreatureControlRequestEvent(
            creatureRequest->connectionId, creatureRequest->profileUid, 0, creatureRequest->creatureType,
            creatureRequest->name));
    }
    if (anyPending()) {
        armRetry();
    }
}

void HexClientManager::processTerrainSizeEvent(HexEvent*) { terrainSizePending = false; }

void HexClientManager::processWorldInfoEvent(HexEvent*) { worldInfoPending = false; }

// Whatever creature it names, control of one settles both the log-in and the wait for a new
// creature.
void HexClientManager::processCreatureControlEvent(HexEvent*) {
    profileSetupPending = false;
    creatureRequest.reset();
}

// The server's question about a creature is itself an answer to the profile request. A creature
// request already held stays pending.
void HexClientManager::processCreatureSetupRequestEvent(HexEvent*) { profileSetupPending = false; }

void HexClientManager::processCreatureControlRequestEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) != 0) {
        return; // control of an existing creature: no part of the log-in
    }
    CreatureRequest request{event->getValue<uint64_t>(HexEvent::CONNECTION_ID),
                            event->getValue<std::string>(HexEvent::PROFILE_UID),
                            event->getValue<uint64_t>(HexEvent::CREATURE_TYPE),
                            event->getValue<std::string>(HexEvent::NAME)};
    // An empty optional equals no request, so the first one passes. One that differs in a single
    // field, such as the name, replaces the one held.
    if (creatureRequest == request) {
        return; // a repeat of this very request (this manager's own, or the same choice again)
    }
    creatureRequest = std::move(request);
    // Its first repeat comes a whole retry after the request.
    armRetry();
}

void HexClientManager::processDisconnectEvent(HexEvent* event) {
    if (connectionId == 0 || event->getValue<uint64_t>(HexEvent::CONNECTION_ID) != connectionId) {
        return;
    }
    // Nothing reaches a server over an ended connection; a new one starts the log-in again.
    terrainSizePending = false;
    worldInfoPending = false;
    profileSetupPending = false;
    creatureRequest.reset();
    // With no flag left the retry would find nothing to send, so it is dropped at once.
    retrySubscription.reset();
}
