#include "HeapPages.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace heap_pages {

namespace {

constexpr const char* SETTING = "glibc.malloc.hugetlb";
constexpr const char* KERNEL_MODES = "/sys/kernel/mm/transparent_hugepage/enabled";

std::string readKernelModes() {
    std::ifstream file(KERNEL_MODES);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

bool shouldRestart(const char* tunables, const char* preload, std::string_view kernelModes) {
    if (tunables != nullptr && std::string_view(tunables).find(SETTING) != std::string_view::npos) {
        return false;
    }
    // Valgrind's tools come in through its preloaded core.
    if (preload != nullptr && std::string_view(preload).find("vgpreload") != std::string_view::npos) {
        return false;
    }
    return kernelModes.find("[madvise]") != std::string_view::npos;
}

std::string withHugePages(const char* tunables) {
    std::string value = tunables != nullptr ? tunables : "";
    if (!value.empty()) {
        value += ':';
    }
    return value + SETTING + "=1";
}

void restartWithHugePages(char** argv) {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (argv == nullptr || argv[0] == nullptr ||
        !shouldRestart(tunables, std::getenv("LD_PRELOAD"), readKernelModes())) {
        return;
    }
    // The new start finds the setting named and goes on; so does this one
    // when the start fails, with the setting left in its environment.
    const std::string value = withHugePages(tunables);
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) {
        return;
    }
    // The running executable itself, whatever argv[0] or the search path say.
    execv("/proc/self/exe", argv);
}

} // namespace heap_pages
