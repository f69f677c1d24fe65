/*
 * Keeps one text per stat-effect id and composes English texts from an effect's type, property and
 * value. The two paths are separate: getDescription reads only the stored map and does not fall
 * back on composing, while generateDescription never looks at the map. Composing handles dice
 * bonuses, icons and yes/no overrides first, then joins a property name with a value part. Two
 * event callbacks drop stored texts when an effect has left its creature or the creature is
 * destroyed.
 */
#include "creatures/HexStatusEffectDescriptionManager.h"

#include "HexWorld.h"
#include "combat/HexDiceBonusLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexDiceRoll.h"

#include <array>
#include <string_view>

namespace {

using P = HexCreature::Property;

// The phrase that follows "Can " or "Cannot " for a yes/no property; empty
// for any other property.
std::string getBooleanPropertyAction(HexCreature::Property property) {
    // The empty default is a signal, not a text: generateDescription tests for it to tell yes/no
    // properties from numeric ones.
    switch (property) {
    case P::ALIVE: return "alive";
    case P::OPENS_DOORS: return "open doors";
    case P::MOVES_ITEMS: return "move items";
    case P::USES_LADDERS: return "use ladders";
    default: return "";
    }
}

// Picks the properties whose STAT_DELTA amount is shown without a plus sign, so a delta of 5 reads
// "5 Blocked health" but "+5 Health".
bool isBlockedProperty(HexCreature::Property property) {
    switch (property) {
    case P::BLOCKED_HEALTH:
    case P::BLOCKED_STAMINA:
    case P::BLOCKED_BLUE_MANA:
    case P::BLOCKED_RED_MANA:
    case P::BLOCKED_BROWN_MANA:
    case P::BLOCKED_WHITE_MANA:
    case P::BLOCKED_BLACK_MANA:
    case P::BLOCKED_NUTRITION:
        return true;
    default:
        return false;
    }
}

// The value with "+" before 0 and positive numbers. Appended, not prefixed:
// GCC 12 at -O3 warns (-Wrestrict) about prefixing a temporary string.
std::string signedValue(int32_t value) {
    // A negative number brings its own minus from to_string, so only the other case needs a sign:
    // 5 gives "+5", 0 gives "+0" and -3 gives "-3".
    std::string text = value >= 0 ? "+" : "";
    text += std::to_string(value);
    return text;
}

// The display names of the properties 0 to 87, by number.
constexpr std::array<std::string_view, HexCreature::NUM_PROPERTIES> PROPERTY_NAMES = {
    "Valid", "Type", "Name", "Brain", "Corpse", "Blood", "Loot", "Alive", "Orientation", "Move state", "Move delay",
    "Step height", "Clearance height", "Name height",
    // 14 to 53: the ticking groups, each max, current, blocked, regeneration, anchor tick
    "Health", "Health", "Blocked health", "Health regeneration", "Health tick",
    "Stamina", "Stamina", "Blocked stamina", "Stamina regeneration", "Stamina tick",
    "Blue mana", "Blue mana", "Blocked blue mana", "Blue mana regeneration", "Blue mana tick",
    "Red mana", "Red mana", "Blocked red mana", "Red mana regeneration", "Red mana tick",
    "Brown mana", "Brown mana", "Blocked brown mana", "Brown mana regeneration", "Brown mana tick",
    "White mana", "White mana", "Blocked white mana", "White mana regeneration", "White mana tick",
    "Black mana", "Black mana", "Blocked black mana", "Black mana regeneration", "Black mana tick",
    "Max nutrition", "Nutrition", "Blocked nutrition", "Nutrition regeneration", "Nutrition tick",
    // 54 to 61: the full-regeneration times
    "Full health regeneration time", "Full stamina regeneration time", "Full blue mana regeneration time",
    "Full red mana regeneration time", "Full brown mana regeneration time", "Full white mana regeneration time",
    "Full black mana regeneration time", "Full nutrition regeneration time",
    // 62 to 87
    "Level", "Experience", "Reward experience", "Melee skill level", "Ranged skill level", "Magic skill level",
    "Inventory ID", "Stomach ID", "Diet ID", "", "Attack ID", "Attack type", "Attack dice type", "Attack range",
    "Attack delay", "Attack projectile delay", "Defense ID", "Graphics ID", "Extra graphics ID", "Attack effect ID",
    "Attack hit effect ID", "Defense effect ID", "Move profile ID", "Opens doors", "Moves items", "Uses ladders"};

} // namespace

