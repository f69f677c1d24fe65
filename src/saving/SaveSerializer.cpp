#include "saving/SaveSerializer.h"

#include "HexFileLoader.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace {

// Reads the number at the start of text as the standard conversions do, for
// an unsigned value of at most `limit`; `name` is the text the errors carry.
uint64_t readLeadingUnsigned(const std::string& text, uint64_t limit, const char* name) {
    std::size_t at = 0;
    // The blanks of the "C" locale, whatever the process's locale says.
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    uint64_t value = 0;
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (end == first) {
        throw std::invalid_argument(name);
    }
    if (error == std::errc::result_out_of_range || value > limit) {
        throw std::out_of_range(name);
    }
    // Modulo the width: "-5" is 2^width - 5, as the writers' signed values
    // come back when the reader keeps the low bits.
    return negative ? (limit - value + 1) & limit : value;
}

} // namespace

namespace SaveSerializer {

uint64_t stringToUnsigned64(const std::string& text) {
    return readLeadingUnsigned(text, std::numeric_limits<uint64_t>::max(), "stoull");
}

uint32_t stringToUnsigned32(const std::string& text) {
    return static_cast<uint32_t>(readLeadingUnsigned(text, std::numeric_limits<uint32_t>::max(), "stoul"));
}

std::string coordToString(const HexCoord& coord) {
    return std::to_string(coord.q) + "," + std::to_string(coord.r) + "," + std::to_string(coord.z);
}

HexCoord stringToCoord(const std::string& text) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
    if (pieces.size() != 3) {
        throw std::runtime_error("Error: invalid coord: " + text + ".");
    }
    // std::stoi raises invalid_argument / out_of_range carrying "stoi", the
    // error texts that callers and saved-game tools rely on.
    const int32_t q = std::stoi(pieces[0]);
    const int32_t r = std::stoi(pieces[1]);
    const int32_t z = std::stoi(pieces[2]);
    return HexCoord(q, r, z);
}

std::string idVectorToString(const std::vector<uint64_t>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += std::to_string(ids[i]);
    }
    return text;
}

std::vector<uint64_t> stringToIdVector(const std::string& text) {
    std::vector<uint64_t> ids;
    for (const std::string& piece : HexFileLoader::splitString(text, ',')) {
        ids.push_back(stringToUnsigned64(piece));
    }
    return ids;
}

std::string tileTypeToString(uint64_t tileType) {
    if (tileType == 0) {
        return std::string(UNWRITTEN_TILE_NAME);
    }
    return HexTileLibrary::getInstance()->getTileName(tileType);
}

uint64_t stringToTileType(const std::string& text) {
    if (text == UNWRITTEN_TILE_NAME) {
        return 0;
    }
    const uint64_t id = HexTileLibrary::getInstance()->getTileId(text);
    if (id == 0) {
        throw std::runtime_error("Error: unknown tile name in save: " + text + ".");
    }
    return id;
}

std::string visualEffectToString(uint64_t effectId) {
    return HexVisualEffectLibrary::getInstance()->getVisualEffectName(effectId);
}

uint64_t stringToVisualEffect(const std::string& text) {
    return HexVisualEffectLibrary::getInstance()->getVisualEffectId(text);
}

} // namespace SaveSerializer
