// The reader of a saved game's text files (tick, world, terrain colour map
// and region starts): the sectioned text format of HexFileLoader, read as
// strictly as a file this program wrote whole deserves.
#pragma once

#include "HexFileLoader.h"
#include "RegularFile.h"

#include <cstdint>
#include <functional>
#include <string>

// As HexFileLoader::loadFileContents, but anything after the last section (a
// block left open, stray lines) means damage: throws "Error. <path>: there is
// more after its last section; the file is damaged." A file larger than
// maxBytes (at most MAX_READ_FILE_BYTES) is refused before it is read:
// "Error. Could not read file <path>: larger than <maxBytes> bytes."
HexFileLoader::FileContents loadSavedFileContents(const std::string& path,
                                                  uint64_t maxBytes = MAX_READ_FILE_BYTES);

// What forEachSavedSection hands over: a section's name and its lines.
using SavedSectionVisit = std::function<void(const std::string& name, const HexFileLoader::Entries& entries)>;

// Reads the file as loadSavedFileContents does and with its errors, thrown
// before any section is handed over, but hands the sections to visit one at
// a time, in file order, and keeps none: the memory is the file's text and
// one section, not a map of every section (some ten times the text for
// short lines).
void forEachSavedSection(const std::string& path, const SavedSectionVisit& visit,
                         uint64_t maxBytes = MAX_READ_FILE_BYTES);
