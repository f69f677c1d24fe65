// A throw-away game root for tests that run the game or its world manager:
// <root>/bin/quillmarsh links to the built executable and <root>/data to the
// shipped data, so "../data" resolves to the real definitions while "../saves"
// lands in the temporary root. Tests never touch the repository's saves and
// never see each other's. A root made with COPIED_DATA holds its own copy of
// the data, which a test may break without touching the shipped files.
#pragma once

#include "TestPaths.h"
#include "TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

class GameRoot {
public:
    enum DataKind { LINKED_DATA, COPIED_DATA };

    explicit GameRoot(DataKind data = LINKED_DATA) {
        std::filesystem::create_directories(folder.path() / "bin");
        std::filesystem::create_symlink(QUILLMARSH_BINARY, folder.path() / "bin" / "quillmarsh");
        const std::filesystem::path shipped = std::filesystem::path(QUILLMARSH_SOURCE_DIR) / "data";
        if (data == COPIED_DATA) {
            std::filesystem::copy(shipped, folder.path() / "data", std::filesystem::copy_options::recursive);
        } else {
            std::filesystem::create_directory_symlink(shipped, folder.path() / "data");
        }
    }

    const std::filesystem::path& path() const { return folder.path(); }
    std::string file(const std::string& name) const { return folder.file(name); }
    // The program path to hand over as argv[0].
    std::string program() const { return (folder.path() / "bin" / "quillmarsh").string(); }
    std::filesystem::path saves() const { return folder.path() / "saves"; }
    // The data folder as the game finds it, beside its executable's folder.
    std::filesystem::path data() const { return folder.path() / "bin" / ".." / "data"; }

    // Adds definition lines to the creature kind KIND of data/creatures/FILE
    // in a root of COPIED_DATA: a joining player is always a human, so a test
    // that needs a player with other abilities gives them to humans.
    void addToCreature(const std::string& file, const std::string& kind, const std::vector<std::string>& lines) const {
        const std::filesystem::path path = folder.path() / "data" / "creatures" / file;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string definitions = text.str();
        const std::string head = kind + "\n{\n";
        const size_t at = definitions.rfind("\n" + head) != std::string::npos ? definitions.rfind("\n" + head) + 1
                          : definitions.rfind(head, 0) == 0                   ? 0
                                                                             : std::string::npos;
        if (at == std::string::npos) {
            throw std::runtime_error("no creature " + kind + " in " + path.string());
        }
        std::string added;
        for (const std::string& line : lines) added += "    " + line + "\n";
        definitions.insert(at + head.size(), added);
        std::ofstream(path, std::ios::trunc) << definitions;
    }

    // Runs another build of the game in this root: the program that
    // QUILLMARSH_BENCH_PROGRAM names, when it names one, so that a measuring
    // test can be run against the build before a change, side by side.
    void runBenchProgram() const {
        const char* program = std::getenv("QUILLMARSH_BENCH_PROGRAM");
        if (program == nullptr || *program == '\0') return;
        const std::filesystem::path link = folder.path() / "bin" / "quillmarsh";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(std::filesystem::absolute(program), link);
    }

private:
    TemporaryFolder folder;
};
