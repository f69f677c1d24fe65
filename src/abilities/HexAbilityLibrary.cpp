/*
 * Turns ability definitions into numeric type ids with factories, and makes ability instances from
 * them. loadAbilityEntry names the next id, picks the loader for the TYPE keyword, and that loader
 * reads its keys through a table of handlers before registering a factory. The shared state is
 * nextTypeId: factories, rolls, swap effects and throw timings are filed under its current value,
 * so it advances only after the loader has returned. makeAbility later calls the factory stored
 * for a type id, while the getters read the side tables and answer 0, empty or a fixed default for
 * unknown ids.
 */
#include "abilities/HexAbilityLibrary.h"

#include "HexDefinitionMessages.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "abilities/AbilityGrantAbility.h"
#include "abilities/BackstabAbility.h"
#include "abilities/BounceAttackAbility.h"
#include "abilities/BuildAbility.h"
#include "abilities/CitizenPropertyOverrideAbility.h"
#include "abilities/CompleteItemPairAbility.h"
#include "abilities/ControlCreatureAbility.h"
#include "abilities/CraftAbility.h"
#include "abilities/CreatureIllusionAbility.h"
#include "abilities/DamageOverTimeAttackAbility.h"
#include "abilities/DamageOverTimeBeamAbility.h"
#include "abilities/DecayAbility.h"
#include "abilities/DecayOnTerrainAbility.h"
#include "abilities/DestroyItemAbility.h"
#include "abilities/DiceBonusAbility.h"
#include "abilities/DigCreatureAbility.h"
#include "abilities/ExtractFromPropertyAbility.h"
#include "abilities/GenericBeamAbility.h"
#include "abilities/GenericRaiseAbility.h"
#include "abilities/GenericThrowBeamAbility.h"
#include "abilities/GenericThrowRaiseAbility.h"
#include "abilities/HealAbility.h"
#include "abilities/HealConsumableAbility.h"
#include "abilities/HexAbility.h"
#include "abilities/HexTransformTileAbility.h"
#include "abilities/JumpAbility.h"
#include "abilities/LinkedTeleportAbility.h"
#include "abilities/LootItemsAbility.h"
#include "abilities/LootTilesAbility.h"
#include "abilities/ManaShieldAbility.h"
#include "abilities/MultiLevelAbility.h"
#include "abilities/MultiLevelGrantAbility.h"
#include "abilities/MultiTargetAttackAbility.h"
#include "abilities/NextAttackDamageOverTimeAbility.h"
#include "abilities/NutritionConsumableAbility.h"
#include "abilities/OpenRulerAbility.h"
#include "abilities/PassiveStatAbility.h"
#include "abilities/PhaseAbility.h"
#include "abilities/PlantRaiseAbility.h"
#include "abilities/PlantSeedAbility.h"
#include "abilities/PropertyGainAttackAbility.h"
#include "abilities/PushCreatureAbility.h"
#include "abilities/RaiseCreatureAbility.h"
#include "abilities/ReadBookAbility.h"
#include "abilities/ReproduceAbility.h"
#include "abilities/RopePullAbility.h"
#include "abilities/SelfUseAbility.h"
#include "abilities/SpawnAtPosAbility.h"
#include "abilities/SpawnCreatureAbility.h"
#include "abilities/SpawnItemAbility.h"
#include "abilities/SpriteOverrideAbility.h"
#include "abilities/StartCityAbility.h"
#include "abilities/StepDamageOverTimeAbility.h"
#include "abilities/StepTeleportAbility.h"
#include "abilities/SummonMinionAbility.h"
#include "abilities/SwapPropertiesAbility.h"
#include "abilities/TargetAttackAbility.h"
#include "abilities/TargetHealAbility.h"
#include "abilities/TargetTerrorAbility.h"
#include "abilities/TauntAbility.h"
#include "abilities/TemporaryStatAbility.h"
#include "abilities/TerrorAbility.h"
#include "abilities/ThrowDamageOverTimeBeamAbility.h"
#include "abilities/VanishAbility.h"
#include "abilities/WeaponRangeBonusAbility.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/SpriteManager.h"
#include "HexStringLibrary.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// loadAbilityEntry walks these rows and stops at the first equal keyword. Because whole strings
// are compared, HEAL and HEAL_CONSUMABLE don't collide although one begins with the other.
struct AbilityKind {
    std::string_view keyword; // the TYPE value, compared exactly
    HexAbilityLibrary::KindLoader load;
};

