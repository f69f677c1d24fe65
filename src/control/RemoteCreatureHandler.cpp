/*
 * Turns set-up, control and disconnect events into a record of which connection steers which
 * creature. A log-in or control request that succeeds goes through announceControl, which writes
 * the pair, tells the player and stops the creature's brain; releaseControl takes this back on a
 * disconnect or when the connection moves to another creature. Beside it stands the registry of
 * remote players' creatures, filled by registerRemoteCreature and emptied when the creature is
 * destroyed. The two are separate: after a disconnect the control entry is gone, while a registry
 * entry can remain with its connection set to 0.
 */
#include "control/RemoteCreatureHandler.h"

#include "Diagnostics.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "cities/HexRoom.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "random/HexRandom.h"
#include "saving/UniqueIdText.h"
#include "tasks/ItemGrabber.h"
#include "terrain/HexTerrain.h"

#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// A room draw that finds no room whose definition brings citizens is tried
// again this many times before the last draw is kept.
constexpr int ROOM_DRAWS = 10;

} // namespace

RemoteCreatureHandler::RemoteCreatureHandler(StoredPlayerLookup storedPlayerLookup, HexWorld* world)
    : storedPlayerLookup(std::move(storedPlayerLookup)), world(world) {
    // The destroyed event is not among these: registerRemoteCreature subscribes to it for each
    // registered creature, filtered by id. The two brain requests share one handler, which tells
    // them apart by the event's type.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_REQUEST_EVENT,
        [this](HexEvent* event) { processCreatureControlRequestEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::PROFILE_SETUP_REQUEST_EVENT, [this](HexEvent* event) { processProfileSetupRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DISCONNECT_EVENT, [this](HexEvent* event) { processDisconnectEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT, [this](HexEvent* event) { processBrainRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_BRAIN_START_REQUEST_EVENT, [this](HexEvent* event) { processBrainRequestEvent(event); },
        subscriptionLabel()));
}

// Takes the stops that announceControl posted off their count, so that a stop beyond the count
// must have been asked for elsewhere. Two announcements of creature 7 make its count 2; the first
// two stop events bring it to 1 and then 0, where the entry goes, and a third one while 7 is held
// puts it into kept_stopped. Only the number matters, so it makes no difference which of the three
// was the one by hand.
void RemoteCreatureHandler::processBrainRequestEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (event->getType() == HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT) {
        if (auto own = own_brain_stops.find(creatureId); own != own_brain_stops.end()) {
            if (--own->second == 0) own_brain_stops.erase(own);
            return;
        }
        // Stopped by hand (the operator's stop_brain) while held: it stays
        // stopped when control moves on.
        if (isControlledCreature(creatureId)) kept_stopped.insert(creatureId);
        return;
    }
    // A start asked for while the creature is held takes the mark away, so releaseControl will
    // post a start for its brain again.
    if (isControlledCreature(creatureId)) kept_stopped.erase(creatureId);
}

void RemoteCreatureHandler::processDisconnectEvent(HexEvent* event) {
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    releaseControl(connectionId);
    // The entry is set to 0 and not erased, because profile_uids still names the creature. The
    // next log-in of that profile reads 0 as free and takes the same creature back.
    for (auto& [creatureId, playing] : player_connections) {
        if (playing == connectionId) {
            playing = 0;
        }
    }
}

// Defined here because the header only declares EventSubscription, and destroying the unique_ptr
// members needs the complete type.
RemoteCreatureHandler::~RemoteCreatureHandler() = default;

bool RemoteCreatureHandler::isNewPlayerKind(uint64_t creatureTypeId) {
    // Testing for 0 first keeps an unset type from passing if the library should answer 0 for the
    // name.
    return creatureTypeId != 0 && creatureTypeId == HexCreatureLibrary::getInstance()->getCreatureId(NEW_PLAYER_KIND);
}

void RemoteCreatureHandler::refuseProfileInUse(uint64_t connectionId) {
    // Id 0 is the local player, which has no connection to end.
    if (connectionId == 0) {
        return;
    }
    // The connection ends with the reason, which its peer shows its player;
    // asking again would only be refused again.
    std::unique_ptr<HexEvent> disconnect = HexEvent::makeDisconnectEvent(connectionId);
    disconnect->addValue(HexEvent::TEXT, std::string(PROFILE_IN_USE_MESSAGE));
    EventHandler::addEvent(std::move(disconnect));
}

void RemoteCreatureHandler::announceControl(uint64_t connectionId, uint64_t creatureId) {
    // The old creature is released before the entry is overwritten, since releaseControl reads the
    // creature from that entry. If connection 3 holds 7 and is given 9, the entry for 7 goes and
    // its brain may start, then 3 is paired with 9 and 9 is stopped. A repeat for the same
    // creature skips the release, so its brain is not started in between.
    if (auto held = connection_controls.find(connectionId);
        held != connection_controls.end() && held->second != creatureId) {
        releaseControl(connectionId);
    }
    connection_controls[connectionId] = creatureId;
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(connectionId, creatureId));
    // A creature with a brain (a citizen taken over) would otherwise go on
    // walking and working under its player. Its held task waits, unstarted.
    ++own_brain_stops[creatureId];
    // This stop comes back to processBrainRequestEvent, which takes it off the count raised just
    // above. Without the count it would pass for a stop by hand, and the brain would stay stopped
    // after control ends.
    EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(creatureId));
}

