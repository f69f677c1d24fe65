// Follows the creature that owns an ability instance, for the kinds whose
// effect or subscriptions belong to that creature, and runs the kind's leave
// and enter steps when the owner changes. It knows two ways of learning the
// owner:
//  - followHolder: the creature holding the ability among its current
//    abilities. On ABILITY_UPDATE_EVENT for the ability, the named creature
//    that now holds it and is not the owner becomes the owner (enter); the
//    owner that no longer holds it leaves (leave) and there is none. Taking a
//    new holder runs no leave for the earlier one: what it received stays.
//    The passive kinds (backstab, bounce, multi-target, held stat effects).
//  - moveTo: an owner the kind derives itself (the creature carrying the
//    ability's item, AbilityCarrierTracker): any change runs leave for the old
//    owner, then enter for the new one.
// Steps are never called with 0. Main thread only; dropping the tracker ends
// its subscription and runs no step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class EventSubscription;
class HexEvent;
class HexWorld;

class AbilityOwnerTracker {
public:
    using OwnerStep = std::function<void(uint64_t creatureId)>;

    // Either step may be empty.
    AbilityOwnerTracker(OwnerStep enter, OwnerStep leave);
    ~AbilityOwnerTracker();
    AbilityOwnerTracker(const AbilityOwnerTracker&) = delete;
    AbilityOwnerTracker& operator=(const AbilityOwnerTracker&) = delete;

    // Subscribes at once to the ability's ABILITY_UPDATE_EVENTs; a null world
    // leaves the ability with no owner.
    void followHolder(HexWorld* world, uint64_t abilityId);
    // The holder rule for one update: whether the creature now holds the ability.
    void processHolderUpdate(uint64_t creatureId, bool holds);
    // The derived rule: ownerId (0 for none) becomes the owner.
    void moveTo(uint64_t ownerId);
    // The holder rule for an ABILITY_UPDATE_EVENT of the followed ability.
    void processAbilityUpdateEvent(HexEvent* event);

    uint64_t getOwnerId() const { return ownerId; }

private:

    OwnerStep enter;
    OwnerStep leave;
    HexWorld* world = nullptr; // not owned; set by followHolder
    uint64_t abilityId = 0;    // the followed ability; set by followHolder
    uint64_t ownerId = 0;      // 0 for none
    std::unique_ptr<EventSubscription> updateSubscription;
};
