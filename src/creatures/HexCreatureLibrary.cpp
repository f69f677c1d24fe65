/*
 * Turns the text entries of creature types into property templates with side tables keyed by type
 * id, and makes creatures from them. Loading starts from default values, lets each line of an
 * entry overwrite them, derives the dependent slots and only then registers the type under the
 * next id. Making a creature copies the template into both property sets, adds containers and
 * ability instances of its own, asks for its looks by event and finally hands it to the world. One
 * shared instance holds all the tables.
 */
#include "creatures/HexCreatureLibrary.h"

#include "HexDefinitionMessages.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "HexStringLibrary.h"
#include "HexStringListLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/HexBrainLibrary.h"
#include "combat/DiceTypeCondition.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/PaletteLibrary.h"
#include "graphics/SpriteManager.h"
#include "items/HexContainerLimits.h"
#include "items/HexContainerManager.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexLootLibrary.h"
#include "random/HexRandom.h"
#include "saving/SavedNumber.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace {

using P = HexCreature::Property;

constexpr size_t slot(P property) {
    return static_cast<size_t>(property);
}

// Returned for every type id that is not defined.
const HexCreatureLibrary::Properties properties{};
const std::vector<uint64_t> no_abilities;
// Also the answer for a defined type without SLOT lines; makeCreatureInventory takes an empty list
// as the sign to use its default layout.
const std::vector<HexContainer::ContainerSlotType> no_slots;

// The (max, current, regen, full time) slots of the groups whose current
// value starts full and whose rate follows from the full time.
struct RegenGroup {
    P max, current, regen, fullTime;
    bool zeroOrNegativeTimeAllowed;  // health, stamina and blue: a negative time still gives a rate
};
// Nutrition is missing on purpose of the derivation: its rate is a value of its own and its
// starting amount may come from the entry, so deriveProperties treats it apart.
constexpr RegenGroup regen_groups[] = {
    {P::MAX_HEALTH, P::CURRENT_HEALTH, P::HEALTH_REGEN, P::FULL_HEALTH_REGEN_TIME, true},
    {P::MAX_STAMINA, P::CURRENT_STAMINA, P::STAMINA_REGEN, P::FULL_STAMINA_REGEN_TIME, true},
    {P::MAX_BLUE_MANA, P::CURRENT_BLUE_MANA, P::BLUE_MANA_REGEN, P::FULL_BLUE_MANA_REGEN_TIME, true},
    {P::MAX_RED_MANA, P::CURRENT_RED_MANA, P::RED_MANA_REGEN, P::FULL_RED_MANA_REGEN_TIME, false},
    {P::MAX_BROWN_MANA, P::CURRENT_BROWN_MANA, P::BROWN_MANA_REGEN, P::FULL_BROWN_MANA_REGEN_TIME, false},
    {P::MAX_WHITE_MANA, P::CURRENT_WHITE_MANA, P::WHITE_MANA_REGEN, P::FULL_WHITE_MANA_REGEN_TIME, false},
    {P::MAX_BLACK_MANA, P::CURRENT_BLACK_MANA, P::BLACK_MANA_REGEN, P::FULL_BLACK_MANA_REGEN_TIME, false},
};

// How the value of a property line is read.
enum class ValueKind { INTEGER, NAME, BRAIN, ITEM, LOOT, ITEM_LIST, ATTACK_TYPE, DICE_TYPE, SPRITE, EFFECT,
                       MOVE_PROFILE, NUTRITION_RATE, NOT_READ };

