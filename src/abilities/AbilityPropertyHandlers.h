// The key-to-handler table of one ability definition being read: a handler
// parses the value text of its key into a variable of the running loader.
// Kinds and the key readers beside them fill one table per definition, and
// HexAbilityLibrary::readProperties runs it over the definition's pairs.
#pragma once

#include <functional>
#include <map>
#include <string>

using AbilityPropertyHandlers = std::map<std::string, std::function<void(const std::string&)>>;
