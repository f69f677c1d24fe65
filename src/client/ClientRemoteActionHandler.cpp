#include "client/ClientRemoteActionHandler.h"

#include "Diagnostics.h"
#include "HexStringLibrary.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "TickSyncLimit.h"
#include "abilities/HexAbility.h"
#include "combat/HexCombatHandler.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"
#include "network/MirroredCreatureRecords.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "saving/PlainPathComponent.h"
#include "saving/UniqueIdText.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

using Self = ClientRemoteActionHandler;

const ClientRemoteActionHandler::Entry* ClientRemoteActionHandler::handlerTable() {
    static const std::array<Entry, HexEvent::NUM_EVENT_TYPES> table = [] {
        std::array<Entry, HexEvent::NUM_EVENT_TYPES> entries{};
        auto onWorld = [&](HexEvent::EventType type, Handler handler) { entries[type] = {handler, true}; };
        auto anyway = [&](HexEvent::EventType type, Handler handler) { entries[type] = {handler, false}; };
        anyway(HexEvent::TICK_EVENT, &Self::applyTick);
        onWorld(HexEvent::TERRAIN_SIZE_EVENT, &Self::applyTerrainSize);
        onWorld(HexEvent::CREATURE_START_MOVE_EVENT, &Self::applyCreatureStartMove);
        onWorld(HexEvent::CREATURE_UPDATE_POS_EVENT, &Self::applyCreatureUpdatePos);
        onWorld(HexEvent::CREATURE_INFO_EVENT, &Self::applyCreatureInfo);
        onWorld(HexEvent::CREATURE_ABILITY_INFO_EVENT, &Self::applyCreatureAbilityInfo);
        onWorld(HexEvent::CREATURE_CREATED_EVENT, &Self::applyCreatureCreated);
        onWorld(HexEvent::CREATURE_REMOVED_EVENT, &Self::applyCreatureRemoved);
        onWorld(HexEvent::CREATURE_DESTROYED_EVENT, &Self::applyCreatureDestroyed);
        onWorld(HexEvent::CREATURE_OUT_OF_RANGE_EVENT, &Self::applyCreatureOutOfRange);
        anyway(HexEvent::DISCONNECT_REQUEST_EVENT, &Self::applyDisconnectRequest);
        onWorld(HexEvent::WORLD_INFO_EVENT, &Self::applyWorldInfo);
        onWorld(HexEvent::TILE_INFO_EVENT, &Self::applyTileInfo);
        onWorld(HexEvent::TILE_ITEMS_EVENT, &Self::applyTileItems);
        onWorld(HexEvent::COLUMN_INFO_EVENT, &Self::applyColumnInfo);
        onWorld(HexEvent::ITEM_INFO_EVENT, &Self::applyItemInfo);
        onWorld(HexEvent::ITEM_ABILITY_INFO_EVENT, &Self::applyItemAbilityInfo);
        onWorld(HexEvent::ITEM_PLACED_EVENT, &Self::applyItemPlaced);
        onWorld(HexEvent::ITEM_REMOVED_EVENT, &Self::applyItemRemoved);
        onWorld(HexEvent::CONTAINER_INFO_EVENT, &Self::applyContainerInfo);
        onWorld(HexEvent::CONTAINER_UPDATE_EVENT, &Self::applyContainerUpdate);
        onWorld(HexEvent::TARGET_SET_EVENT, &Self::applyTargetSet);
        onWorld(HexEvent::DEATH_EVENT, &Self::applyDeath);
        onWorld(HexEvent::ABILITY_INFO_EVENT, &Self::applyAbilityInfo);
        onWorld(HexEvent::STAT_EFFECT_UPDATE_EVENT, &Self::applyStatEffectUpdate);
        anyway(HexEvent::STRING_INFO_EVENT, &Self::applyStringInfo);
        onWorld(HexEvent::ATTACK_STAT_EVENT, &Self::applyAttackStat);
        anyway(HexEvent::DICE_BONUS_INFO_EVENT, &Self::applyDiceBonusInfo);
        anyway(HexEvent::CHAT_MESSAGE_EVENT, &Self::applyChatMessage);
        for (HexEvent::EventType type : {HexEvent::CREATURE_SETUP_REQUEST_EVENT,
                                         HexEvent::CREATURE_CONTROL_EVENT,
                                         HexEvent::DISCONNECT_EVENT,
                                         HexEvent::ITEM_DELETED_EVENT,
                                         HexEvent::OPEN_CONTAINER_EVENT,
                                         HexEvent::CONTAINER_DELETED_EVENT,
                                         HexEvent::INVENTORY_UPDATE_EVENT,
                                         HexEvent::CREATURE_MASTER_CHANGED_EVENT,
                                         HexEvent::ATTACK_START_EVENT,
                                         HexEvent::DEFENSE_EVENT,
                                         HexEvent::DAMAGE_EVENT,
                                         HexEvent::REWARD_EXPERIENCE_EVENT,
                                         HexEvent::ABILITY_USE_EVENT,
                                         HexEvent::ABILITY_STATE_EVENT,
                                         HexEvent::VISUAL_EFFECT_PROJECTILE_EVENT,
                                         HexEvent::TRIGGER_EFFECT_EVENT,
                                         HexEvent::EXPERIENCE_STAT_SCORE_EVENT,
                                         HexEvent::BEHAVIOR_INFO_EVENT,
                                         HexEvent::OPEN_CRAFTING_EVENT,
                                         HexEvent::INFO_MESSAGE_EVENT,
                                         HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT,
                                         HexEvent::PAUSE_GAME_EVENT,
                                         HexEvent::OPEN_BOOK_EVENT,
                                         HexEvent::OPEN_RULER_EVENT}) {
            anyway(type, &Self::forward);
        }
        return entries;
    }();
    return table.data();
}

