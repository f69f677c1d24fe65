// Definitions of the visual effects, known by name and by id; their durations
// also time the simulation. Only the name look-up exists so far; loading the
// effect definitions comes with the appearance subsystem.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class HexVisualEffectLibrary {
public:
    static HexVisualEffectLibrary* getInstance();
    virtual ~HexVisualEffectLibrary() = default;

    // Id of the visual effect of that name; 0 when no effect has that name.
    // Adds and reports nothing.
    uint64_t getVisualEffectId(const std::string& name) const;

private:
    HexVisualEffectLibrary() = default;

    std::map<std::string, uint64_t> effectIds;  // effect name -> effect id
};
