// The text forms of the values that saved games and blueprints store most
// often: a cell, a list of ids, a tile type and a visual effect. Every file
// that holds such a value writes it in exactly these forms, so that a file
// written by one part of the system reads in any other. Tile types and visual
// effects are stored by name, because their numbers depend on the definition
// files that happen to be loaded.
//
// Pure functions; any thread may call them once the tile and visual effect
// libraries are loaded. Errors are raised, never printed: the caller decides
// whether a bad value abandons the file, the section or only the entry.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Stands for tile type 0, the type of a cell nothing has written, in both
// directions. Not a tile library name, so it needs no definition file.
inline constexpr std::string_view UNWRITTEN_TILE_NAME = "unwritten";

namespace SaveSerializer {

// "q,r,z", e.g. "12,-3,40".
std::string coordToString(const HexCoord& coord);
// Reads "q,r,z" (pieces trimmed). Throws std::runtime_error "Error: invalid
// coord: <text>." unless there are exactly three pieces, then, for the first
// bad piece, std::invalid_argument / std::out_of_range "stoi".
HexCoord stringToCoord(const std::string& text);

// Decimal ids joined by ",", the empty text for an empty list.
std::string idVectorToString(const std::vector<uint64_t>& ids);
// The ids in piece order, duplicates kept. Throws std::invalid_argument /
// std::out_of_range "stoull" for a piece that is no number.
std::vector<uint64_t> stringToIdVector(const std::string& text);

// "unwritten" for 0, else the tile library's name ("invalid" when none).
std::string tileTypeToString(uint64_t tileType);
// 0 for exactly "unwritten", else the tile library's id. Throws
// std::runtime_error "Error: unknown tile name in save: <text>." when no tile
// type has the name.
uint64_t stringToTileType(const std::string& text);

// The visual effect library's name, "invalid" for an unknown id.
std::string visualEffectToString(uint64_t effectId);
// The visual effect library's id, 0 for an unknown name (no error).
uint64_t stringToVisualEffect(const std::string& text);

// The number readers of the entity files, with the errors those files have
// always raised: leading blanks and an optional sign are taken, reading stops
// at the first character that is not a digit, a minus sign negates modulo the
// width. No digit at the start throws std::invalid_argument, a magnitude
// beyond the width std::out_of_range, carrying "stoull" (64 bits) or "stoul"
// (32 bits). The 32-bit reader holds that limit on every platform, and
// neither depends on the locale.
uint64_t stringToUnsigned64(const std::string& text);
uint32_t stringToUnsigned32(const std::string& text);

} // namespace SaveSerializer
