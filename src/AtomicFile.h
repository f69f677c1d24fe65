// The one writer of every file the system saves (definition files, saved
// games, terrain images). A file is written to a temporary file beside its
// target, flushed to disk and then renamed over the target, so a crash or a
// full disk leaves either the old file or the new one, never half of one.
// A failure prints an "Error. " line on standard output and returns false;
// the target is then untouched. Any thread may call these functions.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Replaces the file at path with exactly the given bytes.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

// As above, but the file is readable and writable by its owner only (mode
// 0600) from its creation on: for secrets such as the user profile.
bool writeFileAtomicallyPrivate(const std::string& path, std::string_view bytes);

// Streaming form for writers that produce their output piecewise (libpng):
// writeContents receives the open temporary file and returns false to abort
// the save. Stream errors are detected after it returns.
bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writeContents);