// The kinds, in the order their keywords are tried: one row per kind.
constexpr AbilityKind ABILITY_KINDS[] = {
    {"JUMP", &JumpAbility::loadDefinition},
    {"HEAL", &HealAbility::loadDefinition},
    {"HEAL_CONSUMABLE", &HealConsumableAbility::loadDefinition},
    {"NUTRITION_CONSUMABLE", &NutritionConsumableAbility::loadDefinition},
    {"PHASE", &PhaseAbility::loadDefinition},
    {"BUILD", &BuildAbility::loadDefinition},
    {"PASSIVE_STAT", &PassiveStatAbility::loadDefinition},
    {"GENERIC_BEAM", &GenericBeamAbility::loadDefinition},
    {"THROW_BEAM", &GenericThrowBeamAbility::loadDefinition},
    {"GENERIC_RAISE", &GenericRaiseAbility::loadDefinition},
    {"THROW_RAISE", &GenericThrowRaiseAbility::loadDefinition},
    {"PLANT_RAISE", &PlantRaiseAbility::loadDefinition},
    {"DAMAGE_OVER_TIME_BEAM", &DamageOverTimeBeamAbility::loadDefinition},
    {"STEP_DAMAGE_OVER_TIME", &StepDamageOverTimeAbility::loadDefinition},
    {"MANA_SHIELD", &ManaShieldAbility::loadDefinition},
    {"PLANT_SEED", &PlantSeedAbility::loadDefinition},
    {"ABILITY_GRANT", &AbilityGrantAbility::loadDefinition},
    {"DICE_BONUS", &DiceBonusAbility::loadDefinition},
    {"DAMAGE_OVER_TIME_ATTACK", &DamageOverTimeAttackAbility::loadDefinition},
    {"NEXT_ATTACK_DAMAGE_OVER_TIME", &NextAttackDamageOverTimeAbility::loadDefinition},
    {"BACKSTAB", &BackstabAbility::loadDefinition},
    {"BOUNCE_ATTACK", &BounceAttackAbility::loadDefinition},
    {"MULTI_TARGET_ATTACK", &MultiTargetAttackAbility::loadDefinition},
    {"PROPERTY_GAIN_ATTACK", &PropertyGainAttackAbility::loadDefinition},
    {"RAISE_CREATURE", &RaiseCreatureAbility::loadDefinition},
    {"CONTROL_CREATURE", &ControlCreatureAbility::loadDefinition},
    {"SUMMON_MINION", &SummonMinionAbility::loadDefinition},
    {"MULTILEVEL", &MultiLevelAbility::loadDefinition},
    {"MULTILEVELGRANT", &MultiLevelGrantAbility::loadDefinition},
    {"CITIZEN_PROPERTY_OVERRIDE", &CitizenPropertyOverrideAbility::loadDefinition},
    {"SELF_USE", &SelfUseAbility::loadDefinition},
    {"START_CITY", &StartCityAbility::loadDefinition},
    {"STEP_TELEPORT", &StepTeleportAbility::loadDefinition},
    {"LINKED_TELEPORT", &LinkedTeleportAbility::loadDefinition},
    {"COMPLETE_ITEM_PAIR", &CompleteItemPairAbility::loadDefinition},
    {"EXTRACT_FROM_PROPERTY", &ExtractFromPropertyAbility::loadDefinition},
    {"SPAWN_CREATURE", &SpawnCreatureAbility::loadDefinition},
    {"SPAWN_AT_POS", &SpawnAtPosAbility::loadDefinition},
    {"DIG_CREATURE", &DigCreatureAbility::loadDefinition},
    {"REPRODUCE", &ReproduceAbility::loadDefinition},
    {"VANISH", &VanishAbility::loadDefinition},
    {"DECAY", &DecayAbility::loadDefinition},
    {"DECAY_ON_TERRAIN", &DecayOnTerrainAbility::loadDefinition},
    {"CRAFT", &CraftAbility::loadDefinition},
    {"READ_BOOK", &ReadBookAbility::loadDefinition},
    {"OPEN_RULER", &OpenRulerAbility::loadDefinition},
    {"LOOT_TILES", &LootTilesAbility::loadDefinition},
    {"LOOT_ITEMS", &LootItemsAbility::loadDefinition},
    {"TRANSFORM_TILES", &HexTransformTileAbility::loadDefinition},
    {"DESTROY_ITEM", &DestroyItemAbility::loadDefinition},
    {"ROPE_PULL", &RopePullAbility::loadDefinition},
    {"PUSH_CREATURE", &PushCreatureAbility::loadDefinition},
    {"CREATURE_ILLUSION", &CreatureIllusionAbility::loadDefinition},
    {"SPRITE_OVERRIDE", &SpriteOverrideAbility::loadDefinition},
    {"TARGET_ATTACK", &TargetAttackAbility::loadDefinition},
    {"THROW_DAMAGE_OVER_TIME_BEAM", &ThrowDamageOverTimeBeamAbility::loadDefinition},
    {"TARGET_HEAL", &TargetHealAbility::loadDefinition},
    {"TERROR", &TerrorAbility::loadDefinition},
    {"TARGET_TERROR", &TargetTerrorAbility::loadDefinition},
    {"TAUNT", &TauntAbility::loadDefinition},
    {"TEMPORARY_STAT", &TemporaryStatAbility::loadDefinition},
    {"SWAP_PROPERTIES", &SwapPropertiesAbility::loadDefinition},
    {"WEAPON_RANGE_BONUS", &WeaponRangeBonusAbility::loadDefinition},
    {"SPAWN_ITEM", &SpawnItemAbility::loadDefinition},
};

