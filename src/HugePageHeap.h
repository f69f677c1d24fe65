// Puts the heap on transparent huge pages. The tick reads the records of
// thousands of creatures, behaviours and watches spread over hundreds of
// megabytes of heap; on 4 KB pages most of those reads miss the processor's
// address cache as well as its data cache. glibc asks the kernel for 2 MB
// pages when GLIBC_TUNABLES says glibc.malloc.hugetlb=1, and it reads that
// variable only when a process starts: so the program, once its command line
// says it will keep a world ticking, and the benchmarks' main restart the
// process once with it set, before anything else is done.
//
// The environment's choice stands: a GLIBC_TUNABLES that names the tunable
// (glibc.malloc.hugetlb=0 turns huge pages off) is left as it is, and the
// other tunables it holds are kept. Where the kernel gives no huge pages the
// tunable does nothing.
#pragma once

#include <optional>
#include <string>

class HugePageHeap {
public:
    static constexpr const char* TUNABLE = "glibc.malloc.hugetlb";

    // Main thread, before any thread starts, any file opens or anything is
    // written. Returns only when the environment already chose, or when the
    // restart failed (the program then runs on as it is); otherwise the
    // process goes on as the restarted program, with the same arguments.
    static void restartWithHugePages(char** argv);

    // The GLIBC_TUNABLES value to restart with, given the current one (null
    // when unset): the current tunables with glibc.malloc.hugetlb=1 added, or
    // nothing when they already name it.
    static std::optional<std::string> tunablesWithHugePages(const char* current);
};
