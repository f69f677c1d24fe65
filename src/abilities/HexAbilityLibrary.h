// The ability definitions of the data folder, a process-wide library.
// Only the dice rolls and the name look-up are reachable so far; reading the
// definitions fills them.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>
#include <string>

class HexAbilityLibrary {
public:
    static HexAbilityLibrary* getInstance();
    virtual ~HexAbilityLibrary() = default;

    // The dice rolls named by the definitions, by dice-roll id.
    const std::map<uint64_t, HexDiceRoll>& getAbilityDiceRolls() const { return diceRolls; }
    // Type id of the ability definition of that name; 0 when none.
    uint64_t getAbilityId(const std::string& name) const;

private:
    HexAbilityLibrary() = default;

    std::map<uint64_t, HexDiceRoll> diceRolls; // dice-roll id -> roll
    std::map<std::string, uint64_t> abilityIds; // definition name -> type id
};
