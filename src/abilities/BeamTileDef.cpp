#include "abilities/BeamTileDef.h"

#include <stdexcept>

namespace {

constexpr const char* WRONG_TILE_AND_DELAY = "Error. Wrong number of parameters for TILE_AND_DELAY.";

// The text after the first comma of text, which must hold one.
std::string afterComma(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        throw std::runtime_error(WRONG_TILE_AND_DELAY);
    }
    return text.substr(comma + 1);
}

// The first `cut` characters before the first comma of text read as a number;
// cut drops that many characters before the comma (a closing parenthesis).
int32_t numberBeforeComma(const std::string& text, std::size_t start, std::size_t cut) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string::npos || comma < start + cut) {
        throw std::runtime_error(WRONG_TILE_AND_DELAY);
    }
    return std::stoi(text.substr(start, comma - start - cut));
}

void requireOpeningParenthesis(const std::string& value) {
    if (value.empty() || value.front() != '(') {
        throw std::runtime_error(WRONG_TILE_AND_DELAY);
    }
}

} // namespace

BeamTileDef readBeamTileDef(const std::string& value) {
    requireOpeningParenthesis(value);
    BeamTileDef tile;
    tile.offset.q = numberBeforeComma(value, 1, 0);
    std::string rest = afterComma(value);
    tile.offset.r = numberBeforeComma(rest, 0, 1); // "r)" before the comma
    tile.delay = std::stoi(afterComma(rest));
    return tile;
}

RaiseTileDef readRaiseTileDef(const std::string& value) {
    requireOpeningParenthesis(value);
    RaiseTileDef tile;
    tile.offset.q = numberBeforeComma(value, 1, 0);
    std::string rest = afterComma(value);
    tile.offset.r = numberBeforeComma(rest, 0, 0);
    rest = afterComma(rest);
    tile.offset.z = numberBeforeComma(rest, 0, 1); // "z)" before the comma
    tile.delay = std::stoi(afterComma(rest));
    return tile;
}

void addBeamTileHandler(AbilityPropertyHandlers& handlers, std::vector<BeamTileDef>& tiles) {
    handlers["TILE_AND_DELAY"] = [&tiles](const std::string& value) { tiles.push_back(readBeamTileDef(value)); };
}

void addRaiseTileHandler(AbilityPropertyHandlers& handlers, std::vector<RaiseTileDef>& tiles) {
    handlers["TILE_AND_DELAY"] = [&tiles](const std::string& value) { tiles.push_back(readRaiseTileDef(value)); };
}