// Decides which slots an entry may set. Whatever is not listed, such as TYPE, VALID, ALIVE or
// HEALTH_REGEN, falls to NOT_READ, and loadCreatureEntry reports the line and leaves the slot
// alone. A new property has to be added here before an entry can set it.
ValueKind valueKind(P property) {
    switch (property) {
    case P::NAME: return ValueKind::NAME;
    case P::BRAIN: return ValueKind::BRAIN;
    case P::CORPSE:
    case P::BLOOD: return ValueKind::ITEM;
    case P::LOOT: return ValueKind::LOOT;
    case P::DIET: return ValueKind::ITEM_LIST;
    case P::ATTACK_TYPE: return ValueKind::ATTACK_TYPE;
    case P::ATTACK_DICE_TYPE: return ValueKind::DICE_TYPE;
    case P::GRAPHICS_ID:
    case P::EXTRA_GRAPHICS_ID: return ValueKind::SPRITE;
    case P::ATTACK_EFFECT_ID:
    case P::ATTACK_HIT_EFFECT_ID:
    case P::DEFENSE_EFFECT_ID: return ValueKind::EFFECT;
    case P::MOVE_PROFILE: return ValueKind::MOVE_PROFILE;
    case P::NUTRITION_REGEN: return ValueKind::NUTRITION_RATE;
    case P::MOVE_DELAY:
    case P::STEP_HEIGHT:
    case P::CLEARANCE_HEIGHT:
    case P::NAME_HEIGHT:
    case P::MAX_HEALTH:
    case P::MAX_STAMINA:
    case P::MAX_BLUE_MANA:
    case P::MAX_RED_MANA:
    case P::MAX_BROWN_MANA:
    case P::MAX_WHITE_MANA:
    case P::MAX_BLACK_MANA:
    case P::MAX_NUTRITION:
    // The only CURRENT slot an entry may set; those of the other groups are overwritten with their
    // MAX in deriveProperties.
    case P::CURRENT_NUTRITION:
    case P::FULL_HEALTH_REGEN_TIME:
    case P::FULL_STAMINA_REGEN_TIME:
    case P::FULL_BLUE_MANA_REGEN_TIME:
    case P::FULL_RED_MANA_REGEN_TIME:
    case P::FULL_BROWN_MANA_REGEN_TIME:
    case P::FULL_WHITE_MANA_REGEN_TIME:
    case P::FULL_BLACK_MANA_REGEN_TIME:
    case P::LEVEL:
    case P::EXPERIENCE:
    case P::REWARD_EXPERIENCE:
    case P::ATTACK_RANGE:
    case P::ATTACK_DELAY:
    case P::ATTACK_PROJECTILE_DELAY:
    case P::OPENS_DOORS:
    case P::MOVES_ITEMS:
    case P::USES_LADDERS: return ValueKind::INTEGER;
    default: return ValueKind::NOT_READ;
    }
}

// Property slots are 32 bits wide, so only the low half of a 64-bit id is kept.
int32_t toId(uint64_t id) {
    return static_cast<int32_t>(id);
}

}  // namespace

HexCreatureLibrary* HexCreatureLibrary::getInstance() {
    static HexCreatureLibrary creature_library;
    return &creature_library;
}

HexCreatureLibrary::HexCreatureLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CREATURES_FOLDER), "HexCreatureLibrary") {
    HexDefinitionMessages::set("HexCreatureLibrary",
                               {"Error. Duplicate creature name %s.", "Error. Failed to parse creature %s"});
}

// Must run before the lines of an entry are applied, because it overwrites its slots without
// looking at them. Slots not named here keep the 0 of the fresh array.
void HexCreatureLibrary::setDefaultProperties(Properties& values) {
    values[slot(P::MOVE_DELAY)] = 100;
    values[slot(P::STEP_HEIGHT)] = 1;
    values[slot(P::CLEARANCE_HEIGHT)] = 2;
    values[slot(P::NAME_HEIGHT)] = 1000;
    for (const RegenGroup& group : regen_groups) values[slot(group.max)] = 10;
    values[slot(P::MAX_NUTRITION)] = 10000;
    // In 1/65536 units per tick: at -100 the default 10000 units last 10000 * 65536 / 100 =
    // 6553600 ticks.
    values[slot(P::NUTRITION_REGEN)] = -100;
    values[slot(P::FULL_HEALTH_REGEN_TIME)] = 24000;
    values[slot(P::FULL_STAMINA_REGEN_TIME)] = 12000;
    values[slot(P::FULL_BLUE_MANA_REGEN_TIME)] = 6000;
    values[slot(P::FULL_RED_MANA_REGEN_TIME)] = 6000;
    values[slot(P::FULL_BROWN_MANA_REGEN_TIME)] = 6000;
    values[slot(P::FULL_WHITE_MANA_REGEN_TIME)] = 6000;
    values[slot(P::FULL_BLACK_MANA_REGEN_TIME)] = 6000;
    values[slot(P::ATTACK_RANGE)] = 1;
    values[slot(P::ATTACK_DELAY)] = 200;
    values[slot(P::ATTACK_PROJECTILE_DELAY)] = 20;
    values[slot(P::VALID)] = 1;
    values[slot(P::ALIVE)] = 1;
}

