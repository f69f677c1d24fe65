/*
 * Checks a save file of per-entity sections in a first pass before it is parsed. Both load and
 * forEachSection run lookThrough, which goes through the file line by line and throws at the first
 * section without a key or the first one beyond maxEntities; the parsing reader opens the path
 * after that pass has returned. requireKeys and requireOneOf work on the entries of a section
 * already parsed, where a loader checks for the particular keys it needs.
 */
#include "saving/SavedEntityFile.h"

#include "HexWorld.h"
#include "saving/SavedFileLimits.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedNumber.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The line as the section reader sees it: trimmed, then cut at its first
// "#" that no backslash escapes.
std::string_view meaningOf(std::string_view line) {
    while (!line.empty() && isWhite(line.front())) line.remove_prefix(1);
    while (!line.empty() && isWhite(line.back())) line.remove_suffix(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The character after a backslash is stepped over, so an escaped "#" does not end the
        // text: a\#b#c gives a\#b, with the backslash kept.
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

} // namespace

uint64_t SavedEntityFile::maxEntities(int worldSize) {
    // A size of 0 or less leaves just the fixed share of 65536. The cast comes before the
    // multiplications, so they run in 64 bits and not in int.
    const auto side = static_cast<uint64_t>(std::clamp(worldSize, 0, HexTerrain::MAX_SIZE));
    return EVERY_WORLD_ENTITIES + side * side * static_cast<uint64_t>(HexTerrain::TERRAIN_HEIGHT);
}

namespace {

// Throws for a file that holds more sections than the world has room for,
// or a section without a key, reading it line by line and keeping nothing.
void lookThrough(const std::string& path, const HexWorld& world);

} // namespace

HexFileLoader::FileContents SavedEntityFile::load(const std::string& path, const HexWorld& world) {
    lookThrough(path, world);
    return loadSavedFileContents(path);
}

void SavedEntityFile::forEachSection(const std::string& path, const HexWorld& world, const SavedSectionVisit& visit) {
    lookThrough(path, world);
    forEachSavedSection(path, visit);
}

namespace {

void lookThrough(const std::string& path, const HexWorld& world) {
    const int worldSize = SavedFileLimits::worldSizeOf(world);
    const uint64_t cap = SavedEntityFile::maxEntities(worldSize);
    // In binary mode a line may still end in '\r', which meaningOf trims. If the file does not
    // open, the loop body is not entered and nothing is thrown here; the reader called next meets
    // the same path.
    std::ifstream in(path, std::ios::binary);
    // The same states as the section reader: a name, then its pairs up to "}".
    std::string line;
    std::string name;
    bool open = false;
    uint64_t keys = 0;
    uint64_t sections = 0;
    while (in && std::getline(in, line)) {
        const std::string_view meaning = meaningOf(line);
        if (meaning.empty()) continue;
        if (!open) {
            name.assign(meaning);
            open = true;
            keys = 0;
            continue;
        }
        if (meaning == "{") continue;
        if (meaning == "}") {
            if (keys == 0) {
                throw std::runtime_error("Error. " + path + ": section " + SavedNumber::quoted(name) +
                                         " holds no keys; the file is damaged.");
            }
            // Exactly cap sections pass. The next one throws with the rest of the file unread, so
            // the count shown is cap + 1, hence "or more".
            if (++sections > cap) {
                throw std::runtime_error("Error. " + path + ": " + std::to_string(sections) +
                                         " sections or more, more than the " + std::to_string(cap) +
                                         " entities a world of size " + std::to_string(worldSize) +
                                         " can hold; the file is damaged.");
            }
            open = false;
            continue;
        }
        // Inside a section, whatever is neither blank, comment nor brace counts as a key; its form
        // is left to the parser.
        ++keys;
    }
}

} // namespace

void SavedEntityFile::requireKeys(const HexFileLoader::Entries& entries, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        // Only the key's name is compared, so an empty value or a repeated key passes.
        const bool present = std::any_of(entries.begin(), entries.end(),
                                         [key](const HexFileLoader::Entry& entry) { return entry.first == key; });
        if (!present) {
            throw std::runtime_error("Error: key " + SavedNumber::quoted(key) + " is missing.");
        }
    }
}

void SavedEntityFile::requireOneOf(const HexFileLoader::Entries& entries, std::initializer_list<std::string_view> keys) {
    for (const HexFileLoader::Entry& entry : entries) {
        // One match is enough; a section that holds several of the keys passes too.
        if (std::find(keys.begin(), keys.end(), std::string_view(entry.first)) != keys.end()) {
            return;
        }
    }
    std::string names;
    for (std::string_view key : keys) {
        names += (names.empty() ? "" : " or ") + SavedNumber::quoted(key);
    }
    throw std::runtime_error("Error: key " + names + " is missing.");
}