// addCostHandlers turns each row into one handler, so a cost key and the colour it charges are
// tied together here alone.
constexpr std::pair<std::string_view, ManaColor> MANA_COST_NAMES[] = {
    {"BLUE_MANA_COST", BLUE}, {"RED_MANA_COST", RED}, {"BROWN_MANA_COST", BROWN},
    {"WHITE_MANA_COST", WHITE}, {"BLACK_MANA_COST", BLACK},
};

// Uses find, which adds no entry for a missing key; 0 stands for no roll.
template <typename Map>
uint64_t lookUp(const Map& map, uint64_t key) {
    auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

} // namespace

// The function-local static is built on the first call, and the language guarantees that this
// happens once even with several threads.
HexAbilityLibrary* HexAbilityLibrary::getInstance() {
    static HexAbilityLibrary ability_library;
    return &ability_library;
}

HexAbilityLibrary::HexAbilityLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_ABILITIES_FOLDER), "HexAbilityLibrary") {
    HexDefinitionMessages::set("HexAbilityLibrary", {"Duplicate ability name %s.", "Failed to parse ability %s", true});
}

// ---------------------------------------------------------------- loading

void HexAbilityLibrary::loadBlocks(const std::string& /*path*/, const HexFileLoader::FileContents& contents) {
    for (const auto& [name, entries] : contents) {
        // A name defined twice stops loading (the library's messages say so).
        if (hasDefinition(name)) reportDuplicate(name);
        loadBlock(name, entries);
    }
}

// With a null error this rethrows the exception being handled, so it must then be called from
// inside a catch block; a bare throw with no active exception ends the program. Otherwise the
// error's text is wrapped in a new one that names the ability.
void HexAbilityLibrary::reportFailure(const std::string& name, const std::exception* error) {
    if (error == nullptr) {
        throw;
    }
    throw std::runtime_error("Failed to parse ability " + name + ". " + error->what());
}

void HexAbilityLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    loadAbilityEntry(name, entries);
}

