// Writes and reads "spawns.txt": every spawner of the world's spawn manager
// with its cell, its weighted creature types (by name, since creature type
// ids depend on the order the library was read), its limits, its timing and
// the live creatures it has spawned. One section per spawner, named by its
// id. Loading rebuilds each spawner under its id, scheduled for its saved
// tick, and hands its creatures back to it; the creatures must have been
// loaded before. Made on the stack by the save-file handler for one call,
// main thread only.
#pragma once

#include "HexFileLoader.h"

#include <string>

class HexCreatureManager;
class HexWorld;

class HexSpawnLoader {
public:
    explicit HexSpawnLoader(HexWorld* world);
    virtual ~HexSpawnLoader() = default;

    // "pos", "num_creatures", "max_population", "spawn_delay",
    // "next_spawn_tick", then one "spawn" (weight,creature type name) per
    // definition and one "creature" per managed creature, in the spawner's order.
    HexFileLoader::Entries createSpawnEntry(const HexCreatureManager* spawner);
    // False after an "Error. " line.
    bool saveSpawnsToDisk(const std::string& path);
    // A spawner of an id already held replaces it. One saved with nothing
    // scheduled takes a fresh step, unless it already keeps its full count of
    // creatures: then it stays idle. Throws the reader's error,
    // "stoull" / "stoul" for a number that is none, the coordinate errors of
    // SaveSerializer and "Error: invalid spawn def: <value>." for a "spawn"
    // value that is not two pieces, and the errors of SavedReference for a
    // cell off the world, a negative id or a creature that is not there;
    // spawners of earlier sections stay.
    void loadSpawnsFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
