// The ability definitions of the data folder, a process-wide library.
// Only the dice rolls and the name look-up are reachable so far; reading the
// definitions fills them.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class HexAbility;
class HexWorld;

class HexAbilityLibrary {
public:
    static HexAbilityLibrary* getInstance();
    virtual ~HexAbilityLibrary() = default;

    // The dice rolls named by the definitions, by dice-roll id.
    const std::map<uint64_t, HexDiceRoll>& getAbilityDiceRolls() const { return diceRolls; }
    // Type id of the ability definition of that name; 0 when none.
    uint64_t getAbilityId(const std::string& name) const;
    // Definition name of the ability type; "invalid" for a type the library does not hold.
    std::string getAbilityName(uint64_t typeId) const;
    // A new instance of the ability type (a fresh id when instanceId is 0).
    // An undefined type prints "Error. Invalid ability_type_id = <id>" and
    // gives a placeholder ability of type 0 that does nothing.
    std::unique_ptr<HexAbility> makeAbility(HexWorld* world, uint64_t typeId, uint64_t instanceId) const;

private:
    HexAbilityLibrary() = default;

    std::map<uint64_t, HexDiceRoll> diceRolls; // dice-roll id -> roll
    std::map<std::string, uint64_t> abilityIds; // definition name -> type id
};