void HexAbilityLibrary::loadAbilityEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    // Remembered now because the tables below need the id before nextTypeId advances at the end.
    const uint64_t id = nextTypeId;
    abilityNameToId[name] = id;
    // An empty description is not stored; getAbilityDescription answers with an empty string for a
    // missing entry, so callers see the same result.
    if (std::string description = HexFileLoader::joinPropertyValues(entries, "DESCRIPTION"); !description.empty()) {
        abilityDescriptions[id] = std::move(description);
    }
    // The first TYPE entry decides the kind. Later ones are accepted by the do-nothing handler
    // from addIdentityHandlers and have no effect.
    const HexFileLoader::Entry* type = nullptr;
    for (const HexFileLoader::Entry& entry : entries) {
        if (entry.first == "TYPE") {
            type = &entry;
            break;
        }
    }
    // Thrown outside the try block below, so it gets no second prefix; its text already names the
    // ability.
    if (type == nullptr) {
        throw std::runtime_error("Error: ability " + name + " missing TYPE.");
    }
    abilityKinds[id] = type->second;
    // Counts up for each stored kind, before the loader runs and whether or not it succeeds.
    ++abilityKindChanges;
    try {
        // Stays null when no row matches, which is how an unknown keyword is told apart from a
        // known one.
        KindLoader load = nullptr;
        for (const AbilityKind& kind : ABILITY_KINDS) {
            if (kind.keyword == type->second) {
                load = kind.load;
                break;
            }
        }
        if (load == nullptr) {
            throw std::runtime_error("Error: unknown ability type: " + type->second + ".");
        }
        // The loader receives the whole entry list, TYPE and DESCRIPTION included, and nextTypeId
        // still equals id when it starts. What it registers through registerFactory or
        // registerRoll is filed by that counter, not by an argument.
        load(*this, entries);
    } catch (const std::runtime_error& error) {
        // The standard number conversions' errors pass without this prefix.
        throw std::runtime_error("ability \"" + name + "\": " + error.what());
    }
    // Not reached when the loader throws, so a failed definition does not use up an id.
    ++nextTypeId;
}

// Does no duplicate test, unlike loadBlocks: defining a name again points it to the new id, while
// the factory under the old id stays. The id is looked up by name afterwards because nextTypeId
// has already moved on.
uint64_t HexAbilityLibrary::defineAbility(const std::string& name, const HexFileLoader::Entries& entries) {
    loadAbilityEntry(std::string(name), entries);
    return getAbilityId(name);
}

// Must be called while the ability's loader is running, since the counter names the type. A second
// call for the same type replaces the first factory.
void HexAbilityLibrary::registerFactory(Factory factory) { abilityFactories[nextTypeId] = std::move(factory); }

// ---------------------------------------------------------------- instances

std::unique_ptr<HexAbility> HexAbilityLibrary::makeAbility(HexWorld* world, uint64_t typeId,
                                                           uint64_t instanceId) const {
    // The type id goes to the factory along with the instance id, so one factory serves every
    // instance of its type.
    if (auto found = abilityFactories.find(typeId); found != abilityFactories.end()) {
        return found->second(world, typeId, instanceId);
    }
    DiagnosticLine("HexAbilityLibrary", "makeAbility", __LINE__)
        << "Error. Invalid ability_type_id = " << typeId << " requested to be created";
    // Callers get a usable object instead of null: a plain ability of type 0 without costs, whose
    // use does nothing. It is given instance id 0, so it draws a fresh id and does not carry the
    // one that was asked for.
    return std::make_unique<HexAbility>(world, 0, HexAbility::TARGET_SELF, HexAbility::NO_GROUP,
                                        SpriteManager::getInstance()->getImageId("invalid.png"), 0);
}

// The icon, target type and delay group are not copied here because HexAbility takes them in its
// constructor and has no setters for them.
void HexAbilityLibrary::applyCommonProperties(HexAbility& ability, const CommonAbilityProperties& properties) {
    ability.setStaminaCost(properties.staminaCost);
    ability.setManaCosts(properties.manaCosts);
    ability.setNutritionCost(properties.nutritionCost);
    ability.setUseableFromInventory(properties.usableFromInventory);
    ability.setCooldown(properties.cooldown);
    ability.setDiceType(properties.diceType);
    ability.setDiceMultiplier(properties.diceMultiplier);
}

uint64_t HexAbilityLibrary::createImplicitPassiveStatAbility(HexCreature::Property property,
                                                             HexCreature::StatEffectType effectType, int32_t value) {
    // Takes the id and advances the counter at once, as no loader follows. Anything a kind loader
    // registers after calling this method is therefore filed under a later id.
    const uint64_t id = nextTypeId++;
    // No common properties: the ability keeps the base defaults.
    abilityFactories[id] = [property, effectType, value](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        return std::make_unique<PassiveStatAbility>(world, typeId, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0,
                                                    0, instanceId, property, effectType, value);
    };
    // The id in the name keeps these names apart from one another: ids 40 and 41 give the same
    // prefix followed by 40 and by 41. The entry also lets getAbilityName find the ability.
    abilityNameToId[std::string(IMPLICIT_ABILITY_PREFIX) + std::to_string(id)] = id;
    implicitAbilities.insert(id);
    return id;
}

