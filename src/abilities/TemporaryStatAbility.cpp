/*
 * Puts a fixed list of stat effects on one creature and takes them off again after a set number of
 * ticks. A use records the creature in affectedCreature, which blocks further uses until it is
 * zeroed. applyEffects runs at once or when the projectile lands, and books endEffect, which
 * removes the effects and frees the ability. The definition loader builds the effect list from
 * groups of lines and registers a factory that copies it into each instance.
 */
#include "abilities/TemporaryStatAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/DiceBonusCondition.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "random/HexDiceRoll.h"

#include <string>

TemporaryStatAbility::TemporaryStatAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                           DelayGroup delayGroup, uint64_t iconId, uint64_t statusIconId,
                                           uint64_t instanceId, std::vector<HexCreature::StatEffect> effects,
                                           uint32_t duration, uint64_t effectId, uint64_t projectileEffectId,
                                           int32_t range)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effects(std::move(effects)),
      duration(duration), effectId(effectId), projectileEffectId(projectileEffectId), range(range),
      statusIconId(statusIconId) {
    // One id per effect, index for index: applyEffects adds effects[i] under sourceIds[i], and
    // endEffect removes by these ids alone. The loop must say this->effects, because the plain
    // name is the constructor parameter, which has already been moved from.
    for (std::size_t i = 0; i < this->effects.size(); ++i) {
        sourceIds.push_back(HexIdMaker::getInstance()->getUniqueId());
    }
}

TemporaryStatAbility::~TemporaryStatAbility() {
    // Both subscriptions go first, because their callbacks capture this. endEffect then takes off
    // what the creature may still carry, so the stat effects do not outlive the ability.
    pendingApplication.reset();
    end.reset();
    endEffect();
}

HexAbility::ExecuteCheckResult TemporaryStatAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                        HexFace::Face, uint64_t targetId) {
    // The field is set at the use and not at the landing, so a second use is refused during the
    // flight too. This test comes first and wins over the target and reach results.
    if (affectedCreature != 0) {
        return ALREADY_ACTIVE;
    }
    if (getTargetType() != TARGET_CREATURE) {
        return CAN_EXECUTE;
    }
    if (targetId == 0) {
        return INVALID_TARGET_CREATURE;
    }
    // Without a MAX_RANGE line the range stays 0, so a target at any distance is accepted.
    if (range <= 0) {
        return CAN_EXECUTE;
    }
    HexWorld* world = getWorld();
    if (!HexCombatHandler::isAttackReachable(world, world->getCreature(executorId), world->getCreature(targetId),
                                             range, HexCombatHandler::RANGED_ATTACK_TYPE)) {
        return CANNOT_REACH;
    }
    return CAN_EXECUTE;
}

void TemporaryStatAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    // Has to be set before applyEffects: endEffect finds the creature through this field, and with
    // a duration of 0 it already runs inside applyEffects and zeroes the field again.
    affectedCreature = getTargetType() == TARGET_CREATURE ? targetId : executorId;
    if (projectileEffectId == 0) {
        applyEffects(affectedCreature);
        return;
    }
    const HexCoord from = getWorld()->getCreature(executorId)->getPos();
    const HexCoord to = getWorld()->getCreature(affectedCreature)->getPos();
    const uint32_t now = TickHandler::getInstance()->getTick();
    // The duration counts from the landing, not from the use: used at tick 1000 with a flight of
    // 12 ticks and a duration of 200, the effects last from 1012 to 1212.
    const uint32_t landing = now + static_cast<uint32_t>(getProjectileFlightTime(projectileEffectId, from, to));
    EventHandler::addEvent(HexEvent::makeVisualEffectProjectileEvent(from, to, now, landing, projectileEffectId));
    // The callback carries its own copy of the id, so the landing serves the target chosen at this
    // use.
    const uint64_t affected = affectedCreature;
    pendingApplication = EventHandler::subscribeToTickEvent(
        landing, [this, affected](HexEvent*) { applyEffects(affected); }, subscriptionLabel());
}

void TemporaryStatAbility::applyEffects(uint64_t creatureId) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    HexCreature* creature = getWorld()->getCreature(creatureId);
    if (creature != HexCreature::getInvalidCreature()) {
        for (std::size_t i = 0; i < effects.size(); ++i) {
            // A copy is stamped with the icon and the time window, so the configured list stays a
            // template for the next use.
            HexCreature::StatEffect effect = effects[i];
            effect.iconId = statusIconId;
            effect.startTick = now;
            effect.endTick = now + duration;
            creature->addStatEffect(sourceIds[i], effect);
        }
    }
    if (effectId != 0) {
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(creature->getPos(), creatureId, effectId));
    }
    // With no duration the end comes at once, inside this call.
    end = EventHandler::subscribeToTickEvent(now + duration, [this](HexEvent*) { endEffect(); }, subscriptionLabel());
}

void TemporaryStatAbility::endEffect() {
    // An idle ability has nothing to remove. The destructor relies on this, as it calls endEffect
    // whether or not a use is running.
    if (affectedCreature == 0) {
        return;
    }
    HexCreature* creature = getWorld()->getCreature(affectedCreature);
    if (creature != HexCreature::getInvalidCreature()) {
        for (uint64_t sourceId : sourceIds) {
            creature->removeStatEffect(sourceId);
        }
    }
    // Zeroed even when the creature no longer exists; otherwise can_execute_custom would answer
    // ALREADY_ACTIVE for good.
    affectedCreature = 0;
}

