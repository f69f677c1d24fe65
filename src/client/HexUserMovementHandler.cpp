/*
 * Input events enter through one bus subscription and are offered first to the movement keys, then
 * to the camera keys; what comes out is queued as new events, so no creature is moved here
 * directly. The camera angle and the key map change together in shiftCamera, and a key press looks
 * its direction up in that map. A press also arms a one-shot tick subscription that re-arms itself
 * until a release or a window repeat drops it. Control events choose the creature id that the
 * requests carry.
 */
#include "client/HexUserMovementHandler.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <array>
#include <string>

namespace {

// The order matters: the index is the k of setKeyDirectionMap, so neighbouring entries walk
// neighbouring directions.
constexpr HexInputLibrary::Action MOVEMENT_ACTIONS[] = {
    HexInputLibrary::MOVE_NW, HexInputLibrary::MOVE_N, HexInputLibrary::MOVE_NE,
    HexInputLibrary::MOVE_SE, HexInputLibrary::MOVE_S, HexInputLibrary::MOVE_SW,
};

// A move puts the camera back to following the creature.
constexpr int32_t FOLLOW_CAMERA_MODE = 0;

} // namespace

HexUserMovementHandler::HexUserMovementHandler(HexWorld* world) : world(world) {
    setKeyDirectionMap(0);
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    // From angle 0 this gives 60 and base 5, so MOVE_N starts out walking direction (5 + 9 - 1) %
    // 6 = 1.
    shiftCamera(CAMERA_STEP_DEGREES);
}

// The subscribed callbacks hold a bare this, so none may outlive the handler.
HexUserMovementHandler::~HexUserMovementHandler() {
    moveRepeat.reset();
    subscriptions.clear();
}

void HexUserMovementHandler::setKeyDirectionMap(uint32_t base) {
    for (uint32_t k = 0; k < 6; ++k) {
        // The 9 is 3 plus a full turn of 6, which keeps the unsigned sum from wrapping below zero:
        // base 0 and k 5 give 4.
        keyDirectionMap[MOVEMENT_ACTIONS[k]] = static_cast<HexCoord2d::HexDirection>((base % 6 + 9 - k) % 6);
    }
}

void HexUserMovementHandler::shiftCamera(int32_t delta) {
    // The remainder of a negative number is negative in C++, hence the added 360: angle 0 turned
    // by -60 becomes 300, not -60.
    cameraAngle = ((cameraAngle + delta) % 360 + 360) % 360;
    // The view looks along direction (8 - angle / 60) mod 6: MOVE_N walks it.
    setKeyDirectionMap(static_cast<uint32_t>((6 - cameraAngle / CAMERA_STEP_DEGREES) % 6));
    EventHandler::addEvent(HexEvent::makeRotateCameraEvent(cameraAngle));
}

bool HexUserMovementHandler::getKeyDirection(HexInputLibrary::Action action,
                                             HexCoord2d::HexDirection& direction) const {
    const auto found = keyDirectionMap.find(action);
    if (found == keyDirectionMap.end()) {
        return false;
    }
    direction = found->second;
    return true;
}

void HexUserMovementHandler::processInputActionEvent(HexEvent* event) {
    const auto action = static_cast<HexInputLibrary::Action>(event->getValue<int32_t>(HexEvent::INPUT_ACTION));
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    const auto mods = event->getValue<int32_t>(HexEvent::KEY_MODS);
    handleMovementKeys(action, keyAction, mods);
    handleCameraKeys(action, keyAction, mods);
}

void HexUserMovementHandler::handleMovementKeys(HexInputLibrary::Action action, int32_t keyAction, int32_t mods) {
    HexCoord2d::HexDirection direction;
    // Actions outside the map end here, before the unset direction could be read.
    if (!getKeyDirection(action, direction)) {
        return;
    }
    if (keyAction == HexInputLibrary::KEY_PRESS || keyAction == HexInputLibrary::KEY_REPEAT) {
        if (mods == 0) {
            EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(controlledCreatureId, direction));
            EventHandler::addEvent(HexEvent::makeSetCameraModeEvent(FOLLOW_CAMERA_MODE, {0.0f, 0.0f, 0.0f}));
            // The window's own repeats come faster than ours: while they
            // arrive, each moves at once and ours is not needed.
            if (keyAction == HexInputLibrary::KEY_PRESS) {
                // InputHandler repeats a held key with the action it was scheduled with, so
                // KEY_PRESS can arrive again without a release; arming then replaces the pending
                // repeat instead of adding a second.
                armMoveRepeat(action);
            } else {
                moveRepeat.reset();
            }
        } else if (mods == SHIFT_MODIFIER) {
            EventHandler::addEvent(HexEvent::makeCreatureRotateRequestEvent(controlledCreatureId, direction));
        }
        return;
    }
    if (keyAction == HexInputLibrary::KEY_RELEASE && mods == 0) {
        EventHandler::addEvent(HexEvent::makeCreatureStopRequestEvent(controlledCreatureId));
        moveRepeat.reset();
    }
}

// Acting on release alone gives one step per key stroke, however long the key is held.
void HexUserMovementHandler::handleCameraKeys(HexInputLibrary::Action action, int32_t keyAction, int32_t) {
    if (keyAction != HexInputLibrary::KEY_RELEASE) {
        return;
    }
    if (action == HexInputLibrary::ROTATE_LEFT) {
        shiftCamera(-CAMERA_STEP_DEGREES);
    } else if (action == HexInputLibrary::ROTATE_RIGHT) {
        shiftCamera(CAMERA_STEP_DEGREES);
    }
}

void HexUserMovementHandler::armMoveRepeat(HexInputLibrary::Action action) {
    const uint32_t due = TickHandler::tickAfter(TickHandler::getInstance()->getTick(), MOVE_REPEAT_TICKS);
    // All movement keys share this one slot, so the latest press takes the repeat over. When
    // called from processMoveTickEvent, the assignment drops the subscription that is running.
    moveRepeat = EventHandler::subscribeToTickEvent(
        due, [this, action](HexEvent* event) { processMoveTickEvent(event, action); }, subscriptionLabel());
}

void HexUserMovementHandler::processMoveTickEvent(HexEvent*, HexInputLibrary::Action action) {
    // The camera may have turned since the press: the key walks its present direction.
    HexCoord2d::HexDirection direction;
    if (getKeyDirection(action, direction)) {
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(controlledCreatureId, direction));
    }
    // Each tick subscription fires once, so the chain goes on only by arming the next.
    armMoveRepeat(action);
}

void HexUserMovementHandler::processCreatureControlEvent(HexEvent* event) {
    // On a server a non-zero connection is a remote player's.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) {
        return;
    }
    // A pending repeat reads this id when it fires, so a held key goes on with the newly
    // controlled creature.
    controlledCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
}