// The default 10 units over 24000 ticks give 655360 / 24000 = 27 after truncation. The product
// needs 64 bits, as it leaves the 32-bit range from a max of 32768. fullTime must not be 0, which
// deriveProperties rules out; a negative time gives a quotient that is raised to 1.
int32_t HexCreatureLibrary::calculateRegen(int32_t max, int32_t fullTime) {
    int32_t rate = static_cast<int32_t>(static_cast<int64_t>(max) * 65536 / fullTime);
    return std::max(1, rate);
}

// Converts the text of one line to the slot's number; names of other definitions are stored as
// ids. Text that std::stoi or std::stod can't convert throws, which ends the loading of the whole
// entry.
void HexCreatureLibrary::setCreatureProperty(Properties& values, HexCreature::Property property,
                                             const std::string& value, bool& diceTypeSeen) {
    int32_t& target = values[slot(property)];
    switch (valueKind(property)) {
    case ValueKind::INTEGER: target = std::stoi(value); break;
    case ValueKind::NAME: target = toId(HexStringLibrary::getInstance()->addString(value)); break;
    case ValueKind::BRAIN: target = toId(HexBrainLibrary::getInstance()->getBrainId(value)); break;
    case ValueKind::ITEM: target = toId(HexItemLibrary::getInstance()->getItemId(value)); break;
    case ValueKind::LOOT: target = toId(HexLootLibrary::getInstance()->getLootId(value)); break;
    case ValueKind::ITEM_LIST: target = toId(HexItemListLibrary::getInstance()->getItemListId(value)); break;
    case ValueKind::ATTACK_TYPE: target = static_cast<int32_t>(HexFileLoader::readAttackType(value)); break;
    case ValueKind::DICE_TYPE:
        target = static_cast<int32_t>(HexFileLoader::readDiceType(value));
        // Remembered apart from the value, so that deriveProperties keeps an explicit dice type
        // whatever number it has.
        diceTypeSeen = true;
        break;
    case ValueKind::SPRITE: target = toId(SpriteManager::getInstance()->getImageId(value)); break;
    case ValueKind::EFFECT: target = toId(HexVisualEffectLibrary::getInstance()->getVisualEffectId(value)); break;
    case ValueKind::MOVE_PROFILE: target = toId(HexMoveProfileLibrary::getInstance()->getMoveProfileId(value)); break;
    // 65536 units over 1000 milliseconds make the 65.536, and the minus sign turns a loss into a
    // falling rate. With a tick of 10 ms, for example, a loss of 1 per second would give -655.36,
    // stored as -655.
    case ValueKind::NUTRITION_RATE:
    {
        // The file gives nutrition lost per second; stored per tick in 1/65536 units.
        double rate = TickHandler::TICK_MILLISECONDS * -65.536 * std::stod(value);
        // A rate that fits no 32-bit slot (or "nan") fails like a number out of range.
        if (!(rate > -2147483649.0 && rate < 2147483648.0)) throw std::out_of_range("stod");
        // The cast truncates towards zero. It has to follow the range test, since converting a
        // double that doesn't fit an int32_t is undefined behaviour; NaN fails both comparisons
        // and so throws too.
        target = static_cast<int32_t>(rate);
        break;
    }
    // loadCreatureEntry filters these out beforehand; the case leaves the slot as it was.
    case ValueKind::NOT_READ:
        break;
    }
}

