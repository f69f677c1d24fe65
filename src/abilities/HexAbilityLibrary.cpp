#include "abilities/HexAbilityLibrary.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "abilities/HealAbility.h"
#include "abilities/HealConsumableAbility.h"
#include "abilities/HexAbility.h"
#include "abilities/PassiveStatAbility.h"
#include "abilities/SpawnItemAbility.h"
#include "abilities/SwapPropertiesAbility.h"
#include "abilities/TargetAttackAbility.h"
#include "abilities/TargetHealAbility.h"
#include "abilities/TargetTerrorAbility.h"
#include "abilities/TauntAbility.h"
#include "abilities/TemporaryStatAbility.h"
#include "abilities/TerrorAbility.h"
#include "abilities/ThrowDamageOverTimeBeamAbility.h"
#include "abilities/WeaponRangeBonusAbility.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/SpriteManager.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace {

struct AbilityKind {
    std::string_view keyword; // the TYPE value, compared exactly
    HexAbilityLibrary::KindLoader load;
};

// The kinds, in the order their keywords are tried: one row per kind.
constexpr AbilityKind ABILITY_KINDS[] = {
    {"HEAL", &HealAbility::loadDefinition},
    {"HEAL_CONSUMABLE", &HealConsumableAbility::loadDefinition},
    {"PASSIVE_STAT", &PassiveStatAbility::loadDefinition},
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

constexpr std::pair<std::string_view, ManaColor> MANA_COST_NAMES[] = {
    {"BLUE_MANA_COST", BLUE}, {"RED_MANA_COST", RED}, {"BROWN_MANA_COST", BROWN},
    {"WHITE_MANA_COST", WHITE}, {"BLACK_MANA_COST", BLACK},
};

template <typename Map>
uint64_t lookUp(const Map& map, uint64_t key) {
    auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

} // namespace

HexAbilityLibrary* HexAbilityLibrary::getInstance() {
    static HexAbilityLibrary ability_library;
    return &ability_library;
}

HexAbilityLibrary::HexAbilityLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_ABILITIES_FOLDER), "Duplicate ability name %s.",
                           "Failed to parse ability %s. %s") {}

// ---------------------------------------------------------------- loading

void HexAbilityLibrary::loadBlocks(const std::string& /*path*/, const HexFileLoader::FileContents& contents) {
    for (const auto& [name, entries] : contents) {
        if (hasDefinition(name)) {
            throw std::runtime_error(formatMessage("Duplicate ability name %s.", name));
        }
        loadBlock(name, entries);
    }
}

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
    const uint64_t id = nextTypeId;
    abilityNameToId[name] = id;
    if (std::string description = HexFileLoader::joinPropertyValues(entries, "DESCRIPTION"); !description.empty()) {
        abilityDescriptions[id] = std::move(description);
    }
    const HexFileLoader::Entry* type = nullptr;
    for (const HexFileLoader::Entry& entry : entries) {
        if (entry.first == "TYPE") {
            type = &entry;
            break;
        }
    }
    if (type == nullptr) {
        throw std::runtime_error("Error: ability " + name + " missing TYPE.");
    }
    abilityKinds[id] = type->second;
    try {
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
        load(*this, entries);
    } catch (const std::runtime_error& error) {
        // The standard number conversions' errors pass without this prefix.
        throw std::runtime_error("ability \"" + name + "\": " + error.what());
    }
    ++nextTypeId;
}

uint64_t HexAbilityLibrary::defineAbility(const std::string& name, const HexFileLoader::Entries& entries) {
    loadAbilityEntry(std::string(name), entries);
    return getAbilityId(name);
}

void HexAbilityLibrary::registerFactory(Factory factory) { abilityFactories[nextTypeId] = std::move(factory); }

// ---------------------------------------------------------------- instances

std::unique_ptr<HexAbility> HexAbilityLibrary::makeAbility(HexWorld* world, uint64_t typeId,
                                                           uint64_t instanceId) const {
    if (auto found = abilityFactories.find(typeId); found != abilityFactories.end()) {
        return found->second(world, typeId, instanceId);
    }
    DiagnosticLine("HexAbilityLibrary", "makeAbility", __LINE__)
        << "Error. Invalid ability_type_id = " << typeId << " requested to be created";
    return std::make_unique<HexAbility>(world, 0, HexAbility::TARGET_SELF, HexAbility::NO_GROUP,
                                        SpriteManager::getInstance()->getImageId("invalid.png"), 0);
}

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
    const uint64_t id = nextTypeId++;
    // No common properties: the ability keeps the base defaults.
    abilityFactories[id] = [property, effectType, value](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        return std::make_unique<PassiveStatAbility>(world, typeId, HexAbility::TARGET_NONE, HexAbility::NO_GROUP, 0,
                                                    0, instanceId, property, effectType, value);
    };
    abilityNameToId[std::string(IMPLICIT_ABILITY_PREFIX) + std::to_string(id)] = id;
    implicitAbilities.insert(id);
    return id;
}

