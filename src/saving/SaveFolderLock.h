// Keeps a world to one server at a time. Two servers on one world would both
// save into its folder, each replacing the other's save without a word. A
// server takes the world's lock before it loads or generates anything and
// holds it until the process ends; a second server on that world is refused
// at once.
//
// The lock is an advisory lock (flock) on the file "locks/<world name>" of the
// saves folder's work folder, beside the save folders rather than inside
// them, since a save replaces the whole save folder. The kernel drops the
// lock with the process that held it, so a server that was killed or crashed
// leaves nothing that keeps the world shut: the file itself stays and is
// taken again by the next server. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class SaveFolderLock {
public:
    // Takes the lock of the world of that name in the saves folder (its work
    // folder made when needed). Throws a one-line "Error. " message naming
    // the world when another process holds it, or when the lock file cannot
    // be made or locked.
    static std::unique_ptr<SaveFolderLock> take(const std::filesystem::path& savesFolder, const std::string& worldName);

    ~SaveFolderLock(); // releases the lock
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    const std::filesystem::path& getLockFile() const { return lockFile; }

private:
    SaveFolderLock(int descriptor, std::filesystem::path file);

    int descriptor; // the open lock file, locked while this object lives
    std::filesystem::path lockFile;
};
