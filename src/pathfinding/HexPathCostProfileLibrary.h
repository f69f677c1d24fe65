// The process-wide registry of path-cost profiles, read once at start-up from
// "../data/path_cost_profiles". A profile tells the local path searches how
// much it costs to stand on each tile type, in hundredths of a walking step,
// or that a tile type must never be entered (-1). Brains name the profile of
// their creatures; a creature's path configuration carries its id, and every
// search fetches the cost table by id once and then reads it by tile type id.
//
// Each block of a profile file is one profile named by the block; each line
// names a tile type (as the tile type library knows it) and a non-negative
// number of steps, or the word "never". The tile type library must be loaded
// first. A malformed block is reported and skipped and takes no id.
//
// Threads: loaded on the main thread before any world exists; afterwards only
// read, by the main thread and every path worker, without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class HexPathCostProfileLibrary : public HexDefinitionLibrary {
public:
    // Cost per tile type id: -1 never, else hundredths of a step; 0 unlisted.
    using CostTable = std::array<int32_t, 256>;

    static constexpr std::string_view RELATIVE_PATH_TO_PATH_COST_PROFILES_FOLDER = "../data/path_cost_profiles";
    static constexpr std::string_view NEVER_WORD = "never";
    static constexpr int32_t NEVER = -1;

    // The process-wide library, made empty on first use.
    static HexPathCostProfileLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexPathCostProfileLibrary();

    // Loads the profile files of a folder in sorted path order.
    void loadPathCostProfiles(const std::string& folder) { loadFolder(folder); }
    // Defines one profile; its id, or 0 when it was a duplicate or failed
    // (both are reported on standard output).
    uint64_t definePathCostProfile(const std::string& name, const HexFileLoader::Entries& entries);
    // One cost value: -1 for "never", else the steps times 100 rounded half
    // away from zero. Throws "stof" when no number starts the text, and the
    // invalid-cost message for trailing text, a negative number or one whose
    // hundredfold is no finite 32-bit value.
    static int32_t readPathCost(const std::string& value);

    // Id of the profile of that name; 0 when none.
    uint64_t getPathCostProfileId(const std::string& name) const;
    // The profile's name; "none" for an id without one (0 included).
    std::string getPathCostProfileName(uint64_t id) const;
    // The cost table; the all-zero table for an id without a profile. The
    // reference stays valid for the life of the library.
    const CostTable& getPathCostProfile(uint64_t id) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextId = 1;                      // id of the next defined profile
    std::map<std::string, uint64_t> names;    // profile name -> id
    std::map<uint64_t, CostTable> tables;     // id -> cost table
};
