// The one check that a text may become a folder or file name of its own.
// World names and world uids name folders of saved games; they come from the
// command line, from saved files and from the network, so nothing but a single
// plain name may ever reach the file system: no separators, no "..", no hidden
// or empty names, nothing but letters, digits, '_', '-' and '.'.
// The world and the save system call it before a name is used for a path.
#pragma once

#include <string>
#include <string_view>

// Longest accepted component, in bytes.
inline constexpr std::size_t PLAIN_PATH_COMPONENT_MAX_LENGTH = 64;

// True when the text is 1 to 64 bytes of ASCII letters, digits, '_', '-' and
// '.', and does not begin with '.'.
bool isPlainPathComponent(std::string_view text);

// Throws std::runtime_error "Error: invalid <what> \"<text>\": ..." when the
// text is not a plain path component. The text is quoted with its
// non-printable bytes escaped, so the message itself stays harmless.
void requirePlainPathComponent(std::string_view what, std::string_view text);
