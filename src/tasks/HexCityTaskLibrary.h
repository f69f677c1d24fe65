// The task sets of the city types, read once per process from
// "../data/city_tasks". A task set is the whole of one city task file: task
// entries, each of which becomes one task creator of every city of the type,
// and condition entries that task entries name to hold their creator back.
// The file names its set in the one entry whose name reads "<anything>:
// <SET_NAME>" (the first such name in byte order); a file without one adds
// nothing, and a later file naming the same set replaces the earlier one's
// entries as a whole. A city type names its set with the TASKS_TYPE key of
// its city definition.
//
// The library stores entries and checks nothing inside them: each time a
// city's pool is filled, a HexCityTaskLoader works on a copy of the set and
// reports the faulty entries, so they are reported once per city.
//
// Loaded on the main thread before any world exists; read afterwards from the
// main thread only.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <string>

class HexCityTaskManager;
class HexWorld;

class HexCityTaskLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_CITY_TASKS_FOLDER = "../data/city_tasks";

    using TaskSet = HexFileLoader::FileContents; // entry name -> its key/value pairs in file order

    static HexCityTaskLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexCityTaskLibrary();

    // Every regular file of the folder, in sorted path order.
    void loadCityTasks(const std::string& folder) { loadFolder(folder); }
    void loadCityTasksFile(const std::string& path) { loadFile(path); }

    // Builds the creators of the set for one city and hands them to its pool.
    // A set id that names no stored set leaves the pool without creators.
    void loadCityTaskManager(HexCityTaskManager* cityTaskManager, uint64_t cityId, uint64_t taskSetId,
                             HexWorld* world) const;

    // The stored set; null when none has that id.
    const TaskSet* getTaskSet(uint64_t taskSetId) const;
    const std::map<uint64_t, TaskSet>& getAllTaskSets() const { return taskSets; }

    // The set name an entry name gives ("name: SET" gives SET); empty unless
    // the name splits at ':' into exactly two parts.
    static std::string namedSet(const std::string& entryName);

protected:
    // A file is one set as a whole, not a list of definitions.
    void loadBlocks(const std::string& path, const HexFileLoader::FileContents& contents) override;
    bool hasDefinition(const std::string&) const override { return false; }
    void addDefinition(const std::string&, const HexFileLoader::Entries&) override {}

private:
    std::map<uint64_t, TaskSet> taskSets; // interned set name -> the entries of the file that named it
    std::map<uint64_t, std::string> taskSetFiles; // interned set name -> the path of that file
};
