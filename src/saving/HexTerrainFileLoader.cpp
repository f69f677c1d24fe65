#include "saving/HexTerrainFileLoader.h"

#include "AtomicFile.h"
#include "Diagnostics.h"
#include "HexFileLoader.h"
#include "PageBuffer.h"
#include "saving/SavedFileLimits.h"
#include "saving/SavedFileReader.h"
#include "RegularFile.h"
#include "random/HexRandom.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedNumber.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace {

const char* const COLOR_MAP_FILE = "colormap.txt";
const char* const REGION_STARTS_FILE = "region_starts.txt";

std::string levelFileName(int level) { return "level_" + std::to_string(level) + ".png"; }

// The tile type key of every type byte a column may hold: the type's own id, as a byte.
std::array<uint8_t, 256> typeKeysOfBytes() {
    std::array<uint8_t, 256> keys{};
    for (int byte = 0; byte < 256; ++byte) {
        keys[byte] = static_cast<uint8_t>(HexTile::getTypeProperties(static_cast<uint64_t>(byte))[HexTile::TYPE_ID]);
    }
    return keys;
}

// The type key of a column's level; a height outside the column reads as the
// invalid type, as getTileTypeByte gives it.
uint8_t keyAtLevel(const std::array<uint8_t, 256>& keyOfByte, const unsigned char* bytes, int level) {
    return keyOfByte[level >= 0 && level < HexColumn::TILES_PER_COLUMN
                         ? bytes[level]
                         : static_cast<unsigned char>(HexTile::INVALID_TYPE_BYTE)];
}

// The tile type keys of the given levels in one pass over the grid:
// index k * size * size + q * size + r for the k-th level of the list. Some
// megabytes at each autosave, so they come from the system and go back to it.
PageBuffer readLevelKeys(HexTerrain* terrain, int size, const std::vector<int>& levels) {
    const std::array<uint8_t, 256> keyOfByte = typeKeysOfBytes();
    const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    PageBuffer keys(cells * levels.size());
    unsigned char bytes[HexColumn::TILES_PER_COLUMN];
    for (int q = 0; q < size; ++q) {
        for (int r = 0; r < size; ++r) {
            terrain->getColumn(HexCoord2d(q, r)).getTileTypeBytes(bytes);
            const std::size_t cell = static_cast<std::size_t>(q) * static_cast<std::size_t>(size) +
                                     static_cast<std::size_t>(r);
            for (std::size_t k = 0; k < levels.size(); ++k) {
                keys[k * cells + cell] = keyAtLevel(keyOfByte, bytes, levels[k]);
            }
        }
    }
    return keys;
}

// Bit n set when level n differs from level n - 1 in some cell of the grid;
// bit 0 always set. The levels without their bit are copies of the one below.
uint64_t levelsWithKeysOfTheirOwn(HexTerrain* terrain, int size, int levelCount) {
    const std::array<uint8_t, 256> keyOfByte = typeKeysOfBytes();
    const uint64_t all = levelCount >= 64 ? ~uint64_t{0} : (uint64_t{1} << levelCount) - 1;
    uint64_t own = 1;
    unsigned char bytes[HexColumn::TILES_PER_COLUMN];
    for (int q = 0; q < size && own != all; ++q) {
        for (int r = 0; r < size; ++r) {
            terrain->getColumn(HexCoord2d(q, r)).getTileTypeBytes(bytes);
            uint8_t below = keyAtLevel(keyOfByte, bytes, 0);
            for (int level = 1; level < levelCount; ++level) {
                const uint8_t key = keyAtLevel(keyOfByte, bytes, level);
                if (key != below) own |= uint64_t{1} << level;
                below = key;
            }
        }
    }
    return own;
}

std::string colorKey(const Color& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

} // namespace