void RemoteCreatureHandler::releaseControl(uint64_t connectionId) {
    const auto held = connection_controls.find(connectionId);
    if (held == connection_controls.end()) {
        return;
    }
    // The id is copied before the erase makes the iterator invalid. The entry has to go before
    // isControlledCreature is asked, so that the answer covers the other connections only; if one
    // of them still holds the creature, its brain stays stopped.
    const uint64_t creatureId = held->second;
    connection_controls.erase(held);
    if (isControlledCreature(creatureId)) {
        return;
    }
    // The erase both asks and clears: a result of 1 means the brain was stopped by hand and stays
    // so, and the mark is used up, so that the next player to hold the creature begins without it.
    if (kept_stopped.erase(creatureId) != 0) {
        return;
    }
    if (world->isCreature(creatureId)) {
        // A brainless creature (a player's own) has no brain to hear this.
        EventHandler::addEvent(HexEvent::makeCreatureBrainStartRequestEvent(creatureId));
    }
}

bool RemoteCreatureHandler::isControlledByPlayer(const HexWorld* world, uint64_t creatureId) {
    if (world == nullptr || creatureId == 0) {
        return false;
    }
    // Either manager may be absent, and an absent one counts as not controlling. On a client,
    // which has no remote handler, the local manager alone decides.
    const HexCreatureControlManager* local = world->getCreatureControlManager();
    const RemoteCreatureHandler* remote = world->getRemoteCreatureHandler();
    return (local != nullptr && local->getControlledCreatureId() == creatureId) ||
           (remote != nullptr && remote->isControlledCreature(creatureId));
}

