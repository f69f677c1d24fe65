// The form of a profile uid and of a world unique id: exactly 100 lower-case
// ASCII letters. Both become folder names of saved games (the players and
// local folders) and a profile uid is the only proof that a player owns a
// stored creature, so any other text is refused before a path is built from
// it, and the refusal never repeats the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t UNIQUE_ID_LENGTH = 100;

// True for exactly 100 bytes, each 'a' to 'z'.
bool isUniqueIdText(std::string_view text);

// Throws std::runtime_error "Error: invalid <what>: it must be exactly 100
// letters a to z." unless isUniqueIdText. The text itself is not shown.
void requireUniqueIdText(std::string_view what, std::string_view text);

// The text with every occurrence of the uid replaced by "<profile>", for a
// line about a player's folder that others may read (a console, a log).
std::string withoutUniqueId(std::string text, std::string_view uid);