// ---------------------------------------------------------------- look-ups

uint64_t HexAbilityLibrary::getAbilityId(const std::string& name) const {
    auto found = abilityNameToId.find(name);
    return found == abilityNameToId.end() ? 0 : found->second;
}

std::string HexAbilityLibrary::getAbilityName(uint64_t typeId) const {
    for (const auto& [name, id] : abilityNameToId) {
        if (id == typeId) return name;
    }
    return "invalid";
}

std::string HexAbilityLibrary::getAbilityKind(uint64_t typeId) const {
    auto found = abilityKinds.find(typeId);
    return found == abilityKinds.end() ? std::string() : found->second;
}

std::string HexAbilityLibrary::getAbilityDescription(uint64_t typeId) const {
    auto found = abilityDescriptions.find(typeId);
    return found == abilityDescriptions.end() ? std::string() : found->second;
}

uint64_t HexAbilityLibrary::getAbilityAttackRollId(uint64_t typeId) const {
    return lookUp(abilityAttackRollIds, typeId);
}

uint64_t HexAbilityLibrary::getAbilityHealRollId(uint64_t typeId) const { return lookUp(abilityHealRollIds, typeId); }

uint64_t HexAbilityLibrary::getAbilityExperienceRollId(uint64_t typeId) const {
    return lookUp(abilityExperienceRollIds, typeId);
}

// ---------------------------------------------------------------- key handlers

void HexAbilityLibrary::readProperties(const HexFileLoader::Entries& entries, const PropertyHandlers& handlers) {
    for (const auto& [key, value] : entries) {
        auto handler = handlers.find(key);
        if (handler == handlers.end()) {
            throw std::runtime_error("unknown property \"" + key + "\"");
        }
        handler->second(value);
    }
}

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
    handlers["ICON"] = [&icon](const std::string& value) { icon = SpriteManager::getInstance()->getImageId(value); };
}

void HexAbilityLibrary::addCostHandlers(PropertyHandlers& handlers, CommonAbilityProperties& common) {
    handlers["STAMINA_COST"] = [&common](const std::string& value) { common.staminaCost = std::stoi(value); };
    handlers["NUTRITION_COST"] = [&common](const std::string& value) { common.nutritionCost = std::stoi(value); };
    for (const auto& [key, color] : MANA_COST_NAMES) {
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
    handlers["USABLE_FROM_INVENTORY"] = [&usable](const std::string& value) { usable = std::stoi(value) == 1; };
}

void HexAbilityLibrary::addDiceTypeHandler(PropertyHandlers& handlers, HexCombatHandler::DiceType& diceType,
                                           int32_t& diceMultiplier) {
    handlers["DICE_TYPE"] = [&diceType](const std::string& value) { diceType = HexFileLoader::readDiceType(value); };
    handlers["DICE_MULTIPLIER"] = [&diceMultiplier](const std::string& value) {
        diceMultiplier = std::stoi(value);
        if (diceMultiplier < 1) {
            throw std::runtime_error("DICE_MULTIPLIER must be at least 1");
        }
    };
}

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

void HexAbilityLibrary::addEffectHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& effectId) {
    handlers[key] = [&effectId](const std::string& value) {
        effectId = HexVisualEffectLibrary::getInstance()->getVisualEffectId(value);
    };
}

namespace {

// Standard unsigned conversion that must also fit 32 bits.
uint32_t readUnsigned32(const std::string& value) {
    const unsigned long long number = std::stoull(value);
    if (number > std::numeric_limits<uint32_t>::max()) {
        throw std::out_of_range("stoull");
    }
    return static_cast<uint32_t>(number);
}

HexDamageOverTimeManager::DecayType readDecayType(const std::string& value) {
    const std::string name = HexFileLoader::trim(value);
    if (name == "NONE") {
        return HexDamageOverTimeManager::NONE;
    }
    if (name == "LINEAR") {
        return HexDamageOverTimeManager::LINEAR;
    }
    if (name == "PERCENT") {
        return HexDamageOverTimeManager::PERCENT;
    }
    throw std::runtime_error("unknown DAMAGE_OVER_TIME_DECAY_TYPE \"" + name + "\"");
}

} // namespace

