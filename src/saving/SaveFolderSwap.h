// Replaces a whole folder (a world's save folder) with a new one in one step,
// so that a crash, a kill or a full disk at any moment leaves either the
// complete old folder or the complete new one, never a mix.
//
// The new folder is built beside the old one under three names in a work
// folder on the same file system:
//   "<name>.new"    being written; never complete, always discarded;
//   "<name>.ready"  complete and flushed to disk, waiting to be swapped in;
//   "<name>.old"    the previous folder, taken out of the way.
// A save writes into ".new", hard-links in every entry of the old folder it
// does not rewrite (so folders written at other times, such as the player
// folders, come along without copying), flushes the whole tree, renames it to
// ".ready" and exchanges it with the target in one rename (RENAME_EXCHANGE).
// Where the file system cannot exchange, the target is renamed to ".old" and
// ".ready" to the target. recover() turns any state that an interruption can
// leave back into "the target is the last complete folder":
//   ".new"                     removed;
//   no target, ".ready"        ".ready" becomes the target (the save completes);
//   no target, ".old" only     ".old" becomes the target again;
//   target and ".old"          removed (the previous folder, renamed so at
//                              once after the exchange, cut short while it
//                              was removed);
//   target and ".ready"        removed (after an exchange ".ready" holds the
//                              previous folder; before it, the target is the
//                              previous save, which is as good).
// A leftover that cannot be removed (a read-only folder) is moved to
// "<name>.leftover-<n>" so that it never blocks a save; every recover() tries
// to remove those again and says how it went.
//
// Every file operation asks FileFaultHook first. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class SaveFolderSwap {
public:
    // target: the folder to replace; workFolder: where the three stages live
    // (created when needed); name: the stem of their names.
    SaveFolderSwap(std::filesystem::path target, std::filesystem::path workFolder, const std::string& name);

    enum class Recovery {
        NOTHING,           // no interrupted swap
        DISCARDED,         // a leftover unfinished or superseded folder was removed; the target stands
        COMPLETED,         // the finished new folder became the target
        RESTORED,          // the previous folder became the target again
        SUPERSEDED,        // the previous folder, replaced by the target, was removed
        EXTRA_COPY,        // a complete copy beside the target was removed; the target stands
    };
    // Brings an interrupted swap to an end as described above. Throws the file
    // system's error when a rename or removal fails.
    Recovery recover();
    // One line that says what recover() did, for the console, leftovers
    // included; empty when there was nothing to do.
    std::string describe(Recovery recovery) const;

    // A fresh, empty ".new" folder (a stale one removed first). Throws.
    void beginStaging();
    const std::filesystem::path& stagingFolder() const { return staging; }
    // Hard-links every file of the target that the staging folder does not
    // hold yet, recreating folders and copying symbolic links. Throws.
    void linkRemainingEntries();

    enum class Commit {
        SWAPPED,                 // the new folder is the target
        FAILED_TARGET_KEPT,      // nothing changed at the target
        FAILED_LEFT_FOR_RECOVERY // the new folder is ready; recover() puts it in place
    };
    // Flushes the staging tree, marks it ready and puts it in place. Errors
    // before the target is touched give FAILED_TARGET_KEPT after an "Error. "
    // line; the staging folder is then removed.
    Commit commit();
    // Removes the staging folder, quietly.
    void discardStaging();

    // Moves an entry out of the way under the first free name
    // "<name>.set-aside-<n>" (n from 1) of the work folder and returns that
    // path. Throws the file system's error.
    std::filesystem::path setAside(const std::filesystem::path& entry);

    const std::filesystem::path& getTarget() const { return target; }

    // A profile uid that names the folder: the lines this swap prints and
    // describes say "<profile>" in its place (errors it throws still hold it).
    void hideUniqueId(const std::string& uid) { hidden = uid; }

private:
    // One line on standard output, the hidden uid left out.
    void print(const std::string& line) const;
    void flushTree(const std::filesystem::path& folder);
    // Removes a leftover folder; one that cannot be removed (a file in it is
    // immutable, a folder read-only) is moved aside as a leftover instead,
    // so it never blocks a later save.
    void discard(const std::filesystem::path& path);
    // Removes the tree; false (and why, when asked) when something is left.
    bool removeTree(const std::filesystem::path& path, std::string* reason);
    // Moves the entry to the first free "<name><label><n>" of the work folder.
    std::filesystem::path moveAside(const std::filesystem::path& entry, const char* label);
    // Tries again to remove the leftovers earlier starts could not.
    void retryLeftovers();

    std::string name;
    std::string hidden; // never printed; empty when nothing is hidden

    std::filesystem::path target;
    std::filesystem::path workFolder;
    std::filesystem::path staging;  // "<name>.new"
    std::filesystem::path ready;    // "<name>.ready"
    std::filesystem::path retired;  // "<name>.old"
    int leftoversRemoved = 0;       // by the last recover()
    std::vector<std::pair<std::filesystem::path, std::string>> leftoversKept; // and why each stayed
};
