// A passive ability (TYPE CITIZEN_PROPERTY_OVERRIDE) that sits on an item
// beside a city-founding ability: once that city exists, every inhabitant of
// it whose creature type is in the configured creature list gets one base
// property set to the configured value, at once for those present and later
// for each creature assigned to the city. It checks once per tick for the
// city, up to ten times after it learns its item, then gives up silently.
// The overrides are never undone. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class CitizenPropertyOverrideAbility : public HexAbility {
public:
    CitizenPropertyOverrideAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t creatureListId,
                                   HexCreature::Property property, int32_t value);
    ~CitizenPropertyOverrideAbility() override;

    // Reads a CITIZEN_PROPERTY_OVERRIDE definition (CREATURE_LIST, PROPERTY,
    // VALUE) and registers its factory, which refuses an unknown creature list.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getCityId() const { return cityId; }

    void processAbilityAddEvent(HexEvent* event);
    void scheduleCityCheck();
    void processCityCheck();
    // The city founded by the first START_CITY ability of the item; 0 for none.
    uint64_t findItemCityId() const;
    // Sets the property of a living creature of a listed type.
    void applyOverride(uint64_t creatureId);
    void processCityAssignedEvent(HexEvent* event);

    // City checks after which the ability stops waiting for its city.
    static constexpr int32_t MAX_CITY_CHECKS = 10;

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t creatureListId;         // creature list whose types are overridden
    HexCreature::Property property;  // the property set
    int32_t value;                   // the value it is set to
    uint64_t itemId = 0;             // the carrying item; 0 until learned
    uint64_t cityId = 0;             // the watched city; 0 while none
    int32_t cityCheckCount = 0;      // checks that found no city since the item was learned
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> cityCheckSubscription;    // the pending check
    std::unique_ptr<EventSubscription> cityAssignedSubscription; // CITY_ASSIGNED_EVENT of the watched city
};
