#include "AtomicFile.h"

#include "FileFaultHook.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void printSaveError(const std::string& path, std::string_view what, int error) {
    std::cout << "Error. Could not save file " << path << ": " << what;
    if (error != 0) std::cout << " (" << std::strerror(error) << ")";
    std::cout << ".\n" << std::flush;
}

// A name beside the target that no other writer of this or another process
// picks at the same time: process id and a per-process counter.
std::string temporaryNameFor(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    return path + ".tmp." + std::to_string(static_cast<long>(::getpid())) + "." +
           std::to_string(counter.fetch_add(1));
}

// Opens a fresh temporary file beside path; returns its descriptor or -1.
int openTemporary(const std::string& path, std::string& temporaryPath, unsigned permissions) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = temporaryNameFor(path);
        if (int fault = FileFaultHook::check(FileFaultHook::Operation::CREATE_FILE, temporaryPath)) {
            errno = fault;
            return -1;
        }
        int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void syncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (FileFaultHook::check(FileFaultHook::Operation::FSYNC, folder.string()) != 0) return;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Flushes the written temporary file to disk, closes it and renames it over
// the target; removes the temporary file on any failure.
bool finish(const std::string& path, const std::string& temporaryPath, std::FILE* file) {
    using Operation = FileFaultHook::Operation;
    int error = 0;
    std::string_view what;
    if ((error = FileFaultHook::check(Operation::WRITE, temporaryPath)) != 0 || std::fflush(file) != 0 ||
        std::ferror(file)) {
        error = error != 0 ? error : errno;
        what = "write failed";
    } else if ((error = FileFaultHook::check(Operation::FSYNC, temporaryPath)) != 0 ||
               ::fsync(::fileno(file)) != 0) {
        error = error != 0 ? error : errno;
        what = "flush to disk failed";
    }
    if (std::fclose(file) != 0 && what.empty()) {
        error = errno;
        what = "close failed";
    }
    if (what.empty() && ((error = FileFaultHook::check(Operation::RENAME, path)) != 0 ||
                         std::rename(temporaryPath.c_str(), path.c_str()) != 0)) {
        error = error != 0 ? error : errno;
        what = "rename failed";
    }
    if (!what.empty()) {
        ::unlink(temporaryPath.c_str());
        printSaveError(path, what, error);
        return false;
    }
    syncFolderOf(path);
    return true;
}

}  // namespace

namespace {

bool writeAtomically(const std::string& requestedPath, const std::function<bool(std::FILE*)>& writeContents,
                     unsigned permissions) {
    // The rename replaces whatever sits at the path: refuse anything but a
    // regular file, and write through a symbolic link instead of replacing it.
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(requestedPath, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        printSaveError(requestedPath, "not a regular file", 0);
        return false;
    }
    std::string path = requestedPath;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(requestedPath, error))) {
        std::filesystem::path resolved = std::filesystem::weakly_canonical(requestedPath, error);
        if (!error) path = resolved.string();
    }

    std::string temporaryPath;
    int fd = openTemporary(path, temporaryPath, permissions);
    if (fd < 0) {
        printSaveError(path, "could not create a temporary file", errno);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        int error = errno;
        ::close(fd);
        ::unlink(temporaryPath.c_str());
        printSaveError(path, "could not open the temporary file", error);
        return false;
    }
    bool written = false;
    try {
        written = writeContents(file);
    } catch (...) {
        std::fclose(file);
        ::unlink(temporaryPath.c_str());
        printSaveError(path, "writer failed", 0);
        throw;
    }
    if (!written) {
        int error = std::ferror(file) ? errno : 0;
        std::fclose(file);
        ::unlink(temporaryPath.c_str());
        printSaveError(path, "writer failed", error);
        return false;
    }
    return finish(path, temporaryPath, file);
}

std::function<bool(std::FILE*)> bytesWriter(std::string_view bytes) {
    return [bytes](std::FILE* file) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    };
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writeContents) {
    return writeAtomically(path, writeContents, 0666);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes) {
    return writeAtomically(path, bytesWriter(bytes), 0666);
}

bool writeFileAtomicallyPrivate(const std::string& path, std::string_view bytes) {
    // Created with owner-only permissions, so the bytes are never readable by
    // others, not even in the temporary file.
    return writeAtomically(path, bytesWriter(bytes), 0600);
}
