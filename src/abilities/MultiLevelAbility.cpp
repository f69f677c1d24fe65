/*
 * Keeps one extra ability on a creature in step with the sum of levels granted by several sources.
 * grantLevel and removeLevel change the grants and call updateAbilities, which picks an ability
 * type from the level table and swaps the instance through removeAbility and setAbility. Updates
 * about this ability's own id tell it which creature holds it, and no extra ability is made until
 * a holder is known. The holder id and the extra ability's instance and type ids are the state
 * these paths share.
 */
#include "abilities/MultiLevelAbility.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

MultiLevelAbility::MultiLevelAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                     uint64_t iconId, uint64_t instanceId,
                                     std::map<int32_t, uint64_t> levelAbilities)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId),
      levelAbilities(std::move(levelAbilities)) {
    // The filter is this instance's own id, so updates about other abilities do not arrive. The
    // callback keeps a bare this, which is why the handle is a member and ends with the object.
    abilityUpdateSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_UPDATE_EVENT, HexEvent::ABILITY_ID, getId(),
        [this](HexEvent* event) { processAbilityUpdateEvent(event); }, subscriptionLabel());
}

// Defined here, where EventSubscription is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
MultiLevelAbility::~MultiLevelAbility() = default;

HexAbility::ExecuteCheckResult MultiLevelAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

int32_t MultiLevelAbility::getLevelSum() const {
    int32_t sum = 0;
    for (const auto& [source, levels] : levelGrants) {
        sum += levels;
    }
    return sum;
}

void MultiLevelAbility::grantLevel(uint64_t sourceId, int32_t levels) {
    // Assignment replaces the source's former grant: a source that grants 2 and later 3 counts as
    // 3, not 5.
    levelGrants[sourceId] = levels;
    updateAbilities();
}

void MultiLevelAbility::removeLevel(uint64_t sourceId) {
    levelGrants.erase(sourceId);
    updateAbilities();
}

void MultiLevelAbility::updateAbilities() {
    const int32_t sum = getLevelSum();
    if (levelAbilities.empty()) {
        if (currentAbilityTypeId != 0) {
            removeAbility();
        }
        return;
    }
    uint64_t chosen = 0;
    // The greatest level not above the sum.
    if (auto above = levelAbilities.upper_bound(sum); above != levelAbilities.begin()) {
        // With levels 1, 3 and 5 and a sum of 4, upper_bound finds 5 and the entry before it is 3.
        // A sum of 0 finds the first entry, nothing lies before it, and chosen stays 0 for no
        // ability.
        chosen = std::prev(above)->second;
    }
    if (currentAbilityTypeId != 0) {
        // The type is unchanged, so the present instance stays: going from 3 to 4 in the example
        // above replaces nothing.
        if (currentAbilityTypeId == chosen) {
            return;
        }
        removeAbility();
    }
    if (chosen != 0) {
        setAbility(chosen);
    }
}

void MultiLevelAbility::setAbility(uint64_t abilityTypeId) {
    HexWorld* world = getWorld();
    if (currentCreatureId == 0 || world == nullptr) {
        return;
    }
    std::unique_ptr<HexAbility> ability = HexAbilityLibrary::getInstance()->makeAbility(world, abilityTypeId, 0);
    // The id is read before the move, which leaves the pointer empty.
    currentAbilityId = ability->getId();
    currentAbilityTypeId = abilityTypeId;
    world->addAbility(std::move(ability));
    // The shared placeholder creature (a holder gone meanwhile) is never changed.
    if (world->isCreature(currentCreatureId)) {
        world->getCreature(currentCreatureId)->addAbility(currentAbilityId);
    }
}

void MultiLevelAbility::removeAbility() {
    if (currentCreatureId == 0 || currentAbilityId == 0) {
        return;
    }
    takeExtraAbilityFrom(currentCreatureId);
}

void MultiLevelAbility::takeExtraAbilityFrom(uint64_t holderId) {
    HexWorld* world = getWorld();
    if (world == nullptr) {
        return;
    }
    // A holder that has left the world is skipped, but the extra ability is still erased from the
    // world.
    if (world->isCreature(holderId)) {
        world->getCreature(holderId)->removeAbility(currentAbilityId);
    }
    world->eraseAbility(currentAbilityId);
    currentAbilityId = 0;
    // With the type cleared, the next updateAbilities makes a new instance even if it chooses the
    // same type again. A change of holder depends on this.
    currentAbilityTypeId = 0;
}

void MultiLevelAbility::processAbilityUpdateEvent(HexEvent* event) {
    HexWorld* world = getWorld();
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    // The handler reads no direction from the event; the creature's own list decides whether the
    // ability was gained or lost.
    const bool holds = world->getCreature(creatureId)->isAbility(getId());
    if (holds) {
        // The holder is already recorded, for example by setCurrentCreatureId, so a second extra
        // ability must not be made.
        if (creatureId == currentCreatureId) {
            return;
        }
        // The old holder gives up its extra ability before the new one gets its own.
        if (currentCreatureId != 0 && currentAbilityId != 0) {
            takeExtraAbilityFrom(currentCreatureId);
        }
        currentCreatureId = creatureId;
        updateAbilities();
    } else if (creatureId == currentCreatureId) {
        // removeAbility needs the holder id, so that is zeroed only afterwards.
        removeAbility();
        currentCreatureId = 0;
    }
}

void MultiLevelAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    std::map<int32_t, std::string> levels;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    // Each entry adds one level; a level given twice keeps the later name. std::stoi throws when
    // the text does not begin with a number.
    handlers["ABILITY"] = [&levels](const std::string& text) {
        const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
        if (pieces.size() != 2) {
            throw std::runtime_error("Error. Wrong number of parameters for MULTILEVEL.");
        }
        levels[std::stoi(pieces[0])] = pieces[1];
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    library.setMultilevelAbilityLevels(library.getDefiningTypeId(), levels);
    // The factory outlives this call, so it copies levels and common. The library is held by
    // reference and has to outlive the factory.
    library.registerFactory([=, &library](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Abilities of later files are known by now: names resolve per instance.
        std::map<int32_t, uint64_t> levelAbilities;
        for (const auto& [level, name] : levels) {
            levelAbilities[level] = library.getAbilityId(name);
        }
        auto ability = std::make_unique<MultiLevelAbility>(world, typeId, common.targetType, common.delayGroup,
                                                           common.icon, instanceId, std::move(levelAbilities));
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
