// Definitions of the creature brains, known by name and by id. Only the name
// look-up exists so far; loading the brain definitions comes with the brain
// framework.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class HexBrainLibrary {
public:
    static HexBrainLibrary* getInstance();
    virtual ~HexBrainLibrary() = default;

    // Id of the brain definition of that name; 0 when no brain has that name.
    // Adds and reports nothing.
    uint64_t getBrainId(const std::string& name) const;

private:
    HexBrainLibrary() = default;

    std::map<std::string, uint64_t> brainIds;  // brain name -> brain id
};