// Both callbacks capture this, so the subscription handles are kept as a member and must not
// outlive the object.
HexStatusEffectDescriptionManager::HexStatusEffectDescriptionManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::STAT_EFFECT_UPDATE_EVENT, [this](HexEvent* event) { processStatEffectUpdateEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexStatusEffectDescriptionManager::~HexStatusEffectDescriptionManager() = default;

// The key is the effect id alone, without the creature, so the callers' effect ids must be unique
// across creatures.
void HexStatusEffectDescriptionManager::addDescription(uint64_t effectId, const std::string& text) {
    descriptions[effectId] = text;
}

void HexStatusEffectDescriptionManager::removeDescription(uint64_t effectId) { descriptions.erase(effectId); }

// Uses find because operator[] would insert an empty text for each unknown id, and could not be
// called in a const method.
std::string HexStatusEffectDescriptionManager::getDescription(uint64_t effectId) const {
    auto found = descriptions.find(effectId);
    return found == descriptions.end() ? std::string() : found->second;
}

// The bound is tested before indexing, so a property number past the table gives an empty name.
// Number 71 lies inside the table but has an empty entry, so callers must handle an empty name
// either way.
std::string HexStatusEffectDescriptionManager::getCreaturePropertyDescription(HexCreature::Property property) const {
    return property < PROPERTY_NAMES.size() ? std::string(PROPERTY_NAMES[property]) : std::string();
}

// Gives only the value part. Both percent types print the stored value with its sign and no
// conversion, so 20 reads "+20%" for either. Types without a value part give an empty text, which
// generateDescription takes as its cue to show the name alone.
std::string HexStatusEffectDescriptionManager::getEffectDescription(const HexCreature::StatEffect& effect) const {
    switch (effect.type) {
    case HexCreature::STAT_DELTA:
        return isBlockedProperty(effect.property) ? std::to_string(effect.value) : signedValue(effect.value);
    case HexCreature::STAT_OVERRIDE:
        return "is set to " + std::to_string(effect.value);
    case HexCreature::STAT_PERCENT:
    case HexCreature::STAT_INVERSE_PERCENT:
        return signedValue(effect.value) + "%";
    default:
        return "";
    }
}

std::string HexStatusEffectDescriptionManager::generateDescription(const HexCreature::StatEffect& effect) const {
    if (effect.type == HexCreature::STAT_DICE_BONUS) {
        // For this type the value is an id to look up, so it must be handled before the code below
        // could print it as an amount.
        const HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
        // The value is a signed 32-bit slot; the bonus id is widened with its sign.
        const uint64_t bonusId = static_cast<uint64_t>(static_cast<int64_t>(effect.value));
        const HexDiceRoll* roll = bonuses->getRoll(bonusId);
        if (roll == nullptr) {
            return "Status";
        }
        // The sign of the expected value picks the word, and exactly 0 counts as a bonus. The
        // prefix is built once because it starts each line below.
        const std::string prefix =
            roll->serialize() + " " + (roll->expectedValue() < 0 ? "penalty" : "bonus") + " for ";
        std::string text;
        // The line break goes in front of each line but the first, so the text has no trailing
        // break. A bonus without description lines gives an empty text.
        for (const std::string& line : bonuses->getDescriptionLines(bonusId)) {
            if (!text.empty()) {
                text += '\n';
            }
            text += prefix + line;
        }
        return text;
    }
    if (effect.type == HexCreature::STAT_ICON) {
        const std::string name = getCreaturePropertyDescription(effect.property);
        // VALID is property 0 and does have a name in the table, so it is tested separately to
        // show "Status" instead of "Valid".
        return effect.property == P::VALID || name.empty() ? "Status" : name;
    }
    if (effect.type == HexCreature::STAT_OVERRIDE) {
        // Comes before the general override wording, so OPENS_DOORS with value 1 reads "Can open
        // doors" rather than "Opens doors is set to 1". A value of 0 or below gives "Cannot".
        if (const std::string action = getBooleanPropertyAction(effect.property); !action.empty()) {
            return (effect.value > 0 ? "Can " : "Cannot ") + action;
        }
    }
    std::string name = getCreaturePropertyDescription(effect.property);
    // An inverse percent on the delay is worded as speed: a value of 20 reads "+20% Move speed".
    // Other effect types on MOVE_DELAY keep the table's name.
    if (effect.type == HexCreature::STAT_INVERSE_PERCENT && effect.property == P::MOVE_DELAY) {
        name = "Move speed";
    }
    const std::string text = getEffectDescription(effect);
    if (text.empty()) {
        // A kind this side does not know (a newer peer's) has no value part.
        return name.empty() ? "Status" : name;
    }
    // A property without a name still shows its value, for example "Status +5".
    if (name.empty()) {
        return "Status " + text;
    }
    // Word order depends on the type: an override puts the name first, as in "Move delay is set to
    // 3", while deltas and percents put the value first, as in "+5 Health".
    if (effect.type == HexCreature::STAT_OVERRIDE) {
        return name + " " + text;
    }
    return text + " " + name;
}

// Only the ids come from the event; the creature's current effects decide whether the effect is
// gone. An effect that is still present, whether new or changed, keeps its text. This relies on
// the creature's effects being up to date when the event is delivered.
void HexStatusEffectDescriptionManager::processStatEffectUpdateEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    if (world->getCreature(creatureId)->getEffects().count(effectId) == 0) {
        removeDescription(effectId);
    }
}

void HexStatusEffectDescriptionManager::processCreatureDestroyedEvent(HexEvent* event) {
    // The effect ids are read from the creature itself, so its texts are found only while the
    // world can still return it during this event.
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // A creature the world does not hold has no effects, so nothing is removed.
    for (const auto& [sourceId, effect] : world->getCreatureThreadSafe(creatureId)->getEffects()) {
        removeDescription(sourceId);
    }
}