// Fills the slots that depend on others, so it must run after the last line of the entry: a MAX or
// full time set later would not reach the current value and the rate.
void HexCreatureLibrary::deriveProperties(Properties& values, uint64_t typeId, bool diceTypeSeen) {
    // Without a line of its own, the dice type follows from the attack type, which is itself final
    // only now.
    if (!diceTypeSeen) {
        auto attackType = static_cast<HexCombatHandler::AttackType>(values[slot(P::ATTACK_TYPE)]);
        values[slot(P::ATTACK_DICE_TYPE)] = static_cast<int32_t>(HexCombatHandler::getWeaponDiceType(attackType));
    }
    values[slot(P::TYPE)] = toId(typeId);
    for (const RegenGroup& group : regen_groups) values[slot(group.current)] = values[slot(group.max)];
    // 0 counts as not given, so an entry that sets 0 also starts with full nutrition.
    if (values[slot(P::CURRENT_NUTRITION)] == 0) values[slot(P::CURRENT_NUTRITION)] = values[slot(P::MAX_NUTRITION)];
    for (const RegenGroup& group : regen_groups) {
        int32_t fullTime = values[slot(group.fullTime)];
        // A full time of 0 means no regeneration in every group. A time of -5 gives health,
        // stamina and blue mana the minimum rate of 1, but the other four manas a rate of 0.
        bool hasRate = group.zeroOrNegativeTimeAllowed ? fullTime != 0 : fullTime > 0;
        values[slot(group.regen)] = hasRate ? calculateRegen(values[slot(group.max)], fullTime) : 0;
    }
}

void HexCreatureLibrary::loadCreatureEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    // Everything is built aside and registered only at the end, so a failed
    // entry leaves nothing behind and its id goes to the next type.
    Properties values{};
    setDefaultProperties(values);
    bool diceTypeSeen = false;
    std::vector<uint64_t> abilities;
    std::vector<HexContainer::ContainerSlotType> slots;
    std::vector<std::pair<uint64_t, HexDiceRoll>> rolls;
    uint64_t attackRollId = 0;
    uint64_t defenseRollId = 0;
    uint64_t paletteSetId = 0;
    uint64_t alternativesId = 0;

    // The description may be spread over several lines, so it is gathered in one go and the loop
    // below skips its key.
    std::string description = HexFileLoader::joinPropertyValues(entries, "DESCRIPTION");
    // Said once the entry is defined: an entry that fails says only that.
    std::vector<std::string> notRead;

    for (const auto& [key, value] : entries) {
        if (key == "DESCRIPTION") continue;
        if (key == "SLOT") {
            // Tested before the push: exactly MAX_CONTAINER_SLOTS lines are accepted, and one more
            // fails the entry.
            if (slots.size() >= static_cast<size_t>(MAX_CONTAINER_SLOTS)) {
                // An inventory never has more slots than a saved game may give it back.
                throw std::runtime_error("Error. Too many inventory slots: more than " +
                                         std::to_string(MAX_CONTAINER_SLOTS) + ".");
            }
            slots.push_back(HexFileLoader::readContainerSlotType(value));
        } else if (key == "ABILITY") {
            abilities.push_back(HexAbilityLibrary::getInstance()->getAbilityId(value));
        } else if (key == "DEFENSE" || key == "ATTACK_DAMAGE") {
            // Parsed before an id is drawn, so a malformed roll uses up none. When a key is
            // repeated, the last line decides which roll the type refers to.
            HexDiceRoll roll = HexDiceRoll::parse(value);
            uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
            rolls.emplace_back(rollId, roll);
            (key == "DEFENSE" ? defenseRollId : attackRollId) = rollId;
        } else if (key == "PALETTE_SET") {
            paletteSetId = PaletteLibrary::getInstance()->getPaletteSetId(value);
        } else if (key == "GRAPHICS_ALTERNATIVES") {
            alternativesId = HexStringListLibrary::getInstance()->getStringListId(value);
        } else {
            const HexCreature::Property property = HexFileLoader::readCreatureProperty(key);
            // Such a line costs only itself: it is noted and the rest of the entry still loads,
            // unlike a value that throws.
            if (valueKind(property) == ValueKind::NOT_READ) {
                notRead.push_back("Error. Creature property " + std::to_string(static_cast<int32_t>(property)) +
                                  " can't be read.");
            } else if (property == P::NAME && !value.empty() && !HexCreatureMasterManager::isAcceptableName(value)) {
                // Every creature of the type is saved with this name, and a
                // save refuses a name such as "Al/paca": the type goes
                // without it rather than make worlds that do not load again.
                notRead.push_back("Error. Invalid creature name " + SavedNumber::quoted(value) + ": " +
                                  HexCreatureMasterManager::describeNameRule() + "; the type has no name.");
            } else {
                setCreatureProperty(values, property, value, diceTypeSeen);
            }
        }
    }

    // Read without advancing, since the derived TYPE slot needs the id before the type is
    // registered; nextId moves on only when all tables are filled.
    uint64_t typeId = nextId;
    deriveProperties(values, typeId, diceTypeSeen);

    // Optional parts get a table entry only when present. The getters turn a missing entry into 0,
    // an empty text or an empty list.
    if (!description.empty()) descriptions[typeId] = HexStringLibrary::getInstance()->addString(description);
    if (!slots.empty()) slotTypes[typeId] = std::move(slots);
    for (auto& [rollId, roll] : rolls) diceRolls.emplace(rollId, std::move(roll));
    if (attackRollId != 0) attackRollIds[typeId] = attackRollId;
    if (defenseRollId != 0) defenseRollIds[typeId] = defenseRollId;
    creatureIds[name] = typeId;
    typeProperties[typeId] = values;
    typeAbilities[typeId] = std::move(abilities);
    if (paletteSetId != 0) paletteSets[typeId] = paletteSetId;
    if (alternativesId != 0) spriteAlternatives[typeId] = alternativesId;
    ++nextId;
    for (const std::string& message : notRead) reportSkipped(name, message);
}

