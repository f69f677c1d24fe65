// The one check that a text from outside may become a folder or file name of
// its own. World names name folders of saved games; they come from the
// command line, the title screen, saved files and the network, so nothing but
// a single safe name may ever reach the file system: no separators, no "." or
// "..", nothing that is not valid UTF-8, no control characters and no blanks
// at either end (which file managers and shells hide). Any script is welcome.
// The world and the save system call it before a name is used for a path.
#pragma once

#include <string>
#include <string_view>

// Longest accepted component, in bytes.
inline constexpr std::size_t PLAIN_PATH_COMPONENT_MAX_LENGTH = 64;

// True when the text is valid UTF-8 of 1 to 64 bytes, holds no '/', '\\', NUL
// or other control character, is not "." or "..", and neither begins nor ends
// with a blank.
bool isPlainPathComponent(std::string_view text);

// Throws std::runtime_error "Error: invalid <what> \"<text>\": ..." when the
// text is not a plain path component. The text is quoted with its
// non-printable and non-ASCII bytes escaped, so the message itself stays
// harmless.
void requirePlainPathComponent(std::string_view what, std::string_view text);