bool HexTerrainFileLoader::saveToDisk(const std::filesystem::path& folder, HexTerrain* terrain) {
    if (terrain == nullptr) {
        // A client that has not received its terrain yet has nothing to write.
        std::printf("Error. Could not save the terrain folder %s: there is no terrain.\n", folder.string().c_str());
        return false;
    }
    std::filesystem::create_directories(folder);
    const HexCoord2d size = terrain->getSize();
    if (size.q <= 0 || size.r <= 0) {
        return saveTerrainLevelToDisk(folder / levelFileName(0), terrain, 0);
    }
    // Most levels of a world hold nothing but air, each the image of the one
    // below it: a run of equal levels is encoded once (its colours are all
    // known by then, so no colour is drawn) and its bytes written for each.
    // Only the levels with keys of their own are read, as many in one pass
    // over the grid as keyBytesPerPass holds: the save never holds the keys
    // of the copies, nor of every level of a large world at once.
    static_assert(LEVEL_COUNT <= 64, "one bit per level");
    const uint64_t own = levelsWithKeysOfTheirOwn(terrain, size.q, LEVEL_COUNT);
    const std::size_t cells = static_cast<std::size_t>(size.q) * static_cast<std::size_t>(size.q);
    const auto hasOwnKeys = [own](int level) { return ((own >> level) & 1) != 0; };
    const std::size_t levelsReadAtOnce = std::max<std::size_t>(1, keyBytesPerPass / cells);
    std::optional<std::string> repeated;
    for (int level = 0; level < LEVEL_COUNT;) {
        std::vector<int> block;
        int blockEnd = level;
        for (; blockEnd < LEVEL_COUNT; ++blockEnd) {
            if (hasOwnKeys(blockEnd)) {
                if (block.size() == levelsReadAtOnce) break;
                block.push_back(blockEnd);
            }
        }
        const PageBuffer keys = readLevelKeys(terrain, size.q, block);
        const uint8_t* levelKeys = nullptr;
        for (std::size_t read = 0; level < blockEnd; ++level) {
            const std::filesystem::path file = folder / levelFileName(level);
            if (hasOwnKeys(level)) {
                levelKeys = keys.data() + read++ * cells;
                repeated.reset();
                if (!writeLevelImage(file, levelKeys, size.q)) {
                    return false;
                }
                continue;
            }
            if (!repeated) {
                fillLevelImage(levelKeys, size.q);
                repeated = PngLoader::encodePng(file.string(), levelImage);
                if (!repeated) {
                    return false;
                }
            }
            if (!writeFileAtomically(file.string(), *repeated)) {
                return false;
            }
        }
    }
    // After all levels: the map lists exactly the types met in them.
    if (!saveColorMapToDisk(folder / COLOR_MAP_FILE)) {
        return false;
    }
    return saveRegionStartsToDisk(folder / REGION_STARTS_FILE, terrain);
}

bool HexTerrainFileLoader::saveTerrainLevelToDisk(const std::filesystem::path& file, HexTerrain* terrain,
                                                  int level) {
    const HexCoord2d size = terrain->getSize();
    if (size.q <= 0 || size.r <= 0) {
        std::printf("Error. Could not save file %s: the terrain has no columns.\n", file.string().c_str());
        return false;
    }
    const PageBuffer keys = readLevelKeys(terrain, size.q, {level});
    return writeLevelImage(file, keys.data(), size.q);
}

bool HexTerrainFileLoader::writeLevelImage(const std::filesystem::path& file, const uint8_t* keys, int size) {
    fillLevelImage(keys, size);
    return PngLoader::writePng(file.string(), levelImage);
}

void HexTerrainFileLoader::fillLevelImage(const uint8_t* keys, int size) {
    const std::size_t width = static_cast<std::size_t>(size);
    levelImage.resize(width);
    for (std::size_t q = 0; q < width; ++q) {
        std::vector<Color>& row = levelImage[q];
        row.resize(width);
        for (std::size_t r = 0; r < width; ++r) {
            // Cells in q, then r order: the order in which colours are drawn.
            const uint8_t key = keys[q * width + r];
            if (!keyColorKnown[key]) {
                keyColors[key] = colorOfTypeKey(key);
                keyColorKnown[key] = true;
            }
            row[r] = keyColors[key];
        }
    }
}

Color HexTerrainFileLoader::getTileColor(const HexTile& tile) {
    return colorOfTypeKey(static_cast<uint8_t>(tile.getTypeId()));
}

Color HexTerrainFileLoader::colorOfTypeKey(uint8_t key) {
    auto found = tileColors.find(key);
    if (found != tileColors.end()) {
        return found->second;
    }
    const Color color = getNewColor();
    tileColors.emplace(key, color);
    return color;
}

