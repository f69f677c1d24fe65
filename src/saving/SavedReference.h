// The checks a loader of a saved game makes on what a file refers to: a cell
// must lie on the world's terrain, an id must name an object that the files
// read before it have made. A reference that fails its check would be
// carried into the next save and act on nothing (or on the wrong thing)
// meanwhile, so it stops the load instead: the functions throw
// std::runtime_error with an "Error: " text, to which the save-file handler
// adds the file, the section and the key.
//
// Free functions; main thread, during a load.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <string>

class HexWorld;

namespace SavedReference {

// The cell of a coordinate text (SaveSerializer::stringToCoord and its
// errors); "Error: position outside the world: <text>." when it lies off the
// terrain or outside its 64 levels. A world without a terrain checks nothing.
HexCoord cellInWorld(const HexWorld& world, const std::string& text);

// The id a section is named by: SaveSerializer::stringToUnsigned64 and its
// errors, but "Error: negative id: <text>." for a minus sign, which that
// conversion would wrap into an id far beyond any the id counters give.
uint64_t sectionId(const std::string& text);
// An id given as a value ("container: 12", "creature_id: 5"), read as
// sectionId reads a section name: no id is ever written with a sign.
uint64_t valueId(const std::string& text);
// A place number (a container slot, a place in a cell's stack): the same,
// with "Error: negative index: <text>." for a minus sign. The caller bounds
// it before narrowing it, so no large number wraps into a small one.
uint64_t index(const std::string& text);

// "Error: no <what> <id>." unless the check holds.
void require(bool exists, const char* what, uint64_t id);

} // namespace SavedReference