// Effects are read as groups. EFFECT_TYPE closes the group before it and opens a new one, the
// other group lines fill the open one, and the commit after reading closes the last. So
// EFFECT_TYPE, PROPERTY, EFFECT_VALUE, EFFECT_TYPE, EFFECT_VALUE gives two effects: the first is
// stored at the second EFFECT_TYPE, the second by the final commit.
void TemporaryStatAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    int32_t duration = 0;
    uint64_t statusIconId = 0;
    int32_t range = 0;
    uint64_t effectId = 0;
    uint64_t projectileEffectId = 0;
    std::vector<HexCreature::StatEffect> effects;

    // The effect group being filled; only EFFECT_TYPE and the end commit it.
    struct Pending {
        // Set by each group line and cleared by commit, so a commit with nothing gathered, such as
        // the one at the first EFFECT_TYPE, adds no effect.
        bool pending = false;
        HexCreature::StatEffect effect;
        HexDiceRoll roll; // never cleared between groups
        HexDiceBonusLibrary::Conditions conditions;
    } group;
    const auto commit = [&] {
        if (!group.pending) return;
        // A dice bonus is no plain number: the roll and its conditions go to the library, and the
        // effect's value holds what addDiceBonus returns. This waits for the commit because
        // APPLIES_TO lines may follow EFFECT_VALUE.
        if (group.effect.type == HexCreature::STAT_DICE_BONUS) {
            group.effect.value = static_cast<int32_t>(
                HexDiceBonusLibrary::getInstance()->addDiceBonus(group.roll, std::move(group.conditions)));
            // The contents after a move are not specified, so the explicit clear ensures that the
            // next group starts without conditions.
            group.conditions.clear();
        }
        effects.push_back(group.effect);
        group.pending = false;
    };

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addTargetTypeHandler(handlers, common.targetType);
    handlers["EFFECT_TYPE"] = [&](const std::string& value) {
        commit();
        // Starts from a blank effect, so the property and value of the previous group do not carry
        // over.
        group.effect = HexCreature::StatEffect{};
        group.effect.type = HexFileLoader::readCreatureEffectType(value);
        group.pending = true;
    };
    handlers["PROPERTY"] = [&](const std::string& value) {
        group.effect.property = HexFileLoader::readCreatureProperty(value);
        group.pending = true;
    };
    handlers["EFFECT_VALUE"] = [&](const std::string& value) {
        group.pending = true;
        // How the text is read depends on the type and property seen so far, so those lines must
        // stand before EFFECT_VALUE. An image name ahead of its PROPERTY line would reach
        // std::stoi, which throws on text that does not begin with a number.
        const HexCreature::Property property = group.effect.property;
        if (group.effect.type == HexCreature::STAT_DICE_BONUS) {
            group.roll = HexDiceRoll::parse(value);
        } else if (property == HexCreature::GRAPHICS_ID || property == HexCreature::EXTRA_GRAPHICS_ID) {
            group.effect.value =
                static_cast<int32_t>(SpriteManager::getInstance()->getImageId(HexFileLoader::trim(value)));
        } else if (property == HexCreature::MOVE_PROFILE) {
            group.effect.value =
                static_cast<int32_t>(HexMoveProfileLibrary::getInstance()->getMoveProfileId(HexFileLoader::trim(value)));
        } else {
            group.effect.value = std::stoi(value);
        }
    };
    handlers["APPLIES_TO"] = [&](const std::string& value) {
        group.conditions.push_back(HexDiceBonusLibrary::makeCondition("APPLIES_TO", value));
        group.pending = true;
    };
    HexAbilityLibrary::addDurationHandler(handlers, duration);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIconId);
    HexAbilityLibrary::addMaxRangeHandler(handlers, range);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::addEffectHandler(handlers, "PROJECTILE_EFFECT", projectileEffectId);
    HexAbilityLibrary::readProperties(entries, handlers);
    // No EFFECT_TYPE follows the last group, so it is closed here. This must precede the scan
    // below, which would otherwise miss it.
    commit();

    // A new look needs its extra sprite cleared too, unless the list says otherwise.
    bool overridesGraphics = false;
    bool namesExtraGraphics = false;
    for (const HexCreature::StatEffect& effect : effects) {
        overridesGraphics |= effect.type == HexCreature::STAT_OVERRIDE && effect.property == HexCreature::GRAPHICS_ID;
        // An entry of any type that names the extra sprite suppresses the added one. A list
        // holding just an override of GRAPHICS_ID grows to two effects, the second setting
        // EXTRA_GRAPHICS_ID to 0.
        namesExtraGraphics |= effect.property == HexCreature::EXTRA_GRAPHICS_ID;
    }
    if (overridesGraphics && !namesExtraGraphics) {
        HexCreature::StatEffect extra;
        extra.type = HexCreature::STAT_OVERRIDE;
        extra.property = HexCreature::EXTRA_GRAPHICS_ID;
        extra.value = 0;
        effects.push_back(extra);
    }

    // Captures by value, since the factory outlives these locals.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<TemporaryStatAbility>(
            world, typeId, common.targetType, common.delayGroup, common.icon, statusIconId, instanceId, effects,
            static_cast<uint32_t>(duration), effectId, projectileEffectId, range);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