Color HexTerrainFileLoader::getNewColor() {
    for (;;) {
        Color color;
        color.r = static_cast<uint8_t>(HexRandom::getUniformUint(0, 255));
        color.g = static_cast<uint8_t>(HexRandom::getUniformUint(0, 255));
        color.b = static_cast<uint8_t>(HexRandom::getUniformUint(0, 255));
        color.a = static_cast<uint8_t>(HexRandom::getUniformUint(0, 255));
        if (usedColors.insert(color).second) {
            return color;
        }
    }
}

bool HexTerrainFileLoader::saveColorMapToDisk(const std::filesystem::path& file) {
    HexFileLoader::FileContents contents;
    if (!tileColors.empty()) {
        HexFileLoader::Entries& entries = contents["colormap"];
        for (const auto& [type, color] : tileColors) {
            entries.emplace_back(colorKey(color), SaveSerializer::tileTypeToString(type));
        }
    }
    return HexFileLoader::saveFileContents(file.string(), contents);
}

bool HexTerrainFileLoader::saveRegionStartsToDisk(const std::filesystem::path& file, HexTerrain* terrain) {
    HexFileLoader::FileContents contents;
    const std::set<HexCoord> starts = terrain->getRegionStarts();
    if (!starts.empty()) {
        HexFileLoader::Entries& entries = contents["region_starts"];
        std::size_t index = 0;
        for (const HexCoord& start : starts) {
            entries.emplace_back(std::to_string(index++), SaveSerializer::coordToString(start));
        }
    }
    return HexFileLoader::saveFileContents(file.string(), contents);
}

void HexTerrainFileLoader::loadFromDisk(const std::filesystem::path& folder, HexTerrain* terrain) {
    // The colour map first: the level images are decoded with it.
    loadColorMapFromDisk(folder / COLOR_MAP_FILE);
    expectedLevelRows = -1;
    expectedLevelSize.reset();
    // Other names holding "level_" (leftovers of an interrupted save such as
    // "level_3.png.tmp.<pid>.<n>", copies) and levels past 63 are never read
    // as a level: said, and skipped.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const int level = levelOfFileName(name);
        if (level == NOT_A_LEVEL_NAME && name.find("level_") != std::string::npos) {
            DiagnosticLine::warning("HexTerrainFileLoader", __LINE__)
                << "Skipping " << entry.path().string() << ": not a level image name (level_<n>.png).";
        } else if (level >= LEVEL_COUNT) {
            DiagnosticLine::warning("HexTerrainFileLoader", __LINE__)
                << "Skipping " << entry.path().string() << ": its level is outside 0 to 63.";
        }
    }
    // A save writes every level. One that is missing (or no regular file)
    // stops the load: read as empty, the level would be lost for good at the
    // next save. Every image is read and checked before the terrain is
    // touched, so a bad one leaves the terrain as it was.
    std::vector<DecodedLevel> levels;
    for (int level = 0; level < LEVEL_COUNT; ++level) {
        levels.push_back(readLevel((folder / levelFileName(level)).string(), level));
    }
    writeLevels(levels, terrain);
    loadRegionStartsFromDisk(folder / REGION_STARTS_FILE, terrain);
}

HexTerrainFileLoader::DecodedLevel HexTerrainFileLoader::readLevel(const std::string& file, int level) {
    checkLevelImageHeader(file);
    std::string error;
    const PngLoader::Image image = PngLoader::loadPng(file, error);
    if (!error.empty()) {
        throw std::runtime_error("Error. " + error);
    }
    return decodeLevel(image, file, level);
}

int HexTerrainFileLoader::levelOfFileName(std::string_view name) {
    constexpr std::string_view prefix = "level_";
    constexpr std::string_view suffix = ".png";
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix) {
        return NOT_A_LEVEL_NAME;
    }
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // The writer puts the plain decimal number: no sign, blanks or leading zeros.
    if (digits.size() > 1 && digits.front() == '0') {
        return NOT_A_LEVEL_NAME;
    }
    int level = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return NOT_A_LEVEL_NAME;
        }
        // Any number from 64 on is out of range; cap it instead of overflowing.
        level = std::min(level * 10 + (c - '0'), LEVEL_COUNT);
    }
    return level;
}

