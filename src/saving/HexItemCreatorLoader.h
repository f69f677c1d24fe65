// Writes and reads "item_creators.txt": which creature created which item
// (the record of the item creator manager, which damage over time dealt by
// such items consults). Only the world save keeps it; a save folder without
// the file loads with an empty record.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include <string>

class HexWorld;

class HexItemCreatorLoader {
public:
    explicit HexItemCreatorLoader(HexWorld* world);
    virtual ~HexItemCreatorLoader() = default;

    // One section per item, named by its id, holding "creator_id".
    bool saveItemCreatorsToDisk(const std::string& path);
    // Adds the file's entries (a creator of 0 records nothing); nothing when
    // no file is there. Throws the reader's error and the "stoull" number
    // errors.
    void loadItemCreatorsFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
