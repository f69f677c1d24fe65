/*
 * Lends levels to a MULTILEVEL ability for as long as a creature carries the item. The carrier
 * tracker drives it through two callbacks: the enter step finds or creates the target ability and
 * grants under this instance's id, and the leave step withdraws that grant and deletes the target
 * once no grants remain. Between the two, targetAbilityId remembers which instance received the
 * levels.
 */
#include "abilities/MultiLevelGrantAbility.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/MultiLevelAbility.h"
#include "creatures/HexCreature.h"

#include <string>

// The first callback is the leave step and the second the enter step. The tracker is the last
// member declared, so the fields its callbacks use are initialised before it and outlast it.
MultiLevelGrantAbility::MultiLevelGrantAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                               DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                               uint64_t targetAbilityTypeId, int32_t grantedLevels)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), targetAbilityTypeId(targetAbilityTypeId),
      grantedLevels(grantedLevels),
      carrier(
          *this, [this](uint64_t oldCarrier) { removeGrantedLevels(oldCarrier); },
          [this](uint64_t newCarrier) { addGrantedLevels(newCarrier); }) {}

HexAbility::ExecuteCheckResult MultiLevelGrantAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face,
                                                                          uint64_t) {
    return ABILITY_PASSIVE;
}

uint64_t MultiLevelGrantAbility::getTargetAbility() const {
    HexWorld* world = getWorld();
    const uint64_t carrierId = carrier.getCarryingCreatureId();
    if (carrierId == 0 || world == nullptr || !world->isCreature(carrierId)) {
        return 0;
    }
    for (uint64_t abilityId : world->getCreature(carrierId)->getAbilities()) {
        // Ids in the creature's list that the world does not know are passed over before the type
        // is compared. With several matches the first in list order wins.
        if (world->isAbility(abilityId) && world->getAbility(abilityId)->getTypeId() == targetAbilityTypeId) {
            return abilityId;
        }
    }
    return 0;
}

void MultiLevelGrantAbility::createTargetAbility() {
    HexWorld* world = getWorld();
    const uint64_t carrierId = carrier.getCarryingCreatureId();
    if (world == nullptr || !world->isCreature(carrierId)) {
        return;
    }
    // The new instance goes into the world before its id goes into the creature's list, so the id
    // can already be looked up when the creature receives it.
    std::unique_ptr<HexAbility> ability =
        HexAbilityLibrary::getInstance()->makeAbility(world, targetAbilityTypeId, 0);
    targetAbilityId = ability->getId();
    world->addAbility(std::move(ability));
    world->getCreature(carrierId)->addAbility(targetAbilityId);
}

MultiLevelAbility* MultiLevelGrantAbility::findTargetAbility() const {
    HexWorld* world = getWorld();
    if (targetAbilityId == 0 || world == nullptr || !world->isAbility(targetAbilityId)) {
        return nullptr;
    }
    // The cast gives null if the instance is of another class, and both callers then leave the
    // levels alone.
    return dynamic_cast<MultiLevelAbility*>(world->getAbility(targetAbilityId));
}

void MultiLevelGrantAbility::addGrantedLevels(uint64_t) {
    // The lookup asks the tracker for the carrier and ignores the parameter, so the tracker must
    // already name the new carrier when it calls this. Reusing an existing target lets several
    // items add up: grants of 1 and 2 give a sum of 3.
    targetAbilityId = getTargetAbility();
    if (targetAbilityId == 0) {
        createTargetAbility();
    }
    // A fresh MULTILEVEL ability learns its holder only from the update event
    // of its addition; it gives the extra ability then.
    if (MultiLevelAbility* target = findTargetAbility(); target != nullptr) {
        target->grantLevel(getId(), grantedLevels);
    }
}

void MultiLevelGrantAbility::removeGrantedLevels(uint64_t carrierId) {
    if (MultiLevelAbility* target = findTargetAbility(); target != nullptr) {
        // The own grant has to go before isEmpty is asked. With two items granting 1 and 2, losing
        // the first leaves a sum of 2 and the target stays; losing the second leaves no grant and
        // the target goes.
        target->removeLevel(getId());
        if (target->isEmpty()) {
            // The old carrier's id is passed on from the callback, because the ability must be
            // taken from that creature and not from whoever carries the item next.
            removeTargetAbility(carrierId);
        }
    }
    targetAbilityId = 0;
}

void MultiLevelGrantAbility::removeTargetAbility(uint64_t carrierId) {
    HexWorld* world = getWorld();
    if (world == nullptr) {
        return;
    }
    // Only the creature's list depends on the creature still existing; the instance is erased from
    // the world either way.
    if (world->isCreature(carrierId)) {
        world->getCreature(carrierId)->removeAbility(targetAbilityId);
    }
    world->eraseAbility(targetAbilityId);
    targetAbilityId = 0;
}

void MultiLevelGrantAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    std::string target;
    // A definition without GRANTED_LEVELS grants one level.
    int32_t grantedLevels = 1;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["ABILITY"] = [&target](const std::string& text) { target = text; };
    handlers["GRANTED_LEVELS"] = [&grantedLevels](const std::string& text) { grantedLevels = std::stoi(text); };
    HexAbilityLibrary::readProperties(entries, handlers);

    // The target's name is turned into an id for each new instance, so the named ability may be
    // defined after this one. The library is captured by reference and must outlive the factory.
    library.registerFactory([=, &library](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<MultiLevelGrantAbility>(world, typeId, common.targetType, common.delayGroup,
                                                                common.icon, instanceId, library.getAbilityId(target),
                                                                grantedLevels);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
