// The reader of a definition file: the sectioned text format of
// HexFileLoader, with a block name given twice in one file reported rather
// than one block silently standing in for the other.
#pragma once

#include "HexFileLoader.h"

#include <string>
#include <vector>

// As HexFileLoader::loadFileContents, but a block name met a second time keeps
// its first block: each later block of that name is left out and the name
// added to repeatedNames, in file order.
HexFileLoader::FileContents loadDefinitionFileContents(const std::string& path,
                                                       std::vector<std::string>& repeatedNames);
