/*
 * Checks the restart that turns on glibc's huge pages at three levels: the decision from tunables,
 * preload and kernel modes, the text for GLIBC_TUNABLES, and a real server process. The first two
 * work on plain strings, so they give the same answer on any kernel, while the last skips where
 * the kernel's mode differs. There the variable is set in the test process, inherited by the
 * server, and read back from the server's /proc entry once its world is ready.
 */
#include "HeapPages.h"

#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The kernel puts brackets around the mode in force, so here only memory marked with madvise gets
// huge pages.
constexpr const char* MADVISE = "always [madvise] never\n";

std::string kernelModes() {
    // If the file cannot be opened the result is an empty string, which holds no "[madvise]", so
    // the process test skips.
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The value of one variable in a running process's environment; empty when unset.
std::optional<std::string> environmentOf(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string prefix = name + "=";
    // The entries end in NUL bytes, and a value may itself contain a line feed, so the split is at
    // '\0'.
    for (std::string entry; std::getline(file, entry, '\0');) {
        // The "=" in the prefix keeps a longer name with the same beginning from matching.
        if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

// Sets a variable of this process for one scope, for the children it starts.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name) {
        // Copied into a string, because the setenv or unsetenv below may invalidate the pointer
        // from getenv.
        if (const char* old = std::getenv(name)) previous = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST(HeapPagesTest, RestartsOnlyWhereTheKernelGivesHugePagesOnRequestAndNobodyChoseOtherwise) {
    struct Case {
        const char* tunables;
        const char* preload;
        const char* modes;
        bool restart;
    };
    // A hugetlb entry blocks the restart whatever its value and wherever it stands in the list; a
    // valgrind preload blocks it too, another library does not.
    const std::vector<Case> cases = {
        {nullptr, nullptr, MADVISE, true},
        {"", nullptr, MADVISE, true},
        {"glibc.malloc.arena_max=2", "libextra.so", MADVISE, true},
        {"glibc.malloc.hugetlb=1", nullptr, MADVISE, false},
        {"glibc.malloc.hugetlb=0", nullptr, MADVISE, false},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", nullptr, MADVISE, false},
        {nullptr, "/usr/libexec/valgrind/vgpreload_core-amd64-linux.so", MADVISE, false},
        {nullptr, nullptr, "[always] madvise never\n", false},
        {nullptr, nullptr, "always madvise [never]\n", false},
        {nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heap_pages::shouldRestart(c.tunables, c.preload, c.modes), c.restart)
            << (c.tunables ? c.tunables : "(unset)") << " / " << (c.preload ? c.preload : "(unset)") << " / "
            << c.modes;
    }
}

TEST(HeapPagesTest, TheSettingComesAfterTheOthers) {
    EXPECT_EQ(heap_pages::withHugePages(nullptr), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(heap_pages::withHugePages(""), "glibc.malloc.hugetlb=1");
    EXPECT_EQ(heap_pages::withHugePages("glibc.malloc.arena_max=2"),
              "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
}

// The game started again with the setting, as the same process, and runs on;
// a setting given by the user stays as it was.
TEST(HeapPagesTest, TheGameRunsWithTheSettingItAskedForOrTheOneItWasGiven) {
    if (kernelModes().find("[madvise]") == std::string::npos) {
        GTEST_SKIP() << "the kernel does not give huge pages on request here";
    }
    struct Case {
        const char* given;
        std::string running;
    };
    // Only single settings: glibc leaves the first of several in the
    // environment the process shows, though it applies them all.
    const std::vector<Case> cases = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    for (const Case& c : cases) {
        // Must come before the server, which takes its environment at the start.
        const ScopedVariable tunables("GLIBC_TUNABLES", c.given);
        GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32"});
        // Waiting for this line lets the restart happen first; read earlier, the environment could
        // still be the given one.
        ASSERT_TRUE(server.waitForOutput("World initialization complete.\n")) << server.output() << server.errors();
        EXPECT_EQ(environmentOf(server.id(), "GLIBC_TUNABLES"), c.running) << (c.given ? c.given : "(unset)");
        server.send("stop\n");
        EXPECT_EQ(server.wait(), 0);
        EXPECT_EQ(server.errors(), "");
    }
}
