// The item definitions of the data folder, a process-wide library.
// Only the dice rolls named by the definitions are reachable so far; reading
// the definitions fills them.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>

class HexItemLibrary {
public:
    static HexItemLibrary* getInstance();
    virtual ~HexItemLibrary() = default;

    // The dice rolls named by the definitions, by dice-roll id.
    const std::map<uint64_t, HexDiceRoll>& getItemDiceRolls() const { return diceRolls; }

private:
    HexItemLibrary() = default;

    std::map<uint64_t, HexDiceRoll> diceRolls; // dice-roll id -> roll
};