ClientRemoteActionHandler::ClientRemoteActionHandler(HexWorld* world) : RemoteActionHandler(world) {
    if (world != nullptr) {
        offTerrainSubscription = EventHandler::subscribeToEvent(
            HexEvent::CREATURE_OUT_OF_RANGE_EVENT, [this](HexEvent* event) { processOffTerrainEvent(event); },
            subscriptionLabel());
    }
}

ClientRemoteActionHandler::~ClientRemoteActionHandler() = default;

bool ClientRemoteActionHandler::handles(uint32_t type) {
    return type < HexEvent::NUM_EVENT_TYPES && handlerTable()[type].handler != nullptr;
}

void ClientRemoteActionHandler::processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    const auto type = static_cast<uint32_t>(event->getType());
    if (!handles(type)) {
        refuse("processClientEvents", __LINE__, *event);
        return;
    }
    const Entry& entry = handlerTable()[type];
    if (entry.changesWorld && getWorld() == nullptr) {
        refuse("processClientEvents", __LINE__, *event);
        return;
    }
    (this->*entry.handler)(std::move(event), controlledCreatureId);
}

void ClientRemoteActionHandler::forward(std::unique_ptr<HexEvent> event, uint64_t) { forwardEvent(std::move(event)); }

namespace {
// Runs the tick callbacks of a creature's step that the clock passed without
// announcing them: a step that arrived after its halfway or end tick (a
// client whose clock runs ahead of its server's), or one under way when the
// clock jumped to the server's. Without them the creature would stay in its
// start cell, stepping for good, and the next step, which starts from the
// target cell, would leave it listed on the start cell's tile. A tick equal
// to now counts as passed: a one-shot made for the current tick runs at
// once, and a jump never announces the tick it lands on.
void runPassedStepTicks(HexCreature* creature, uint32_t now) {
    constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
    const auto stepping = [&] {
        // A dead creature keeps its move state but no step: it stays where it fell.
        return creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) == 1 &&
               creature->getProperty(HexCreature::ALIVE, EFFECTIVE) == 1;
    };
    const auto passed = [now](uint32_t tick) { return static_cast<int32_t>(now - tick) >= 0; };
    if (stepping() && passed(creature->getMoveHalfwayTick()) && creature->getPos() != creature->getTargetPos()) {
        creature->processTickEvent(HexEvent::makeTickEvent(creature->getMoveHalfwayTick()).get());
    }
    if (stepping() && passed(creature->getMoveEndTick())) {
        creature->processTickEvent(HexEvent::makeTickEvent(creature->getMoveEndTick()).get());
    }
}
} // namespace

