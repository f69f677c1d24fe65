#include "network/RemoteActionHandler.h"

#include "Diagnostics.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbilityManager.h"
#include "behavior/HexCreaturePathMoveManager.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexActiveWeaponManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemUseHandler.h"
#include "network/PeerRequestCheck.h"
#include "terrain/HexTileLootManager.h"

#include <vector>

namespace {
void forwardEvent(std::unique_ptr<HexEvent> event) { EventHandler::addEvent(std::move(event)); }

// Posts the request when it speaks for the connection's own creature.
void processRequestEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    if (PeerRequestCheck::speaksForOwnCreature(*event, controlledCreatureId)) {
        forwardEvent(std::move(event));
    }
}

// Posts the request when the manager that handles it would take it from a peer.
void processCheckedRequest(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId,
                           bool (*mayPeerRequest)(const HexEvent&, uint64_t)) {
    if (mayPeerRequest(*event, controlledCreatureId)) {
        forwardEvent(std::move(event));
    }
}

void processDisconnectRequestEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId, HexWorld* world) {
    if (controlledCreatureId != 0 && world != nullptr && world->isServer()) {
        world->disconnectPlayerCreature(controlledCreatureId);
    }
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    EventHandler::addEvent(HexEvent::makeDisconnectEvent(connectionId));
}

void refuse(const char* function, int line, const HexEvent& event) {
    DiagnosticLine("RemoteActionHandler", function, line)
        << "RemoteActionHandler cannot handle event " << static_cast<uint32_t>(event.getType());
}
} // namespace

RemoteActionHandler::RemoteActionHandler(HexWorld* world)
    : world(world), server(world != nullptr && world->isServer()) {}

RemoteActionHandler::~RemoteActionHandler() = default;

void RemoteActionHandler::processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    if (server) {
        processServerEvents(std::move(event), controlledCreatureId);
    } else {
        processClientEvents(std::move(event), controlledCreatureId);
    }
}

void RemoteActionHandler::processServerEvents(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    switch (event->getType()) {
    case HexEvent::CREATURE_MOVE_REQUEST_EVENT:
    case HexEvent::CREATURE_ROTATE_REQUEST_EVENT:
    case HexEvent::CREATURE_STOP_REQUEST_EVENT:
    case HexEvent::CRAFT_REQUEST_EVENT:
    case HexEvent::CHAT_MESSAGE_REQUEST_EVENT:
    case HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT:
    case HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT:
    case HexEvent::PAUSE_GAME_REQUEST_EVENT:
        processRequestEvent(std::move(event), controlledCreatureId);
        return;
    case HexEvent::CREATURE_PATH_MOVE_REQUEST:
        processCheckedRequest(std::move(event), controlledCreatureId, HexCreaturePathMoveManager::mayPeerRequestPathMove);
        return;
    case HexEvent::ITEM_DRAG_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexItemMovementHandler::mayPeerRequestDrag);
        return;
    case HexEvent::ITEM_DROP_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexItemMovementHandler::mayPeerRequestDrop);
        return;
    case HexEvent::ITEM_PICK_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexItemMovementHandler::mayPeerRequestPick);
        return;
    case HexEvent::ITEM_SWAP_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexItemMovementHandler::mayPeerRequestSwap);
        return;
    case HexEvent::ITEM_USE_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexItemUseHandler::mayPeerRequestItemUse);
        return;
    case HexEvent::OPEN_CONTAINER_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexItemUseHandler::mayPeerRequestOpenContainer);
        return;
    case HexEvent::TILE_USE_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexTileLootManager::mayPeerRequestTileUse);
        return;
    case HexEvent::TARGET_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexCombatHandler::mayPeerRequestTarget);
        return;
    case HexEvent::ABILITY_USE_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexAbilityManager::mayPeerRequestAbilityUse);
        return;
    case HexEvent::ACTIVE_WEAPON_REQUEST_EVENT:
        processCheckedRequest(std::move(event), controlledCreatureId, HexActiveWeaponManager::mayPeerRequestActiveWeapon);
        return;
    case HexEvent::PROFILE_SETUP_REQUEST_EVENT:
        forwardEvent(std::move(event));
        return;
    case HexEvent::CREATURE_CONTROL_REQUEST_EVENT: {
        // A new creature while the connection has none, or its own one again.
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        if (creatureId == 0 ? controlledCreatureId == 0 : creatureId == controlledCreatureId) {
            forwardEvent(std::move(event));
        }
        return;
    }
    case HexEvent::DISCONNECT_REQUEST_EVENT:
        processDisconnectRequestEvent(std::move(event), controlledCreatureId, world);
        return;
    case HexEvent::RENAME_CREATURE_REQUEST_EVENT: {
        const std::string name = cleanName(event->getValue<std::string>(HexEvent::NAME));
        if (name.empty()) {
            return;
        }
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const auto targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
        processRequestEvent(HexEvent::makeRenameCreatureRequestEvent(creatureId, targetId, name), controlledCreatureId);
        return;
    }
    default:
        refuse("processServerEvents", __LINE__, *event);
        return;
    }
}

