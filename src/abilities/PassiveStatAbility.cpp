/*
 * Builds a stat effect from a definition and hands it to a held-effect member, which does the work
 * of giving it to the owner and taking it back. Nothing happens through use: the check refuses
 * every attempt. Loading settles the property, effect type and value once, and each instance the
 * factory makes starts from those same values.
 */
#include "abilities/PassiveStatAbility.h"

#include "abilities/HexAbilityLibrary.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "random/HexDiceRoll.h"

#include <string>

namespace {

HexCreature::StatEffect makeEffect(HexCreature::Property property, HexCreature::StatEffectType effectType,
                                   int32_t value, uint64_t statusIconId) {
    HexCreature::StatEffect effect;
    effect.type = effectType;
    effect.property = property;
    effect.value = value;
    effect.iconId = statusIconId;
    return effect;
}

} // namespace

// The base class is initialised before held, so getId() already returns this instance's id when
// the effect is built under it.
PassiveStatAbility::PassiveStatAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                       uint64_t iconId, uint64_t statusIconId, uint64_t instanceId,
                                       HexCreature::Property property, HexCreature::StatEffectType effectType,
                                       int32_t value)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId),
      held(world, getId(), makeEffect(property, effectType, value, statusIconId)) {}

// Members are destroyed before the base class, so held goes while the HexAbility part still
// exists.
PassiveStatAbility::~PassiveStatAbility() = default;

HexAbility::ExecuteCheckResult PassiveStatAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void PassiveStatAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    HexCreature::Property property = HexCreature::NAME;
    HexCreature::StatEffectType effectType = HexCreature::STAT_DELTA;
    int32_t value = 0;
    uint64_t statusIcon = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["PROPERTY"] = [&](const std::string& text) { property = HexFileLoader::readCreatureProperty(text); };
    handlers["EFFECT_TYPE"] = [&](const std::string& text) {
        effectType = HexFileLoader::readCreatureEffectType(text);
    };
    // Tests property as it stands when this handler runs, so PROPERTY has to be handled before
    // EFFECT_VALUE for a move profile name to be looked up. Otherwise the name reaches std::stoi,
    // which throws on text that is not a number.
    handlers["EFFECT_VALUE"] = [&](const std::string& text) {
        // A move profile is named; everything else is a number.
        value = property == HexCreature::MOVE_PROFILE
                    ? static_cast<int32_t>(HexMoveProfileLibrary::getInstance()->getMoveProfileId(text))
                    : std::stoi(text);
    };
    // Sets type and value together: the value is the id the library returns for the parsed dice,
    // not an amount. The property is left alone and still comes from PROPERTY.
    handlers["ATTACK_DAMAGE"] = [&](const std::string& text) {
        effectType = HexCreature::STAT_DICE_BONUS;
        value = static_cast<int32_t>(HexDiceBonusLibrary::getInstance()->addAttackDiceBonus(HexDiceRoll::parse(text)));
    };
    // Works like ATTACK_DAMAGE, but registers the dice as a defense bonus.
    handlers["DEFENSE_BONUS"] = [&](const std::string& text) {
        effectType = HexCreature::STAT_DICE_BONUS;
        value =
            static_cast<int32_t>(HexDiceBonusLibrary::getInstance()->addDefenseDiceBonus(HexDiceRoll::parse(text)));
    };
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    HexAbilityLibrary::readProperties(entries, handlers);

    // The dice bonus was registered while the definition was read, so all instances share one
    // bonus id instead of adding a new one each.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<PassiveStatAbility>(world, typeId, common.targetType, common.delayGroup,
                                                            common.icon, statusIcon, instanceId, property,
                                                            effectType, value);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