void ClientRemoteActionHandler::syncClock(uint32_t tick) {
    TickHandler* clock = TickHandler::getInstance();
    const uint32_t before = clock->getTick();
    clock->syncToTick(tick);
    const uint32_t now = clock->getTick();
    if (static_cast<int32_t>(now - before) < static_cast<int32_t>(MAX_ANNOUNCED_TICK_SKIP)) {
        return;
    }
    // The clock jumped without announcing the ticks between: every step
    // under way missed its callbacks.
    std::vector<HexCreature*> stepping;
    for (const auto& [id, creature] : getWorld()->getAllCreatures()) {
        if (creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
            stepping.push_back(creature.get());
        }
    }
    for (HexCreature* creature : stepping) {
        runPassedStepTicks(creature, now);
    }
}

void ClientRemoteActionHandler::stepBackToServerClock(uint32_t serverTick, uint32_t mine) {
    // This clock ran ahead of the server's until the pause came (late, when
    // the news of it was lost): a step whose halfway tick it passed in
    // between carried the creature into its target cell here, while on the
    // paused server it still stands in its start cell, and would for as long
    // as the pause lasts. It stands there here too; when the server's step
    // reaches its halfway after the pause, its position news brings it on.
    const auto inBetween = [&](uint32_t tick) {
        return static_cast<int32_t>(tick - serverTick) > 0 && static_cast<int32_t>(mine - tick) >= 0;
    };
    std::vector<std::pair<uint64_t, HexCoord>> back;
    for (const auto& [id, creature] : getWorld()->getAllCreatures()) {
        if (creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1 &&
            inBetween(creature->getMoveHalfwayTick()) && creature->getPos() == creature->getTargetPos() &&
            creature->getStartPos() != creature->getTargetPos()) {
            back.emplace_back(id, creature->getStartPos());
        }
    }
    for (const auto& [id, start] : back) {
        getWorld()->setCreature(id, start);
    }
}

void ClientRemoteActionHandler::applyTick(std::unique_ptr<HexEvent> event, uint64_t) {
    TickHandler* clock = TickHandler::getInstance();
    const auto tick = event->getValue<uint32_t>(HexEvent::TICK);
    const auto paused = event->getValue<bool>(HexEvent::PAUSED);
    if (paused) {
        clock->pauseTicking();
        const uint32_t mine = clock->getTick();
        syncClock(tick);
        if (static_cast<int32_t>(mine - tick) > 0) {
            stepBackToServerClock(tick, mine);
        }
    } else {
        syncClock(tick);
        clock->resumeTicking();
    }
}

void ClientRemoteActionHandler::applyTerrainSize(std::unique_ptr<HexEvent> event, uint64_t) {
    // The size builds the client's grid: a server's claim beyond what any
    // world may hold is refused rather than allocated.
    const auto size = event->getValue<int32_t>(HexEvent::SIZE);
    if (size <= 0 || size > HexTerrain::MAX_SIZE) {
        DiagnosticLine("RemoteActionHandler", "processClientEvents", __LINE__)
            << "Error. Refused terrain size " << size << " from the server (1 to " << HexTerrain::MAX_SIZE << ")";
        return;
    }
    HexTerrain* terrain = getWorld()->getTerrain();
    // The answer to a request that is asked again until it comes, so it may
    // come twice, and late behind the columns it should have preceded. The
    // size the copy has already is kept as it is: a rebuild would destroy
    // every column received so far, which nothing asks for again.
    if (terrain->getSize() != HexCoord2d(size, size)) {
        // Another size destroys every column. The creatures they listed are
        // taken off the terrain first (they stay known, as a creature out of
        // range does), so that no step of theirs lists them again on a column
        // the server has not described yet; the terrain loader, told of the
        // rebuild by this event, asks for the area again, and each column's
        // answer brings back what stands and lies on it.
        std::vector<uint64_t> listed;
        const HexCoord2d old = terrain->getSize();
        for (int32_t q = 0; q < old.q; ++q) {
            for (int32_t r = 0; r < old.r; ++r) {
                const std::set<uint64_t>& standing = terrain->getCreaturesOnColumn(HexCoord2d(q, r));
                listed.insert(listed.end(), standing.begin(), standing.end());
            }
        }
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        for (uint64_t creatureId : listed) {
            takeOffTerrain(creatureId);
        }
        terrain->setSize(size);
    }
    forwardEvent(std::move(event));
}

