#include "saving/SaveFolderLock.h"

#include "saving/PlainPathComponent.h"
#include "saving/SaveFileHandler.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder of the lock files in the saves folder's work folder.
constexpr const char* LOCKS_FOLDER = "locks";

} // namespace

std::unique_ptr<SaveFolderLock> SaveFolderLock::take(const fs::path& savesFolder, const std::string& worldName) {
    // The name becomes a file name: only one plain folder name will do.
    requirePlainPathComponent("world name", worldName);
    const fs::path folder = savesFolder / SAVE_WORK_FOLDER / LOCKS_FOLDER;
    const fs::path file = folder / worldName;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw std::runtime_error("Error. Could not lock the world " + worldName + ": cannot make " + folder.string() +
                                 ": " + error.message() + ".");
    }
    // Not inherited by the programs a server starts: the lock is the server's alone.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("Error. Could not lock the world " + worldName + ": cannot open " + file.string() +
                                 ": " + std::strerror(errno) + ".");
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int reason = errno;
        ::close(descriptor);
        if (reason == EWOULDBLOCK) {
            throw std::runtime_error("Error. The world " + worldName +
                                     " is in use by another server; stop that one first (its lock is " +
                                     file.string() + ").");
        }
        throw std::runtime_error("Error. Could not lock the world " + worldName + ": " + file.string() + ": " +
                                 std::strerror(reason) + ".");
    }
    return std::unique_ptr<SaveFolderLock>(new SaveFolderLock(descriptor, file));
}

SaveFolderLock::SaveFolderLock(int descriptorValue, fs::path file)
    : descriptor(descriptorValue), lockFile(std::move(file)) {}

SaveFolderLock::~SaveFolderLock() {
    // Closing the only descriptor of the open file drops the lock.
    ::close(descriptor);
}
