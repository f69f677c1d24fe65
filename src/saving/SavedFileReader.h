// The reader of a saved game's text files (tick, world, terrain colour map
// and region starts): the sectioned text format of HexFileLoader, read as
// strictly as a file this program wrote whole deserves.
#pragma once

#include "HexFileLoader.h"
#include "RegularFile.h"

#include <cstdint>

#include <string>

// As HexFileLoader::loadFileContents, but anything after the last section (a
// block left open, stray lines) means damage: throws "Error. <path>: there is
// more after its last section; the file is damaged." A file larger than
// maxBytes (at most MAX_READ_FILE_BYTES) is refused before it is read:
// "Error. Could not read file <path>: larger than <maxBytes> bytes."
HexFileLoader::FileContents loadSavedFileContents(const std::string& path,
                                                  uint64_t maxBytes = MAX_READ_FILE_BYTES);
