// The movement keys: turns the six movement actions and the two camera
// actions (INPUT_ACTION_EVENT) into move, turn and stop requests for the
// creature this window controls, and keeps the camera angle. The keys are
// relative to the camera: MOVE_N always walks the way the camera looks, and
// the other five keep their places around it.
//
// A movement key moves on press, then again every 10 game ticks while it is
// held (the repeat waits for a tick number, so it stands still in pause);
// its release without modifiers stops the creature. Shift alone turns the
// creature on the spot instead. The camera keys turn the camera by 60
// degrees on release, and each turn is announced with ROTATE_CAMERA_EVENT.
//
// The world manager makes one for every world shown in a window and owns it.
// Main thread only, inside the bus's dispatch.
#pragma once

#include "client/HexInputLibrary.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexUserMovementHandler {
public:
    // Game ticks between two moves of a held movement key.
    static constexpr uint32_t MOVE_REPEAT_TICKS = 10;
    // The camera turns in steps of this many degrees.
    static constexpr int32_t CAMERA_STEP_DEGREES = 60;
    // Modifier bits as the window reports them.
    static constexpr int32_t SHIFT_MODIFIER = 1;

    // Subscribes, then turns the camera to its starting angle of 60 degrees
    // (which announces it once).
    explicit HexUserMovementHandler(HexWorld* world);
    virtual ~HexUserMovementHandler();
    HexUserMovementHandler(const HexUserMovementHandler&) = delete;
    HexUserMovementHandler& operator=(const HexUserMovementHandler&) = delete;

    // Movement action k (MOVE_NW 0 to MOVE_SW 5) walks direction (base + 3 - k) mod 6.
    void setKeyDirectionMap(uint32_t base);
    // Turns the camera by delta degrees, re-aims the keys and announces the angle.
    void shiftCamera(int32_t delta);

    void handleMovementKeys(HexInputLibrary::Action action, int32_t keyAction, int32_t mods);
    void handleCameraKeys(HexInputLibrary::Action action, int32_t keyAction, int32_t mods);

    void processInputActionEvent(HexEvent* event);
    void processCreatureControlEvent(HexEvent* event);
    // One repeat of a held movement key, on the game tick it was armed for.
    void processMoveTickEvent(HexEvent* event, HexInputLibrary::Action action);

    int32_t getCameraAngle() const { return cameraAngle; }
    uint64_t getControlledCreatureId() const { return controlledCreatureId; }
    // The direction a movement action walks now; false for any other action.
    bool getKeyDirection(HexInputLibrary::Action action, HexCoord2d::HexDirection& direction) const;

private:
    // Arms the move repeat for the action MOVE_REPEAT_TICKS game ticks from
    // now, replacing (and so cancelling) any pending one.
    void armMoveRepeat(HexInputLibrary::Action action);

    HexWorld* world;                                                             // not owned
    std::map<HexInputLibrary::Action, HexCoord2d::HexDirection> keyDirectionMap; // the six movement actions
    int32_t cameraAngle = 0;                                                     // degrees, 0..359; a multiple of 60
    uint64_t controlledCreatureId = 0; // 0 until the first control event is taken
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> moveRepeat; // the pending repeat of a held key, if any
};
