// The move profiles of "../data/move_profiles" (which tiles a kind of creature
// may enter), reached by name and id. Only the name look-up exists so far;
// reading the profiles comes with creature movement.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class HexMoveProfileLibrary {
public:
    static HexMoveProfileLibrary* getInstance();
    virtual ~HexMoveProfileLibrary() = default;

    // Id of the move profile of that name; 0 when no profile has that name.
    uint64_t getMoveProfileId(const std::string& name) const;

private:
    HexMoveProfileLibrary() = default;

    std::map<std::string, uint64_t> profileIds; // profile name -> profile id
};
