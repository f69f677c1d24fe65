// An ability that joins two items into a pair of teleport anchors (TYPE
// LINKED_TELEPORT). Instances of one ability type pair up by themselves: an
// unlinked one announces its item with UNLINKED_ABILITY_EVENT and waits, and
// the next one of that type to announce itself is linked with the one that
// has waited longest, each holding the other's item. A use moves the user to
// wherever the linked item is: the tile it lies on, or the creature that
// carries it, and steps it off onto a free neighbour when the spot is taken.
// The link is kept in saved games (setTargetItem / getTargetItem).
//
// A use moves the user once; the arrival is an ordinary position change, so
// step teleport pads at the destination act on it as on any arrival.
//
// Main thread only (event handlers and the framework's use).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class LinkedTeleportAbility : public HexAbility {
public:
    LinkedTeleportAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                          uint64_t iconId, uint64_t instanceId, uint64_t effectId);
    ~LinkedTeleportAbility() override;

    // Reads a LINKED_TELEPORT definition (EFFECT) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Links to the item and stops waiting for a partner.
    void setTargetItem(uint64_t targetItemId);
    uint64_t getTargetItem() const { return targetItemId; }
    uint64_t getItemId() const { return itemId; }
    bool isWaitingForPartner() const { return unlinkedSubscription != nullptr; }

    void processAbilityAddEvent(HexEvent* event);
    void processUnlinkedAbilityEvent(HexEvent* event);

protected:
    // "You can't reach there" while unlinked, and when the linked item no
    // longer exists (the world's placeholder would send the user to the
    // origin of the map).
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t effectId;         // shown at both ends of a teleport; 0 none
    uint64_t itemId = 0;       // the carrying item, 0 until learned
    uint64_t targetItemId = 0; // the linked item, 0 while unlinked
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> unlinkedSubscription; // only while waiting for a partner
};