void RemoteActionHandler::processClientEvents(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    switch (event->getType()) {
    case HexEvent::TICK_EVENT: {
        const auto tick = event->getValue<uint32_t>(HexEvent::TICK);
        const auto paused = event->getValue<bool>(HexEvent::PAUSED);
        TickHandler* clock = TickHandler::getInstance();
        if (paused) {
            clock->pauseTicking();
            clock->syncToTick(tick);
        } else {
            clock->syncToTick(tick);
            clock->resumeTicking();
        }
        return;
    }
    case HexEvent::DISCONNECT_REQUEST_EVENT:
        processDisconnectRequestEvent(std::move(event), controlledCreatureId, world);
        return;
    case HexEvent::CREATURE_SETUP_REQUEST_EVENT:
    case HexEvent::CREATURE_CONTROL_EVENT:
    case HexEvent::DISCONNECT_EVENT:
    case HexEvent::ITEM_DELETED_EVENT:
    case HexEvent::OPEN_CONTAINER_EVENT:
    case HexEvent::CONTAINER_DELETED_EVENT:
    case HexEvent::INVENTORY_UPDATE_EVENT:
    case HexEvent::CREATURE_MASTER_CHANGED_EVENT:
    case HexEvent::ATTACK_START_EVENT:
    case HexEvent::DEFENSE_EVENT:
    case HexEvent::DAMAGE_EVENT:
    case HexEvent::REWARD_EXPERIENCE_EVENT:
    case HexEvent::ABILITY_USE_EVENT:
    case HexEvent::ABILITY_STATE_EVENT:
    case HexEvent::VISUAL_EFFECT_PROJECTILE_EVENT:
    case HexEvent::TRIGGER_EFFECT_EVENT:
    case HexEvent::EXPERIENCE_STAT_SCORE_EVENT:
    case HexEvent::BEHAVIOR_INFO_EVENT:
    case HexEvent::OPEN_CRAFTING_EVENT:
    case HexEvent::CHAT_MESSAGE_EVENT:
    case HexEvent::INFO_MESSAGE_EVENT:
    case HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT:
    case HexEvent::PAUSE_GAME_EVENT:
    case HexEvent::OPEN_BOOK_EVENT:
    case HexEvent::OPEN_RULER_EVENT:
        forwardEvent(std::move(event));
        return;
    default:
        refuse("processClientEvents", __LINE__, *event);
        return;
    }
}

std::string RemoteActionHandler::cleanName(const std::string& name) {
    if (!HexUtf8::isValid(name)) {
        return {};
    }
    std::vector<uint32_t> kept;
    for (uint32_t codePoint : HexUtf8::decode(name)) {
        if (HexUtf8::isPrintable(codePoint)) {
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
        cleaned += HexUtf8::encode(codePoint);
    }
    return cleaned;
}
