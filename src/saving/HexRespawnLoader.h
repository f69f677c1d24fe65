// Writes and reads "respawns.txt": the respawn checkpoints of the world's
// respawn manager and, for every creature that has reached one, the
// checkpoint it is bound to. Both kinds of section are named by an id (the
// checkpoint's or the creature's) and told apart by their keys: "pos" and
// "dist" for a checkpoint, "creature_id" and "checkpoint_id" for a binding.
// Ids are kept as they stand. Made on the stack by the save-file handler for
// one call, main thread only.
#pragma once

#include "HexFileLoader.h"
#include "creatures/HexRespawnManager.h"

#include <cstdint>
#include <string>

class HexWorld;

class HexRespawnLoader {
public:
    explicit HexRespawnLoader(HexWorld* world);
    virtual ~HexRespawnLoader() = default;

    // "pos", then "dist".
    HexFileLoader::Entries createCheckpointEntry(const HexRespawnManager::RespawnCheckpointDef& def);
    // "creature_id", then "checkpoint_id".
    HexFileLoader::Entries createCreatureRespawnEntry(uint64_t creatureId, uint64_t checkpointId);
    // A creature section replaces a checkpoint section of the same name.
    // False after an "Error. " line.
    bool saveRespawnsToDisk(const std::string& path);
    // A section with a creature id and a checkpoint id, both not 0, binds the
    // creature; any other is a checkpoint filed under the section's id (a
    // missing "dist" reads as 0). Throws the reader's error, "stoull" for a
    // number that is none and the coordinate errors of SaveSerializer, and
    // the errors of SavedReference for a cell off the world, a negative id or
    // a binding to a checkpoint the file does not hold (the bindings are
    // applied after all checkpoints); earlier sections stay applied.
    void loadRespawnsFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
