// The loot tables of the items subsystem, reached by name and id. Only the
// name look-up that the tile type library needs exists so far; the table
// itself, read from the loot folder, comes with the items subsystem.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class HexLootLibrary {
public:
    static HexLootLibrary* getInstance();
    virtual ~HexLootLibrary() = default;

    // The loot id of a loot name; 0 when no loot has that name.
    uint64_t getLootId(const std::string& name) const;

private:
    HexLootLibrary() = default;

    std::map<std::string, uint64_t> lootIds; // loot name -> loot id
};