bool RemoteCreatureHandler::isControlledCreature(uint64_t creatureId) const {
    if (creatureId == 0) {
        return false;
    }
    // The map is keyed by connection, so a question about a creature has to walk its values.
    for (const auto& [connectionId, controlled] : connection_controls) {
        if (controlled == creatureId) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- log-in

bool RemoteCreatureHandler::isStoredPlayerCreature(const std::string& profileUid) const {
    return storedPlayerLookup(profileUid);
}

// Settles the request in a fixed order: a profile whose creature is registered, then one with
// nothing stored, then a stored one. The registry is asked before the disk so that a stored copy
// is not loaded beside the creature that is still in the world. The local player, connection 0, is
// exempt from the check on the uid's form.
void RemoteCreatureHandler::processProfileSetupRequestEvent(HexEvent* event) {
    const auto profileUid = event->getValue<std::string>(HexEvent::PROFILE_UID);
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    if (connectionId != 0 && !isUniqueIdText(profileUid)) {
        return; // refused by the network already; nothing is looked up for it
    }
    if (const uint64_t playing = getProfileCreature(profileUid); playing != 0) {
        // A reference, so the assignment below changes the map itself. The entry exists because
        // registration and destruction treat this map and profile_uids together. With 0 stored, a
        // log-in on connection 12 writes 12; a later one on 13 then finds 12 and is refused.
        uint64_t& playedOn = player_connections[playing];
        if (playedOn == connectionId || playedOn == 0) {
            // Its own repeat, or a player whose creature stayed in the world
            // when its connection closed (the store failed): it plays again.
            playedOn = connectionId;
            announceControl(connectionId, playing);
        } else {
            DiagnosticLine("RemoteCreatureHandler", "processProfileSetupRequestEvent", __LINE__)
                    .value("connection_id", connectionId)
                << "Refused a log-in of a profile that already plays on another connection.";
            refuseProfileInUse(connectionId);
        }
        return;
    }
    if (!isStoredPlayerCreature(profileUid)) {
        // No creature is made yet. That happens when a control request with creature id 0 arrives.
        EventHandler::addEvent(HexEvent::makeCreatureSetupRequestEvent(connectionId));
        return;
    }
    uint64_t creatureId = 0;
    // This method writes the control map and the registry only after the load has succeeded, so an
    // error here adds no entry to either.
    try {
        creatureId = world->logInPlayerCreature(profileUid);
    } catch (const std::exception& error) {
        // A stored player that cannot be read is left on disk as it is. The
        // uid proves ownership of that creature: it is cut out of the error,
        // whose path names the player's folder.
        const std::string reason = withoutUniqueId(error.what(), profileUid);
        DiagnosticLine("RemoteCreatureHandler", "processProfileSetupRequestEvent", __LINE__)
                .value("connection_id", connectionId)
            << "Error. The stored player creature could not be loaded: " << reason;
        return;
    }
    if (!world->isCreature(creatureId)) {
        // Announcing an id the loaders did not register would hand the player
        // the placeholder creature.
        DiagnosticLine("RemoteCreatureHandler", "processProfileSetupRequestEvent", __LINE__)
                .value("connection_id", connectionId)
            << "Error. The stored player folder holds no creature.";
        return;
    }
    announceControl(connectionId, creatureId);
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(creatureId));
    // The local player's creature is announced like the others but not registered, so
    // getProfileCreature does not find it.
    if (connectionId != 0) {
        registerRemoteCreature(profileUid, creatureId, connectionId);
    }
}

// ---------------------------------------------------------------- control

bool RemoteCreatureHandler::isControlledByAnotherPlayer(uint64_t connectionId, const std::string& profileUid,
                                                        uint64_t creatureId) const {
    // For a registered creature the profile decides, not the connection, so a player may claim its
    // own creature from a new connection. If 7 is registered to profile A, a remote request with A
    // gives false, one with B gives true, and the local player gets true whatever uid it sends. An
    // unregistered creature is barred only to remote players, and only while the local player
    // controls it.
    if (auto owner = profile_uids.find(creatureId); owner != profile_uids.end()) {
        return connectionId == 0 || owner->second != profileUid;
    }
    const HexCreatureControlManager* control = world->getCreatureControlManager();
    return connectionId != 0 && control != nullptr && control->getControlledCreatureId() == creatureId;
}

void RemoteCreatureHandler::processCreatureControlRequestEvent(HexEvent* event) {
    // All fields are read before anything is changed, so a request that throws on one of them has
    // no effect.
    const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
    const auto profileUid = event->getValue<std::string>(HexEvent::PROFILE_UID);
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto creatureTypeId = event->getValue<uint64_t>(HexEvent::CREATURE_TYPE);
    const auto name = event->getValue<std::string>(HexEvent::NAME);
    event->getValue<std::string>(HexEvent::PASSWORD); // required, though its value is not used

    // A new creature is asked for. A remote player must pass the checks on form and kind, on a
    // creature already playing and on a stored one; the local player skips them all.
    if (creatureId == 0) {
        if (connectionId != 0) {
            // The network refuses these before they get here; a malformed uid
            // would leave a creature whose log-out can never store it.
            if (!isUniqueIdText(profileUid) || !isNewPlayerKind(creatureTypeId)) {
                return;
            }
            if (const uint64_t playing = getProfileCreature(profileUid); playing != 0) {
                if (player_connections[playing] == connectionId) {
                    announceControl(connectionId, playing); // a repeated request: its creature again
                } else {
                    refuseProfileInUse(connectionId);
                }
                return;
            }
            if (isStoredPlayerCreature(profileUid)) {
                return; // a stored player logs in; it does not start again
            }
        }
        // Remote requests have had their kind checked above, so this test matters for the local
        // player, which may name another type. A type the library does not know is dropped without
        // an answer.
        if (HexCreatureLibrary::getInstance()->isCreature(creatureTypeId)) {
            setUpNewCreature(connectionId, profileUid, creatureTypeId, name);
        }
        return;
    }
    // A refused request posts no event, and the asker keeps the creature it had.
    if (!world->isCreature(creatureId) || isControlledByAnotherPlayer(connectionId, profileUid, creatureId)) {
        return;
    }
    // Uses find and not the index operator, which would add an entry for an unregistered creature
    // such as a citizen. Such an entry would have no destroyed subscription to remove it.
    if (auto playing = player_connections.find(creatureId); playing != player_connections.end()) {
        playing->second = connectionId; // the player's creature follows it to this connection
    }
    announceControl(connectionId, creatureId);
}

// The order of the steps matters. The city comes before the position, because getCreatureSpawnPos
// searches the room that setCreatureCity assigned, and the items come last, because one that finds
// no container is put on the creature's cell.
void RemoteCreatureHandler::setUpNewCreature(uint64_t connectionId, const std::string& profileUid,
                                             uint64_t creatureTypeId, const std::string& name) {
    const uint64_t creatureId = HexCreatureLibrary::getInstance()->makeCreature(world, creatureTypeId);
    HexCreature* creature = world->getCreature(creatureId);
    // Properties hold numbers, so the text goes into the string library and the creature keeps its
    // id. It is written to both property sets, so that base and effective name agree from the
    // start.
    const auto nameId = static_cast<int32_t>(HexStringLibrary::getInstance()->addString(name));
    creature->setProperty(HexCreature::NAME, nameId, BASE);
    creature->setProperty(HexCreature::NAME, nameId, EFFECTIVE);
    setCreatureCity(creatureId);
    creature->setPos(getCreatureSpawnPos(creatureId));
    // A player's creature runs no brain.
    creature->setProperty(HexCreature::BRAIN, 0, BASE);
    creature->setProperty(HexCreature::BRAIN, 0, EFFECTIVE);
    // Posted once name, position and brain are set, since the event carries the properties as they
    // are now. It goes ahead of the control event, so the creature is described before a player is
    // told that it steers it.
    EventHandler::addEvent(HexEvent::makeCreatureInfoEvent(creatureId, creature->getPos(),
                                                           creature->getAllProperties(EFFECTIVE), EFFECTIVE));
    announceControl(connectionId, creatureId);
    EventHandler::addEvent(HexEvent::makeMainCreatureCreatedEvent(creatureId));
    if (connectionId != 0) {
        registerRemoteCreature(profileUid, creatureId, connectionId);
    }

    const HexItemLibrary* items = HexItemLibrary::getInstance();
    addItemToCreature(creature, items->getItemId("leather_bag"));
    addItemToCreature(creature, items->getItemId("adventuring_manual"));
    if (world->getTerrainType() == BLUEPRINT_TERRAIN) {
        addItemToCreature(creature, items->getItemId("the_atlas"));
        addItemToCreature(creature, items->getItemId("ruler"));
    }
}

// ---------------------------------------------------------------- set-up steps

void RemoteCreatureHandler::setCreatureCity(uint64_t creatureId) {
    const HexCityManager* cities = world->getCityManager();
    // Without a city the creature gets no room, and getCreatureSpawnPos falls back to the world's
    // centre.
    if (cities == nullptr || cities->getAllCities().empty()) {
        return;
    }
    HexCity* city = cities->getAllCities().begin()->second.get();
    const HexCityLibrary::CityDef& definition = HexCityLibrary::getInstance()->getCityDef(city->getTypeId());
    const auto& rooms = city->getAllRooms();
    // A room is matched to its definition by type name. One whose type the city's definition does
    // not list counts as bringing no citizens.
    auto bringsCitizens = [&definition](const HexRoom& room) {
        for (const HexCityLibrary::RoomDef& roomDef : definition.rooms) {
            if (roomDef.name == room.getType() && !roomDef.citizens.empty()) {
                return true;
            }
        }
        return false;
    };

    uint64_t roomId = 0;
    // The last draw stands when the loop runs out, so a city where no room qualifies still yields
    // one of its rooms after ten draws. With 4 rooms, k runs from 0 to 3; if the third draw is the
    // first to hit a room that brings citizens, the loop ends there. A city without rooms leaves
    // roomId at 0.
    for (int draw = 0; draw < ROOM_DRAWS; ++draw) {
        // An empty range draws nothing and leaves the generator where it is.
        const int32_t k = HexRandom::getUniformInt(0, static_cast<int32_t>(rooms.size()) - 1);
        roomId = 0;
        if (!rooms.empty()) {
            // k is a position and not a room id, as ids need not run without gaps, so the iterator
            // is moved k steps from the first room.
            auto room = std::next(rooms.begin(), k);
            roomId = room->first;
            if (bringsCitizens(*room->second)) {
                break;
            }
        }
    }
    city->addInhabitant(creatureId);
    city->setInhabitantRoom(creatureId, roomId);
}

HexCoord RemoteCreatureHandler::getCreatureSpawnPos(uint64_t creatureId) const {
    const HexCityManager* cities = world->getCityManager();
    HexTerrain* terrain = world->getTerrain();
    if (cities != nullptr && terrain != nullptr) {
        // The creature's city is not passed in, so each city is asked whether it has a room for
        // this inhabitant. If that room has no walkable cell, the search goes on and ends at the
        // world's centre.
        for (const auto& [cityId, city] : cities->getAllCities()) {
            const auto& inhabitantRooms = city->getAllInhabitantsRooms();
            const auto inhabitant = inhabitantRooms.find(creatureId);
            if (inhabitant == inhabitantRooms.end()) {
                continue;
            }
            for (const HexCoord& cell : city->getRoom(inhabitant->second)->getShape()) {
                if (terrain->isTileWalkable(cell)) {
                    return cell;
                }
            }
        }
    }
    return world->getGlobalCenter();
}

void RemoteCreatureHandler::addItemToCreature(HexCreature* creature, uint64_t itemTypeId) {
    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(world, itemTypeId, true);
    // The id and the slot type are read before the item is moved into the world, as the pointer is
    // null afterwards. The movement calls below need only the id.
    const uint64_t itemId = item->getId();
    const auto slotType = static_cast<HexItem::SlotType>(item->getProperty(HexItem::SLOT_TYPE));
    world->addItem(std::move(item));
    // Widened with its sign: 12 stays 12, while -1 would become the largest 64-bit value and not
    // 4294967295.
    const auto inventoryId =
        static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
    const auto [containerId, slot] = ItemGrabber::getGrabTargetContainer(inventoryId, slotType, world);
    HexItemMovementHandler* movement = world->getItemMovementHandler();
    // Container id 0 means that no container was found for the item, so it is laid on the
    // creature's cell.
    if (containerId != 0) {
        movement->addItemToContainer(itemId, containerId, slot);
    } else {
        movement->addItemToPos(itemId, creature->getPos());
    }
}

// ---------------------------------------------------------------- registry

uint64_t RemoteCreatureHandler::getProfileCreature(const std::string& profileUid) const {
    // Walks the map in order of creature id, since it is keyed the other way round. If several
    // entries held the uid, the lowest creature id would be returned.
    for (const auto& [creatureId, uid] : profile_uids) {
        if (uid == profileUid) {
            return creatureId;
        }
    }
    return 0;
}

// Writes four containers that belong together; processCreatureDestroyedEvent clears the same four.
// Registering a creature again overwrites its uid and connection and replaces its subscription
// handle.
void RemoteCreatureHandler::registerRemoteCreature(const std::string& profileUid, uint64_t creatureId,
                                                   uint64_t connectionId) {
    remote_creatures.insert(creatureId);
    profile_uids[creatureId] = profileUid;
    player_connections[creatureId] = connectionId;
    destroyed_subscriptions[creatureId] = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_DESTROYED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processCreatureDestroyedEvent(event); }, subscriptionLabel());
}

