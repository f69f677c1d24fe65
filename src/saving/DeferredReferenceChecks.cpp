#include "saving/DeferredReferenceChecks.h"

#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <stdexcept>
#include <utility>

namespace {

// The innermost set of checks still open on this thread. Not named "open":
// a unity batch that includes <fcntl.h> would find POSIX open beside it.
thread_local DeferredReferenceChecks* innermostOpen = nullptr;

} // namespace

DeferredReferenceChecks::DeferredReferenceChecks() : previous(innermostOpen) { innermostOpen = this; }

DeferredReferenceChecks::~DeferredReferenceChecks() { innermostOpen = previous; }

void DeferredReferenceChecks::run() {
    std::deque<Check> pending = std::move(checks);
    std::vector<std::string> named = std::move(files);
    checks.clear();
    files.clear();
    for (const Check& check : pending) {
        if (check.exists()) {
            continue;
        }
        // The place of the reference is opened again around the failure, so
        // the line is worded as for a check made while the file was read.
        SavedReadPlace::clear();
        try {
            const SavedReadPlace::Section place(check.section);
            const SavedReadPlace::Entry at(check.key, check.value);
            SavedReference::require(false, check.what, check.id);
        } catch (const std::exception& error) {
            throw std::runtime_error(SavedReadPlace::describe(named[check.file], error));
        }
    }
}

void DeferredReferenceChecks::require(const std::string& file, const std::string& section, const std::string& key,
                                      const std::string& value, const char* what, uint64_t id,
                                      std::function<bool()> exists) {
    if (innermostOpen != nullptr) {
        std::vector<std::string>& files = innermostOpen->files;
        if (files.empty() || files.back() != file) {
            files.push_back(file);
        }
        innermostOpen->checks.push_back(Check{files.size() - 1, section, key, value, what, id, std::move(exists)});
    }
}