// ---------------------------------------------------------------- multi-level look-ups

void HexAbilityLibrary::setMultilevelAbilityLevels(uint64_t typeId, std::map<int32_t, std::string> levels) {
    // Keeps names, not ids, so a level may refer to an ability that is defined later. It has to be
    // set before the first getMultilevelAbilityAbilities call that finds levels for this type,
    // because that call caches the resolved ids.
    multilevelAbilityLevels[typeId] = std::move(levels);
}

// ---------------------------------------------------------------- look-ups

uint64_t HexAbilityLibrary::getAbilityId(const std::string& name) const {
    auto found = abilityNameToId.find(name);
    return found == abilityNameToId.end() ? 0 : found->second;
}

std::string HexAbilityLibrary::getAbilityName(uint64_t typeId) const {
    // The table is keyed by name, so this is a search through the entries, slower than the
    // look-ups by id. If several names share an id, the first one met is returned.
    for (const auto& [name, id] : abilityNameToId) {
        if (id == typeId) return name;
    }
    return "invalid";
}

std::string HexAbilityLibrary::getAbilityKind(uint64_t typeId) const {
    // Abilities made by createImplicitPassiveStatAbility have no TYPE and so give an empty string
    // here.
    auto found = abilityKinds.find(typeId);
    return found == abilityKinds.end() ? std::string() : found->second;
}

std::string HexAbilityLibrary::getAbilityDescription(uint64_t typeId) const {
    auto found = abilityDescriptions.find(typeId);
    return found == abilityDescriptions.end() ? std::string() : found->second;
}

uint64_t HexAbilityLibrary::getAbilityAttackRollId(uint64_t typeId) const {
    // When a definition registers several damage rolls, this is the last one, since registerRoll
    // overwrites the entry for the type.
    return lookUp(abilityAttackRollIds, typeId);
}

uint64_t HexAbilityLibrary::getAbilityHealRollId(uint64_t typeId) const { return lookUp(abilityHealRollIds, typeId); }

uint64_t HexAbilityLibrary::getAbilityExperienceRollId(uint64_t typeId) const {
    return lookUp(abilityExperienceRollIds, typeId);
}

const std::map<int32_t, uint64_t>& HexAbilityLibrary::getMultilevelAbilityAbilities(uint64_t typeId) const {
    // Lives as long as the program, so a reference to it can be returned for types without levels.
    static const std::map<int32_t, uint64_t> invalid_ability_per_level;
    auto levels = multilevelAbilityLevels.find(typeId);
    if (levels == multilevelAbilityLevels.end() || levels->second.empty()) {
        return invalid_ability_per_level;
    }
    auto cached = multilevelAbilityCache.find(typeId);
    if (cached != multilevelAbilityCache.end()) {
        return cached->second;
    }
    // Resolved once and then kept. A level whose name is still undefined at this moment gets 0 and
    // stays 0, so the abilities named by the levels must be loaded before the first call.
    std::map<int32_t, uint64_t>& resolved = multilevelAbilityCache[typeId];
    for (const auto& [level, name] : levels->second) {
        resolved[level] = getAbilityId(name);
    }
    return resolved;
}

// ---------------------------------------------------------------- key handlers

void HexAbilityLibrary::readProperties(const HexFileLoader::Entries& entries, const PropertyHandlers& handlers) {
    // The handler runs once per entry, in order. A repeated COOLDOWN therefore keeps the last
    // value, while a handler that appends, such as PROPERTY in HealConsumableAbility, collects
    // them.
    for (const auto& [key, value] : entries) {
        auto handler = handlers.find(key);
        // A misspelled key stops the definition instead of being ignored. loadAbilityEntry adds
        // the name, giving for example: ability "Bandage": unknown property "COOLDWN".
        if (handler == handlers.end()) {
            throw std::runtime_error("unknown property \"" + key + "\"");
        }
        handler->second(value);
    }
}

