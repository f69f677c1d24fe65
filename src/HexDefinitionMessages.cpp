#include "HexDefinitionMessages.h"

#include "HexDefinitionLibrary.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, HexDefinitionMessages::Messages, std::less<>>& registry() {
    static std::map<std::string, HexDefinitionMessages::Messages, std::less<>> messages;
    return messages;
}

}  // namespace

void HexDefinitionMessages::set(const std::string& libraryName, Messages messages) {
    std::lock_guard lock(registryMutex());
    registry()[libraryName] = std::move(messages);
}

HexDefinitionMessages::Messages HexDefinitionMessages::of(const std::string& libraryName) {
    std::lock_guard lock(registryMutex());
    auto found = registry().find(libraryName);
    if (found != registry().end()) return found->second;
    return {"Error. Duplicate name %s.", "Error. Failed to parse %s", false};
}

std::string HexDefinitionMessages::withReason(std::string_view message, std::string_view errorText) {
    const std::string reason = HexDefinitionLibrary::reasonOf(errorText);
    if (reason.empty()) return std::string(message);
    return std::string(message) + ". " + reason;
}
