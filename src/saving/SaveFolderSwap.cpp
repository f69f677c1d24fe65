/*
 * Replaces a folder by building its successor in a work folder and renaming it into place; which
 * names exist on disk is the whole record of how far a swap got. A caller settles an earlier run
 * with recover(), opens the stage with beginStaging(), writes its own files there, adds the rest
 * with linkRemainingEntries() and ends with commit(), or gives up with discardStaging(). The small
 * helpers return errno values, so the step that called them decides whether a failure throws, is
 * printed or is ignored.
 */
#include "saving/SaveFolderSwap.h"

#include "FileFaultHook.h"
#include "saving/UniqueIdText.h"

#include <cerrno>
#include <algorithm>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Operation = FileFaultHook::Operation;

// The label of a replaced or unfinished folder that could not be removed:
// "<name>.leftover-<n>". Unlike a set-aside folder, it is garbage.
constexpr const char* LEFTOVER = ".leftover-";

// The error number is passed by value, so a caller can hand in errno directly: it is read before
// building the exception can change it.
[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, int error) {
    throw fs::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

// Each call below asks the fault hook, then does the one system call and
// gives the errno value it failed with (0 on success).
int renamePath(const fs::path& from, const fs::path& to) {
    // A non-zero fault is returned as if the system call had failed with that errno, and the call
    // itself is not made.
    if (int fault = FileFaultHook::check(Operation::RENAME, to.string())) return fault;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int exchangePaths(const fs::path& a, const fs::path& b) {
    if (int fault = FileFaultHook::check(Operation::EXCHANGE, b.string())) return fault;
    // Both names must exist. The kernel swaps them in one step, so neither name is missing at any
    // moment in between.
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

int makeFolder(const fs::path& path) {
    if (int fault = FileFaultHook::check(Operation::MAKE_FOLDER, path.string())) return fault;
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

// Flushes the folder's own list of names: a rename or a new entry in it may be lost in a power cut
// until this is done, even when the files' contents are on disk.
int syncFolder(const fs::path& path) {
    if (int fault = FileFaultHook::check(Operation::FSYNC, path.string())) return fault;
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The errno is saved before close, which may overwrite it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// A bare name such as "world" has an empty parent path, which is no folder that can be opened or
// created; "." stands for it.
fs::path parentOf(const fs::path& path) {
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Looks at the entry itself and not through a link, so a dangling symbolic link counts as existing
// and its name as taken.
bool entryExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// A symbolic link to a folder gives false here, since the link is not followed.
bool isFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

// Whether renameat2 cannot exchange on this file system at all (as opposed
// to failing for these two paths).
bool exchangeUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// Recreates one entry of the old folder in the new one, calling itself for the contents of
// folders. A hard-linked file is the same file under both names, so one in the staging folder must
// be replaced, not written in place, or the old save would change with it.
void linkInto(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (error) fail("cannot read", from, error.value());
    if (fs::is_symlink(status)) {
        // The link's text is copied unchanged. A relative link resolves as before once the new
        // folder has taken the target's place.
        const fs::path link = fs::read_symlink(from);
        if (int fault = FileFaultHook::check(Operation::LINK, to.string())) fail("cannot link", from, to, fault);
        if (::symlink(link.c_str(), to.c_str()) != 0) fail("cannot link", from, to, errno);
    } else if (fs::is_directory(status)) {
        // The folder starts with default permissions and gets the source's after its contents are
        // in; a read-only folder could not be filled the other way round.
        if (int failed = makeFolder(to)) fail("cannot create folder", to, failed);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            linkInto(entry.path(), to / entry.path().filename());
        }
        // A folder kept private (the players' folders) stays private.
        fs::permissions(to, status.permissions(), fs::perm_options::replace, error);
        if (error) fail("cannot set the permissions of", to, error.value());
    } else if (fs::is_regular_file(status)) {
        if (int fault = FileFaultHook::check(Operation::LINK, to.string())) fail("cannot link", from, to, fault);
        if (::link(from.c_str(), to.c_str()) != 0) {
            // A save folder that is a link to another file system: copy.
            if (errno != EXDEV) fail("cannot link", from, to, errno);
            // Unlike a hard link, a copy is new data that may still be in memory, so it is flushed
            // here; flushTree() later syncs folders, not files.
            fs::copy_file(from, to);
            const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) {
                const int error = errno;
                if (fd >= 0) ::close(fd);
                fail("cannot flush", to, error);
            }
            ::close(fd);
        }
    }
    // Sockets, pipes and devices have no place in a save and are left out.
}

} // namespace

// The work argument is moved from, so the three stage paths are built from the workFolder member.
// That member must stay declared before them in the class, as members are initialised in
// declaration order. A stem "w" gives "w.new", "w.ready" and "w.old".
SaveFolderSwap::SaveFolderSwap(fs::path targetFolder, fs::path work, const std::string& stem)
    : name(stem), target(std::move(targetFolder)), workFolder(std::move(work)), staging(workFolder / (stem + ".new")),
      ready(workFolder / (stem + ".ready")), retired(workFolder / (stem + ".old")) {}

bool SaveFolderSwap::removeTree(const fs::path& path, std::string* reason) {
    if (int fault = FileFaultHook::check(Operation::REMOVE, path.string())) {
        if (reason != nullptr) *reason = std::generic_category().message(fault);
        return false;
    }
    std::error_code error;
    fs::remove_all(path, error);
    if (error && reason != nullptr) *reason = error.message();
    // The answer depends on whether the path is gone, not on the error, so a path that never
    // existed counts as removed.
    return !entryExists(path);
}

// Throws when the folder can be neither removed nor renamed. A removal that stopped halfway moves
// what is left.
void SaveFolderSwap::discard(const fs::path& path) {
    if (!removeTree(path, nullptr)) {
        // Out of the way of the next save; every start tries again.
        moveAside(path, LEFTOVER);
    }
}

// The label differs from LEFTOVER, so retryLeftovers() does not match these entries and recover()
// leaves them where they are.
fs::path SaveFolderSwap::setAside(const fs::path& entry) { return moveAside(entry, ".set-aside-"); }

fs::path SaveFolderSwap::moveAside(const fs::path& entry, const char* label) {
    fs::path aside;
    // Takes the lowest free number: with 1 and 3 in use it picks 2. A free name matters because
    // rename would silently replace an existing file or empty folder.
    for (int number = 1;; ++number) {
        aside = workFolder / (name + label + std::to_string(number));
        if (!entryExists(aside)) break;
    }
    if (!isFolder(workFolder)) {
        fs::create_directories(workFolder);
    }
    if (int failed = renamePath(entry, aside)) fail("cannot move aside", entry, aside, failed);
    // The result is ignored: the move has been made, and a failed flush does not undo it.
    syncFolder(workFolder);
    return aside;
}

void SaveFolderSwap::retryLeftovers() {
    // Both records start afresh, so describe() reports on the latest recover() alone.
    leftoversRemoved = 0;
    leftoversKept.clear();
    std::error_code error;
    if (!isFolder(workFolder)) return;
    const std::string prefix = name + LEFTOVER;
    std::vector<fs::path> found;
    // The matches are collected first and removed afterwards, because changing a folder while
    // iterating over it leaves open which entries the iterator still shows. An error while reading
    // ends the loop, and what was found so far is still tried.
    for (fs::directory_iterator it(workFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0) found.push_back(it->path());
    }
    // Directory order is arbitrary; sorting makes the report repeatable. It compares text, so
    // number 10 comes before number 2.
    std::sort(found.begin(), found.end());
    for (const fs::path& leftover : found) {
        std::string reason;
        if (removeTree(leftover, &reason)) {
            ++leftoversRemoved;
        } else {
            leftoversKept.emplace_back(leftover, reason);
        }
    }
}

SaveFolderSwap::Recovery SaveFolderSwap::recover() {
    // Runs before the discards below, so a leftover they create is first retried by the next
    // recover().
    retryLeftovers();
    Recovery recovery = Recovery::NOTHING;
    if (entryExists(staging)) {
        discard(staging);
        recovery = Recovery::DISCARDED;
    }
    if (!entryExists(target)) {
        // The ready folder is preferred because it is the newer one. If the two-rename swap
        // stopped between its renames, both ".ready" and ".old" exist without a target: ".ready"
        // moves in, then ".old" is discarded further down and the result stays COMPLETED.
        if (isFolder(ready)) {
            if (int failed = renamePath(ready, target)) fail("cannot complete the interrupted save", ready, target, failed);
            recovery = Recovery::COMPLETED;
        } else if (isFolder(retired)) {
            if (int failed = renamePath(retired, target)) fail("cannot restore the previous save", retired, target, failed);
            recovery = Recovery::RESTORED;
        }
        if (recovery == Recovery::COMPLETED || recovery == Recovery::RESTORED) {
            syncFolder(parentOf(target));
        }
    }
    // With the target in place, ".old" is the save the last one replaced,
    // cut short while it was removed. ".ready" beside the target is either
    // the previous save just exchanged out or a new one never exchanged in;
    // both leave a complete save in the target.
    if (entryExists(retired)) {
        discard(retired);
        // Only NOTHING is replaced, so the first finding is the one reported: with both ".new" and
        // ".old" present the result remains DISCARDED.
        if (recovery == Recovery::NOTHING) recovery = Recovery::SUPERSEDED;
    }
    if (entryExists(ready)) {
        discard(ready);
        if (recovery == Recovery::NOTHING) recovery = Recovery::EXTRA_COPY;
    }
    if (recovery != Recovery::NOTHING) {
        syncFolder(workFolder);
    }
    return recovery;
}

// Meant to be called right after recover(): it looks at the target as it is now and reads the
// leftover records of that run.
std::string SaveFolderSwap::describe(Recovery recovery) const {
    std::string line;
    switch (recovery) {
    case Recovery::NOTHING:
        break;
    case Recovery::DISCARDED:
        line = entryExists(target) ? "Removed an unfinished save of " + target.string() + "; the last complete save is used."
                                   : "Removed an unfinished first save of " + target.string() + "; there is no save yet.";
        break;
    case Recovery::COMPLETED:
        line = "Completed the interrupted save of " + target.string() + ".";
        break;
    case Recovery::RESTORED:
        line = "Restored the previous save of " + target.string() + " after an interrupted save.";
        break;
    case Recovery::SUPERSEDED:
        line = "Finished removing the previous save of " + target.string() + ", which the last save replaced.";
        break;
    case Recovery::EXTRA_COPY:
        line = "Removed a second copy of " + target.string() + " left by an interrupted save; the save in " +
               target.string() + " is used.";
        break;
    }
    const auto append = [&line](const std::string& more) { line += (line.empty() ? "" : " ") + more; };
    if (leftoversRemoved > 0) {
        append("Removed " + std::to_string(leftoversRemoved) + " replaced save" + (leftoversRemoved > 1 ? "s" : "") +
               " of " + target.string() + " that could not be removed before.");
    }
    for (const auto& [path, reason] : leftoversKept) {
        append("Could not remove " + path.string() + ", a replaced save of " + target.string() +
               (reason.empty() ? "" : " (" + reason + ")") + "; trying again at the next start.");
    }
    // The uid is taken out once, from the finished line, since the target, the leftover paths and
    // the reasons can all contain it.
    return hidden.empty() ? line : withoutUniqueId(line, hidden);
}

void SaveFolderSwap::print(const std::string& line) const {
    std::cout << (hidden.empty() ? line : withoutUniqueId(line, hidden)) << '\n' << std::flush;
}

void SaveFolderSwap::beginStaging() {
    if (!isFolder(workFolder)) {
        // The parents are made first and the work folder by makeFolder(), so that the fault hook
        // sees it. EEXIST is accepted because isFolder() also says no to a link that leads to a
        // folder.
        fs::create_directories(parentOf(workFolder));
        if (int failed = makeFolder(workFolder); failed != 0 && failed != EEXIST) {
            fail("cannot create folder", workFolder, failed);
        }
    }
    // A stale stage must go: its files would be taken for newly written ones, and
    // linkRemainingEntries() would skip the target's entries of the same names.
    if (entryExists(staging)) discard(staging);
    if (int failed = makeFolder(staging)) fail("cannot create folder", staging, failed);
}

// Call this after the save has written its own files. A first save has no target and links
// nothing.
void SaveFolderSwap::linkRemainingEntries() {
    // A target that is a link to a folder counts as that folder.
    std::error_code ignored;
    if (!fs::is_directory(fs::status(target, ignored))) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(target)) {
        const fs::path into = staging / entry.path().filename();
        // The check is by top-level name: a folder the save has written stands as it is, and
        // nothing from the target's folder of that name is merged into it.
        if (!entryExists(into)) linkInto(entry.path(), into);
    }
}

void SaveFolderSwap::flushTree(const fs::path& folder) {
    // Files written through the atomic writer are on disk already; the
    // folders must be too, with the names of their linked files.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code ignored;
        // is_directory() follows links, so links are excluded; what they point to is not part of
        // this tree.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            if (int failed = syncFolder(entry.path())) fail("cannot flush folder", entry.path(), failed);
        }
    }
    // The iterator does not visit the starting folder itself, so it is flushed separately.
    if (int failed = syncFolder(folder)) fail("cannot flush folder", folder, failed);
}