void ClientRemoteActionHandler::applyCreatureStartMove(std::unique_ptr<HexEvent> event, uint64_t) {
    TickHandler* clock = TickHandler::getInstance();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto targetPos = event->getValue<HexCoord>(HexEvent::TARGET_POS);
    const auto startTick = event->getValue<uint32_t>(HexEvent::START_TICK);
    const auto endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    if (clock->getTick() < startTick) {
        syncClock(startTick);
    }
    HexWorld* world = getWorld();
    if (world->isCreature(creatureId) && world->getCreature(creatureId)->getPos() != pos) {
        // A step puts the creature in its start cell without a position
        // event: this copy held it elsewhere (news of it came late or not at
        // all), so it is placed first, and the tiles follow it there.
        world->getCreature(creatureId)->cancelMove();
        world->setCreature(creatureId, pos);
    }
    world->setCreature(creatureId, pos, targetPos, startTick, endTick);
    if (world->isCreature(creatureId)) {
        runPassedStepTicks(world->getCreature(creatureId), clock->getTick());
    }
    // The server sends no record when a step turns a creature: the step
    // itself says which way it faces.
    if (const auto facing = MirroredCreatureRecords::stepFacing(pos, targetPos);
        facing && world->isCreature(creatureId)) {
        HexCreature* creature = world->getCreature(creatureId);
        if (creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES) != *facing) {
            creature->setProperty(HexCreature::ORIENTATION, *facing, HexCreature::EFFECTIVE_PROPERTIES);
        }
    }
}

void ClientRemoteActionHandler::applyCreatureUpdatePos(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCreature* creature = world->getCreature(creatureId);
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    // The local step leads there, at its own halfway tick, unless that has
    // passed already (a record placed the creature back in the start cell).
    if (creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1 &&
        creature->getTargetPos() == pos &&
        static_cast<int32_t>(TickHandler::getInstance()->getTick() - creature->getMoveHalfwayTick()) < 0) {
        return;
    }
    // A creature the server put down without a step (the console's
    // teleport, a respawn, a summoned minion) has no local step that
    // brings it there: it is placed, which announces the move on this bus
    // from the cell where this copy of the world holds it.
    if (world->isCreature(creatureId) && creature->getPos() != pos) {
        // A local step that leads elsewhere would carry it off again at its
        // halfway tick.
        if (creature->getTargetPos() != pos) {
            world->getCreature(creatureId)->cancelMove();
        }
        world->setCreature(creatureId, pos);
        return;
    }
    forwardEvent(std::move(event));
}

void ClientRemoteActionHandler::applyCreatureInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto properties = event->getValue<HexCreature::Properties>(HexEvent::CREATURE_PROPERTIES);
    if (creatureId == 0 || creatureId == HexCreature::INVALID_CREATURE_ID) {
        return; // no creature of this world can carry these ids
    }
    // The move state is this copy's own: a step runs here from its start
    // event to its own end tick, which the server announces in no record. A
    // record taken in the middle of a step on the server would otherwise
    // leave a creature here stepping for good, with no step to end it.
    HexCreature::Properties values = properties;
    if (world->isCreature(creatureId)) {
        HexCreature* creature = world->getCreature(creatureId);
        const bool revived = creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 1 &&
                             values[HexCreature::ALIVE] == 1;
        // A creature back from the dead stands: the step it died in is over.
        values[HexCreature::MOVE_STATE] =
            revived ? 0 : creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES);
        world->updateCreature(creatureId, values);
    } else {
        values[HexCreature::MOVE_STATE] = 0;
        world->addCreature(std::make_unique<HexCreature>(creatureId, values));
    }
    world->setCreature(creatureId, pos);
}

void ClientRemoteActionHandler::applyCreatureAbilityInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto abilities = event->getValue<std::vector<uint64_t>>(HexEvent::ABILITY_LIST);
    if (getWorld()->isCreature(creatureId)) {
        getWorld()->getCreature(creatureId)->setAllAbilities(abilities);
    }
}

