// A throw-away game root for tests that run the game or its world manager:
// <root>/bin/quillmarsh links to the built executable and <root>/data to the
// shipped data, so "../data" resolves to the real definitions while "../saves"
// lands in the temporary root. Tests never touch the repository's saves and
// never see each other's.
#pragma once

#include "TestPaths.h"
#include "TemporaryFolder.h"

#include <filesystem>
#include <string>

class GameRoot {
public:
    GameRoot() {
        std::filesystem::create_directories(folder.path() / "bin");
        std::filesystem::create_symlink(QUILLMARSH_BINARY, folder.path() / "bin" / "quillmarsh");
        std::filesystem::create_directory_symlink(std::filesystem::path(QUILLMARSH_SOURCE_DIR) / "data",
                                                  folder.path() / "data");
    }

    const std::filesystem::path& path() const { return folder.path(); }
    std::string file(const std::string& name) const { return folder.file(name); }
    // The program path to hand over as argv[0].
    std::string program() const { return (folder.path() / "bin" / "quillmarsh").string(); }
    std::filesystem::path saves() const { return folder.path() / "saves"; }

private:
    TemporaryFolder folder;
};
