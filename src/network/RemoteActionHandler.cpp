#include "network/RemoteActionHandler.h"

#include "Diagnostics.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbilityManager.h"
#include "behavior/HexCreaturePathMoveManager.h"
#include "control/RemoteCreatureHandler.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexActiveWeaponManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemUseHandler.h"
#include "network/PeerRequestCheck.h"
#include "terrain/HexTileLootManager.h"
#include "HexStringLibrary.h"
#include "abilities/HexAbility.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "saving/PlainPathComponent.h"
#include "saving/UniqueIdText.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <vector>

namespace {
void forwardEvent(std::unique_ptr<HexEvent> event) { EventHandler::addEvent(std::move(event)); }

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

// Posts the request when it speaks for the connection's own creature.
void processRequestEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    if (!PeerRequestCheck::speaksForOwnCreature(*event, controlledCreatureId)) {
        refuseRequest(*event, controlledCreatureId, "");
    }
    forwardEvent(std::move(event));
}

// Posts the request when the manager that handles it would take it from a peer.
void processCheckedRequest(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId,
                           bool (*mayPeerRequest)(const HexEvent&, uint64_t)) {
    if (!PeerRequestCheck::speaksForOwnCreature(*event, controlledCreatureId)) {
        refuseRequest(*event, controlledCreatureId, "");
    }
    if (!mayPeerRequest(*event, controlledCreatureId)) {
        refuseRequest(*event, controlledCreatureId, ": its fields do not make a request a peer may send");
    }
    forwardEvent(std::move(event));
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

// A new creature is one of the kind the creation window makes, under a name
// cleaned as a rename cleans it; control of an existing one only of the
// connection's own creature.
void processCreatureControlRequest(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (creatureId != 0) {
        if (creatureId != controlledCreatureId) {
            refuseRequest(*event, controlledCreatureId, "");
        }
        forwardEvent(std::move(event));
        return;
    }
    if (controlledCreatureId != 0) {
        return; // a repeat of its own request, sent before its creature's control arrived
    }
    requireProfileUid(*event);
    const auto creatureType = event->getValue<uint64_t>(HexEvent::CREATURE_TYPE);
    if (!RemoteCreatureHandler::isNewPlayerKind(creatureType)) {
        throw PeerRequestCheck::Refused("a new creature of type " + std::to_string(creatureType) +
                                        ", which the character creation offers no player");
    }
    event->getValue<std::string>(HexEvent::PASSWORD); // required, as the handler reads it
    forwardEvent(HexEvent::makeCreatureControlRequestEvent(
        event->getValue<uint64_t>(HexEvent::CONNECTION_ID), event->getValue<std::string>(HexEvent::PROFILE_UID), 0,
        creatureType, RemoteActionHandler::cleanName(event->getValue<std::string>(HexEvent::NAME))));
}

void processDisconnectRequestEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId, HexWorld* world) {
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

// A world name and uid from the server name folders on this machine: both
// are checked before either is taken.
void processWorldInfoEvent(std::unique_ptr<HexEvent> event, HexWorld* world) {
    const auto name = event->getValue<std::string>(HexEvent::WORLD_NAME);
    const auto uid = event->getValue<std::string>(HexEvent::WORLD_UID);
    requirePlainPathComponent("world name from the server", name);
    requireUniqueIdText("world uid from the server", uid);
    world->setName(name);
    world->setWorldUid(uid);
    forwardEvent(std::move(event));
}

void processAbilityInfo(std::unique_ptr<HexEvent> event, HexWorld* world) {
    const auto abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    const auto typeId = event->getValue<uint64_t>(HexEvent::ABILITY_TYPE_ID);
    const auto targetType = event->getValue<HexAbility::TargetType>(HexEvent::ABILITY_TARGET_TYPE);
    const auto delayGroup = event->getValue<HexAbility::DelayGroup>(HexEvent::ABILITY_DELAY_TYPE);
    const auto staminaCost = event->getValue<int32_t>(HexEvent::STAMINA_COST);
    const auto manaCosts = event->getValue<HexAbility::ManaCosts>(HexEvent::MANA_COSTS);
    const auto cooldown = event->getValue<uint32_t>(HexEvent::COOLDOWN);
    const auto iconId = event->getValue<uint64_t>(HexEvent::ICON_ID);
    const auto listId = event->getValue<uint64_t>(HexEvent::LIST_ID);
    const auto usable = event->getValue<bool>(HexEvent::USABLE_FROM_INVENTORY);
    const auto diceType = event->getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE);
    const auto diceMultiplier = event->getValue<int32_t>(HexEvent::DICE_MULTIPLIER);
    if (!world->isAbility(abilityId)) {
        auto ability = std::make_unique<HexAbility>(world, typeId, targetType, delayGroup, iconId, abilityId);
        ability->setPreferredTargetList(listId);
        ability->setStaminaCost(staminaCost);
        ability->setManaCosts(manaCosts);
        ability->setCooldown(cooldown);
        ability->setUseableFromInventory(usable);
        ability->setDiceType(diceType);
        ability->setDiceMultiplier(diceMultiplier);
        world->addAbility(std::move(ability));
    }
    forwardEvent(std::move(event));
}

