// Puts the C library's heap on transparent huge pages, which this program
// must ask glibc for before it starts. The tick reads the records of
// thousands of creatures, behaviours and watches spread over the heap: on
// 2 MB pages far fewer of those reads miss the processor's address cache, and
// at 10,000 creatures the median tick falls by about a quarter. glibc reads
// the setting (GLIBC_TUNABLES=glibc.malloc.hugetlb=1) only when a program
// starts, so the game, once its command line says it will tick a world, and
// the benchmarks' main start the program again with it, before anything else
// is written or started.
//
// Where the kernel gives huge pages to every large region anyway ("always")
// or to none ("never"), nothing is done. A GLIBC_TUNABLES that already names
// the setting is the user's choice: "glibc.malloc.hugetlb=0" keeps the plain
// heap, to measure without. Under Valgrind nothing is done either, since its
// tools would lose the program at the new start.
#pragma once

#include <string>
#include <string_view>

namespace heap_pages {

// Starts this program again (the same executable, arguments and process)
// with glibc asked for huge pages, when shouldRestart says so for this
// process. Returns only when nothing is to be done or the new start failed;
// the program then goes on with the heap it has. Call it before any output,
// file or thread, with main's argv.
void restartWithHugePages(char** argv);

// The decision, from the environment's GLIBC_TUNABLES and LD_PRELOAD (null
// when unset) and the kernel's transparent huge page modes as its
// "enabled" file lists them, the chosen one in brackets.
bool shouldRestart(const char* tunables, const char* preload, std::string_view kernelModes);

// GLIBC_TUNABLES with the huge page setting added after the others.
std::string withHugePages(const char* tunables);

} // namespace heap_pages
