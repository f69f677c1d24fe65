// A seam for tests that must see what a crash or a failing disk at any moment
// of a save leaves behind. Every file operation of a save (creating a file,
// writing it, flushing it to disk, renaming, linking, creating and removing
// folders) asks the hook first. Without a hook (the normal case) the check is
// one atomic load. A test installs a hook that counts the operations and, at
// the one it picks, either makes the operation fail with an errno value or
// ends the process on the spot (in a forked child), as a kill would.
//
// Any thread may call check; install the hook while no save runs.
#pragma once

#include <string>

class FileFaultHook {
public:
    enum class Operation { CREATE_FILE, WRITE, FSYNC, RENAME, EXCHANGE, LINK, MAKE_FOLDER, REMOVE };

    // Returns 0 to let the operation run, or the errno value it must fail with.
    using Hook = int (*)(Operation operation, const std::string& path);

    FileFaultHook() = delete;

    static void install(Hook hook);
    static void uninstall() { install(nullptr); }

    // 0 without a hook; otherwise what the hook answers for this operation.
    static int check(Operation operation, const std::string& path);

    static const char* nameOf(Operation operation);
};
