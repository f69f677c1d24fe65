/*
 * Reduces a list of stat effects to one intent. The loop returns at the first attack type override
 * and otherwise only raises flags, which are ranked after the whole list has been seen.
 */
#include "behavior/smart_abilities/StatEffectIntent.h"

#include "combat/DiceRollContext.h"
#include "combat/HexDiceBonusLibrary.h"
#include "random/HexDiceRoll.h"

namespace {

bool isDefenceBonus(int32_t bonusId) {
    const HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    // Going through uint32_t avoids sign extension: -1 becomes 4294967295, not the largest 64-bit
    // value.
    const uint64_t id = static_cast<uint64_t>(static_cast<uint32_t>(bonusId));
    if (!bonuses->appliesTo(id, DiceRollContext::defenseRoll())) {
        return false;
    }
    const HexDiceRoll* roll = bonuses->getRoll(id);
    // A bonus whose roll averages 0 or less does not count as defence.
    return roll != nullptr && roll->expectedValue() > 0;
}

} // namespace

StatEffectIntent::Classification StatEffectIntent::classify(const std::vector<HexCreature::StatEffect>& effects) {
    bool defensive = false;
    bool mobility = false;
    for (const HexCreature::StatEffect& effect : effects) {
        if (effect.type == HexCreature::STAT_OVERRIDE && effect.property == HexCreature::ATTACK_TYPE) {
            // This wins even when earlier effects already raised a flag, and the first such
            // override supplies the type.
            return {ATTACK_TYPE_INTENT, effect.value};
        }
        if ((effect.type == HexCreature::STAT_OVERRIDE && effect.property == HexCreature::DEFENSE_ID) ||
            (effect.type == HexCreature::STAT_DICE_BONUS && isDefenceBonus(effect.value))) {
            defensive = true;
        }
        // A smaller delay means faster steps, hence the negative delta.
        if (effect.property == HexCreature::MOVE_DELAY &&
            ((effect.type == HexCreature::STAT_INVERSE_PERCENT && effect.value >= 1) ||
             (effect.type == HexCreature::STAT_DELTA && effect.value < 0))) {
            mobility = true;
        }
    }
    if (defensive) return {DEFENSIVE_INTENT, 0};
    if (mobility) return {MOBILITY_INTENT, 0};
    return {NO_INTENT, 0};
}