bool HexCreatureLibrary::hasDefinition(const std::string& name) const {
    return creatureIds.count(name) != 0;
}

void HexCreatureLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    loadCreatureEntry(name, entries);
}

uint64_t HexCreatureLibrary::getCreatureId(const std::string& name) const {
    auto found = creatureIds.find(name);
    return found == creatureIds.end() ? 0 : found->second;
}

// The table maps names to ids, so this walks through it and its cost grows with the number of
// types. An unknown id gives the text "invalid", not an empty one.
std::string HexCreatureLibrary::getCreatureName(uint64_t typeId) const {
    for (const auto& [name, id] : creatureIds) {
        if (id == typeId) return name;
    }
    return "invalid";
}

bool HexCreatureLibrary::isCreature(uint64_t typeId) const {
    return typeProperties.count(typeId) != 0;
}

// For an unknown id the array is all zeros, so VALID is 0 there; in every defined type it is 1,
// because no entry can set that slot.
const HexCreatureLibrary::Properties& HexCreatureLibrary::getCreatureTypeProperties(uint64_t typeId) const {
    auto found = typeProperties.find(typeId);
    return found == typeProperties.end() ? properties : found->second;
}

uint64_t HexCreatureLibrary::getCreatureSpriteAlternativesId(uint64_t typeId) const {
    auto found = spriteAlternatives.find(typeId);
    return found == spriteAlternatives.end() ? 0 : found->second;
}

// 0 tells makeCreature to keep the plain sprite of the type and ask for no recoloring.
uint64_t HexCreatureLibrary::getCreaturePaletteSetId(uint64_t typeId) const {
    auto found = paletteSets.find(typeId);
    return found == paletteSets.end() ? 0 : found->second;
}

// Only the string id is stored per type; the text is looked up at each call.
std::string HexCreatureLibrary::getCreatureDescription(uint64_t typeId) const {
    auto found = descriptions.find(typeId);
    return found == descriptions.end() ? std::string() : HexStringLibrary::getInstance()->getString(found->second);
}

const std::vector<uint64_t>& HexCreatureLibrary::getCreatureAbilities(uint64_t typeId) const {
    auto found = typeAbilities.find(typeId);
    return found == typeAbilities.end() ? no_abilities : found->second;
}

const std::vector<HexContainer::ContainerSlotType>& HexCreatureLibrary::getCreatureSlotTypes(uint64_t typeId) const {
    auto found = slotTypes.find(typeId);
    return found == slotTypes.end() ? no_slots : found->second;
}

uint64_t HexCreatureLibrary::getCreatureAttackRollId(uint64_t typeId) const {
    auto found = attackRollIds.find(typeId);
    return found == attackRollIds.end() ? 0 : found->second;
}

uint64_t HexCreatureLibrary::getCreatureDefenseRollId(uint64_t typeId) const {
    auto found = defenseRollIds.find(typeId);
    return found == defenseRollIds.end() ? 0 : found->second;
}

