// Where the source tree and the built game are. The paths are compiled into
// one source file only, so the other test files compile the same in every
// checkout and build folder (and a compiler cache can share them).
#pragma once

const char* quillmarshSourceDir();
const char* quillmarshBinary();

#define QUILLMARSH_SOURCE_DIR quillmarshSourceDir()
#define QUILLMARSH_BINARY quillmarshBinary()
