// Writes and reads "experience_stats.txt": each creature's usage counters,
// which decide the properties that grow when it gains a level. Records come
// back under the creatures' saved ids and replace what the tracker holds.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"
#include "creatures/HexExperienceStatTracker.h"

#include <cstdint>
#include <set>
#include <string>

class HexWorld;

class HexExperienceStateTrackerLoader {
public:
    explicit HexExperienceStateTrackerLoader(HexWorld* world);
    virtual ~HexExperienceStateTrackerLoader() = default;

    // The 29 counters, each colour's spent and missing lines side by side.
    static HexFileLoader::Entries createStatEntry(const HexExperienceStatTracker::ExperienceStats& record);
    bool saveExperienceStatsToDisk(const std::string& path);
    // The records of the creatures of the set that have one. The file is
    // written also when none has, so that the folder's reader finds it.
    bool savePlayerExperienceStatsToDisk(const std::string& path, const std::set<uint64_t>& creatureIds);
    // Throws the reader's error, "stoull" for a section name and "stoi" for
    // a counter that is no number; records of earlier sections stay.
    void loadExperienceStatsFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
