// The ability definitions of the data folder ("../data/abilities"), a
// process-wide library loaded once at start-up, after the visual effects and
// before the ability lists, items, creatures, brains and cities.
//
// Each block of a file defines one ability type under the next type id (1, 2,
// 3, ... in load order: file paths ascending, block names ascending within a
// file). Its TYPE keyword picks a kind from the kind table; the kind's loader
// reads the definition through a key-to-handler table (readProperties, with
// the common handlers and the shared handler builders below) and registers a
// factory that makes instances with makeAbility. The library also keeps the
// dice rolls a definition declares, by roll id, for the worlds' dice-roll
// managers, and answers look-ups of a type: name, id, TYPE keyword,
// description, its damage, heal and experience rolls.
//
// Unlike the other libraries it skips nothing: a duplicate name across files,
// a missing or unknown TYPE, a bad key or value stops loading with its error,
// which leaves initialize and stops start-up.
//
// Adding a kind: a class derived from HexAbility in its own file pair with a
// static loader (see HealAbility::loadDefinition), and one row in the kind
// table of HexAbilityLibrary.cpp. Keys that a family of kinds shares are read
// beside that family: the patterns in BeamTileDef.h, the raise keys in
// RaiseDefinition, the beam loot rules in BeamLoot and the damage-over-time
// keys in DamageOverTimeProperties.
//
// Main thread only; read-only once loading is over, except for the implicit
// passive-statistic types the item library adds while it loads and the
// multi-level cache, filled on demand.
#pragma once

#include "HexDefinitionLibrary.h"
#include "HexFileLoader.h"
#include "abilities/AbilityPropertyHandlers.h"
#include "abilities/BeamTileDef.h"
#include "abilities/CommonAbilityProperties.h"
#include "creatures/HexCreature.h"
#include "random/HexDiceRoll.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class HexAbility;
class HexWorld;

