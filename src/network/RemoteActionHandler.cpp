#include "network/RemoteActionHandler.h"

#include "Diagnostics.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

#include <vector>

RemoteActionHandler::RemoteActionHandler(HexWorld* world)
    : world(world), server(world != nullptr && world->isServer()) {}

RemoteActionHandler::~RemoteActionHandler() = default;

void RemoteActionHandler::forwardEvent(std::unique_ptr<HexEvent> event) { EventHandler::addEvent(std::move(event)); }

void RemoteActionHandler::refuse(const char* function, int line, const HexEvent& event) {
    DiagnosticLine("RemoteActionHandler", function, line)
        << "RemoteActionHandler cannot handle event " << static_cast<uint32_t>(event.getType());
}

void RemoteActionHandler::processDisconnectRequestEvent(std::unique_ptr<HexEvent> event,
                                                        uint64_t controlledCreatureId) {
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    if (controlledCreatureId != 0 && world != nullptr && world->isServer()) {
        // The connection closes whatever became of the player's creature:
        // one that could not be stored stays in the world (and its saves).
        try {
            world->disconnectPlayerCreature(controlledCreatureId);
        } catch (const std::exception& error) {
            DiagnosticLine("RemoteActionHandler", "processDisconnectRequestEvent", __LINE__)
                    .value("creature_id", controlledCreatureId)
                << "Error. The player creature could not be logged out; it stays in the world: " << error.what();
        }
    }
    EventHandler::addEvent(HexEvent::makeDisconnectEvent(connectionId));
}

std::string RemoteActionHandler::cleanName(const std::string& name) {
    if (!HexUtf8::isValid(name)) {
        return {};
    }
    std::vector<uint32_t> kept;
    for (uint32_t codePoint : HexUtf8::decode(name)) {
        if (HexUtf8::isShown(codePoint) && codePoint != U'/' && codePoint != U'\\') {
            kept.push_back(codePoint);
        }
    }
    std::size_t first = 0;
    while (first < kept.size() && kept[first] == U' ') {
        ++first;
    }
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first));
    if (kept.size() > MAX_NAME_CODE_POINTS) {
        kept.resize(MAX_NAME_CODE_POINTS);
    }
    while (!kept.empty() && kept.back() == U' ') {
        kept.pop_back();
    }
    std::string cleaned;
    for (uint32_t codePoint : kept) {
        const std::string encoded = HexUtf8::encode(codePoint);
        if (cleaned.size() + encoded.size() > HexCreatureMasterManager::MAX_NAME_BYTES) {
            break;
        }
        cleaned += encoded;
    }
    while (!cleaned.empty() && cleaned.back() == ' ') {
        cleaned.pop_back();
    }
    // Whatever is left is a name a save loads again, or none.
    return HexCreatureMasterManager::isAcceptableName(cleaned) ? cleaned : std::string();
}
