// The process-wide registry of move profiles, read once at start-up from
// "../data/move_profiles". A profile gives the creatures that use it their own
// walking speeds on chosen tile types: a map from tile type id to walk speed,
// on the scale of the tile types' WALK_SPEED (100 normal). Creatures carry the
// profile's id in MOVE_PROFILE_ID; the creature movement reads the profile for
// every step, and saved games store a creature's profile by name.
//
// Each block of a profile file is one profile named by the block; each line
// names a tile type (as the tile type library knows it) and its speed. The
// tile type library must be loaded first. A malformed block is reported and
// skipped.
//
// Threads: loaded on the main thread before any world exists; afterwards only
// read, from the main thread and from path-finding workers, without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class HexMoveProfileLibrary : public HexDefinitionLibrary {
public:
    using MoveProfile = std::map<uint64_t, int32_t>; // tile type id -> walk speed

    static constexpr std::string_view RELATIVE_PATH_TO_MOVE_PROFILES_FOLDER = "../data/move_profiles";

    // The process-wide library, made empty on first use.
    static HexMoveProfileLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexMoveProfileLibrary();

    // Id of the profile of that name; 0 when none.
    uint64_t getMoveProfileId(const std::string& name) const;
    // The profile's speeds; the shared empty profile for an id without one (0 included).
    const MoveProfile& getMoveProfile(uint64_t id) const;
    // The profile's name; "invalid" for an id without one.
    std::string getMoveProfileName(uint64_t id) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextId = 1;                        // id of the next defined profile
    std::map<std::string, uint64_t> names;      // profile name -> id
    std::map<uint64_t, MoveProfile> profiles;   // id -> speeds
};
