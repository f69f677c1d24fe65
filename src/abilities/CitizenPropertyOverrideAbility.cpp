/*
 * Forces one base property on the listed creature types of a city. The ability first learns its
 * item from an event, then polls tick by tick until the item's founding ability names a city that
 * the city manager knows. From there it switches from polling to events: present inhabitants are
 * handled in one pass, later ones as they are assigned. Both ways end in the same override step,
 * which can be repeated without effect.
 */
#include "abilities/CitizenPropertyOverrideAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/StartCityAbility.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>

CitizenPropertyOverrideAbility::CitizenPropertyOverrideAbility(HexWorld* world, uint64_t typeId,
                                                               TargetType targetType, DelayGroup delayGroup,
                                                               uint64_t iconId, uint64_t instanceId,
                                                               uint64_t creatureListId,
                                                               HexCreature::Property property, int32_t value)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), creatureListId(creatureListId),
      property(property), value(value) {
    // Filtered by this instance's own id, so only the item that receives this very ability starts
    // the search.
    itemAddSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_ITEM_ADD_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityAddEvent(event); }, subscriptionLabel());
}

// Defined here, where EventSubscription is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
CitizenPropertyOverrideAbility::~CitizenPropertyOverrideAbility() = default;

void CitizenPropertyOverrideAbility::loadDefinition(HexAbilityLibrary& library,
                                                    const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    std::string listName;
    // Optional, because no property value could serve as a mark for a missing PROPERTY line.
    std::optional<HexCreature::Property> property;
    int32_t value = 0;
    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["CREATURE_LIST"] = [&listName](const std::string& text) { listName = HexFileLoader::trim(text); };
    handlers["PROPERTY"] = [&property](const std::string& text) {
        property = HexFileLoader::readCreatureProperty(text);
    };
    handlers["VALUE"] = [&value](const std::string& text) { value = std::stoi(text); };
    HexAbilityLibrary::readProperties(entries, handlers);
    if (!property) {
        throw std::runtime_error("CITIZEN_PROPERTY_OVERRIDE ability needs a PROPERTY");
    }
    // Creature lists load after the abilities: the name is resolved per instance.
    library.registerFactory([common, listName, property = *property, value](HexWorld* world, uint64_t typeId,
                                                                            uint64_t instanceId) {
        const uint64_t listId = HexCreatureListLibrary::getInstance()->getCreatureListId(listName);
        if (listId == 0) {
            throw std::runtime_error("CITIZEN_PROPERTY_OVERRIDE ability has an invalid CREATURE_LIST: " + listName);
        }
        return makeKind<CitizenPropertyOverrideAbility>(common, world, typeId, instanceId, listId, property, value);
    });
}

HexAbility::ExecuteCheckResult CitizenPropertyOverrideAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                                  uint64_t) {
    return ABILITY_PASSIVE;
}

void CitizenPropertyOverrideAbility::processAbilityAddEvent(HexEvent* event) {
    itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    cityId = 0;
    // A further add event starts over with the new item: the old city is no longer watched and the
    // full number of checks is available again.
    cityCheckCount = 0;
    cityAssignedSubscription.reset();
    scheduleCityCheck();
}

void CitizenPropertyOverrideAbility::scheduleCityCheck() {
    // The check waits for the next tick, which gives the founding ability time to create its city.
    // Storing the new subscription replaces the previous one.
    cityCheckSubscription = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + 1, [this](HexEvent*) { processCityCheck(); }, subscriptionLabel());
}

void CitizenPropertyOverrideAbility::processCityCheck() {
    // An item that is no longer valid ends the waiting for good, since no further check is
    // scheduled.
    if (getWorld()->getItem(itemId)->getProperty(HexItem::VALID) != 1) {
        return;
    }
    const uint64_t found = findItemCityId();
    HexCityManager* cities = getWorld()->getCityManager();
    // Finding an id is not enough: one that is missing from the manager's cities counts as not
    // found yet and leads to another check.
    if (cities != nullptr && cities->getAllCities().contains(found)) {
        cityId = found;
        // A copy: an override announces a change, and nothing here may add inhabitants meanwhile.
        const std::set<uint64_t> inhabitants = cities->getCity(found)->getAllInhabitants();
        for (uint64_t creatureId : inhabitants) {
            applyOverride(creatureId);
        }
        cityAssignedSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::CITY_ASSIGNED_EVENT, HexEvent::CITY_ID, cityId,
            [this](HexEvent* event) { processCityAssignedEvent(event); }, subscriptionLabel());
        return;
    }
    // An item learned at tick 100 is checked at ticks 101 to 110; the tenth failure raises the
    // count to 10 and nothing more is scheduled.
    if (++cityCheckCount < MAX_CITY_CHECKS) {
        scheduleCityCheck();
    }
}

uint64_t CitizenPropertyOverrideAbility::findItemCityId() const {
    for (uint64_t abilityId : getWorld()->getItem(itemId)->getAbilities()) {
        // The cast gives null for other kinds of ability, which are passed over. The first founder
        // decides even if its city id is still 0; later ones are not asked.
        if (const auto* founder = dynamic_cast<const StartCityAbility*>(getWorld()->getAbility(abilityId))) {
            return founder->getCityId();
        }
    }
    return 0;
}

void CitizenPropertyOverrideAbility::processCityAssignedEvent(HexEvent* event) {
    applyOverride(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void CitizenPropertyOverrideAbility::applyOverride(uint64_t creatureId) {
    HexCreature* creature = getWorld()->getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    // The base type is used, so an effect that changes the effective type neither adds a creature
    // to the list nor takes it off.
    const auto type = static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, HexCreature::BASE_PROPERTIES));
    if (!HexCreatureListLibrary::getInstance()->getCreatureList(creatureListId).contains(type)) {
        return;
    }
    // Base is compared with base, so a bonus that happens to reach the value does not hide a
    // differing base. With value 5 and base 3 the first call writes 5, and a second one finds it
    // equal and announces no change.
    if (creature->getProperty(property, HexCreature::BASE_PROPERTIES) != value) {
        creature->setProperty(property, value, HexCreature::BASE_PROPERTIES);
    }
}
