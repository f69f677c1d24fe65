// Writes and reads "explored.bin", one of the player-local files of a world:
// the words of this process's explored map as a small binary file, all
// numbers unsigned 64-bit little-endian, without magic number or version:
//
//   offset 0: N, the number of words;  offset 8: the N words in column order.
//
// The file is exactly 8 + 8 N bytes long; a map not sized for the terrain is
// written with N = 0. A file of any other shape is damaged: one "Error. "
// line names it, and the map stays as it was. Words for another terrain size
// are refused by the map without a word (a client may read them before its
// terrain has its size). Neither is read into memory. The save-file handler
// makes one on the stack with the world's explored map for each save and
// load. Main thread only.
#pragma once

#include <string>

class HexExploredMap;

class HexExploredMapLoader {
public:
    explicit HexExploredMapLoader(HexExploredMap* exploredMap);
    virtual ~HexExploredMapLoader() = default;

    // The words go out as one block. False after an "Error. " line when the
    // file cannot be written; an old file is then left as it was.
    bool saveToDisk(const std::string& path);
    // Offers the words to the map, which takes them only when they fit the
    // current terrain; a damaged file prints its "Error. " line.
    void loadFromDisk(const std::string& path);

private:
    HexExploredMap* exploredMap; // not owned
};
