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
}

HexClientManager::~HexClientManager() = default;

void HexClientManager::armRetry() {
    retrySubscription = EventHandler::subscribeToSteadyTickEvent(
        TickHandler::getInstance()->getSteadyTick() + RETRY_STEADY_TICKS,
        [this](HexEvent*) { processSteadyTickEvent(); }, subscriptionLabel());
}

void HexClientManager::processNewConnectionEvent(HexEvent* event) {
    connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    EventHandler::addEvent(HexEvent::makeTickRequestEvent());
    EventHandler::addEvent(HexEvent::makeTerrainSizeRequestEvent());
    EventHandler::addEvent(HexEvent::makeWorldInfoRequestEvent(connectionId));
    EventHandler::addEvent(HexEvent::makeProfileSetupRequestEvent(profileUid, connectionId));
    terrainSizePending = true;
    worldInfoPending = true;
    profileSetupPending = true;
    armRetry();
}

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
    if (terrainSizePending || worldInfoPending || profileSetupPending) {
        armRetry();
    }
}

void HexClientManager::processTerrainSizeEvent(HexEvent*) { terrainSizePending = false; }

void HexClientManager::processWorldInfoEvent(HexEvent*) { worldInfoPending = false; }

void HexClientManager::processCreatureControlEvent(HexEvent*) { profileSetupPending = false; }

void HexClientManager::processCreatureSetupRequestEvent(HexEvent*) { profileSetupPending = false; }
