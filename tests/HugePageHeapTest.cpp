/*
 * Checks the value GLIBC_TUNABLES gets before a restart with huge pages, and that no restart
 * happens when the variable already names glibc.malloc.hugetlb. The first test hands strings
 * straight to the function that builds the value; the second goes through the environment of the
 * test process itself and puts it back at the end.
 */
#include "HugePageHeap.h"

#include <gtest/gtest.h>

TEST(HugePageHeapTest, TheTunableIsAddedUnlessTheEnvironmentNamesIt) {
    struct Case {
        const char* current;
        // No value means the tunable is already named, with some setting or none, so there is
        // nothing to restart for.
        std::optional<std::string> restartWith;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.hugetlb=2", std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.hugetlb", std::nullopt},
        // Only the whole name counts.
        {"glibc.malloc.hugetlbx=0", "glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1"},
        {"xglibc.malloc.hugetlb=0", "xglibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2:", "glibc.malloc.arena_max=2::glibc.malloc.hugetlb=1"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(HugePageHeap::tunablesWithHugePages(test.current), test.restartWith)
            << (test.current ? test.current : "unset");
    }
}

TEST(HugePageHeapTest, AnEnvironmentThatChoseIsNotRestarted) {
    // Were the test program restarted, it would run its tests again from the
    // start instead of returning here.
    const char* outer = std::getenv("GLIBC_TUNABLES");
    // Copied, since setenv may change or free the text outer points to; later outer is only tested
    // for null.
    const std::string saved = outer ? outer : "";
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
    char program[] = "quillmarsh_tests";
    char* argv[] = {program, nullptr};
    HugePageHeap::restartWithHugePages(argv);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.hugetlb=0");
    HugePageHeap::restartWithHugePages(nullptr);
    if (outer) {
        setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}
