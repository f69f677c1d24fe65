// Makes a creature drop what it can no longer carry. When a current value is
// stored while its capacity (MAX - BLOCKED) is negative, the creature record
// posts CREATURE_PROPERTY_CONSTRAINT_EVENT; this manager then drops items of
// the creature's inventory container, those adding least to the block first,
// until the dropped contributions cover the excess. Nutrition never drops
// anything. The drops are ordinary drop requests at the creature's cell.
// Built only on the server.
//
// Main thread only.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureConstraintEnforcer {
public:
    // Subscribes to CREATURE_PROPERTY_CONSTRAINT_EVENT.
    explicit HexCreatureConstraintEnforcer(HexWorld* world);
    virtual ~HexCreatureConstraintEnforcer();
    HexCreatureConstraintEnforcer(const HexCreatureConstraintEnforcer&) = delete;
    HexCreatureConstraintEnforcer& operator=(const HexCreatureConstraintEnforcer&) = delete;

    // Posts drop requests for the smallest contributors to the block of the
    // ticking property's group until they cover the excess.
    void dropOverloadedItems(uint64_t creatureId, HexCreature::Property property, int32_t excess);

    void processPropertyConstraintEvent(HexEvent* event);

private:
    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
