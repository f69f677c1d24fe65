#include "creatures/HexStatusEffectDescriptionManager.h"

#include "combat/HexDiceBonusLibrary.h"
#include "random/HexDiceRoll.h"

#include <array>

namespace {

// Display names of the 88 creature properties, by number.
constexpr std::array<const char*, HexCreature::NUM_PROPERTIES> PROPERTY_NAMES = {
    "Valid", "Type", "Name", "Brain", "Corpse", "Blood", "Loot", "Alive", "Orientation", "Move state",
    "Move delay", "Step height", "Clearance height", "Name height",
    "Health", "Health", "Blocked health", "Health regeneration", "Health tick",
    "Stamina", "Stamina", "Blocked stamina", "Stamina regeneration", "Stamina tick",
    "Blue mana", "Blue mana", "Blocked blue mana", "Blue mana regeneration", "Blue mana tick",
    "Red mana", "Red mana", "Blocked red mana", "Red mana regeneration", "Red mana tick",
    "Brown mana", "Brown mana", "Blocked brown mana", "Brown mana regeneration", "Brown mana tick",
    "White mana", "White mana", "Blocked white mana", "White mana regeneration", "White mana tick",
    "Black mana", "Black mana", "Blocked black mana", "Black mana regeneration", "Black mana tick",
    "Max nutrition", "Nutrition", "Blocked nutrition", "Nutrition regeneration", "Nutrition tick",
    "Full health regeneration time", "Full stamina regeneration time", "Full blue mana regeneration time",
    "Full red mana regeneration time", "Full brown mana regeneration time", "Full white mana regeneration time",
    "Full black mana regeneration time", "Full nutrition regeneration time",
    "Level", "Experience", "Reward experience", "Melee skill level", "Ranged skill level", "Magic skill level",
    "Inventory ID", "Stomach ID", "Diet ID", "", "Attack ID", "Attack type", "Attack dice type", "Attack range",
    "Attack delay", "Attack projectile delay", "Defense ID", "Graphics ID", "Extra graphics ID",
    "Attack effect ID", "Attack hit effect ID", "Defense effect ID", "Move profile ID", "Opens doors",
    "Moves items", "Uses ladders"};

// The action phrase of a yes/no property; empty for any other.
std::string getBooleanPropertyAction(HexCreature::Property property) {
    switch (property) {
    case HexCreature::ALIVE: return "alive";
    case HexCreature::OPENS_DOORS: return "open doors";
    case HexCreature::MOVES_ITEMS: return "move items";
    case HexCreature::USES_LADDERS: return "use ladders";
    default: return {};
    }
}

bool isBlockedProperty(HexCreature::Property property) {
    switch (property) {
    case HexCreature::BLOCKED_HEALTH:
    case HexCreature::BLOCKED_STAMINA:
    case HexCreature::BLOCKED_BLUE_MANA:
    case HexCreature::BLOCKED_RED_MANA:
    case HexCreature::BLOCKED_BROWN_MANA:
    case HexCreature::BLOCKED_WHITE_MANA:
    case HexCreature::BLOCKED_BLACK_MANA:
    case HexCreature::BLOCKED_NUTRITION: return true;
    default: return false;
    }
}

std::string signedValue(int32_t value) {
    return (value >= 0 ? "+" : "") + std::to_string(value);
}

} // namespace

void HexStatusEffectDescriptionManager::addDescription(uint64_t effectId, const std::string& text) {
    descriptions[effectId] = text;
}

void HexStatusEffectDescriptionManager::removeDescription(uint64_t effectId) {
    descriptions.erase(effectId);
}

std::string HexStatusEffectDescriptionManager::getDescription(uint64_t effectId) const {
    auto found = descriptions.find(effectId);
    return found == descriptions.end() ? std::string() : found->second;
}

std::string HexStatusEffectDescriptionManager::getCreaturePropertyDescription(HexCreature::Property property) {
    return property < PROPERTY_NAMES.size() ? PROPERTY_NAMES[property] : "";
}

std::string HexStatusEffectDescriptionManager::getEffectDescription(const HexCreature::StatEffect& effect) {
    switch (effect.type) {
    case HexCreature::STAT_DELTA:
        return isBlockedProperty(effect.property) ? std::to_string(effect.value) : signedValue(effect.value);
    case HexCreature::STAT_OVERRIDE: return "is set to " + std::to_string(effect.value);
    case HexCreature::STAT_PERCENT:
    case HexCreature::STAT_INVERSE_PERCENT: return signedValue(effect.value) + "%";
    default: return {};
    }
}

std::string HexStatusEffectDescriptionManager::generateDescription(const HexCreature::StatEffect& effect) const {
    if (effect.type == HexCreature::STAT_DICE_BONUS) {
        const auto bonusId = static_cast<uint64_t>(static_cast<int64_t>(effect.value));
        if (HexDiceBonusLibrary::getInstance()->getRoll(bonusId) == nullptr) {
            return "Status";
        }
        // The dice-bonus library does not describe its conditions yet, so
        // there is no line to compose.
        return {};
    }
    const std::string name = getCreaturePropertyDescription(effect.property);
    if (effect.type == HexCreature::STAT_ICON) {
        return effect.property == HexCreature::VALID || name.empty() ? "Status" : name;
    }
    const std::string action = getBooleanPropertyAction(effect.property);
    if (effect.type == HexCreature::STAT_OVERRIDE && !action.empty()) {
        return (effect.value > 0 ? "Can " : "Cannot ") + action;
    }
    const std::string shown = effect.type == HexCreature::STAT_INVERSE_PERCENT &&
                                      effect.property == HexCreature::MOVE_DELAY
                                  ? "Move speed"
                                  : name;
    const std::string text = getEffectDescription(effect);
    if (shown.empty()) {
        return "Status " + text;
    }
    if (effect.type == HexCreature::STAT_OVERRIDE) {
        return shown + " " + text;
    }
    return text + " " + shown;
}
