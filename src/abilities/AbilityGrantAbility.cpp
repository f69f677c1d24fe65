/*
 * Turns the first ABILITY_UPDATE_EVENT that names a registered creature into a handful of rolled
 * gifts. The constructor subscribes to updates of this ability's own id, and the handler records
 * the creature, rolls the list, takes the ability off the creature and has the world erase it. The
 * recorded creature id doubles as the guard that keeps later updates from granting again.
 * Definitions are read into a factory that builds the list anew for each instance.
 */
#include "abilities/AbilityGrantAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <stdexcept>
#include <string>
#include <utility>

AbilityGrantAbility::AbilityGrantAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                         DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId, Grants grants)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), grants(std::move(grants)) {
    updateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

// Defined here because the header only forward-declares EventSubscription, and unique_ptr needs
// the complete type to delete it.
AbilityGrantAbility::~AbilityGrantAbility() = default;

HexAbility::ExecuteCheckResult AbilityGrantAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void AbilityGrantAbility::processAbilityUpdateEvent(HexEvent* event) {
    if (grantedCreatureId != 0 || getWorld() == nullptr) {
        return;
    }
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    HexCreature* creature = getWorld()->getCreature(creatureId);
    // An update naming no registered creature has no one to grant to, and the
    // shared placeholder creature is never changed.
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    // Set before any roll, so an update that arrives while abilities are being added stops at the
    // first check.
    grantedCreatureId = creatureId;
    grantAbilities(creatureId);
    // The update this removal announces finds the gift already granted.
    creature->removeAbility(getId());
    // Keep this last: no member may be touched once the world has been told to erase this ability.
    getWorld()->eraseAbility(getId());
}

void AbilityGrantAbility::grantAbilities(uint64_t creatureId) {
    HexCreature* creature = getWorld()->getCreature(creatureId);
    for (const auto& [typeId, chance] : grants) {
        // Each entry has its own draw: with chance 0.25 a draw of 0.1 grants and 0.25 does not,
        // and chance 0 never grants.
        if (HexRandom::getUniformDouble(0.0, 1.0) < chance) {
            std::unique_ptr<HexAbility> granted = HexAbilityLibrary::getInstance()->makeAbility(getWorld(), typeId, 0);
            // The id is read first because the pointer is given away on the next line.
            const uint64_t grantedId = granted->getId();
            getWorld()->addAbility(std::move(granted));
            creature->addAbility(grantedId);
        }
    }
}

void AbilityGrantAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    std::map<std::string, float> named; // ability name -> chance

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["ABILITY"] = [&named](const std::string& text) {
        const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
        if (pieces.size() != 2) {
            throw std::runtime_error("Error. Wrong number of parameters for ABILITY_GRANT.");
        }
        named[pieces[0]] = std::stof(pieces[1]);
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    // Capturing the reference by value would copy the whole library, so the factory gets a
    // pointer, and the library must outlive it.
    HexAbilityLibrary* names = &library;
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // In name order: when two names resolve to one type, the later name's chance holds.
        Grants grants;
        for (const auto& [name, chance] : named) {
            grants[names->getAbilityId(name)] = chance;
        }
        return makeKind<AbilityGrantAbility>(common, world, typeId, instanceId, std::move(grants));
    });
}
