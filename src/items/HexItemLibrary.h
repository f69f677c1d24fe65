// The item definitions of the data folder, a process-wide library.
// Only the dice rolls and the name look-up are reachable so far; reading the
// definitions fills them.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>
#include <string>

class HexItemLibrary {
public:
    static HexItemLibrary* getInstance();
    virtual ~HexItemLibrary() = default;

    // The dice rolls named by the definitions, by dice-roll id.
    const std::map<uint64_t, HexDiceRoll>& getItemDiceRolls() const { return diceRolls; }
    // Type id of the item definition of that name; 0 when none.
    uint64_t getItemId(const std::string& name) const;
    // Definition name of the item type; "invalid" for a type the library does not hold.
    std::string getItemName(uint64_t typeId) const;

private:
    HexItemLibrary() = default;

    std::map<uint64_t, HexDiceRoll> diceRolls; // dice-roll id -> roll
    std::map<std::string, uint64_t> itemIds;    // definition name -> type id
};
