// Writes and reads "world.txt", the identity of a saved world: the version of
// the save format, the world seed and the world's unique id. The save-file
// handler makes one on the stack for each save or load of a world.
#pragma once

#include <string>

class HexWorld;

class HexWorldLoader {
public:
    explicit HexWorldLoader(HexWorld* world);
    virtual ~HexWorldLoader() = default;

    // Sections "seed", "version" (0, 1, 2169, dirty 0) and "world_uid";
    // false after an "Error. " line when the file could not be written.
    bool saveWorldToDisk(const std::string& path);
    // Sets the world's seed, then its unique id (which loads the player-local
    // files of a world that holds a save-file handler), then the save version.
    // Throws the reader's "Error. Could not open file ...", and an "Error. "
    // runtime error naming the file and the key for a value that is not a
    // decimal number of its range, a uid that is not 100 letters a to z, and a
    // missing seed or uid (the version may be missing); the world is then
    // left as it was.
    void loadWorldFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