class HexAbilityLibrary : public HexDefinitionLibrary {
public:
    // Makes one instance of a type: (world, type id, instance id; 0 for a fresh id).
    using Factory = std::function<std::unique_ptr<HexAbility>(HexWorld*, uint64_t, uint64_t)>;
    using PropertyHandlers = AbilityPropertyHandlers;
    // A kind's loader: reads the definition's pairs and registers a factory
    // under getDefiningTypeId.
    using KindLoader = void (*)(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Folder of the definitions relative to the program's folder.
    static constexpr std::string_view RELATIVE_PATH_TO_ABILITIES_FOLDER = "../data/abilities";
    // Prefix of the names of implicit ability types, followed by the type id.
    static constexpr std::string_view IMPLICIT_ABILITY_PREFIX = "implicit_passive_stat_";

    static HexAbilityLibrary* getInstance();
    // A library of its own, empty; the process uses getInstance, tests make their own.
    HexAbilityLibrary();

    // ---- Loading (initialize comes from the base: once per process).
    void loadAbilities(const std::string& folder) { loadFolder(folder); }
    void loadAbilityFile(const std::string& path) { loadFile(path); }
    // Defines one type under the next type id; throws for a bad entry.
    void loadAbilityEntry(const std::string& name, const HexFileLoader::Entries& entries);
    // loadAbilityEntry, returning the type id the name then has (0 if none).
    uint64_t defineAbility(const std::string& name, const HexFileLoader::Entries& entries);

    // ---- Instances.
    // A new instance of the type (a fresh id when instanceId is 0). An
    // undefined type prints a diagnostic and gives a placeholder: type 0,
    // TARGET_SELF, NO_GROUP, the "invalid.png" icon and a fresh id.
    std::unique_ptr<HexAbility> makeAbility(HexWorld* world, uint64_t typeId, uint64_t instanceId) const;
    // Costs, cooldown, usable-from-inventory flag and dice settings of the record.
    static void applyCommonProperties(HexAbility& ability, const CommonAbilityProperties& properties);

    // ---- Look-ups.
    uint64_t getAbilityId(const std::string& name) const;
    // "invalid" for an id that names no type.
    std::string getAbilityName(uint64_t typeId) const;
    // The TYPE keyword as written; empty for implicit and unknown types.
    std::string getAbilityKind(uint64_t typeId) const;
    // Counts the changes of the TYPE keywords: the same number means every
    // type's keyword is as it was, so a table built from them still holds.
    uint64_t getAbilityKindChanges() const { return abilityKindChanges; }
    std::string getAbilityDescription(uint64_t typeId) const;
    uint64_t getAbilityAttackRollId(uint64_t typeId) const;
    uint64_t getAbilityHealRollId(uint64_t typeId) const;
    uint64_t getAbilityExperienceRollId(uint64_t typeId) const;
    // Every roll a definition declared, by roll id.
    const std::map<uint64_t, HexDiceRoll>& getAbilityDiceRolls() const { return abilityDiceRolls; }
    bool hasVariableManaCost(uint64_t typeId) const { return variableManaCostAbilities.count(typeId) != 0; }
    bool isImplicitAbility(uint64_t typeId) const { return implicitAbilities.count(typeId) != 0; }

    // Defines a passive-statistic type with one stat effect under the next
    // type id, named IMPLICIT_ABILITY_PREFIX and the id, and returns the id.
    // Saved games do not write abilities of such types.
    uint64_t createImplicitPassiveStatAbility(HexCreature::Property property, HexCreature::StatEffectType effectType,
                                              int32_t value);

    // ---- Multi-level types: the ability name of each level, kept as text
    // while the definitions load and resolved to type ids on the first request.
    // Records the levels of a MULTILEVEL type (its loader calls it).
    void setMultilevelAbilityLevels(uint64_t typeId, std::map<int32_t, std::string> levels);
    // Level -> type id (0 for a name no type has); a shared empty map for a
    // type without levels. The map stays valid and unchanged for the life of
    // the library.
    const std::map<int32_t, uint64_t>& getMultilevelAbilityAbilities(uint64_t typeId) const;

    // ---- What the kind loaders use.
    // The type id of the definition being read.
    uint64_t getDefiningTypeId() const { return nextTypeId; }
    // Registers the factory of the definition being read.
    void registerFactory(Factory factory);
    // Runs the handler of each pair's key in file order; a key without
    // handler throws "unknown property \"<key>\"".
    static void readProperties(const HexFileLoader::Entries& entries, const PropertyHandlers& handlers);
    // TYPE, DESCRIPTION (ignored), ICON, the costs, COOLDOWN, DELAY_GROUP,
    // USABLE_FROM_INVENTORY, DICE_TYPE and DICE_MULTIPLIER.
    static void addCommonHandlers(PropertyHandlers& handlers, CommonAbilityProperties& common);
    static void addIdentityHandlers(PropertyHandlers& handlers);
    static void addIconHandler(PropertyHandlers& handlers, uint64_t& icon);
    static void addCostHandlers(PropertyHandlers& handlers, CommonAbilityProperties& common);
    static void addCooldownHandler(PropertyHandlers& handlers, uint32_t& cooldown);
    static void addDelayGroupHandler(PropertyHandlers& handlers, HexAbility::DelayGroup& delayGroup);
    static void addUsableFromInventoryHandler(PropertyHandlers& handlers, bool& usable);
    static void addDiceTypeHandler(PropertyHandlers& handlers, HexCombatHandler::DiceType& diceType,
                                   int32_t& diceMultiplier);
    // Keys shared by some kinds only.
    static void addTargetTypeHandler(PropertyHandlers& handlers, HexAbility::TargetType& targetType);
    static void addStatusIconHandler(PropertyHandlers& handlers, uint64_t& statusIcon);
    static void addMaxRangeHandler(PropertyHandlers& handlers, int32_t& range);
    static void addDurationHandler(PropertyHandlers& handlers, int32_t& duration);
    static void addAttackTypeHandler(PropertyHandlers& handlers, HexCombatHandler::AttackType& attackType);
    // The key names a visual effect; an unknown name gives 0.
    static void addEffectHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& effectId);
    // The key holds a dice text: each occurrence registers the roll under a
    // fresh roll id (drawn before parsing) and records it as the type's
    // damage or heal roll.
    void addDamageRollHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& rollId);
    void addHealRollHandler(PropertyHandlers& handlers, const std::string& key, uint64_t& rollId);

    // ---- Throwing beams.
    // Records the timing of the type being read from its first (0, 0) cell;
    // nothing without one.
    void addThrowTiming(uint64_t projectileEffect, uint64_t preAttackEffect, const std::vector<BeamTileDef>& tiles);
    // The timing a throwing type recorded; none for other types.
    std::optional<ThrowTiming> getAbilityThrowTiming(uint64_t typeId) const;
    // ---- Creature-control and multi-level kinds.
    // Records the type being defined as one whose use costs extra mana by
    // the size of its target (hasVariableManaCost).
    void addVariableManaCostAbility() { variableManaCostAbilities.insert(nextTypeId); }
    // Registers the dice text under a fresh roll id as the experience roll of
    // the type being defined and returns the roll id.
    uint64_t addExperienceRoll(const std::string& text) { return registerRoll(text, abilityExperienceRollIds); }
    // ---- Item, tile and look kinds. The crafting list name of each CRAFT
    // type as written (its reader resolves it), by type id.
    const std::map<uint64_t, std::string>& getAbilityToCraftListMap() const { return abilityToCraftListMap; }
    // Records the crafting list name of the definition being read.
    void setDefiningCraftList(const std::string& name) { abilityToCraftListMap[nextTypeId] = name; }
    // ---- Targeted combat, stat and spawn kinds.
    // The stat effects of a SWAP_PROPERTIES type as its abilities get them;
    // a shared empty list for any other type.
    const std::vector<HexCreature::StatEffect>& getAbilitySwapPropertyEffects(uint64_t typeId) const;
    void setAbilitySwapPropertyEffects(std::vector<HexCreature::StatEffect> effects);
    // Registers a roll under a fresh id in the dice-roll table only (no
    // attack or heal roll of the type) and returns the id.
    uint64_t addDiceRoll(const HexDiceRoll& roll);

