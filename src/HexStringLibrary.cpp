#include "HexStringLibrary.h"

#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <mutex>

HexStringLibrary* HexStringLibrary::getInstance() {
    static HexStringLibrary instance;
    return &instance;
}

void HexStringLibrary::initialize(int /*argc*/, char** /*argv*/) {
    std::unique_lock lock(mutex);
    initialized = true;
}

uint64_t HexStringLibrary::addString(const std::string& text) {
    std::unique_lock lock(mutex);
    auto found = ids.find(text);
    if (found != ids.end() && found->second != 0) return found->second;
    // The explicit-id form may already have placed texts at or beyond the
    // counter; handing such an id out again would silently rename that text.
    while (texts.contains(nextFreeId)) ++nextFreeId;
    uint64_t id = nextFreeId++;
    texts[id] = text;
    ids[text] = id;
    return id;
}

uint64_t HexStringLibrary::addString(const std::string& text, uint64_t id) {
    std::unique_lock lock(mutex);
    texts[id] = text;
    ids[text] = id;
    return id;
}

std::string HexStringLibrary::getString(uint64_t id) {
    {
        std::shared_lock lock(mutex);
        auto found = texts.find(id);
        if (found != texts.end()) return found->second;
    }
    reportMissingString(id);
    return std::string();
}

uint64_t HexStringLibrary::getId(const std::string& text) const {
    std::shared_lock lock(mutex);
    auto found = ids.find(text);
    return found == ids.end() ? 0 : found->second;
}

void HexStringLibrary::reportMissingString(uint64_t id) {
    // On a client the network layer answers this by asking the server for the
    // text. The bus drops it while closed and when posted off the main thread.
    EventHandler::addEvent(HexEvent::makeStringInvalidEvent(id));
}
