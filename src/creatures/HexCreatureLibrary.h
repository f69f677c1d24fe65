// The creature definitions of the data folder, a process-wide library.
// Only the dice rolls named by the definitions are reachable so far; reading
// the definitions fills them.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>

class HexCreatureLibrary {
public:
    static HexCreatureLibrary* getInstance();
    virtual ~HexCreatureLibrary() = default;

    // The dice rolls named by the definitions, by dice-roll id.
    const std::map<uint64_t, HexDiceRoll>& getCreatureDiceRolls() const { return diceRolls; }

private:
    HexCreatureLibrary() = default;

    std::map<uint64_t, HexDiceRoll> diceRolls; // dice-roll id -> roll
};