void ClientRemoteActionHandler::applyCreatureCreated(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (!getWorld()->isCreature(creatureId)) {
        EventHandler::addEvent(HexEvent::makeCreatureInfoRequestEvent(creatureId));
    }
}

void ClientRemoteActionHandler::applyCreatureRemoved(std::unique_ptr<HexEvent> event, uint64_t) {
    takeOffTerrain(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void ClientRemoteActionHandler::applyCreatureDestroyed(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    takeOffTerrain(creatureId);
    getWorld()->destroyCreature(creatureId);
}

void ClientRemoteActionHandler::applyCreatureOutOfRange(std::unique_ptr<HexEvent> event, uint64_t) {
    takeOffTerrain(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void ClientRemoteActionHandler::takeOffTerrain(uint64_t creatureId) {
    HexWorld* world = getWorld();
    if (!world->isCreature(creatureId)) {
        return;
    }
    // Now, and its step with it, whose halfway tick would list it again;
    world->removeCreatureFromTerrain(creatureId);
    world->getCreature(creatureId)->cancelMove();
    // and again on the local bus, once the position events queued for it
    // before this news are handled, or one of them would list it again.
    forwardEvent(HexEvent::makeCreatureOutOfRangeEvent(creatureId));
}

void ClientRemoteActionHandler::processOffTerrainEvent(HexEvent* event) {
    HexWorld* world = getWorld();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (world->isCreature(creatureId)) {
        world->getTerrain()->removeCreatureFromTile(creatureId, world->getCreature(creatureId)->getPos());
    }
}

void ClientRemoteActionHandler::applyDisconnectRequest(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) {
    processDisconnectRequestEvent(std::move(event), controlledCreatureId);
}

// A world name and uid from the server name folders on this machine: both
// are checked before either is taken.
void ClientRemoteActionHandler::applyWorldInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto name = event->getValue<std::string>(HexEvent::WORLD_NAME);
    const auto uid = event->getValue<std::string>(HexEvent::WORLD_UID);
    requirePlainPathComponent("world name from the server", name);
    requireUniqueIdText("world uid from the server", uid);
    getWorld()->setName(name);
    getWorld()->setWorldUid(uid);
    forwardEvent(std::move(event));
}

void ClientRemoteActionHandler::applyTileInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    getWorld()->getTerrain()->updateTile(pos, event->getValue<HexColumn::TileState>(HexEvent::TILE_STATE));
    forwardEvent(std::move(event));
}

void ClientRemoteActionHandler::applyTileItems(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    getWorld()->getTerrain()->setTileItems(pos, event->getValue<std::vector<uint64_t>>(HexEvent::ITEM_LIST));
    forwardEvent(std::move(event));
}

void ClientRemoteActionHandler::applyColumnInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto column = event->getValue<HexCoord2d>(HexEvent::POS2D);
    const auto state = event->getValue<HexColumn::TilesState>(HexEvent::COLUMN_TILES_STATE);
    // Both terrain operations ignore a column off the grid.
    getWorld()->getTerrain()->updateColumn(column, state);
    getWorld()->getTerrain()->clearCreaturesAndItemsOnColumn(column);
    forwardEvent(std::move(event));
}

void ClientRemoteActionHandler::applyItemInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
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
}

void ClientRemoteActionHandler::applyItemAbilityInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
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
}

void ClientRemoteActionHandler::applyItemPlaced(std::unique_ptr<HexEvent> event, uint64_t) {
    getWorld()->getItemMovementHandler()->addItemToPos(event->getValue<uint64_t>(HexEvent::ITEM_ID),
                                                       event->getValue<HexCoord>(HexEvent::POS));
}

void ClientRemoteActionHandler::applyItemRemoved(std::unique_ptr<HexEvent> event, uint64_t) {
    HexTerrain* terrain = getWorld()->getTerrain();
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    if (terrain->getTile(pos).getProperty(HexTile::VALID) == 1) {
        terrain->removeItemFromTile(pos, itemId);
    }
}