// The handlers store references into common, so that object must outlive the readProperties call.
// A kind can replace one of these keys by assigning its own handler after this call.
void HexAbilityLibrary::addCommonHandlers(PropertyHandlers& handlers, CommonAbilityProperties& common) {
    addIdentityHandlers(handlers);
    addIconHandler(handlers, common.icon);
    addCostHandlers(handlers, common);
    addCooldownHandler(handlers, common.cooldown);
    addDelayGroupHandler(handlers, common.delayGroup);
    addUsableFromInventoryHandler(handlers, common.usableFromInventory);
    addDiceTypeHandler(handlers, common.diceType, common.diceMultiplier);
}

void HexAbilityLibrary::addIdentityHandlers(PropertyHandlers& handlers) {
    // Read by loadAbilityEntry; listed so that readProperties accepts them.
    handlers["TYPE"] = [](const std::string&) {};
    handlers["DESCRIPTION"] = [](const std::string&) {};
}

void HexAbilityLibrary::addIconHandler(PropertyHandlers& handlers, uint64_t& icon) {
    // The image name is resolved while loading, so instances need just the numeric id.
    handlers["ICON"] = [&icon](const std::string& value) { icon = SpriteManager::getInstance()->getImageId(value); };
}

void HexAbilityLibrary::addCostHandlers(PropertyHandlers& handlers, CommonAbilityProperties& common) {
    // std::stoi throws when the text does not start with a number or does not fit an int, but it
    // ignores trailing text: "12abc" is read as 12.
    handlers["STAMINA_COST"] = [&common](const std::string& value) { common.staminaCost = std::stoi(value); };
    handlers["NUTRITION_COST"] = [&common](const std::string& value) { common.nutritionCost = std::stoi(value); };
    for (const auto& [key, color] : MANA_COST_NAMES) {
        // The colour is copied through an init-capture because C++17 does not let a lambda capture
        // a structured binding by name.
        handlers[std::string(key)] = [&common, color = color](const std::string& value) {
            common.manaCosts[color] = std::stoi(value);
        };
    }
}

void HexAbilityLibrary::addCooldownHandler(PropertyHandlers& handlers, uint32_t& cooldown) {
    handlers["COOLDOWN"] = [&cooldown](const std::string& value) {
        cooldown = static_cast<uint32_t>(std::stoi(value));
    };
}

void HexAbilityLibrary::addDelayGroupHandler(PropertyHandlers& handlers, HexAbility::DelayGroup& delayGroup) {
    handlers["DELAY_GROUP"] = [&delayGroup](const std::string& value) {
        delayGroup = HexFileLoader::readDelayGroup(value);
    };
}

void HexAbilityLibrary::addUsableFromInventoryHandler(PropertyHandlers& handlers, bool& usable) {
    // Just the number 1 switches it on; 0 or 2 switch it off, and a word such as "true" makes
    // std::stoi throw.
    handlers["USABLE_FROM_INVENTORY"] = [&usable](const std::string& value) { usable = std::stoi(value) == 1; };
}

void HexAbilityLibrary::addDiceTypeHandler(PropertyHandlers& handlers, HexCombatHandler::DiceType& diceType,
                                           int32_t& diceMultiplier) {
    handlers["DICE_TYPE"] = [&diceType](const std::string& value) { diceType = HexFileLoader::readDiceType(value); };
    handlers["DICE_MULTIPLIER"] = [&diceMultiplier](const std::string& value) {
        diceMultiplier = std::stoi(value);
        // A multiplier of 0 would drop the bonuses and a negative one would turn them round, so
        // both are refused. This error is a runtime_error and so gets the ability's name added.
        if (diceMultiplier < 1) {
            throw std::runtime_error("DICE_MULTIPLIER must be at least 1");
        }
    };
}

// This handler and those for status icon, range, duration and attack type are not part of
// addCommonHandlers. A kind has to add the ones it supports, or readProperties refuses the key.
void HexAbilityLibrary::addTargetTypeHandler(PropertyHandlers& handlers, HexAbility::TargetType& targetType) {
    handlers["TARGET_TYPE"] = [&targetType](const std::string& value) {
        targetType = HexFileLoader::readTargetType(value);
    };
}

void HexAbilityLibrary::addStatusIconHandler(PropertyHandlers& handlers, uint64_t& statusIcon) {
    handlers["STATUS_ICON"] = [&statusIcon](const std::string& value) {
        statusIcon = SpriteManager::getInstance()->getImageId(value);
    };
}

