// Start-up stops with the item library's line and status 1 when an item
// definition is bad: in the world manager and in the real program.
#include "TestPaths.h"

#include "HexWorldManager.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// A game root whose data is the shipped data, except an item folder holding
// one bad definition beside a good one.
class BadItemRoot {
public:
    BadItemRoot() {
        fs::create_directories(folder.path() / "bin");
        fs::create_directories(folder.path() / "data");
        fs::create_symlink(QUILLMARSH_BINARY, folder.path() / "bin" / "quillmarsh");
        const fs::path shipped = fs::path(QUILLMARSH_SOURCE_DIR) / "data";
        for (const auto& entry : fs::directory_iterator(shipped)) {
            if (entry.path().filename() != "items") {
                fs::create_directory_symlink(entry.path(), folder.path() / "data" / entry.path().filename());
            }
        }
        folder.write("data/items/a.txt", "apple\n{\n    WEIGHT: 1\n}\n");
        folder.write("data/items/b.txt", "club\n{\n    SPIKES: 3\n}\n");
    }
    std::string program() const { return (folder.path() / "bin" / "quillmarsh").string(); }
    std::string file(const std::string& name) const { return folder.file(name); }

private:
    TemporaryFolder folder;
};

} // namespace

TEST(ItemStartUpTest, ABadItemDefinitionStopsTheWorldManagerWithItsLine) {
    BadItemRoot root;
    std::string program = root.program();
    char* argv[] = {program.data()};
    HexWorldManager manager;
    testing::internal::CaptureStdout();
    try {
        manager.initialize(1, argv);
        testing::internal::GetCapturedStdout();
        FAIL() << "start-up went on";
    } catch (const std::exception& error) {
        const std::string out = testing::internal::GetCapturedStdout();
        // The library's own line first, then the library, the entry and its
        // file.
        const std::string what = error.what();
        EXPECT_EQ(what.rfind("Error. Unknown property: SPIKES. [HexItemLibrary, entry club of ", 0), 0u)
            << what;
        EXPECT_TRUE(what.ends_with("/data/items/b.txt]")) << what;
        EXPECT_NE(out.find("Initializing HexItemLibrary\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("Initializing HexItemListLibrary\n"), std::string::npos) << "nothing after the items";
    }
}

TEST(ItemStartUpTest, TheProgramPrintsTheLineAndEndsWithStatusOne) {
    BadItemRoot root;
    const std::string command = "cd '" + root.file("") + "' && '" + root.program() +
                                "' --disable_graphics --flat_terrain --world_size 16 < /dev/null > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = TemporaryFolder::read(root.file("err.txt"));
    EXPECT_EQ(err.rfind("Error. Unknown property: SPIKES. [HexItemLibrary, entry club of ", 0), 0u)
        << err;
    EXPECT_TRUE(err.ends_with("/data/items/b.txt]\n")) << err;
    EXPECT_EQ(TemporaryFolder::read(root.file("out.txt")).find("World initialization complete."), std::string::npos);
}