SaveFolderSwap::Commit SaveFolderSwap::commit() {
    try {
        // The tree is flushed before the rename because recover() takes a ".ready" folder as
        // complete without checking it.
        flushTree(staging);
        // A rename onto a folder that is not empty fails, so an old ".ready" has to go first.
        if (entryExists(ready)) discard(ready);
        if (int failed = renamePath(staging, ready)) fail("cannot rename", staging, ready, failed);
        if (int failed = syncFolder(workFolder)) fail("cannot flush folder", workFolder, failed);
    } catch (const std::exception& error) {
        print("Error. " + std::string(error.what()) + ".");
        // Depending on the step that failed, the new tree sits under either name, so both are
        // removed.
        discardStaging();
        std::error_code ignored;
        fs::remove_all(ready, ignored);
        return Commit::FAILED_TARGET_KEPT;
    }

    // Tidying after the swap: what cannot be removed or set aside now is
    // dealt with by the next recover().
    const auto discardQuietly = [this](const fs::path& leftover) {
        // discard() can throw after the new folder is already in place; that must not turn a
        // finished swap into a reported failure.
        try {
            discard(leftover);
        } catch (const std::exception&) {
        }
    };
    // Used when a save is reported as failed: with no target present, a ".ready" left behind would
    // be installed by the next recover().
    const auto dropReady = [this] {
        std::error_code ignored;
        fs::remove_all(ready, ignored);
    };
    const fs::path targetParent = parentOf(target);
    if (!entryExists(target)) {
        // With nothing to replace, a plain rename is enough and no ".old" arises.
        if (int failed = renamePath(ready, target)) {
            print("Error. Could not move " + ready.string() + " to " + target.string() + ": " +
                  std::generic_category().message(failed) + ".");
            dropReady();
            return Commit::FAILED_TARGET_KEPT;
        }
        // The rename changes two folders, the target's parent and the work folder, so both are
        // flushed.
        syncFolder(targetParent);
        syncFolder(workFolder);
        return Commit::SWAPPED;
    }

    int failed = exchangePaths(ready, target);
    if (failed == 0) {
        // The previous folder now sits at the ready name; it takes the old
        // name at once, so that a removal cut short is known for what it
        // is. Removing it is tidying, which recover() finishes.
        syncFolder(targetParent);
        if (entryExists(retired)) discardQuietly(retired);
        // Before the exchange ".ready" is new and the target old; after it the target is new and
        // ".ready" old. This rename makes the old one ".old". If it fails, the old folder is
        // removed under the ready name instead.
        const fs::path previous = renamePath(ready, retired) == 0 ? retired : ready;
        syncFolder(workFolder);
        discardQuietly(previous);
        return Commit::SWAPPED;
    }
    // Other errors concern these two paths, and the exchange did not happen, so the target is
    // untouched and the two-rename way is not tried.
    if (!exchangeUnsupported(failed)) {
        print("Error. Could not exchange " + ready.string() + " with " + target.string() + ": " +
              std::generic_category().message(failed) + ".");
        dropReady();
        return Commit::FAILED_TARGET_KEPT;
    }

    // Two renames; recover() finishes them if they are cut short.
    if (entryExists(retired)) {
        discardQuietly(retired);
    }
    // From here until the next rename succeeds there is no target; the old folder is ".old" and
    // the new one ".ready".
    if ((failed = renamePath(target, retired)) != 0) {
        print("Error. Could not move " + target.string() + " aside: " + std::generic_category().message(failed) +
              ".");
        dropReady();
        return Commit::FAILED_TARGET_KEPT;
    }
    if ((failed = renamePath(ready, target)) != 0) {
        print("Error. Could not move " + ready.string() + " to " + target.string() + ": " +
              std::generic_category().message(failed) + ".");
        // Puts the old folder back. If that fails too, ".ready" must be kept, as recover() will
        // make it the target.
        if (renamePath(retired, target) == 0) {
            dropReady();
            return Commit::FAILED_TARGET_KEPT;
        }
        return Commit::FAILED_LEFT_FOR_RECOVERY;
    }
    // The renames are flushed before the old folder is removed, so that its removal does not reach
    // the disk ahead of them.
    syncFolder(targetParent);
    syncFolder(workFolder);
    discardQuietly(retired);
    return Commit::SWAPPED;
}

// Unlike discard(), this does not move aside what it cannot remove; the next beginStaging() or
// recover() deals with it.
void SaveFolderSwap::discardStaging() {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
}