void HexAbilityLibrary::addMaxRangeHandler(PropertyHandlers& handlers, int32_t& range) {
    handlers["MAX_RANGE"] = [&range](const std::string& value) { range = std::stoi(value); };
}

void HexAbilityLibrary::addDurationHandler(PropertyHandlers& handlers, int32_t& duration) {
    handlers["DURATION"] = [&duration](const std::string& value) { duration = std::stoi(value); };
}

void HexAbilityLibrary::addAttackTypeHandler(PropertyHandlers& handlers, HexCombatHandler::AttackType& attackType) {
    handlers["ATTACK_TYPE"] = [&attackType](const std::string& value) {
        attackType = HexFileLoader::readAttackType(value);
    };
}

// The key is a parameter so that a kind can have several effects, as HEAL_CONSUMABLE does with
// TEXT_EFFECT and EFFECT. If the key is absent, the caller's variable keeps its starting value;
// HexAbility's trigger methods take 0 as no effect.
void HexAbilityLibrary::addEffectHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& effectId) {
    handlers[key] = [&effectId](const std::string& value) {
        effectId = HexVisualEffectLibrary::getInstance()->getVisualEffectId(value);
    };
}

// Captures the library as well as the target variable, because the parsed roll is stored in the
// library's own tables and the kind receives just its id.
void HexAbilityLibrary::addDamageRollHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& rollId) {
    handlers[key] = [this, &rollId](const std::string& value) { rollId = registerRoll(value, abilityAttackRollIds); };
}

// Files the roll in a table separate from damage rolls, so an ability with both answers
// getAbilityAttackRollId and getAbilityHealRollId independently.
void HexAbilityLibrary::addHealRollHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& rollId) {
    handlers[key] = [this, &rollId](const std::string& value) { rollId = registerRoll(value, abilityHealRollIds); };
}

uint64_t HexAbilityLibrary::registerRoll(const std::string& text, std::map<uint64_t, uint64_t>& typeTable) {
    // The id is drawn first, so a dice text that fails still uses one up.
    const uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
    abilityDiceRolls[rollId] = HexDiceRoll::parse(text);
    // Links the roll to the ability being loaded. A second roll of the same sort takes over this
    // link, but the first stays in abilityDiceRolls under its own id.
    typeTable[nextTypeId] = rollId;
    return rollId;
}

// ---------------------------------------------------------------- targeted combat, stat and spawn kinds

const std::vector<HexCreature::StatEffect>& HexAbilityLibrary::getAbilitySwapPropertyEffects(uint64_t typeId) const {
    static const std::vector<HexCreature::StatEffect> none;
    auto found = abilitySwapPropertyEffects.find(typeId);
    return found == abilitySwapPropertyEffects.end() ? none : found->second;
}

void HexAbilityLibrary::setAbilitySwapPropertyEffects(std::vector<HexCreature::StatEffect> effects) {
    // Filed under the counter, so it must be called from the kind's loader, unlike
    // setMultilevelAbilityLevels, which is told the type id.
    abilitySwapPropertyEffects[nextTypeId] = std::move(effects);
}

// Stores a roll that is already built and links it to no ability type. The getters by type don't
// find it, so the caller must keep the returned id.
uint64_t HexAbilityLibrary::addDiceRoll(const HexDiceRoll& roll) {
    const uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
    abilityDiceRolls[rollId] = roll;
    return rollId;
}


void HexAbilityLibrary::addThrowTiming(uint64_t projectileEffect, uint64_t preAttackEffect,
                                       const std::vector<BeamTileDef>& tiles) {
    for (const BeamTileDef& tile : tiles) {
        // The tile at offset (0, 0) supplies the delay. With (1, 0) at delay 200 and (0, 0) at
        // delay 100, the stored delay is 100. Without such a tile nothing is stored.
        if (tile.offset == HexCoord2d(0, 0)) {
            abilityThrowTimings[nextTypeId] = {projectileEffect, preAttackEffect, tile.delay};
            return;
        }
    }
}

// An empty optional means that no timing was stored, which callers can tell apart from a stored
// timing with a delay of 0.
std::optional<ThrowTiming> HexAbilityLibrary::getAbilityThrowTiming(uint64_t typeId) const {
    auto found = abilityThrowTimings.find(typeId);
    if (found == abilityThrowTimings.end()) {
        return std::nullopt;
    }
    return found->second;
}
