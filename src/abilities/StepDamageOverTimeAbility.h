// A hazard carried by an item (TYPE STEP_DAMAGE_OVER_TIME): while the item
// lies on the terrain, every creature that steps onto its tile is hit once
// with the step damage and gets a named damage-over-time instance; while it
// stays there every damage it takes renews that instance, so it burns as long
// as it stands in the hazard and one duration more. The damage is credited to
// the item's creator (0 when none is recorded). It cannot be used on request.
//
// The ability learns its item from ABILITY_ITEM_ADD_EVENT, follows the item
// onto and off the terrain, and tracks the creatures standing on the watched
// tile by id. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/DamageOverTimeProperties.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class StepDamageOverTimeAbility : public HexAbility {
public:
    StepDamageOverTimeAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                              uint64_t iconId, uint64_t instanceId, int32_t stepDamage, double damagePerTick,
                              const DamageOverTimeProperties& damageOverTime);
    ~StepDamageOverTimeAbility() override;

    // STEP_DAMAGE, DAMAGE_OVER_TIME_DAMAGE and the DAMAGE_OVER_TIME_ keys, of
    // which DAMAGE_OVER_TIME_TYPE is required.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void processAbilityAddEvent(HexEvent* event);
    void processSelfItemPlacedEvent(HexEvent* event);
    void processSelfItemRemovedEvent(HexEvent* event);
    void processCreatureArrivedEvent(HexEvent* event);
    void processCreatureLeftEvent(HexEvent* event);
    void processTrackedCreatureDamageEvent(HexEvent* event);
    void processTrackedCreatureRemovedEvent(HexEvent* event);

    uint64_t getItemId() const { return itemId; }
    bool isWatching() const { return !tileSubscriptions.empty(); }
    HexCoord getWatchedTile() const { return watchedTile; }
    bool isTracking(uint64_t creatureId) const { return trackedCreatures.count(creatureId) != 0; }

protected:
    // Always ABILITY_PASSIVE.
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    using Subscriptions = std::vector<std::unique_ptr<EventSubscription>>;

    void watchTile(const HexCoord& tile);
    void stopWatchingTile();
    void trackCreature(uint64_t creatureId);
    void burn(uint64_t creatureId);
    void applyEffect(uint64_t creatureId);
    // The item's creator, credited with the damage; 0 when none is recorded.
    uint64_t getSource() const;
    bool hasEffect(uint64_t creatureId) const;

    int32_t stepDamage;   // direct damage on stepping onto the tile
    double damagePerTick; // of the instance
    DamageOverTimeProperties damageOverTime;
    uint64_t itemId = 0;  // the carrying item; 0 until it is named
    HexCoord watchedTile; // meaningful while tileSubscriptions exist
    std::unique_ptr<EventSubscription> itemAddSubscription;
    Subscriptions itemSubscriptions; // the item placed and removed
    Subscriptions tileSubscriptions; // arrivals and departures on the watched tile
    std::map<uint64_t, Subscriptions> trackedCreatures; // creature id -> its damage and removal subscriptions
};
