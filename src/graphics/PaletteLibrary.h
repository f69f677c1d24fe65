// The palette sets of the palette folder. A palette is the list of candidate
// colours for one colour slot of a sprite (skin, hair, fleece...); a palette
// set is the ordered list of palettes for all slots of one kind of creature
// or item. Creature and item definitions name a set; when such a creature or
// item is made, generatePaletteFromSet draws one colour per slot and adds the
// shadows, giving the colours that replace the sprite's base palette.
//
// Loaded once at start-up on the main thread, before any world exists; read
// without locks afterwards. generatePaletteFromSet draws from the simulation's
// one generator, so it belongs to the main thread.
#pragma once

#include "graphics/Color.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PaletteLibrary {
public:
    static PaletteLibrary* getInstance();

    // A library of its own; the process uses getInstance, tests make their own.
    PaletteLibrary() = default;
    PaletteLibrary(const PaletteLibrary&) = delete;
    PaletteLibrary& operator=(const PaletteLibrary&) = delete;
    virtual ~PaletteLibrary() = default;

    // First call only: loads the palette folder beside the executable (the
    // first argument). Later calls do nothing.
    void initialize(int argc, char** argv);

    // Reads every regular file of the folder in byte order of the names. A
    // missing folder loads nothing and says nothing: a game without
    // recoloured creatures needs no palettes.
    void loadPalettes(const std::string& folder);
    // Reads one file: each block is a palette set named by the block, built
    // from its "COLOR: slot, 0xRRGGBB" lines. A later set of the same name
    // replaces the earlier one in the name table. A file that cannot be read
    // or a malformed number prints an "Error. " line; the rest loads.
    void loadPaletteFile(const std::string& path);

    // Stores the colours as a new palette and returns its id. Palette and set
    // ids come from the global id counter, so they never collide with the
    // ids of creatures and items; equal lists still get separate ids.
    uint64_t addPalette(std::vector<Color> colors);
    // The palette's colours; one opaque black colour for an undefined id.
    const std::vector<Color>& getPalette(uint64_t paletteId) const;

    // Stores the palette ids, in slot order, as a new set and returns its id.
    uint64_t addPaletteSet(std::vector<uint64_t> paletteIds);
    // The set's palette ids in slot order; empty for an undefined id.
    const std::vector<uint64_t>& getPaletteSet(uint64_t setId) const;
    // The set id of a name (exact, case-sensitive); 0 when not defined.
    uint64_t getPaletteSetId(const std::string& name) const;

    // One colour drawn per palette of the set, each followed by its shadow:
    // exactly one draw of the shared generator per palette, also for a
    // palette of one colour, so making a creature consumes the seeded
    // sequence in a fixed way. An undefined or empty set gives no colours and
    // draws nothing.
    std::vector<Color> generatePaletteFromSet(uint64_t setId) const;

private:
    std::map<uint64_t, std::vector<Color>> palettes;       // palette id -> candidates in file order
    std::map<uint64_t, std::vector<uint64_t>> paletteSets; // set id -> palette ids in slot order
    std::map<std::string, uint64_t> setNames;             // set name -> set id
    bool initialized = false;                              // initialize ran
};

// Folder of the palette files, relative to the executable's folder.
inline constexpr const char* RELATIVE_PATH_TO_PALETTES_FOLDER = "../data/palettes";
