// Turns a copy of one task set into the task creators of one city. Every
// entry is visited in name order: a task entry names a creator kind in its
// "type" key and gives the creator's arguments in its other keys; the loader
// builds the creator, appends the conditions its "condition" keys name and
// hands it to the city's pool, which owns it. A condition entry (its type is
// a condition kind) is built only where a task entry names it. A faulty entry
// is reported on standard output with its name and skipped; the others load.
//
// Names that a library does not know become id 0 without a message. The
// entry that names the set is not a task and is passed over in silence when
// it has no "type".
//
// Each creator kind is one line of the maker table in the source file.
// Lives for one filling of one pool. Main thread only.
#pragma once

#include "HexFileLoader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

class HexCityTaskManager;
class HexWorld;
class TaskCreator;

class HexCityTaskLoader {
public:
    using TaskSet = HexFileLoader::FileContents;
    // An entry's keys; repeated keys keep their file order.
    using KeyMap = std::multimap<std::string, std::string>;
    using Condition = std::function<bool()>;

    HexCityTaskLoader(HexCityTaskManager* cityTaskManager, uint64_t taskSetId, uint64_t cityId, HexWorld* world,
                      TaskSet entries);
    virtual ~HexCityTaskLoader();
    HexCityTaskLoader(const HexCityTaskLoader&) = delete;
    HexCityTaskLoader& operator=(const HexCityTaskLoader&) = delete;

    // Builds the creators of every entry; skips the faulty ones, each with
    // its one line naming the file (setFile) and the entry.
    void loadTasks();
    // The file the entries were read from, for the lines of faulty entries;
    // "<program>" until set.
    void setFile(std::string path) { file = std::move(path); }
    // Builds, equips and hands over the creator of one entry; throws an error
    // carrying the message of the first fault.
    void loadSingleTask(const std::string& entryName);
    // The condition of the condition entry of that name in this set.
    Condition loadCondition(const std::string& entryName);
    // Appends the conditions of every "condition" key, in file order.
    void loadTaskConditions(TaskCreator& creator, const KeyMap& keys);

    // The value of the key's first occurrence; empty when it has none.
    static std::string multiMapRead(const KeyMap& keys, const std::string& key);
    static KeyMap toKeyMap(const HexFileLoader::Entries& entries);

    // Whether the text names a creator kind the loader can build, or a
    // condition kind.
    static bool isCreatorKind(const std::string& type);
    static bool isConditionKind(const std::string& type);

    // What a creator maker reads and builds with.
    struct CreatorContext {
        const KeyMap& keys;
        HexWorld* world;
        uint64_t cityId;
        HexCityTaskManager* cityTaskManager;
        // The keys the maker has read, so that a key no maker of the kind
        // reads (a misspelt one) is reported instead of ignored; none kept
        // when null.
        std::set<std::string>* readKeys = nullptr;
    };

private:
    HexCityTaskManager* cityTaskManager; // not owned
    uint64_t taskSetId;
    uint64_t cityId;
    HexWorld* world; // not owned
    TaskSet entries; // this loader's own copy
    std::string file = "<program>"; // where the entries were read from
};
