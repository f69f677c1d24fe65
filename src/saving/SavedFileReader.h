// The reader of a saved game's text files (tick, world, terrain colour map
// and region starts): the sectioned text format of HexFileLoader, read as
// strictly as a file this program wrote whole deserves.
#pragma once

#include "HexFileLoader.h"

#include <string>

// As HexFileLoader::loadFileContents, but anything after the last section (a
// block left open, stray lines) means damage: throws "Error. <path>: there is
// more after its last section; the file is damaged."
HexFileLoader::FileContents loadSavedFileContents(const std::string& path);
