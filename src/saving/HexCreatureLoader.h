// Writes and reads "creatures.txt": every creature with its base and
// effective property arrays, its position, the definitions its properties
// name (by name, since definition ids follow the order the libraries were
// read in), the main-creature mark and its abilities. Creatures come back
// under their saved ids with a freshly started brain; their containers,
// items and experience have files of their own, read after this one.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <cstdint>
#include <set>
#include <string>

class HexCreature;
class HexWorld;

class HexCreatureLoader {
public:
    explicit HexCreatureLoader(HexWorld* world);
    virtual ~HexCreatureLoader() = default;

    HexFileLoader::Entries createCreatureEntry(const HexCreature* creature);
    // Every creature of the world's registry but the destroyed ones that wait
    // for their erasure.
    bool saveCreaturesToDisk(const std::string& path);
    // The creatures of the set, which the caller knows to be registered.
    bool savePlayerCreaturesToDisk(const std::string& path, const std::set<uint64_t>& creatureIds);
    // Recreates the file's creatures, section by section, placing each on its
    // saved cell. Throws the reader's error, "Error: invalid creature
    // properties: <text>." for an array without 88 values, "stoul" / "stoull"
    // number errors and the coordinate errors, and the errors of
    // SavedReference for a cell off the world, a negative id or a base
    // ability that is not there; creatures of earlier sections stay.
    void loadCreaturesFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
