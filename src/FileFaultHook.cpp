/*
 * Keeps one process-wide function pointer that install replaces and check consults before a file
 * operation.
 */
#include "FileFaultHook.h"

#include <atomic>

namespace {

std::atomic<FileFaultHook::Hook> installed{nullptr};

} // namespace

// The release store pairs with the acquire load in check, so a hook sees what its installer wrote
// before installing it.
void FileFaultHook::install(Hook hook) { installed.store(hook, std::memory_order_release); }

int FileFaultHook::check(Operation operation, const std::string& path) {
    // Loaded once, so the null test and the call use the same pointer.
    const Hook hook = installed.load(std::memory_order_acquire);
    return hook == nullptr ? 0 : hook(operation, path);
}

const char* FileFaultHook::nameOf(Operation operation) {
    switch (operation) {
    case Operation::CREATE_FILE:
        return "create";
    case Operation::WRITE:
        return "write";
    case Operation::FSYNC:
        return "fsync";
    case Operation::RENAME:
        return "rename";
    case Operation::EXCHANGE:
        return "exchange";
    case Operation::LINK:
        return "link";
    case Operation::MAKE_FOLDER:
        return "mkdir";
    case Operation::REMOVE:
        return "remove";
    }
    return "?";
}
