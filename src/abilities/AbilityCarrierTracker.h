// Follows the item that carries an ability instance and the creature that
// carries that item (the carrier), for the kinds whose effects belong to the
// carrier: the control and raise kinds keep the creatures they enslaved, the
// multi-level grant keeps levels it granted. The owning kind holds one tracker
// and is told of every change of carrier, the old carrier's leave step first,
// then the new carrier's enter step.
//
// An item receives its abilities after they are built, so the item is looked
// up one tick after construction; from then on its placements, removals,
// deletion and container moves re-derive the carrier. The carrier is the
// creature owning the item's container, when that container is the creature's
// own inventory or, for abilities usable from the inventory, any container in
// its inventory tree; otherwise there is none.
//
// The change of carrier is AbilityOwnerTracker's derived rule.
//
// Main thread only (tick and event callbacks). Dropping the tracker ends its
// subscriptions and nothing else.
#pragma once

#include "abilities/AbilityOwnerTracker.h"

#include <array>
#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbility;
class HexEvent;

class AbilityCarrierTracker {
public:
    // Called with a carrier that is never 0.
    using CarrierStep = AbilityOwnerTracker::OwnerStep;

    // Subscribes the item look-up for the next tick. leave runs for the old
    // carrier before enter runs for the new one; enter may be empty.
    AbilityCarrierTracker(HexAbility& ability, CarrierStep leave, CarrierStep enter);
    ~AbilityCarrierTracker();
    AbilityCarrierTracker(const AbilityCarrierTracker&) = delete;
    AbilityCarrierTracker& operator=(const AbilityCarrierTracker&) = delete;

    // Finds the ability's item, watches its movements and takes its carrier.
    void resolveOwningItem();
    // Re-derives the carrier and runs the leave and enter steps on a change.
    void updateCarryingCreature();
    // Every watched item event: the same as updateCarryingCreature.
    void processItemUpdateEvent(HexEvent* event);
    // The carrier the item's present place gives; 0 for none.
    uint64_t findCarrier() const;

    uint64_t getItemId() const { return itemId; }
    uint64_t getCarryingCreatureId() const { return carrier.getOwnerId(); }

private:
    HexAbility& ability; // the owner of this tracker
    AbilityOwnerTracker carrier;
    uint64_t itemId = 0; // the item carrying the ability; 0 until resolved or when none
    std::unique_ptr<EventSubscription> resolveSubscription;
    // Placed, removed, deleted, put into a slot, taken out of a slot.
    std::array<std::unique_ptr<EventSubscription>, 5> itemWatchSubscriptions;
};
