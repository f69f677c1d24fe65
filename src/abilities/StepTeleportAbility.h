// An ability that turns the item carrying it into a teleporter pad (TYPE
// STEP_TELEPORT): every creature that arrives on the cell where the item lies
// is moved to the target cell, and every other item put down there is sent to
// it too, with a visual effect at the pad. The target comes from outside
// (world generation when it places the pad, the ability save files); until it
// is set the pad does nothing. Putting the item into a container switches the
// pad off, putting it down switches it on at its new cell.
//
// Pads whose targets lead back onto pads (two pads pointing at each other, a
// ring of them, a pad pointing at itself) would send an arrival round without
// end within one event dispatch; a pad therefore sends each creature or item
// on at most once per tick, so the arrival stays on the pad where the round
// closes.
//
// Passive. Main thread only (event handlers and one-shot ticks).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class StepTeleportAbility : public HexAbility {
public:
    StepTeleportAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, uint64_t effectId);
    ~StepTeleportAbility() override;

    // Reads a STEP_TELEPORT definition (EFFECT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Where arrivals are sent; switches the pad on.
    void setTargetPos(const HexCoord& pos);
    HexCoord getTargetPos() const { return targetPos; }
    bool isTargetSet() const { return targetSet; }
    uint64_t getItemId() const { return itemId; }
    uint64_t getEffectId() const { return effectId; }

    void processAbilityAddEvent(HexEvent* event);
    void processSelfItemPlacedEvent(HexEvent* event);
    void processSelfContainerUpdateEvent(HexEvent* event);
    void processTeleportItemPlacedEvent(HexEvent* event);
    void processTeleportCreatureMovedEvent(HexEvent* event);

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    // A target is set and the item still exists.
    bool isSending();
    // Watches the item's terrain cell for arrivals.
    void watchItemPos();
    // True, and recorded, when the creature or item (by the set it belongs
    // to) has not been sent on by this pad in the current tick.
    bool mayBeSent(std::set<uint64_t>& sent, uint64_t id);
    // Sends the creature to the target now, unless it was sent this tick.
    void teleportCreature(uint64_t creatureId);

    uint64_t effectId;      // shown at the pad when an item is sent; 0 none
    uint64_t itemId = 0;    // the carrying item, 0 until learned
    HexCoord itemPos;       // the watched cell: the item's cell when last found on terrain
    HexCoord targetPos;     // where arrivals are sent
    bool targetSet = false; // nothing is sent until a target is set
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::vector<std::unique_ptr<EventSubscription>> itemSubscriptions;     // on the item itself
    std::vector<std::unique_ptr<EventSubscription>> positionSubscriptions; // on itemPos
    // Creature steps that end on the pad: the teleport waits for the step's
    // end tick and is cancelled with the ability.
    struct PendingTeleport {
        uint32_t tick; // the step's end tick
        std::unique_ptr<EventSubscription> subscription;
    };
    std::map<uint64_t, PendingTeleport> pendingCreatureTeleports; // by creature id
    uint32_t sentTick = 0;               // the tick the two sets below belong to
    std::set<uint64_t> sentCreatures;    // creatures sent on in sentTick
    std::set<uint64_t> sentItems;        // items sent on in sentTick
};