void HexTerrainFileLoader::loadLevelFromDisk(const std::string& file, int level, HexTerrain* terrain) {
    if (level < 0 || level >= LEVEL_COUNT) {
        throw std::runtime_error("Error. Terrain level " + std::to_string(level) + " is outside 0 to 63.");
    }
    writeLevel(readLevel(file, level), terrain);
}

void HexTerrainFileLoader::checkLevelImageHeader(const std::string& file) {
    std::string problem;
    const int fd = openRegularFile(file, problem);
    if (fd < 0) {
        throw std::runtime_error("Error. The terrain level image " + file +
                                 (problem.empty() ? " is missing" : " cannot be read: " + problem) +
                                 "; the save is not complete.");
    }
    ::close(fd);
    const std::optional<PngLoader::ImageSize> size = PngLoader::readImageSize(file);
    if (!size) {
        throw std::runtime_error("Error. Could not read the terrain level image " + file + ": it is not a PNG image.");
    }
    const auto limit = static_cast<uint32_t>(HexTerrain::MAX_SIZE);
    if (size->width == 0 || size->height == 0 || size->width > limit || size->height > limit) {
        throw std::runtime_error("Error. The terrain level image " + file + " is " + std::to_string(size->width) +
                                 " x " + std::to_string(size->height) + " pixels; a level is 1 to " +
                                 std::to_string(limit) + " pixels on each side.");
    }
    if (expectedLevelSize && (size->width != expectedLevelSize->width || size->height != expectedLevelSize->height)) {
        throw std::runtime_error("Error. The terrain level image " + file + " is " + std::to_string(size->width) +
                                 " x " + std::to_string(size->height) + " pixels where the other levels are " +
                                 std::to_string(expectedLevelSize->width) + " x " +
                                 std::to_string(expectedLevelSize->height) + ".");
    }
    expectedLevelSize = size;
}

HexTerrainFileLoader::DecodedLevel HexTerrainFileLoader::decodeLevel(const PngLoader::Image& image,
                                                                     const std::string& file, int level) {
    if (image.empty() || image.front().empty()) {
        throw std::runtime_error("Error. Could not read the terrain level image " + file + ".");
    }
    const int rows = static_cast<int>(image.size());
    const int width = static_cast<int>(image.front().size());
    // Every level of one folder has the same size; a stray image of another
    // size must not resize (and so wipe) the other levels.
    if (expectedLevelRows >= 0 && rows != expectedLevelRows) {
        throw std::runtime_error("Error. The terrain level image " + file + " has " + std::to_string(rows) +
                                 " rows where the other levels have " + std::to_string(expectedLevelRows) + ".");
    }
    if (width < rows) {
        throw std::runtime_error("Error. The terrain level image " + file + " is " + std::to_string(width) +
                                 " pixels wide, less than its " + std::to_string(rows) + " rows.");
    }
    expectedLevelRows = rows;
    if (width > rows) {
        DiagnosticLine::warning("HexTerrainFileLoader", __LINE__)
            << "Ignoring the pixels beyond " << rows << " of each row of " << file << ".";
    }
    DecodedLevel decoded{level, rows, {}};
    std::vector<uint8_t>& types = decoded.types;
    types.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(rows));
    Color lastColor{};
    uint8_t lastType = 0;
    bool haveLast = false;
    for (int q = 0; q < rows; ++q) {
        const std::vector<Color>& row = image[static_cast<std::size_t>(q)];
        if (row.size() < static_cast<std::size_t>(rows)) {
            throw std::runtime_error("Error. Row " + std::to_string(q) + " of the terrain level image " + file +
                                     " is shorter than its " + std::to_string(rows) + " rows.");
        }
        for (int r = 0; r < rows; ++r) {
            // Neighbouring cells mostly share their type: the last colour's
            // type is kept at hand before the map is asked.
            const Color& color = row[static_cast<std::size_t>(r)];
            if (!haveLast || !(color == lastColor)) {
                // A colour the map does not list gives type 0, and is remembered as such.
                lastType = colorTiles.try_emplace(color, uint8_t{0}).first->second;
                lastColor = color;
                haveLast = true;
            }
            types.push_back(lastType);
        }
    }
    return decoded;
}

