// Opening a file to read, for every reader of definition files and saved
// games (the sectioned text reader, the PNG reader): only a regular file is
// opened, without waiting on what stands at the path, and only up to a size
// cap. A FIFO there would block the start for ever, a link to a device would
// be read without end; both are refused like a missing file.
// Any thread may call these functions.
#pragma once

#include <cstdint>
#include <string>

// The largest file a reader takes in: far above any definition file or saved
// file the game writes, far below what would exhaust the memory.
constexpr std::uint64_t MAX_READ_FILE_BYTES = std::uint64_t{256} << 20;

// Opens the file read-only and close-on-exec. Returns the descriptor, or -1
// with the reason in problem: empty when nothing is at the path, else "not a
// regular file", "larger than 268435456 bytes" or the system's error text.
int openRegularFile(const std::string& path, std::string& problem);
