// The reader and writer of one blueprint file: a hand-built piece of terrain,
// tiles with the items lying on them, kept under a name in
// "../data/blueprints/<name>.txt" beside the executable's folder and built into
// a world again later. A world started in blueprint mode owns one for its own
// name: it loads the blueprint over the scaffolding at start and the world
// manager saves the blueprint instead of the world. Generators build set
// pieces through placeBlueprint after asking getPlacementShape which cells a
// placement would cover.
//
// The file, in the data-file format:
//   blueprint { world_size: <side>   origin: q,r,z }
//   items     { <offset q,r,z>: <item type name>,<orientation> }   (repeatable keys)
//   tiles     { <offset q,r,z>: <tile type name> }
// Offsets are counted from the origin. The handler keeps no contents: every
// operation reads or writes the file anew, so any number of handlers may name
// one file. Main thread only (start-up, world generation, saving).
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HexWorld;

// A blueprint's tiles as they are built: the listed (offset, tile type name)
// pairs in file order, then the air that clears the building's space.
using BlueprintTileList = std::vector<std::pair<HexCoord, std::string>>;

class HexBlueprintFileHandler {
public:
    // The data-file contents (the same type as HexFileLoader::FileContents):
    // section name -> the section's (key, value) pairs in file order.
    using Contents = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

    static constexpr std::string_view RELATIVE_PATH_TO_BLUEPRINTS_FOLDER = "../data/blueprints";
    static constexpr std::string_view HEADER_ENTRY = "blueprint";
    static constexpr std::string_view TILES_ENTRY = "tiles";
    static constexpr std::string_view ITEMS_ENTRY = "items";
    static constexpr std::string_view WORLD_SIZE_KEY = "world_size";
    static constexpr std::string_view ORIGIN_KEY = "origin";

    // The file of the blueprint name beside the executable named by argv[0].
    // The name becomes a file name: anything but one plain folder name (no
    // separators, no "..") is refused with the world names' error.
    HexBlueprintFileHandler(int argc, char** argv, const std::string& name);
    virtual ~HexBlueprintFileHandler() = default;

    const std::string& getName() const { return name; }
    const std::filesystem::path& getPath() const { return path; }

    // True when the path names a regular file.
    bool blueprintFileExists() const;
    // The "world_size" the file records; 0 for none or no file. Throws
    // std::invalid_argument / std::out_of_range "stoul" for a value that is
    // no 32-bit number.
    uint32_t readWorldSize() const;

    // Builds the whole file into the world at its stored origin (the middle
    // column at level 0 when it stores none), unturned. Throws the data-file
    // reader's error when the file cannot be read, and the error of
    // checkCells (a bare text) when it is damaged.
    void loadBlueprint(HexWorld* world) const;
    // Builds the tiles, then the items, of the contents at the target turned
    // by rotation sixth-turns. Unknown tiles and items and malformed item
    // entries are warned about and skipped; a key that is no cell and an
    // orientation that is no number raise, leaving what was built.
    void applyBlueprint(HexWorld* world, const Contents& contents, const HexCoord& target, int rotation) const;
    // Writes every cell and item of the world that differs from the
    // scaffolding terrain, counted from (size / 2, size / 2, 32). False when
    // the file could not be written (its previous version is kept); throws the
    // file system's error when the folder cannot be created.
    bool saveBlueprint(HexWorld* world) const;

    // Builds the file with its origin on cell. False (with a warning, nothing
    // built) when the file does not exist. A damaged file (checkCells) raises
    // "Error. The blueprint <path> could not be loaded: <reason>", nothing built.
    bool placeBlueprint(HexWorld* world, const HexCoord& cell, int rotation) const;
    // Every cell placeBlueprint with the same cell and rotation would write a
    // tile to or put an item on; empty (with a warning) without a file. Raises
    // as placeBlueprint for a damaged file.
    std::set<HexCoord> getPlacementShape(const HexCoord& cell, int rotation) const;

    // Raises a bare runtime error when the contents cannot be a blueprint: a
    // header value that is no number or cell, a world size above the largest
    // world, a tile or item key that is no cell, or a cell outside the
    // blueprint's own world (its recorded size, or the largest world when it
    // records none, at heights 0 to 63, counted from its origin, or from the
    // middle column at level 0 without one).
    static void checkCells(const Contents& contents);

    // The orientation an item written with orientation o gets when built with
    // rotation sixth-turns: one step less per turn, always 0 to 5.
    static int32_t turnOrientation(int32_t orientation, int rotation);

private:
    Contents readContents() const;
    // readContents, then checkCells.
    Contents readCheckedContents() const;
    // readCheckedContents; an error names the file.
    Contents readContentsNamingTheFile() const;
    void warnMissing() const;

    std::string name;            // the blueprint name
    std::filesystem::path path;  // the blueprint file
};

// The tile list of the contents: the "tiles" pairs in file order, then for
// every listed column (q, then r ascending) air on each unlisted level from
// its lowest listed level up to the highest level of any listed cell that is
// not air. Nothing is added when every listed cell is air.
BlueprintTileList readTiles(const HexBlueprintFileHandler::Contents& contents);