void ClientRemoteActionHandler::applyContainerInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
    const auto containerId = event->getValue<uint64_t>(HexEvent::CONTAINER_ID);
    const auto slots = event->getValue<std::vector<uint64_t>>(HexEvent::CONTAINER_SLOTS);
    const auto types = event->getValue<std::vector<HexContainer::ContainerSlotType>>(HexEvent::CONTAINER_SLOTS_TYPES);
    if (slots.size() != types.size()) {
        DiagnosticLine("RemoteActionHandler", "processContainerInfo", __LINE__)
            << "Error. Container slots and slots_types size do not match "
            << "container_id"
            << ": " << containerId << ' ' << "container_size"
            << ": " << slots.size() << ' ' << "slots_types.size()"
            << ": " << types.size() << ' ';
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

void ClientRemoteActionHandler::applyContainerUpdate(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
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
}

void ClientRemoteActionHandler::applyTargetSet(std::unique_ptr<HexEvent> event, uint64_t) {
    getWorld()->setCreatureTarget(event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                                  event->getValue<uint64_t>(HexEvent::TARGET_ID));
}

void ClientRemoteActionHandler::applyDeath(std::unique_ptr<HexEvent> event, uint64_t) {
    getWorld()->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID))->kill();
}

void ClientRemoteActionHandler::applyAbilityInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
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

void ClientRemoteActionHandler::applyStatEffectUpdate(std::unique_ptr<HexEvent> event, uint64_t) {
    HexWorld* world = getWorld();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    if (!world->isCreature(creatureId)) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    if (!event->hasField(HexEvent::STAT_EFFECT_TYPE)) {
        creature->removeStatEffect(effectId);
        return;
    }
    HexCreature::StatEffect effect;
    effect.type = event->getValue<HexCreature::StatEffectType>(HexEvent::STAT_EFFECT_TYPE);
    effect.property = event->getValue<HexCreature::Property>(HexEvent::STAT_EFFECT_PROPERTY);
    effect.value = event->getValue<int32_t>(HexEvent::STAT_EFFECT_VALUE);
    effect.iconId = event->hasField(HexEvent::ICON_ID) ? event->getValue<uint64_t>(HexEvent::ICON_ID) : 0;
    if (event->hasField(HexEvent::END_TICK)) {
        effect.startTick = event->getValue<uint32_t>(HexEvent::START_TICK);
        effect.endTick = event->getValue<uint32_t>(HexEvent::END_TICK);
    }
    creature->addStatEffect(effectId, effect);
    if (event->hasField(HexEvent::DESCRIPTION)) {
        if (HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
            descriptions->addDescription(effectId, event->getValue<std::string>(HexEvent::DESCRIPTION));
        }
    }
}

void ClientRemoteActionHandler::applyStringInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    HexStringLibrary::getInstance()->addString(event->getValue<std::string>(HexEvent::TEXT),
                                               event->getValue<uint64_t>(HexEvent::STRING_ID));
}

void ClientRemoteActionHandler::applyAttackStat(std::unique_ptr<HexEvent> event, uint64_t) {
    const HexDiceRoll roll = HexDiceRoll::parse(event->getValue<std::string>(HexEvent::DICE_ROLL_STRING));
    getWorld()->getDiceRollManager()->registerRoll(event->getValue<uint64_t>(HexEvent::ATTACK_STAT_ID), roll);
}

void ClientRemoteActionHandler::applyDiceBonusInfo(std::unique_ptr<HexEvent> event, uint64_t) {
    const auto bonusId = event->getValue<uint64_t>(HexEvent::DICE_BONUS_ID);
    const HexDiceRoll roll = HexDiceRoll::parse(event->getValue<std::string>(HexEvent::DICE_ROLL_STRING));
    HexDiceBonusLibrary::Conditions conditions =
        HexDiceBonusLibrary::parseConditions(event->getValue<std::string>(HexEvent::DICE_BONUS_CONDITIONS));
    HexDiceBonusLibrary::getInstance()->registerDiceBonus(bonusId, roll, std::move(conditions));
}

void ClientRemoteActionHandler::applyChatMessage(std::unique_ptr<HexEvent> event, uint64_t) {
    // Whatever the server relays, this terminal and window get no control character.
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const std::string text = HexUtf8::keepShown(event->getValue<std::string>(HexEvent::TEXT));
    const std::string name = HexUtf8::keepShown(event->getValue<std::string>(HexEvent::NAME));
    forwardEvent(HexEvent::makeChatMessageEvent(creatureId, text, name));
}
