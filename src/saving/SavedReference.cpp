/*
 * Reads cells, ids and indices out of saved texts and throws on those that cannot be right. The
 * number readers share one helper that looks for a minus sign before it converts, while the cell
 * reader converts first and then asks the terrain. Whether an id names anything is for the caller
 * to look up and pass in.
 */
#include "saving/SavedReference.h"

#include "HexWorld.h"
#include "saving/SaveSerializer.h"
#include "terrain/HexTerrain.h"

#include <stdexcept>

namespace SavedReference {

HexCoord cellInWorld(const HexWorld& world, const std::string& text) {
    const HexCoord cell = SaveSerializer::stringToCoord(text);
    const HexTerrain* terrain = world.getTerrain();
    if (terrain != nullptr && !terrain->checkInBounds(cell)) {
        throw std::runtime_error("Error: position outside the world: " + text + ".");
    }
    return cell;
}

namespace {

// The number of the text, refused with "Error: negative <what>: <text>." for
// a minus sign, which the conversion would wrap.
uint64_t unsignedNumber(const std::string& text, const char* what) {
    // Leading blanks are passed over, so " -5" is refused like "-5"; an empty or blank text is
    // left to the conversion.
    const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && text[first] == '-') {
        throw std::runtime_error(std::string("Error: negative ") + what + ": " + text + ".");
    }
    return SaveSerializer::stringToUnsigned64(text);
}

} // namespace

uint64_t sectionId(const std::string& text) { return unsignedNumber(text, "id"); }

uint64_t valueId(const std::string& text) { return unsignedNumber(text, "id"); }

uint64_t index(const std::string& text) { return unsignedNumber(text, "index"); }

void require(bool exists, const char* what, uint64_t id) {
    if (!exists) {
        throw std::runtime_error(std::string("Error: no ") + what + " " + std::to_string(id) + ".");
    }
}

} // namespace SavedReference
