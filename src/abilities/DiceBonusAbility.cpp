/*
 * Turns a definition's dice roll and conditions into one entry in the dice-bonus registry, then
 * builds abilities that point to that entry by id. Loading does the registry work once, and the
 * factory it registers captures the resulting id by value for later instances. An instance passes
 * the id on inside a stat effect, which its held member puts on and takes off the owner, so no
 * roll is made here.
 */
#include "abilities/DiceBonusAbility.h"

#include "abilities/HexAbilityLibrary.h"
#include "combat/HexDiceBonusLibrary.h"
#include "random/HexDiceRoll.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace {

HexCreature::StatEffect makeEffect(uint64_t diceBonusId, uint64_t statusIconId) {
    HexCreature::StatEffect effect;
    effect.type = HexCreature::STAT_DICE_BONUS;
    effect.property = HexCreature::VALID;
    // The effect carries the bonus id in a 32-bit value, so ids have to fit that range.
    effect.value = static_cast<int32_t>(diceBonusId);
    effect.iconId = statusIconId;
    return effect;
}

} // namespace

// The base class is constructed before the members, so getId() already returns this ability's id
// when held receives it.
DiceBonusAbility::DiceBonusAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t statusIconId, uint64_t instanceId, uint64_t diceBonusId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), diceBonusId(diceBonusId),
      held(world, getId(), makeEffect(diceBonusId, statusIconId)) {}

DiceBonusAbility::~DiceBonusAbility() = default;

// Refuses regardless of user or target, since the bonus works through the held effect alone.
HexAbility::ExecuteCheckResult DiceBonusAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void DiceBonusAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    uint64_t statusIcon = 0;
    HexDiceRoll roll;
    bool hasRoll = false;
    HexDiceBonusLibrary::Conditions conditions;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIcon);
    handlers["DICE_BONUS"] = [&](const std::string& text) {
        roll = HexDiceRoll::parse(text);
        hasRoll = true;
    };
    // A repeated condition key adds another condition, whereas a repeated DICE_BONUS replaces the
    // earlier roll.
    for (const char* key : {"APPLIES_TO", "MANA_COLOR", "ABILITY_LIST"}) {
        handlers[key] = [&conditions, key = std::string(key)](const std::string& text) {
            conditions.push_back(HexDiceBonusLibrary::makeCondition(key, HexFileLoader::trim(text)));
        };
    }
    HexAbilityLibrary::readProperties(entries, handlers);
    // Checked before the registry call below, so a definition without a roll leaves no entry
    // behind.
    if (!hasRoll) {
        throw std::runtime_error("DICE_BONUS ability missing DICE_BONUS");
    }
    const uint64_t diceBonusId = HexDiceBonusLibrary::getInstance()->addDiceBonus(roll, std::move(conditions));

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<DiceBonusAbility>(world, typeId, common.targetType, common.delayGroup,
                                                          common.icon, statusIcon, instanceId, diceBonusId);
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