protected:
    bool hasDefinition(const std::string& name) const override { return abilityNameToId.count(name) != 0; }
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;
    // A name defined by an earlier file stops loading, without prefix.
    void loadBlocks(const std::string& path, const HexFileLoader::FileContents& contents) override;
    // Nothing is skipped: the error leaves with the entry's prefix.
    void reportFailure(const std::string& name, const std::exception* error) override;

private:
    // Parses the dice text under a fresh roll id, keeps it, and records the
    // id in the type table of the definition being read.
    uint64_t registerRoll(const std::string& text, std::map<uint64_t, uint64_t>& typeTable);

    uint64_t nextTypeId = 1; // type id of the next definition
    uint64_t abilityKindChanges = 0; // writes to abilityKinds
    std::map<std::string, uint64_t> abilityNameToId;
    std::map<uint64_t, std::string> abilityDescriptions; // only non-empty ones
    std::map<uint64_t, std::string> abilityKinds;        // TYPE keyword as written
    std::map<uint64_t, Factory> abilityFactories;
    std::map<uint64_t, HexDiceRoll> abilityDiceRolls;     // roll id -> roll
    std::map<uint64_t, uint64_t> abilityAttackRollIds;    // type id -> roll id
    std::map<uint64_t, uint64_t> abilityHealRollIds;      // type id -> roll id
    std::map<uint64_t, uint64_t> abilityExperienceRollIds; // type id -> roll id
    std::set<uint64_t> variableManaCostAbilities;
    std::set<uint64_t> implicitAbilities;
    std::map<uint64_t, ThrowTiming> abilityThrowTimings; // type id -> timing of a throwing beam
    std::map<uint64_t, std::map<int32_t, std::string>> multilevelAbilityLevels; // type id -> level -> ability name
    mutable std::map<uint64_t, std::map<int32_t, uint64_t>> multilevelAbilityCache; // type id -> level -> type id
    std::map<uint64_t, std::string> abilityToCraftListMap; // CRAFT type id -> crafting list name
    std::map<uint64_t, std::vector<HexCreature::StatEffect>> abilitySwapPropertyEffects; // type id -> effects
};