// Returns a copy, so the text stays valid after the creature leaves the registry.
std::string RemoteCreatureHandler::getCreatureProfileUid(uint64_t creatureId) const {
    auto found = profile_uids.find(creatureId);
    return found != profile_uids.end() ? found->second : std::string();
}

void RemoteCreatureHandler::processCreatureDestroyedEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The handle whose callback is running stays alive until it returns.
    std::unique_ptr<EventSubscription> running;
    if (auto found = destroyed_subscriptions.find(creatureId); found != destroyed_subscriptions.end()) {
        running = std::move(found->second);
        destroyed_subscriptions.erase(found);
    }
    remote_creatures.erase(creatureId);
    profile_uids.erase(creatureId);
    player_connections.erase(creatureId);
    // Keyed by connection, so the entries are found by their value. They are removed here and not
    // through releaseControl, which could post a brain start for the destroyed creature.
    std::erase_if(connection_controls, [creatureId](const auto& entry) { return entry.second == creatureId; });
    // A count or mark left behind would be applied to any creature that later came under the same
    // id.
    own_brain_stops.erase(creatureId);
    kept_stopped.erase(creatureId);
}

// ---------------------------------------------------------------- trace

void RemoteCreatureHandler::processDebugEvent(HexEvent* event) {
    // The line number is passed in because __LINE__ inside the lambda would give the lambda's own
    // line for every event.
    auto line = [](int at) { return DiagnosticLine("RemoteCreatureHandler", "processDebugEvent", at); };
    switch (event->getType()) {
    case HexEvent::CREATURE_ENTER_PROXIMITY_EVENT:
        line(__LINE__) << "CREATURE_ENTER_PROXIMITY_EVENT "
                       << "creature_id: " << event->getValue<uint64_t>(HexEvent::CREATURE_ID) << ' ';
        break;
    case HexEvent::CREATURE_LEFT_PROXIMITY_EVENT:
        line(__LINE__) << "CREATURE_LEFT_PROXIMITY_EVENT "
                       << "creature_id: " << event->getValue<uint64_t>(HexEvent::CREATURE_ID) << ' ';
        break;
    case HexEvent::ITEM_ENTER_PROXIMITY_EVENT:
        line(__LINE__) << "ITEM_ENTER_PROXIMITY_EVENT "
                       << "item_id: " << event->getValue<uint64_t>(HexEvent::ITEM_ID) << ' ';
        break;
    case HexEvent::ITEM_LEFT_PROXIMITY_EVENT:
        line(__LINE__) << "ITEM_LEFT_PROXIMITY_EVENT "
                       << "item_id: " << event->getValue<uint64_t>(HexEvent::ITEM_ID) << ' ';
        break;
    case HexEvent::TILE_ENTER_PROXIMITY_EVENT:
        line(__LINE__) << "TILE_ENTER_PROXIMITY_EVENT "
                       << "pos: " << event->getValue<HexCoord>(HexEvent::POS) << ' ';
        break;
    case HexEvent::TILE_LEFT_PROXIMITY_EVENT:
        line(__LINE__) << "TILE_LEFT_PROXIMITY_EVENT "
                       << "pos: " << event->getValue<HexCoord>(HexEvent::POS) << ' ';
        break;
    case HexEvent::CITY_STOCK_UPDATE_EVENT:
        line(__LINE__)
            .value("city_id", event->getValue<uint64_t>(HexEvent::CITY_ID))
            .value("item_type_id", event->getValue<uint64_t>(HexEvent::ITEM_TYPE_ID))
            .value("item_count", event->getValue<int32_t>(HexEvent::COUNT));
        break;
    case HexEvent::CITY_ITEM_STOLEN_EVENT: {
        const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
        // The name id was stored as a signed 32-bit number. Going through uint32_t first restores
        // large ids: 3000000000 is held as -1294967296 and comes back as 3000000000, where
        // widening it directly would fill the upper half with ones.
        const auto nameId = static_cast<uint64_t>(
            static_cast<uint32_t>(world->getCreature(creatureId)->getProperty(HexCreature::NAME, EFFECTIVE)));
        const uint64_t itemType = static_cast<uint64_t>(static_cast<uint32_t>(
            world->getItem(event->getValue<uint64_t>(HexEvent::ITEM_ID))->getProperty(HexItem::TYPE)));
        line(__LINE__) << "Creature " << HexStringLibrary::getInstance()->getString(nameId) << "(" << creatureId << ")"
                       << " stole " << HexItemLibrary::getInstance()->getItemName(itemType) << " from city "
                       << event->getValue<uint64_t>(HexEvent::CITY_ID);
        break;
    }
    default: break;
    }
}
