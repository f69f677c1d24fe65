// Definitions of the creature brains, known by name and by id. Only the name
// look-up exists so far; loading the brain definitions comes with the brain
// framework.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class HexCreatureBrain;
class HexWorld;

class HexBrainLibrary {
public:
    static HexBrainLibrary* getInstance();
    virtual ~HexBrainLibrary() = default;

    // Id of the brain definition of that name; 0 when no brain has that name.
    // Adds and reports nothing.
    uint64_t getBrainId(const std::string& name) const;

    // Builds the brain of that type for the creature; with main set it is the
    // creature's main brain. A brain type the library does not hold prints an
    // error line and yields an empty brain.
    std::unique_ptr<HexCreatureBrain> makeBrain(HexWorld* world, uint64_t creatureId, uint64_t brainTypeId,
                                                bool main) const;

private:
    HexBrainLibrary() = default;

    std::map<std::string, uint64_t> brainIds;  // brain name -> brain id
};
