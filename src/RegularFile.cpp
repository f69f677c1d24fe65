#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularFile(const std::string& path, std::string& problem) {
    problem.clear();
    // Non-blocking: opening a FIFO without a writer returns at once, so the
    // type check below can refuse it. Reads of a regular file ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) problem = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = "not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > MAX_READ_FILE_BYTES) {
        problem = "larger than " + std::to_string(MAX_READ_FILE_BYTES) + " bytes";
    }
    if (!problem.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}
