#include "network/ClientRequests.h"

#include "abilities/HexAbilityManager.h"
#include "behavior/HexCreaturePathMoveManager.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexActiveWeaponManager.h"
#include "events/HexEventCatalogue.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemUseHandler.h"
#include "terrain/HexTileLootManager.h"

#include <array>

namespace {
using E = HexEvent;
using Check = ClientRequests::Check;
using Row = ClientRequests::Row;

constexpr Row ROWS[] = {
    {E::VERSION_CHECK_REQUEST_EVENT, Check::HANDSHAKE, nullptr},
    // The log-in sequence and the client's heartbeat.
    {E::TICK_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::TERRAIN_SIZE_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::WORLD_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::PROFILE_SETUP_REQUEST_EVENT, Check::PROFILE_SETUP, nullptr},
    {E::CREATURE_CONTROL_REQUEST_EVENT, Check::CREATURE_CONTROL, nullptr},
    {E::DISCONNECT_REQUEST_EVENT, Check::DISCONNECT, nullptr},
    // The client's cache misses.
    {E::CREATURE_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::TILE_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::COLUMN_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::CONTAINER_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::ITEM_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::ABILITY_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::STRING_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::ATTACK_STAT_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::DICE_BONUS_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::BEHAVIOR_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    {E::GRAPHICS_INFO_REQUEST_EVENT, Check::ANSWERED, nullptr},
    // What the client lost on the way.
    {E::LOST_PACKETS_REQUEST_EVENT, Check::ANSWERED, nullptr},
    // What the player does with its own creature.
    {E::PAUSE_GAME_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CREATURE_MOVE_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CREATURE_ROTATE_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CREATURE_STOP_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CRAFT_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT, Check::OWN_CREATURE, nullptr},
    {E::CHAT_MESSAGE_REQUEST_EVENT, Check::CHAT, nullptr},
    {E::RENAME_CREATURE_REQUEST_EVENT, Check::RENAME, nullptr},
    {E::CREATURE_PATH_MOVE_REQUEST, Check::PEER_CHECKED, HexCreaturePathMoveManager::mayPeerRequestPathMove},
    {E::ITEM_DRAG_REQUEST_EVENT, Check::PEER_CHECKED, HexItemMovementHandler::mayPeerRequestDrag},
    {E::ITEM_DROP_REQUEST_EVENT, Check::PEER_CHECKED, HexItemMovementHandler::mayPeerRequestDrop},
    {E::ITEM_PICK_REQUEST_EVENT, Check::PEER_CHECKED, HexItemMovementHandler::mayPeerRequestPick},
    {E::ITEM_SWAP_REQUEST_EVENT, Check::PEER_CHECKED, HexItemMovementHandler::mayPeerRequestSwap},
    {E::ITEM_USE_REQUEST_EVENT, Check::PEER_CHECKED, HexItemUseHandler::mayPeerRequestItemUse},
    {E::OPEN_CONTAINER_REQUEST_EVENT, Check::PEER_CHECKED, HexItemUseHandler::mayPeerRequestOpenContainer},
    {E::TILE_USE_REQUEST_EVENT, Check::PEER_CHECKED, HexTileLootManager::mayPeerRequestTileUse},
    {E::TARGET_REQUEST_EVENT, Check::PEER_CHECKED, HexCombatHandler::mayPeerRequestTarget},
    {E::ABILITY_USE_REQUEST_EVENT, Check::PEER_CHECKED, HexAbilityManager::mayPeerRequestAbilityUse},
    {E::ACTIVE_WEAPON_REQUEST_EVENT, Check::PEER_CHECKED, HexActiveWeaponManager::mayPeerRequestActiveWeapon},
};

// Each row's place in ROWS by kind; ROW_COUNT where a kind has none.
constexpr std::size_t ROW_COUNT = std::size(ROWS);
constexpr std::array<std::size_t, E::NUM_EVENT_TYPES> makeIndex() {
    std::array<std::size_t, E::NUM_EVENT_TYPES> index{};
    index.fill(ROW_COUNT);
    for (std::size_t i = 0; i < ROW_COUNT; ++i) index[ROWS[i].type] = i;
    return index;
}
constexpr std::array<std::size_t, E::NUM_EVENT_TYPES> INDEX = makeIndex();

// The rows are the catalogue's TO_SERVER kinds, each once. That a peer check
// goes with exactly the PEER_CHECKED rows is checked by the tests at run
// time: whether a function's address is null is no constant expression where
// the compiler keeps null checks (-fno-delete-null-pointer-checks, which the
// undefined-behaviour sanitizer brings), so it cannot stand here.
constexpr bool agreesWithCatalogue() {
    std::size_t toServer = 0;
    for (const HexEventCatalogue::EventKindRow& kind : HexEventCatalogue::EVENT_KINDS) {
        if (kind.net != HexEventCatalogue::Net::TO_SERVER) continue;
        ++toServer;
        if (INDEX[kind.type] == ROW_COUNT) return false;
    }
    for (std::size_t i = 0; i < ROW_COUNT; ++i) {
        if (INDEX[ROWS[i].type] != i) return false; // a kind listed twice
    }
    return toServer == ROW_COUNT;
}
static_assert(agreesWithCatalogue(), "the client requests must be the catalogue's TO_SERVER kinds, once each");
} // namespace

std::span<const ClientRequests::Row> ClientRequests::rows() { return ROWS; }

const ClientRequests::Row* ClientRequests::find(HexEvent::EventType type) {
    const auto kind = static_cast<uint32_t>(type);
    if (kind >= E::NUM_EVENT_TYPES || INDEX[kind] == ROW_COUNT) {
        return nullptr;
    }
    return &ROWS[INDEX[kind]];
}
