#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The tests find the shipped data beside "<source>/bin" and run the executable
// where the build put it, wherever QUILLMARSH_BIN_DIR sends it.
TEST(TestPathsTest, TheSourceTreeServesAsAProgramRootWhereverTheExecutableIsBuilt) {
    const std::string program = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
    EXPECT_TRUE(fs::is_directory(fs::path(program).parent_path() / ".." / "data" / "items")) << program;
    EXPECT_TRUE(fs::is_regular_file(QUILLMARSH_BINARY)) << QUILLMARSH_BINARY;
}