void processContainerInfo(std::unique_ptr<HexEvent> event, HexWorld* world) {
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto slots = event->getValue<std::vector<uint64_t>>(HexEvent::CONTAINER_SLOTS);
    const auto types = event->getValue<std::vector<HexContainer::ContainerSlotType>>(HexEvent::CONTAINER_SLOTS_TYPES);
    if (slots.size() != types.size()) {
        DiagnosticLine("RemoteActionHandler", "processContainerInfo", __LINE__)
            << "Error. Container slots and slots_types size do not match " << "container_id" << ": " << containerId
            << ' ' << "container_size" << ": " << slots.size() << ' ' << "slots_types.size()" << ": "
            << types.size() << ' ';
        return;
    }
    HexContainerManager* containers = world->getContainerManager();
    const auto count = static_cast<int32_t>(slots.size());
    auto fill = [&](HexContainer* container) {
        for (int32_t slot = 0; slot < count; ++slot) {
            container->setSlotType(slot, types[static_cast<std::size_t>(slot)]);
            container->setItemOnSlot(slot, slots[static_cast<std::size_t>(slot)]);
        }
    };
    if (containers->isContainer(containerId) && containers->getContainer(containerId)->getNumSlots() == count) {
        fill(containers->getContainer(containerId));
    } else {
        auto container = std::make_unique<HexContainer>(containerId, count, world);
        fill(container.get());
        containers->replaceContainer(std::move(container));
    }
    forwardEvent(std::move(event));
}

void processStatEffectUpdate(const HexEvent& event, HexWorld* world) {
    const auto creatureId = event.getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto effectId = event.getValue<uint64_t>(HexEvent::EFFECT_ID);
    if (!world->isCreature(creatureId)) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    if (!event.hasField(HexEvent::STAT_EFFECT_TYPE)) {
        creature->removeStatEffect(effectId);
        return;
    }
    HexCreature::StatEffect effect;
    effect.type = event.getValue<HexCreature::StatEffectType>(HexEvent::STAT_EFFECT_TYPE);
    effect.property = event.getValue<HexCreature::Property>(HexEvent::STAT_EFFECT_PROPERTY);
    effect.value = event.getValue<int32_t>(HexEvent::STAT_EFFECT_VALUE);
    effect.iconId = event.hasField(HexEvent::ICON_ID) ? event.getValue<uint64_t>(HexEvent::ICON_ID) : 0;
    if (event.hasField(HexEvent::END_TICK)) {
        effect.startTick = event.getValue<uint32_t>(HexEvent::START_TICK);
        effect.endTick = event.getValue<uint32_t>(HexEvent::END_TICK);
    }
    creature->addStatEffect(effectId, effect);
    if (event.hasField(HexEvent::DESCRIPTION)) {
        if (HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
            descriptions->addDescription(effectId, event.getValue<std::string>(HexEvent::DESCRIPTION));
        }
    }
}

