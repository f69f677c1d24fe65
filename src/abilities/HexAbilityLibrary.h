// The ability definitions of the data folder, a process-wide library.
// Only the dice rolls, the name look-ups and the implicit passive-statistic
// types that item definitions create are reachable so far; reading the
// definitions fills the rest.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "creatures/HexCreature.h"

class HexAbility;
class HexWorld;

class HexAbilityLibrary {
public:
    static HexAbilityLibrary* getInstance();
    virtual ~HexAbilityLibrary() = default;

    // The dice rolls named by the definitions, by dice-roll id.
    const std::map<uint64_t, HexDiceRoll>& getAbilityDiceRolls() const { return diceRolls; }
    // Prefix of the names of implicit ability types, followed by the type id.
    static constexpr std::string_view IMPLICIT_ABILITY_PREFIX = "implicit_passive_stat_";

    // An implicit passive-statistic ability, as defined for the item that
    // carries it; saved games do not write implicit abilities.
    struct ImplicitPassiveStat {
        HexCreature::Property property;
        HexCreature::StatEffectType effectType;
        int32_t value;
    };

    // Type id of the ability definition of that name; 0 when none.
    uint64_t getAbilityId(const std::string& name) const;
    // Name of a type id; "invalid" for an id that names no type.
    std::string getAbilityName(uint64_t typeId) const;
    // Defines a passive-statistic ability type with one stat effect under the
    // next type id of this library, named IMPLICIT_ABILITY_PREFIX and the id,
    // and returns the id. Main thread, while the definitions load.
    uint64_t createImplicitPassiveStatAbility(HexCreature::Property property, HexCreature::StatEffectType effectType,
                                              int32_t value);
    bool isImplicitAbility(uint64_t typeId) const { return implicitAbilities.count(typeId) != 0; }
    // A new instance of the ability type (a fresh id when instanceId is 0).
    // An undefined type prints "Error. Invalid ability_type_id = <id>" and
    // gives a placeholder ability of type 0 that does nothing.
    std::unique_ptr<HexAbility> makeAbility(HexWorld* world, uint64_t typeId, uint64_t instanceId) const;

private:
    HexAbilityLibrary() = default;

    std::map<uint64_t, HexDiceRoll> diceRolls; // dice-roll id -> roll
    std::map<std::string, uint64_t> abilityIds; // definition name -> type id
    std::map<uint64_t, ImplicitPassiveStat> implicitAbilities; // type id -> its one effect
    uint64_t nextId = 1;                        // type id of the next definition
};