void HexTerrainFileLoader::writeLevel(const DecodedLevel& decoded, HexTerrain* terrain) {
    const int rows = decoded.rows;
    if (terrain->getSize().q != rows || terrain->getSize().r != rows) {
        terrain->setSize(rows);
    }
    std::size_t index = 0;
    for (int q = 0; q < rows; ++q) {
        for (int r = 0; r < rows; ++r) {
            terrain->getColumn(HexCoord2d(q, r)).setTileType(decoded.level, decoded.types[index++]);
        }
    }
}

void HexTerrainFileLoader::writeLevels(const std::vector<DecodedLevel>& levels, HexTerrain* terrain) {
    if (levels.empty()) return;
    // decodeLevel made every level of one load the same size.
    const int rows = levels.front().rows;
    if (terrain->getSize().q != rows || terrain->getSize().r != rows) {
        terrain->setSize(rows);
    }
    unsigned char ids[HexColumn::TILES_PER_COLUMN] = {};
    std::size_t index = 0;
    for (int q = 0; q < rows; ++q) {
        for (int r = 0; r < rows; ++r, ++index) {
            uint64_t heights = 0;
            for (const DecodedLevel& decoded : levels) {
                ids[decoded.level] = decoded.types[index];
                heights |= uint64_t{1} << decoded.level;
            }
            terrain->getColumn(HexCoord2d(q, r)).setTileTypes(heights, ids);
        }
    }
}

void HexTerrainFileLoader::loadColorMapFromDisk(const std::filesystem::path& file) {
    // A line for each of at most 255 tile types.
    const HexFileLoader::FileContents contents =
        loadSavedFileContents(file.string(), SavedFileLimits::SMALL_FILE_BYTES);
    for (const auto& [section, entries] : contents) {
        if (section != "colormap") {
            std::printf("Error. Unknown property %s.\n", section.c_str());
            continue;
        }
        for (const auto& [key, value] : entries) {
            const std::vector<std::string> pieces = HexFileLoader::splitString(key, ',');
            if (pieces.size() != 4) {
                throw std::runtime_error("Error: invalid color: " + key + ".");
            }
            // Each component a plain decimal number from 0 to 255: two
            // colours that differ must never read as one.
            const std::string path = file.string();
            const auto component = [&](const std::string& piece) {
                const int32_t number = SavedNumber::readSigned32(path, section, key, piece);
                if (number < 0 || number > 255) {
                    SavedNumber::fail(path, section, key, "has the colour component " + piece + ", outside 0 to 255");
                }
                return static_cast<uint8_t>(number);
            };
            Color color;
            color.r = component(pieces[0]);
            color.g = component(pieces[1]);
            color.b = component(pieces[2]);
            color.a = component(pieces[3]);
            uint64_t type = 0;
            try {
                type = SaveSerializer::stringToTileType(value);
            } catch (const std::exception&) {
                SavedNumber::fail(path, section, key, "holds " + SavedNumber::quoted(value) + ", not a known tile type");
            }
            colorTiles[color] = static_cast<uint8_t>(type);
        }
    }
}

void HexTerrainFileLoader::loadRegionStartsFromDisk(const std::filesystem::path& file, HexTerrain* terrain) {
    // A line for each region of the world, a handful.
    const HexFileLoader::FileContents contents =
        loadSavedFileContents(file.string(), SavedFileLimits::SMALL_FILE_BYTES);
    for (const auto& [section, entries] : contents) {
        if (section != "region_starts") {
            std::printf("Error. Unknown property %s.\n", section.c_str());
            continue;
        }
        std::set<HexCoord> starts;
        for (const auto& [key, value] : entries) {
            // Three plain decimal numbers, each checked whole: "4x" is none.
            const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
            int32_t q = 0, r = 0, z = 0;
            try {
                if (pieces.size() != 3) throw std::runtime_error("not three pieces");
                q = SavedNumber::readSigned32(file.string(), section, key, pieces[0]);
                r = SavedNumber::readSigned32(file.string(), section, key, pieces[1]);
                z = SavedNumber::readSigned32(file.string(), section, key, pieces[2]);
            } catch (const std::runtime_error&) {
                SavedNumber::fail(file.string(), section, key,
                                  "holds " + SavedNumber::quoted(value) + ", not a position q,r,z");
            }
            starts.insert(HexCoord(q, r, z));
        }
        terrain->setRegionStarts(starts);
    }
}
