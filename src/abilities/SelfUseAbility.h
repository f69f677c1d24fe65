// An ability that makes the item carrying it act by itself (TYPE SELF_USE):
// every use delay, while the item lies on the ground, it asks the server to
// use the last ground-targeted ability of the item at the item's own cell,
// with no creature as user. The request is the server's own
// (ABILITY_SELF_USE_REQUEST_EVENT), never one a peer may send; the requested
// ability's cooldown and checks decide whether anything happens.
//
// The ability itself is passive. Main thread only: it learns its item from
// ABILITY_ITEM_ADD_EVENT and steps on one-shot ticks.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class SelfUseAbility : public HexAbility {
public:
    SelfUseAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                   uint64_t instanceId, uint32_t useDelay);
    ~SelfUseAbility() override;

    // Reads a SELF_USE definition (USE_DELAY) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Learns the item and (re)starts the cycle from this tick.
    void processAbilityAddEvent(HexEvent* event);
    // One step of the cycle: a request when the item lies on the ground, then
    // the next step; an item that is no longer valid ends the cycle.
    void processUseTickEvent();

    uint32_t getUseDelay() const { return useDelay; }
    uint64_t getItemId() const { return itemId; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    void scheduleStep(uint32_t tick);

    uint32_t useDelay; // ticks between two steps
    uint64_t itemId = 0; // the carrying item, 0 until learned
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> useTickSubscription; // the pending step
};
