#include "TestPaths.h"

#include <filesystem>
#include <string>

const char* quillmarshSourceDir() {
    // Tests hand over "<source>/bin/quillmarsh" as a program path whose
    // "../data" is the shipped data. "bin/.." resolves only while bin/ exists,
    // and a build that puts its executable elsewhere (QUILLMARSH_BIN_DIR)
    // never makes it: so the first test that asks makes it, empty.
    static const bool binFolderMade = [] {
        std::error_code ignored;
        std::filesystem::create_directories(std::string(QUILLMARSH_SOURCE_DIR_PATH) + "/bin", ignored);
        return true;
    }();
    (void)binFolderMade;
    return QUILLMARSH_SOURCE_DIR_PATH;
}

const char* quillmarshBinary() {
    return QUILLMARSH_BINARY_PATH;
}
