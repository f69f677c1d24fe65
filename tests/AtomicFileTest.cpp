/*
 * Checks the whole-file save through files on a real disk. Most tests first save good contents,
 * then make a second save succeed or fail, and read the target back to see which contents it
 * holds. Where a failed save could leave a partial file behind, the folder's entries are counted
 * too. The error goes to standard output, so the failing calls run between a capture and its
 * release.
 */
#include "AtomicFile.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Counts direct entries of any kind without descending, so a result of 1 means that only the
// target is left.
size_t countFiles(const std::filesystem::path& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

}  // namespace

TEST(AtomicFileTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TemporaryFolder folder;
    std::string path = folder.file("save.txt");
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("old contents")));
    // The explicit length keeps the zero byte: 3 + 1 + 5 = 9 bytes. Built from the literal alone,
    // the view would end after "new".
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("new\0bytes", 9)));
    EXPECT_EQ(TemporaryFolder::read(path), std::string("new\0bytes", 9));
    EXPECT_EQ(countFiles(folder.path()), 1u);

    // Empty contents are a valid save that leaves an empty file, not an error.
    ASSERT_TRUE(writeFileAtomically(path, std::string_view()));
    EXPECT_EQ(TemporaryFolder::read(path), "");
}

TEST(AtomicFileTest, AFailedWriterKeepsTheOldFile) {
    TemporaryFolder folder;
    std::string path = folder.file("save.txt");
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("old contents")));

    testing::internal::CaptureStdout();
    bool saved = writeFileAtomically(path, [](std::FILE* file) {
        std::fputs("half of a", file);
        return false;  // as a writer that hit a full disk would
    });
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved);
    // rfind with position 0 can match only at the start, so this tests a prefix; whatever follows
    // the path is left open.
    EXPECT_EQ(output.rfind("Error. Could not save file " + path, 0), 0u) << output;
    EXPECT_EQ(TemporaryFolder::read(path), "old contents");
    EXPECT_EQ(countFiles(folder.path()), 1u);

    // A writer that throws: the error passes through, the old file stays.
    testing::internal::CaptureStdout();
    EXPECT_THROW(writeFileAtomically(path, [](std::FILE*) -> bool { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TemporaryFolder::read(path), "old contents");
    EXPECT_EQ(countFiles(folder.path()), 1u);
}

TEST(AtomicFileTest, UnwritableFolderIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TemporaryFolder folder;
    std::string path = folder.file("save.txt");
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("kept")));
    // Without the write bit no entry can be created or renamed in the folder, while the kept file
    // can still be read.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    testing::internal::CaptureStdout();
    bool saved = writeFileAtomically(path, std::string_view("lost"));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved);
    EXPECT_EQ(output.rfind("Error. ", 0), 0u);
    EXPECT_EQ(TemporaryFolder::read(path), "kept");
}

TEST(AtomicFileTest, FullDiskIsReported) {
    // A file-size limit makes writes fail part way with EFBIG, as a full disk
    // makes them fail with ENOSPC.
    TemporaryFolder folder;
    std::string path = folder.file("save.txt");
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("old contents")));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops, so the process may raise it again afterwards. The 100000 bytes
    // below pass it after the first 1000.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    bool written = writeFileAtomically(path, std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit is lifted before the signal's old handling returns, and both before the checks,
    // since they hold for the whole test process.
    std::signal(SIGXFSZ, oldHandler);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(written);
    EXPECT_EQ(output.rfind("Error. Could not save file ", 0), 0u) << output;
    EXPECT_EQ(TemporaryFolder::read(path), "old contents");
    EXPECT_EQ(countFiles(folder.path()), 1u);
}

TEST(AtomicFileTest, WritesThroughLinksAndRefusesSpecialFiles) {
    TemporaryFolder folder;
    std::string real = folder.file("real.txt");
    std::string link = folder.file("link.txt");
    ASSERT_TRUE(writeFileAtomically(real, std::string_view("old")));
    std::filesystem::create_symlink(real, link);
    // Renaming a new file over the link would turn the link itself into a plain file and leave
    // real.txt old; both are checked.
    ASSERT_TRUE(writeFileAtomically(link, std::string_view("new")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TemporaryFolder::read(real), "new");

    // A folder (or a device) at the path is never replaced.
    std::filesystem::create_directory(folder.file("sub"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeFileAtomically(folder.file("sub"), std::string_view("x")));
    EXPECT_FALSE(writeFileAtomically("/dev/null", std::string_view("x")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("sub")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}
