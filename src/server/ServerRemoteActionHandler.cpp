#include "server/ServerRemoteActionHandler.h"

#include "HexUtf8.h"
#include "control/RemoteCreatureHandler.h"
#include "events/HexEvent.h"
#include "network/ClientRequests.h"
#include "network/PeerRequestCheck.h"
#include "saving/UniqueIdText.h"

#include <string>

namespace {
// Refuses the request, saying which creature it spoke for and which one its
// connection controls.
[[noreturn]] void refuseRequest(const HexEvent& request, uint64_t controlledCreatureId, const std::string& reason) {
    std::string speaker = "no creature";
    if (request.hasField(HexEvent::CREATURE_ID)) {
        try {
            speaker = "creature " + std::to_string(request.getValue<uint64_t>(HexEvent::CREATURE_ID));
        } catch (const std::exception&) {
            speaker = "a malformed creature id";
        }
    }
    const std::string owner = controlledCreatureId == 0
                                  ? "a connection that controls no creature"
                                  : "the connection of creature " + std::to_string(controlledCreatureId);
    throw PeerRequestCheck::Refused("a request of type " + std::to_string(static_cast<uint32_t>(request.getType())) +
                                    " for " + speaker + " from " + owner + reason);
}

// The profile uid names the player's folder and proves who owns a stored
// creature: one that could name no folder is refused before anything is
// looked up or made for it. The uid itself is never repeated.
void requireProfileUid(const HexEvent& request) {
    if (!isUniqueIdText(request.getValue<std::string>(HexEvent::PROFILE_UID))) {
        throw PeerRequestCheck::Refused("a profile uid that is not " + std::to_string(UNIQUE_ID_LENGTH) +
                                        " letters a to z");
    }
}
} // namespace

ServerRemoteActionHandler::ServerRemoteActionHandler(HexWorld* world) : RemoteActionHandler(world) {}

void ServerRemoteActionHandler::processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    const ClientRequests::Row* row = ClientRequests::find(event->getType());
    if (row == nullptr) {
        refuse("processServerEvents", __LINE__, *event);
        return;
    }
    // Posts the request when it speaks for the connection's own creature.
    auto passOwn = [controlledCreatureId](std::unique_ptr<HexEvent> request) {
        if (!PeerRequestCheck::speaksForOwnCreature(*request, controlledCreatureId)) {
            refuseRequest(*request, controlledCreatureId, "");
        }
        forwardEvent(std::move(request));
    };
    switch (row->check) {
    case ClientRequests::Check::HANDSHAKE:
    case ClientRequests::Check::ANSWERED:
        // The connection takes these itself; one that reaches here is out of place.
        refuse("processServerEvents", __LINE__, *event);
        return;
    case ClientRequests::Check::OWN_CREATURE: passOwn(std::move(event)); return;
    case ClientRequests::Check::PEER_CHECKED:
        if (!PeerRequestCheck::speaksForOwnCreature(*event, controlledCreatureId)) {
            refuseRequest(*event, controlledCreatureId, "");
        }
        if (!row->mayPeerRequest(*event, controlledCreatureId)) {
            refuseRequest(*event, controlledCreatureId, ": its fields do not make a request a peer may send");
        }
        forwardEvent(std::move(event));
        return;
    case ClientRequests::Check::CHAT: {
        // What others are shown or have printed carries no control character.
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const std::string text = HexUtf8::keepShown(event->getValue<std::string>(HexEvent::TEXT));
        passOwn(HexEvent::makeChatMessageRequestEvent(creatureId, text));
        return;
    }
    case ClientRequests::Check::RENAME: {
        const std::string name = cleanName(event->getValue<std::string>(HexEvent::NAME));
        if (name.empty()) {
            return;
        }
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const auto targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
        passOwn(HexEvent::makeRenameCreatureRequestEvent(creatureId, targetId, name));
        return;
    }
    case ClientRequests::Check::PROFILE_SETUP:
        requireProfileUid(*event);
        forwardEvent(std::move(event));
        return;
    case ClientRequests::Check::CREATURE_CONTROL:
        processCreatureControlRequest(std::move(event), controlledCreatureId);
        return;
    case ClientRequests::Check::DISCONNECT:
        processDisconnectRequestEvent(std::move(event), controlledCreatureId);
        return;
    }
}

void ServerRemoteActionHandler::processCreatureControlRequest(std::unique_ptr<HexEvent> event,
                                                              uint64_t controlledCreatureId) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (creatureId != 0) {
        if (creatureId != controlledCreatureId) {
            refuseRequest(*event, controlledCreatureId, "");
        }
        forwardEvent(std::move(event));
        return;
    }
    if (controlledCreatureId != 0) {
        // The connection has its creature: this is its request again, sent
        // because the answer was lost on the way. Nothing new is made; the
        // request becomes one for the creature the connection controls, which
        // the log-in answers by telling the client that creature again.
        forwardEvent(HexEvent::makeCreatureControlRequestEvent(event->getValue<uint64_t>(HexEvent::CONNECTION_ID),
                                                               event->getValue<std::string>(HexEvent::PROFILE_UID),
                                                               controlledCreatureId, 0, ""));
        return;
    }
    requireProfileUid(*event);
    const auto creatureType = event->getValue<uint64_t>(HexEvent::CREATURE_TYPE);
    if (!RemoteCreatureHandler::isNewPlayerKind(creatureType)) {
        throw PeerRequestCheck::Refused("a new creature of type " + std::to_string(creatureType) +
                                        ", which the character creation offers no player");
    }
    event->getValue<std::string>(HexEvent::PASSWORD); // required, as the handler reads it
    // A creature is never made without a name others can see; the player's
    // creation window stays open for another.
    const std::string name = cleanName(event->getValue<std::string>(HexEvent::NAME));
    if (name.empty()) {
        throw PeerRequestCheck::Refused("a new creature whose name keeps no character that is shown");
    }
    forwardEvent(HexEvent::makeCreatureControlRequestEvent(event->getValue<uint64_t>(HexEvent::CONNECTION_ID),
                                                           event->getValue<std::string>(HexEvent::PROFILE_UID), 0,
                                                           creatureType, name));
}