// One bonus exists per dice type and level and is reused by later calls; without the table each
// call would add another to the bonus library. Level 5 gives a "1d5" roll under a condition on the
// dice type, and a level of 0 or less gives no bonus, id 0.
uint64_t HexCreatureLibrary::getLevelDiceBonusId(HexCombatHandler::DiceType diceType, int32_t level) {
    if (level <= 0) return 0;
    auto key = std::make_pair(diceType, level);
    auto found = levelDiceBonuses.find(key);
    if (found != levelDiceBonuses.end()) return found->second;

    HexDiceRoll roll = HexDiceRoll::parse("1d" + std::to_string(level));
    HexDiceBonusLibrary::Conditions conditions;
    conditions.push_back(std::make_unique<DiceTypeCondition>(diceType));
    const uint64_t bonusId = HexDiceBonusLibrary::getInstance()->addDiceBonus(roll, std::move(conditions));
    // Stored only after the bonus library has taken the bonus, so a throw before this leaves no
    // entry behind.
    levelDiceBonuses.emplace(key, bonusId);
    return bonusId;
}

// The creature stays owned here until the last step, when the world takes it over with its
// properties, containers and abilities in place. An exception before that destroys it, but
// containers and abilities already handed to the world are not taken back.
uint64_t HexCreatureLibrary::makeCreature(HexWorld* world, uint64_t typeId) {
    auto owned = std::make_unique<HexCreature>();
    HexCreature* creature = owned.get();
    const uint64_t creatureId = creature->getId();

    auto type = typeProperties.find(typeId);
    // An unknown type still yields a registered creature, with every property 0 and therefore not
    // VALID. The caller gets its id, not 0, and has to look at VALID to notice.
    if (type == typeProperties.end()) {
        DiagnosticLine("HexCreatureLibrary", "makeCreature", 780).value("creature_type_id", typeId)
            << "Error. Invalid creature_type_id requested to be created ";
        creature->setAllProperties(HexCreature::Properties{}, HexCreature::BASE_PROPERTIES);
        creature->setAllProperties(HexCreature::Properties{}, HexCreature::EFFECTIVE_PROPERTIES);
        world->addCreature(std::move(owned));
        return creatureId;
    }

    // Base and effective start out equal. The bulk copy neither announces nor re-anchors anything,
    // which is why the anchor ticks are set separately below.
    creature->setAllProperties(type->second, HexCreature::BASE_PROPERTIES);
    creature->setAllProperties(type->second, HexCreature::EFFECTIVE_PROPERTIES);
    const auto now = static_cast<int32_t>(TickHandler::getInstance()->getTick());
    // Red, brown, white and black start full with rates that are never
    // negative, so their anchors may stay 0.
    for (P anchor : {P::HEALTH_TICK, P::STAMINA_TICK, P::BLUE_MANA_TICK, P::NUTRITION_TICK}) {
        // With an anchor left at 0, the first read would count all ticks since the start of the
        // game: at tick 655360 a nutrition rate of -100 would already have taken 1000 units.
        creature->setProperty(anchor, now, HexCreature::EFFECTIVE_PROPERTIES);
    }

    // In a world without a container manager both id slots stay 0, as no entry can set them.
    if (world->getContainerManager() != nullptr) {
        auto inventory = static_cast<int32_t>(makeCreatureInventory(creatureId, typeId, world));
        creature->setProperty(P::INVENTORY_ID, inventory, HexCreature::BASE_PROPERTIES);
        creature->setProperty(P::INVENTORY_ID, inventory, HexCreature::EFFECTIVE_PROPERTIES);
        auto stomach = static_cast<int32_t>(makeCreatureStomach(creatureId, world));
        creature->setProperty(P::STOMACH_ID, stomach, HexCreature::BASE_PROPERTIES);
        creature->setProperty(P::STOMACH_ID, stomach, HexCreature::EFFECTIVE_PROPERTIES);
    }

    // Each creature gets ability instances of its own, so the list holds instance ids, not type
    // ids. An ability named twice in the entry is made twice.
    for (uint64_t abilityTypeId : getCreatureAbilities(typeId)) {
        std::unique_ptr<HexAbility> ability = HexAbilityLibrary::getInstance()->makeAbility(world, abilityTypeId, 0);
        // Read before the move below, which leaves the pointer empty.
        uint64_t abilityId = ability->getId();
        world->addAbility(std::move(ability));
        creature->addBaseAbility(abilityId);
    }

    if (getCreaturePaletteSetId(typeId) != 0) {
        requestAppearance(creatureId, typeId,
                          static_cast<uint32_t>(creature->getProperty(P::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    }

    world->addCreature(std::move(owned));
    return creatureId;
}

void HexCreatureLibrary::requestAppearance(uint64_t creatureId, uint64_t typeId, uint64_t spriteId) const {
    // Generated once and used for both requests, so the main sprite and its second layer share the
    // same colors.
    const std::vector<Color> colors = PaletteLibrary::getInstance()->generatePaletteFromSet(getCreaturePaletteSetId(typeId));
    HexStringLibrary* strings = HexStringLibrary::getInstance();
    HexStringListLibrary* lists = HexStringListLibrary::getInstance();
    SpriteManager* sprites = SpriteManager::getInstance();

    // An empty list of alternatives or of second layers is skipped: drawing
    // from it would throw halfway through making the creature.
    uint64_t alternatives = getCreatureSpriteAlternativesId(typeId);
    // The list holds string ids: the drawn id becomes an image name, and the name a sprite id that
    // replaces the one passed in.
    if (alternatives != 0 && !lists->getStringList(alternatives).empty()) {
        spriteId = sprites->getImageId(strings->getString(HexRandom::randFromSet(lists->getStringList(alternatives))));
    }
    EventHandler::addEvent(HexEvent::makeCustomizeCreatureGraphicsRequestEvent(creatureId, spriteId, colors));

    // A string list named like the sprite's image lists its second layers.
    uint64_t layers = lists->getStringListId(sprites->getImageName(spriteId));
    // Looked up for the sprite chosen above, so an alternative brings its own second layers and
    // not those of the type's usual sprite.
    if (layers != 0 && !lists->getStringList(layers).empty()) {
        uint64_t extra = sprites->getImageId(strings->getString(HexRandom::randFromSet(lists->getStringList(layers))));
        EventHandler::addEvent(HexEvent::makeCustomizeCreatureExtraGraphicsRequestEvent(creatureId, extra, colors));
    }
}

uint64_t HexCreatureLibrary::makeCreatureInventory(uint64_t creatureId, uint64_t typeId, HexWorld* world) const {
    // Ten slots for types that list none: four accessories, two hands and one each for head,
    // torso, legs and feet. The position in the array is the slot number.
    static constexpr HexContainer::ContainerSlotType default_slots[] = {
        HexContainer::HEAD_SLOT,      HexContainer::ACCESSORY_SLOT, HexContainer::ACCESSORY_SLOT,
        HexContainer::TORSO_SLOT,     HexContainer::HAND_SLOT,      HexContainer::HAND_SLOT,
        HexContainer::LEGS_SLOT,      HexContainer::ACCESSORY_SLOT, HexContainer::ACCESSORY_SLOT,
        HexContainer::FEET_SLOT,
    };
    const std::vector<HexContainer::ContainerSlotType>& typeSlots = getCreatureSlotTypes(typeId);
    // Points into the array or the type's own list without copying; the container receives the
    // slot types one by one below, so the pointer is needed only within this call.
    const HexContainer::ContainerSlotType* layout = typeSlots.empty() ? default_slots : typeSlots.data();
    const size_t count = typeSlots.empty() ? std::size(default_slots) : typeSlots.size();

    auto container = std::make_unique<HexContainer>(static_cast<int32_t>(count), world);
    for (size_t i = 0; i < count; ++i) container->setSlotType(static_cast<int32_t>(i), layout[i]);
    container->setCreatureOwner(creatureId);
    // Taken before the container is handed over; makeCreature stores it in INVENTORY_ID of both
    // property sets.
    uint64_t containerId = container->getId();
    world->getContainerManager()->addContainer(std::move(container));
    return containerId;
}

// Unlike the inventory, the seven slots get no slot type and are the same for every creature type.
// The owner is set by id, which works although the creature is not yet in the world.
uint64_t HexCreatureLibrary::makeCreatureStomach(uint64_t creatureId, HexWorld* world) const {
    auto container = std::make_unique<HexContainer>(7, world);
    container->setCreatureOwner(creatureId);
    uint64_t containerId = container->getId();
    world->getContainerManager()->addContainer(std::move(container));
    return containerId;
}