// The server events that a client applies to its copy of the world.
bool changesClientWorld(HexEvent::EventType type) {
    switch (type) {
    case HexEvent::TERRAIN_SIZE_EVENT:
    case HexEvent::CREATURE_START_MOVE_EVENT:
    case HexEvent::CREATURE_UPDATE_POS_EVENT:
    case HexEvent::CREATURE_INFO_EVENT:
    case HexEvent::CREATURE_ABILITY_INFO_EVENT:
    case HexEvent::CREATURE_CREATED_EVENT:
    case HexEvent::CREATURE_REMOVED_EVENT:
    case HexEvent::CREATURE_DESTROYED_EVENT:
    case HexEvent::CREATURE_OUT_OF_RANGE_EVENT:
    case HexEvent::WORLD_INFO_EVENT:
    case HexEvent::TILE_INFO_EVENT:
    case HexEvent::TILE_ITEMS_EVENT:
    case HexEvent::COLUMN_INFO_EVENT:
    case HexEvent::ITEM_INFO_EVENT:
    case HexEvent::ITEM_ABILITY_INFO_EVENT:
    case HexEvent::ITEM_PLACED_EVENT:
    case HexEvent::ITEM_REMOVED_EVENT:
    case HexEvent::CONTAINER_INFO_EVENT:
    case HexEvent::CONTAINER_UPDATE_EVENT:
    case HexEvent::TARGET_SET_EVENT:
    case HexEvent::DEATH_EVENT:
    case HexEvent::ABILITY_INFO_EVENT:
    case HexEvent::STAT_EFFECT_UPDATE_EVENT:
    case HexEvent::ATTACK_STAT_EVENT:
        return true;
    default:
        return false;
    }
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
    case HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT:
    case HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT:
    case HexEvent::PAUSE_GAME_REQUEST_EVENT:
        processRequestEvent(std::move(event), controlledCreatureId);
        return;
    case HexEvent::CHAT_MESSAGE_REQUEST_EVENT: {
        // What others are shown or have printed carries no control character.
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const std::string text = HexUtf8::keepShown(event->getValue<std::string>(HexEvent::TEXT));
        processRequestEvent(HexEvent::makeChatMessageRequestEvent(creatureId, text), controlledCreatureId);
        return;
    }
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
        requireProfileUid(*event);
        forwardEvent(std::move(event));
        return;
    case HexEvent::CREATURE_CONTROL_REQUEST_EVENT:
        processCreatureControlRequest(std::move(event), controlledCreatureId);
        return;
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
    TickHandler* clock = TickHandler::getInstance();
    if (world == nullptr && changesClientWorld(event->getType())) {
        refuse("processClientEvents", __LINE__, *event);
        return;
    }
    switch (event->getType()) {
    case HexEvent::TICK_EVENT: {
        const auto tick = event->getValue<uint32_t>(HexEvent::TICK);
        const auto paused = event->getValue<bool>(HexEvent::PAUSED);
        if (paused) {
            clock->pauseTicking();
            clock->syncToTick(tick);
        } else {
            clock->syncToTick(tick);
            clock->resumeTicking();
        }
        return;
    }
    case HexEvent::TERRAIN_SIZE_EVENT: {
        // The size builds the client's grid: a server's claim beyond what any
        // world may hold is refused rather than allocated.
        const auto size = event->getValue<int32_t>(HexEvent::SIZE);
        if (size <= 0 || size > HexTerrain::MAX_SIZE) {
            DiagnosticLine("RemoteActionHandler", "processClientEvents", __LINE__)
                << "Error. Refused terrain size " << size << " from the server (1 to " << HexTerrain::MAX_SIZE << ")";
            return;
        }
        world->getTerrain()->setSize(size);
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::CREATURE_START_MOVE_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const auto pos = event->getValue<HexCoord>(HexEvent::POS);
        const auto targetPos = event->getValue<HexCoord>(HexEvent::TARGET_POS);
        const auto startTick = event->getValue<uint32_t>(HexEvent::START_TICK);
        const auto endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
        if (clock->getTick() < startTick) {
            clock->syncToTick(startTick);
        }
        world->setCreature(creatureId, pos, targetPos, startTick, endTick);
        return;
    }
    case HexEvent::CREATURE_UPDATE_POS_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const HexCreature* creature = world->getCreature(creatureId);
        const auto pos = event->getValue<HexCoord>(HexEvent::POS);
        if (creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1 &&
            creature->getTargetPos() == pos) {
            return; // the local step already leads there
        }
        // A creature the server put down without a step (the console's
        // teleport, a respawn, a summoned minion) has no local step that
        // brings it there: it is placed, which announces the move on this bus
        // from the cell where this copy of the world holds it.
        if (world->isCreature(creatureId) && creature->getPos() != pos) {
            world->setCreature(creatureId, pos);
            return;
        }
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::CREATURE_INFO_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const auto pos = event->getValue<HexCoord>(HexEvent::POS);
        const auto properties = event->getValue<HexCreature::Properties>(HexEvent::CREATURE_PROPERTIES);
        if (creatureId == 0 || creatureId == HexCreature::INVALID_CREATURE_ID) {
            return; // no creature of this world can carry these ids
        }
        if (world->isCreature(creatureId)) {
            world->updateCreature(creatureId, properties);
        } else {
            world->addCreature(std::make_unique<HexCreature>(creatureId, properties));
        }
        world->setCreature(creatureId, pos);
        return;
    }
    case HexEvent::CREATURE_ABILITY_INFO_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const auto abilities = event->getValue<std::vector<uint64_t>>(HexEvent::ABILITY_LIST);
        if (world->isCreature(creatureId)) {
            world->getCreature(creatureId)->setAllAbilities(abilities);
        }
        return;
    }
    case HexEvent::CREATURE_CREATED_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        if (!world->isCreature(creatureId)) {
            EventHandler::addEvent(HexEvent::makeCreatureInfoRequestEvent(creatureId));
        }
        return;
    }
    case HexEvent::CREATURE_REMOVED_EVENT:
        world->removeCreatureFromTerrain(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        return;
    case HexEvent::CREATURE_DESTROYED_EVENT:
        world->removeCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        return;
    case HexEvent::CREATURE_OUT_OF_RANGE_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        if (world->isCreature(creatureId)) {
            world->removeCreatureFromTerrain(creatureId);
            world->getCreature(creatureId)->cancelMove();
        }
        return;
    }
    case HexEvent::DISCONNECT_REQUEST_EVENT:
        processDisconnectRequestEvent(std::move(event), controlledCreatureId, world);
        return;
    case HexEvent::WORLD_INFO_EVENT:
        processWorldInfoEvent(std::move(event), world);
        return;
    case HexEvent::TILE_INFO_EVENT: {
        const auto pos = event->getValue<HexCoord>(HexEvent::POS);
        world->getTerrain()->updateTile(pos, event->getValue<HexColumn::TileState>(HexEvent::TILE_STATE));
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::TILE_ITEMS_EVENT: {
        const auto pos = event->getValue<HexCoord>(HexEvent::POS);
        world->getTerrain()->setTileItems(pos, event->getValue<std::vector<uint64_t>>(HexEvent::ITEM_LIST));
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::COLUMN_INFO_EVENT: {
        const auto column = event->getValue<HexCoord2d>(HexEvent::POS2D);
        const auto state = event->getValue<HexColumn::TilesState>(HexEvent::COLUMN_TILES_STATE);
        // Both terrain operations ignore a column off the grid.
        world->getTerrain()->updateColumn(column, state);
        world->getTerrain()->clearCreaturesAndItemsOnColumn(column);
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::ITEM_INFO_EVENT: {
        const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
        const auto properties = event->getValue<HexItem::Properties>(HexEvent::ITEM_PROPERTIES);
        if (itemId == 0 || itemId == HexItem::INVALID_ITEM_ID) {
            return;
        }
        if (world->isItem(itemId)) {
            world->updateItem(itemId, properties);
        } else {
            world->addItem(std::make_unique<HexItem>(itemId, properties));
        }
        HexItem* item = world->getItem(itemId);
        if (event->hasField(HexEvent::POS)) {
            item->setPos(event->getValue<HexCoord>(HexEvent::POS));
        } else {
            item->setPos(event->getValue<uint64_t>(HexEvent::CONTAINER_ID),
                         event->getValue<int32_t>(HexEvent::CONTAINER_INDEX));
        }
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::ITEM_ABILITY_INFO_EVENT: {
        const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
        const auto abilities = event->getValue<std::vector<uint64_t>>(HexEvent::ABILITY_LIST);
        if (world->isItem(itemId)) {
            world->getItem(itemId)->setAllAbilities(abilities);
        }
        // A look-up of an ability this client lacks asks the server for it.
        for (uint64_t abilityId : abilities) {
            world->getAbility(abilityId);
        }
        forwardEvent(std::move(event));
        return;
    }
    case HexEvent::ITEM_PLACED_EVENT:
        world->getItemMovementHandler()->addItemToPos(event->getValue<uint64_t>(HexEvent::ITEM_ID),
                                                      event->getValue<HexCoord>(HexEvent::POS));
        return;
    case HexEvent::ITEM_REMOVED_EVENT: {
        const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
        const auto pos = event->getValue<HexCoord>(HexEvent::POS);
        if (world->getTerrain()->getTile(pos).getProperty(HexTile::VALID) == 1) {
            world->getTerrain()->removeItemFromTile(pos, itemId);
        }
        return;
    }
    case HexEvent::CONTAINER_INFO_EVENT:
        processContainerInfo(std::move(event), world);
        return;
    case HexEvent::CONTAINER_UPDATE_EVENT: {
        const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
        const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
        const auto slot = event->getValue<int32_t>(HexEvent::CONTAINER_INDEX);
        if (itemId == 0) {
            // An item left the slot (its new place comes in an event of its
            // own): the slot empties, or the client would keep showing it there.
            world->getContainerManager()->getContainer(containerId)->setItemOnSlot(slot, 0);
            return;
        }
        if (world->getItemMovementHandler()->addItemToContainer(itemId, containerId, slot)) {
            return;
        }
        // An item this client does not hold yet (a split stack, a crafted
        // product) takes its slot at once, its look-up asking the server for
        // it; otherwise the windows would never show the new item.
        if (!world->isItem(itemId)) {
            world->getContainerManager()->getContainer(containerId)->setItemOnSlot(slot, itemId);
            world->getItem(itemId);
        }
        return;
    }
    case HexEvent::TARGET_SET_EVENT:
        world->setCreatureTarget(event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                                 event->getValue<uint64_t>(HexEvent::TARGET_ID));
        return;
    case HexEvent::DEATH_EVENT:
        world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID))->kill();
        return;
    case HexEvent::ABILITY_INFO_EVENT:
        processAbilityInfo(std::move(event), world);
        return;
    case HexEvent::STAT_EFFECT_UPDATE_EVENT:
        processStatEffectUpdate(*event, world);
        return;
    case HexEvent::STRING_INFO_EVENT:
        HexStringLibrary::getInstance()->addString(event->getValue<std::string>(HexEvent::TEXT),
                                                   event->getValue<uint64_t>(HexEvent::STRING_ID));
        return;
    case HexEvent::ATTACK_STAT_EVENT: {
        const HexDiceRoll roll = HexDiceRoll::parse(event->getValue<std::string>(HexEvent::DICE_ROLL_STRING));
        world->getDiceRollManager()->registerRoll(event->getValue<uint64_t>(HexEvent::ATTACK_STAT_ID), roll);
        return;
    }
    case HexEvent::DICE_BONUS_INFO_EVENT: {
        const auto bonusId = event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID);
        const HexDiceRoll roll = HexDiceRoll::parse(event->getValue<std::string>(HexEvent::DICE_ROLL_STRING));
        HexDiceBonusLibrary::Conditions conditions =
            HexDiceBonusLibrary::parseConditions(event->getValue<std::string>(HexEvent::DICE_BONUS_CONDITIONS));
        HexDiceBonusLibrary::getInstance()->registerDiceBonus(bonusId, roll, std::move(conditions));
        return;
    }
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
    case HexEvent::INFO_MESSAGE_EVENT:
    case HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT:
    case HexEvent::PAUSE_GAME_EVENT:
    case HexEvent::OPEN_BOOK_EVENT:
    case HexEvent::OPEN_RULER_EVENT:
        forwardEvent(std::move(event));
        return;
    case HexEvent::CHAT_MESSAGE_EVENT: {
        // Whatever the server relays, this terminal and window get no control character.
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        const std::string text = HexUtf8::keepShown(event->getValue<std::string>(HexEvent::TEXT));
        forwardEvent(HexEvent::makeChatMessageEvent(creatureId, text));
        return;
    }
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
