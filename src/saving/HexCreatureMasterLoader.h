// Writes and reads "creature_masters.txt": one entry per enslaved creature
// with its master, the brain it had before (as a number), the mana its
// control costs the master per colour and the control effect's icon (by
// name). Loading hands each link back to the master manager, which puts the
// control effects on again. The creatures are read before this file.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <cstdint>
#include <set>
#include <string>

class HexWorld;

class HexCreatureMasterLoader {
public:
    explicit HexCreatureMasterLoader(HexWorld* world);
    virtual ~HexCreatureMasterLoader() = default;

    // "master_id", "original_brain_type_id", "control_mana_costs", "control_icon".
    HexFileLoader::Entries createMasterEntry(uint64_t slaveId, uint64_t masterId);
    // Every slave of the world.
    bool saveCreatureMastersToDisk(const std::string& path);
    // One entry per creature of the set, with its master (0 when none).
    bool savePlayerCreatureMastersToDisk(const std::string& path, const std::set<uint64_t>& slaveIds);
    // Restores every link of the file. Throws the reader's error, "stoull"
    // for an id and "stoi" for a cost that is no number; links of earlier
    // sections stay.
    void loadCreatureMastersFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