void HexAbilityLibrary::addDamageOverTimeHandlers(PropertyHandlers& handlers, DamageOverTimeProperties& properties) {
    handlers["DAMAGE_OVER_TIME_TYPE"] = [&properties](const std::string& value) {
        properties.type = HexFileLoader::trim(value);
    };
    handlers["DAMAGE_OVER_TIME_TICK_INTERVAL"] = [&properties](const std::string& value) {
        properties.tickInterval = readUnsigned32(value);
    };
    handlers["DAMAGE_OVER_TIME_DURATION"] = [&properties](const std::string& value) {
        properties.duration = readUnsigned32(value);
    };
    handlers["DAMAGE_OVER_TIME_DECAY_TYPE"] = [&properties](const std::string& value) {
        properties.decayType = readDecayType(value);
    };
    handlers["DAMAGE_OVER_TIME_DECAY_VALUE"] = [&properties](const std::string& value) {
        properties.decayValue = std::stod(value);
    };
    handlers["DAMAGE_OVER_TIME_STATUS_ICON"] = [&properties](const std::string& value) {
        properties.statusIcon = HexFileLoader::trim(value);
    };
    handlers["DAMAGE_OVER_TIME_STATUS_DESCRIPTION"] = [&properties](const std::string& value) {
        properties.statusDescription = HexFileLoader::trim(value);
    };
    handlers["DAMAGE_OVER_TIME_CAUSES_BLOOD"] = [&properties](const std::string& value) {
        properties.causesBlood = std::stoi(value) == 1;
    };
    addEffectHandler(handlers, "DAMAGE_OVER_TIME_EFFECT", properties.effect);
}

void HexAbilityLibrary::addDamageRollHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& rollId) {
    handlers[key] = [this, &rollId](const std::string& value) { rollId = registerRoll(value, abilityAttackRollIds); };
}

void HexAbilityLibrary::addHealRollHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& rollId) {
    handlers[key] = [this, &rollId](const std::string& value) { rollId = registerRoll(value, abilityHealRollIds); };
}

uint64_t HexAbilityLibrary::registerRoll(const std::string& text, std::map<uint64_t, uint64_t>& typeTable) {
    // The id is drawn first, so a dice text that fails still uses one up.
    const uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
    abilityDiceRolls[rollId] = HexDiceRoll::parse(text);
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
    abilitySwapPropertyEffects[nextTypeId] = std::move(effects);
}

uint64_t HexAbilityLibrary::addDiceRoll(const HexDiceRoll& roll) {
    const uint64_t rollId = HexIdMaker::getInstance()->getUniqueId();
    abilityDiceRolls[rollId] = roll;
    return rollId;
}

BeamTileDef HexAbilityLibrary::loadBeamTileDef(const std::string& value) {
    // "(q,r),delay": q between the parenthesis and the first comma, r before
    // the next comma less its closing parenthesis, the delay after it.
    std::string rest = value.substr(value.find('(') + 1);
    std::size_t comma = rest.find(',');
    BeamTileDef tile;
    tile.offset.q = std::stoi(rest.substr(0, comma));
    rest = rest.substr(comma + 1);
    comma = rest.find(',');
    if (comma == std::string::npos || comma == 0) {
        throw std::invalid_argument("stoi");
    }
    tile.offset.r = std::stoi(rest.substr(0, comma - 1));
    tile.delay = std::stoi(rest.substr(comma + 1));
    return tile;
}

void HexAbilityLibrary::addThrowTiming(uint64_t projectileEffect, uint64_t preAttackEffect,
                                       const std::vector<BeamTileDef>& tiles) {
    for (const BeamTileDef& tile : tiles) {
        if (tile.offset == HexCoord2d(0, 0)) {
            abilityThrowTimings[nextTypeId] = ThrowTiming{projectileEffect, preAttackEffect, tile.delay};
            return;
        }
    }
}

std::optional<ThrowTiming> HexAbilityLibrary::getAbilityThrowTiming(uint64_t typeId) const {
    auto found = abilityThrowTimings.find(typeId);
    if (found == abilityThrowTimings.end()) return std::nullopt;
    return found->second;
}
