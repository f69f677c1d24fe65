// Writes a terrain as a folder and reads it back: one PNG image per height
// level ("level_<n>.png", row q, pixel r, colour = tile type), "colormap.txt"
// tying each colour to a tile type name, and "region_starts.txt" with the
// terrain's region start positions. Used for the terrain of a saved world and
// for a client's copy of the terrain. Made on the stack for one save or one
// load: the colours are drawn afresh (from the simulation's generator) at
// every save, and only the colour map of the same save gives them meaning.
#pragma once

#include "geometry/HexColumnHeight.h"
#include "graphics/Color.h"
#include "graphics/PngLoader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class HexTerrain;
class HexTile;

class HexTerrainFileLoader {
public:
    static constexpr int LEVEL_COUNT = HEX_COLUMN_HEIGHT;
    // The tile type keys a save reads in one pass over the grid: every level
    // of a size-250 world at once, four levels of a size-1024 one.
    static constexpr std::size_t KEY_BYTES_PER_PASS = std::size_t{4} << 20;

    HexTerrainFileLoader() = default;
    virtual ~HexTerrainFileLoader() = default;

    // Creates the folder (and its parents), writes the 64 level images, then
    // the colour map, then the region starts. Every file goes through the
    // atomic writer; false after the first file that could not be written
    // (an "Error. " line says which), the files not yet written left as they
    // were. Throws the file system's error when the folder cannot be made.
    bool saveToDisk(const std::filesystem::path& folder, HexTerrain* terrain);
    // Bounds the keys saveToDisk reads in one pass (at least one level is
    // read per pass); the files it writes are the same for every bound.
    void setKeyBytesPerPass(std::size_t bytes) { keyBytesPerPass = bytes; }
    // Reads the colour map, then every level image the folder lists, then
    // the region starts. Levels 0 to 63 are read from the writer's exact
    // names "level_<n>.png"; other names holding "level_" (such as a
    // temporary file left by an interrupted save) and levels past 63 are
    // skipped with a warning. All images are read and checked before the
    // terrain changes: throws one "Error. " line naming the file, leaving the
    // terrain as it was, on a bad colour map, an unknown tile name, a missing
    // level image (or one that is no regular file), an unreadable one or one
    // whose size differs from the other levels'. Throws on a missing region
    // starts file.
    void loadFromDisk(const std::filesystem::path& folder, HexTerrain* terrain);

    // The steps of the two above.
    bool saveTerrainLevelToDisk(const std::filesystem::path& file, HexTerrain* terrain, int level);
    bool saveColorMapToDisk(const std::filesystem::path& file);
    bool saveRegionStartsToDisk(const std::filesystem::path& file, HexTerrain* terrain);
    // Reads one image into the level. An image of another number of rows
    // than the terrain's size resizes the terrain first (every column rebuilt
    // empty); pixels beyond the terrain's size are ignored with a warning.
    // Throws for a level outside 0 to 63, an unreadable or empty image and
    // rows shorter than the image is high.
    void loadLevelFromDisk(const std::string& file, int level, HexTerrain* terrain);
    void loadColorMapFromDisk(const std::filesystem::path& file);
    void loadRegionStartsFromDisk(const std::filesystem::path& file, HexTerrain* terrain);

    // The colour of the tile's type, drawn on first use.
    Color getTileColor(const HexTile& tile);
    // Four draws (red, green, blue, alpha) of the simulation's generator,
    // repeated until the colour is one this loader has not handed out.
    Color getNewColor();

    // The colour map as read by loadColorMapFromDisk.
    const std::map<Color, uint8_t>& getColorTiles() const { return colorTiles; }

    // The level of a file name of the exact form "level_<n>.png" (n in plain
    // decimal, as the writer puts it), LEVEL_COUNT for any n from 64 on, and
    // NOT_A_LEVEL_NAME for every other name.
    static constexpr int NOT_A_LEVEL_NAME = -1;
    static int levelOfFileName(std::string_view name);

private:
    // One level image turned into tile type ids, row q after row q.
    struct DecodedLevel {
        int level;                  // 0 to 63
        int rows;                   // the image's height, the terrain size it stands for
        std::vector<uint8_t> types; // rows * rows type ids, index q * rows + r
    };

    Color colorOfTypeKey(uint8_t key);
    // Refuses, from its header alone and before any decoding, an image that
    // is no PNG, is larger than the largest world (HexTerrain::MAX_SIZE) or
    // differs in size from the levels read before it in this load.
    void checkLevelImageHeader(const std::string& file);
    // Checks, reads and decodes one level image; throws one "Error. " line.
    DecodedLevel readLevel(const std::string& file, int level);
    // Checks the image against the other levels of this load and turns its
    // colours into tile type ids; throws before anything changes.
    DecodedLevel decodeLevel(const PngLoader::Image& image, const std::string& file, int level);
    // Writes decoded ids into their level, resizing the terrain when its size differs.
    void writeLevel(const DecodedLevel& decoded, HexTerrain* terrain);
    // The same for several levels, column by column; a level given twice
    // takes the later one's ids.
    void writeLevels(const std::vector<DecodedLevel>& levels, HexTerrain* terrain);
    // Writes the image of one level from the tile type keys of its cells
    // (index q * size + r), drawing colours in that order.
    bool writeLevelImage(const std::filesystem::path& file, const uint8_t* keys, int size);
    // Fills levelImage from the keys, drawing colours as writeLevelImage does.
    void fillLevelImage(const uint8_t* keys, int size);

    std::set<Color> usedColors;                            // every colour handed out by getNewColor
    std::map<uint8_t, Color> tileColors;                   // tile type id -> its colour, while saving
    std::map<Color, uint8_t> colorTiles;                   // colour -> tile type id, while loading
    int expectedLevelRows = -1;                            // rows of the first level image of a folder load
    std::optional<PngLoader::ImageSize> expectedLevelSize; // header size of the first level image of a load
    PngLoader::Image levelImage;                           // one level's pixels, reused from level to level
    std::array<Color, 256> keyColors{};                    // tileColors by key, for the keys in keyColorKnown
    std::array<bool, 256> keyColorKnown{};
    std::size_t keyBytesPerPass = KEY_BYTES_PER_PASS;
};
