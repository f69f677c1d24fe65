#include "HugePageHeap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

std::optional<std::string> HugePageHeap::tunablesWithHugePages(const char* current) {
    const std::string_view tunables = current ? current : "";
    const std::string_view name = TUNABLE;
    // The value is a colon-separated list of name=value pairs.
    std::size_t start = 0;
    while (start <= tunables.size()) {
        const std::size_t end = std::min(tunables.find(':', start), tunables.size());
        const std::string_view entry = tunables.substr(start, end - start);
        if (entry.substr(0, entry.find('=')) == name) {
            return std::nullopt;
        }
        start = end + 1;
    }
    std::string value(tunables);
    if (!value.empty()) {
        value += ':';
    }
    value += name;
    value += "=1";
    return value;
}

void HugePageHeap::restartWithHugePages(char** argv) {
    const std::optional<std::string> tunables = tunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
    if (!tunables || argv == nullptr || argv[0] == nullptr) {
        return;
    }
    // The running binary itself is restarted, whatever argv[0] says, under its
    // own file name, which is the name the system shows for the process.
    // Where that fails (no /proc, the file replaced since it started), the
    // variable is put back and this process runs on.
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size() - 1) {
        return;
    }
    const char* previous = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    if (setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0) {
        return;
    }
    // Nothing should be written yet; whatever is would be lost with this image.
    std::fflush(stdout);
    std::fflush(stderr);
    execv(path.data(), argv);
    if (kept) {
        setenv("GLIBC_TUNABLES", kept->c_str(), 1);
    } else {
        unsetenv("GLIBC_TUNABLES");
    }
}
