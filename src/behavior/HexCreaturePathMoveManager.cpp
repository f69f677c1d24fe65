/*
 * Turns path move requests into trips of one mover per creature, and halts a trip on a stop
 * request, on a direct call or when it ends. A mover is made on demand and then reused, so between
 * trips it rests in the map until its creature is destroyed. The result of a trip comes back
 * through endPath, which halts the mover and, on failure, posts a message.
 */
#include "behavior/HexCreaturePathMoveManager.h"

#include "behavior/HexCreatureMover.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

HexCreaturePathMoveManager::HexCreaturePathMoveManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_PATH_MOVE_REQUEST, [this](HexEvent* event) { processPathMoveEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_STOP_REQUEST_EVENT, [this](HexEvent* event) { processStopRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

// Events are cut off before the movers go, so no handler can look up or create one during
// teardown.
HexCreaturePathMoveManager::~HexCreaturePathMoveManager() {
    subscriptions.clear();
    movers.clear();
}

// Id 0 is refused first, so a peer that controls nothing cannot match a request that names
// creature 0.
bool HexCreaturePathMoveManager::mayPeerRequestPathMove(const HexEvent& request, uint64_t controlledCreatureId) {
    if (controlledCreatureId == 0 || !request.hasField(HexEvent::CREATURE_ID)) {
        return false;
    }
    try {
        return request.getValue<uint64_t>(HexEvent::CREATURE_ID) == controlledCreatureId;
    } catch (const std::exception&) {
        return false; // a field too short for an id
    }
}

HexCreatureMover* HexCreaturePathMoveManager::getMover(uint64_t creatureId) const {
    const auto it = movers.find(creatureId);
    return it == movers.end() ? nullptr : it->second.get();
}

void HexCreaturePathMoveManager::processPathMoveEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    std::unique_ptr<HexCreatureMover>& mover = movers[creatureId];
    if (!mover) {
        mover = std::make_unique<HexCreatureMover>(creatureId, world,
                                                   [this, creatureId](bool success) { endPath(success, creatureId); });
    }
    // setTargetPos comes last, so that the new target meets a started mover that has forgotten the
    // last trip and has its final stop distance.
    mover->clear();
    mover->start();
    // The walk ends on the clicked column itself.
    mover->setStopDistance(0);
    mover->setTargetPos(pos);
}

// cancelPending comes last, so that it also drops anything stop or clear may have scheduled.
void HexCreaturePathMoveManager::halt(HexCreatureMover& mover) {
    mover.stop();
    mover.clear();
    mover.cancelPending();
}

void HexCreaturePathMoveManager::processStopRequestEvent(HexEvent* event) {
    stopWalking(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexCreaturePathMoveManager::stopWalking(uint64_t creatureId) {
    if (HexCreatureMover* mover = getMover(creatureId)) {
        halt(*mover);
    }
}

void HexCreaturePathMoveManager::processCreatureDestroyedEvent(HexEvent* event) {
    movers.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// Runs inside the mover's own callback, so the mover is halted but kept: erasing it here would
// destroy an object whose method is still on the stack.
void HexCreaturePathMoveManager::endPath(bool success, uint64_t creatureId) {
    if (HexCreatureMover* mover = getMover(creatureId)) {
        halt(*mover);
    }
    if (!success) {
        EventHandler::addEvent(HexEvent::makeInfoMessageEvent(creatureId, UNREACHABLE_TEXT, UNREACHABLE_RED,
                                                              UNREACHABLE_GREEN, UNREACHABLE_BLUE));
    }
}
