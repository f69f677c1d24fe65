// How large each file of a saved game may be, checked before the file is
// read: a file larger than any world of its size could need means damage
// (or a hostile save), and is refused with one "Error. " line naming it
// before its bytes, and the entries parsed from them (some ten times the
// bytes), take any memory.
//
// The caps follow from what a world holds. The one-section files (tick,
// world, control, the shortcut bar) are a few lines in any world. The entity
// and place files grow with the world's surface: a fixed share for what
// every world has whatever its size (the regions, their cities and
// spawners) and a share per column of the terrain. The explored map is one
// 64-bit word per column of the largest world. Nothing is larger than
// MAX_READ_FILE_BYTES, the cap of every file the game reads.
//
// Free of state; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class HexWorld;

class SavedFileLimits {
public:
    SavedFileLimits() = delete;

    // Every one-section file: a few lines in any world.
    static constexpr uint64_t SMALL_FILE_BYTES = uint64_t{1} << 20;
    // An entity or place file: the share every world may hold whatever its
    // size, and the share of each column. The generated world of seed 7
    // writes 800 KB in all at size 250 (62,500 columns), its largest file
    // 456 KB of items, 7 bytes a column; at size 1024 2.3 MB, 1.8 MB of it
    // items, 2 bytes a column. The cap is then 24 MB at size 250, fifty
    // times that file, room for a world grown over a long game; from size
    // 1008 on it is MAX_READ_FILE_BYTES. A small world still refuses a
    // containers file of a million slot lines (9 MB and more).
    static constexpr uint64_t ENTITY_FILE_BYTES = uint64_t{8} << 20;
    static constexpr uint64_t ENTITY_BYTES_PER_COLUMN = 256;

    // The cap of the file named entry (a file of a save folder, a player
    // folder or a local folder) in a world of the given size.
    static uint64_t maxBytes(const std::string& entry, int worldSize);
    // The size of the world's terrain; the largest size when it has none
    // yet (a client before its terrain comes).
    static int worldSizeOf(const HexWorld& world);
    // Throws "Error. <path>: <n> bytes, more than the <cap> bytes this file
    // may hold in a world of size <size>; the file is damaged." (for the
    // explored map: "... bytes the explored map of the largest world
    // takes; ...") when the file at path is larger than maxBytes(entry,
    // worldSize). A file whose size cannot be read is left to its reader.
    static void requireWithin(const std::filesystem::path& path, const std::string& entry, int worldSize);
};
