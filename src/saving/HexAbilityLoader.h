// Writes and reads "abilities.txt": ability instances under their ids, each
// with its type by name and the run-time state of the kinds that remember
// something (the multi-level holder and granted level, the founded city, the
// step-teleport target, the linked-teleport partner, the creatures an
// enslaving ability holds). Abilities are the first entities a load recreates, so that the
// creature and item files find them; this file attaches none of them.
//
// Implicit abilities (made for an item definition's stat keys) are left out
// of a world save and made anew with their item. Made on the stack by the
// save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <cstdint>
#include <set>
#include <string>

class HexAbility;
class HexWorld;

class HexAbilityLoader {
public:
    explicit HexAbilityLoader(HexWorld* world);
    virtual ~HexAbilityLoader() = default;

    // "type" by name, then the state of its kind.
    static HexFileLoader::Entries createAbilityEntry(const HexAbility* ability);
    // Every ability of the world's registry that is not implicit, but those
    // leaving the world with their creature or item, or erased.
    bool saveAbilitiesToDisk(const std::string& path);
    // The creatures' own abilities (whatever their type) and the non-implicit
    // abilities of every item they carry, nested ones included.
    bool savePlayerAbilitiesToDisk(const std::string& path, const std::set<uint64_t>& creatureIds);
    // Adds the non-implicit abilities of the items in the container and,
    // depth first, in the items' own containers.
    void saveItemsAbilitiesRecursive(uint64_t containerId, HexFileLoader::FileContents& sections);
    // Recreates the file's abilities under their ids with their saved state.
    // A type no definition has prints "Error: invalid ability: <name>." and
    // the section is skipped; an implicit type is skipped silently. Throws
    // the reader's error and the number and coordinate errors of a bad value.
    void loadAbilitiesFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
