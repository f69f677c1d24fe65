#include "combat/HexDiceBonusLibrary.h"

#include "HexFileLoader.h"
#include "HexIdMaker.h"
#include "combat/AbilityListCondition.h"
#include "combat/AbilityManaColorCondition.h"
#include "combat/DefenseCondition.h"
#include "combat/DiceRollContext.h"
#include "combat/DiceTypeCondition.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <set>
#include <stdexcept>
#include <utility>

HexDiceBonusLibrary* HexDiceBonusLibrary::getInstance() {
    static HexDiceBonusLibrary instance;
    return &instance;
}

void HexDiceBonusLibrary::registerDiceBonus(uint64_t bonusId, const HexDiceRoll& roll, Conditions conditions) {
    DiceBonus& bonus = bonuses[bonusId];
    bonus.roll = roll;
    bonus.conditions = std::move(conditions);
}

uint64_t HexDiceBonusLibrary::addDiceBonus(const HexDiceRoll& roll, Conditions conditions) {
    if (conditions.empty()) {
        throw std::runtime_error("dice bonus needs at least one condition");
    }
    const uint64_t bonusId = HexIdMaker::getInstance()->getUniqueId();
    registerDiceBonus(bonusId, roll, std::move(conditions));
    return bonusId;
}

uint64_t HexDiceBonusLibrary::addAttackDiceBonus(const HexDiceRoll& roll) {
    Conditions conditions;
    for (HexCombatHandler::DiceType type :
         {HexCombatHandler::MEELE_DICE, HexCombatHandler::RANGED_DICE, HexCombatHandler::SPELL_DICE}) {
        conditions.push_back(std::make_unique<DiceTypeCondition>(type));
    }
    return addDiceBonus(roll, std::move(conditions));
}

uint64_t HexDiceBonusLibrary::addDefenseDiceBonus(const HexDiceRoll& roll) {
    Conditions conditions;
    conditions.push_back(std::make_unique<DefenseCondition>());
    return addDiceBonus(roll, std::move(conditions));
}

bool HexDiceBonusLibrary::isDiceBonus(uint64_t bonusId) const { return bonuses.count(bonusId) != 0; }

const HexDiceRoll* HexDiceBonusLibrary::getRoll(uint64_t bonusId) const {
    auto found = bonuses.find(bonusId);
    if (found == bonuses.end()) {
        postInvalid(bonusId);
        return nullptr;
    }
    return &found->second.roll;
}

const HexDiceBonusLibrary::Conditions* HexDiceBonusLibrary::findConditions(uint64_t bonusId) const {
    auto found = bonuses.find(bonusId);
    if (found == bonuses.end()) {
        postInvalid(bonusId);
        return nullptr;
    }
    return &found->second.conditions;
}

bool HexDiceBonusLibrary::appliesTo(uint64_t bonusId, const DiceRollContext& context) const {
    const Conditions* conditions = findConditions(bonusId);
    if (conditions == nullptr) {
        return false;
    }
    for (const auto& condition : *conditions) {
        if (condition->matches(context)) {
            return true;
        }
    }
    return false;
}

std::string HexDiceBonusLibrary::serializeConditions(uint64_t bonusId) const {
    std::string text;
    if (const Conditions* conditions = findConditions(bonusId)) {
        for (const auto& condition : *conditions) {
            if (!text.empty()) {
                text += ';';
            }
            text += condition->serialize();
        }
    }
    return text;
}

std::vector<std::string> HexDiceBonusLibrary::getDescriptionLines(uint64_t bonusId) const {
    std::vector<std::string> lines;
    const Conditions* conditions = findConditions(bonusId);
    if (conditions == nullptr) {
        return lines;
    }
    std::set<ManaColor> colors;
    std::set<HexCombatHandler::DiceType> diceTypes;
    for (const auto& condition : *conditions) {
        if (auto color = condition->getManaColor()) {
            colors.insert(*color);
        }
        if (auto diceType = condition->getDiceType()) {
            diceTypes.insert(*diceType);
        }
    }
    const bool allSpells = colors.size() == MANA_COLOR_COUNT;
    const bool allAttacks = diceTypes.count(HexCombatHandler::MEELE_DICE) && diceTypes.count(HexCombatHandler::RANGED_DICE) &&
                            diceTypes.count(HexCombatHandler::SPELL_DICE);
    if (allSpells) {
        lines.emplace_back("spells");
    }
    if (allAttacks) {
        lines.emplace_back("attacks");
    }
    for (const auto& condition : *conditions) {
        if ((allSpells && condition->getManaColor()) || (allAttacks && condition->getDiceType())) {
            continue;
        }
        lines.push_back(condition->describe());
    }
    return lines;
}

std::unique_ptr<DiceBonusCondition> HexDiceBonusLibrary::makeCondition(const std::string& key,
                                                                       const std::string& value) {
    if (key == "APPLIES_TO") {
        if (value == "DEFENSE") {
            return std::make_unique<DefenseCondition>();
        }
        const HexCombatHandler::DiceType diceType = HexFileLoader::readDiceType(value);
        if (diceType == HexCombatHandler::NO_DICE) {
            throw std::runtime_error("APPLIES_TO needs a dice type or DEFENSE");
        }
        return std::make_unique<DiceTypeCondition>(diceType);
    }
    if (key == "MANA_COLOR") {
        return std::make_unique<AbilityManaColorCondition>(HexFileLoader::readManaColor(value));
    }
    if (key == "ABILITY_LIST") {
        return std::make_unique<AbilityListCondition>(value);
    }
    throw std::runtime_error("unknown dice bonus condition \"" + key + "\"");
}

HexDiceBonusLibrary::Conditions HexDiceBonusLibrary::parseConditions(const std::string& text) {
    Conditions conditions;
    for (const std::string& piece : HexFileLoader::splitString(text, ';')) {
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos) {
            throw std::runtime_error("invalid dice bonus condition \"" + piece + "\"");
        }
        conditions.push_back(makeCondition(HexFileLoader::trim(std::string_view(piece).substr(0, colon)),
                                           HexFileLoader::trim(std::string_view(piece).substr(colon + 1))));
    }
    return conditions;
}

void HexDiceBonusLibrary::postInvalid(uint64_t bonusId) const {
    EventHandler::addEvent(HexEvent::makeDiceBonusInvalidEvent(bonusId));
}
