// Named lists of item types (diets, stock lists, spawn items), reached by name
// and id. Only the name look-up exists so far; reading the item-list folder
// comes with the items subsystem.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class HexItemListLibrary {
public:
    static HexItemListLibrary* getInstance();
    virtual ~HexItemListLibrary() = default;

    // Id of the item list of that name; 0 when no list has that name.
    uint64_t getItemListId(const std::string& name) const;

private:
    HexItemListLibrary() = default;

    std::map<std::string, uint64_t> listIds; // list name -> list id
};
