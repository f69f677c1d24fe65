/*
 * Serves one client from the server's world: it settles the version, gives out a link key, and
 * then mirrors what lies near the client's controlled creature. Bus events go out at once, pass a
 * test of nearness or possession, or are gathered and flushed on the tick. Requests are answered
 * from the world as it stands, and lost datagrams are repaired through the same send methods, so a
 * repair carries present state and not the old bytes. Version acceptance opens the general
 * subscriptions; a control event opens those around the creature and closes the ones of the
 * creature before it.
 */
#include "server/ServerConnectionHandler.h"

#include "HexDebugManager.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexColumnHeight.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "network/ClientRequests.h"
#include "network/ConnectionGate.h"
#include "network/HexVersion.h"
#include "network/PeerEventCheck.h"
#include "network/PeerRequestCheck.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <iostream>
#include <random>
#include <stdexcept>

namespace {
// The requests of a client's log-in sequence, answered before log-in.
bool isLogInRequest(HexEvent::EventType type) {
    // answerRequest lets just these past its test of loggedIn. They tell the clock, the terrain's
    // size and the world's name and uid, and nothing of what the world contains, which a type
    // added here would have to respect too.
    return type == HexEvent::TICK_REQUEST_EVENT || type == HexEvent::TERRAIN_SIZE_REQUEST_EVENT ||
           type == HexEvent::WORLD_INFO_REQUEST_EVENT;
}

// A request the connection answers itself (ClientRequests marks them).
bool isInformationRequest(HexEvent::EventType type) {
    // A type without a row counts as no information request, so before log-in answerRequest
    // returns false for it instead of swallowing it.
    const ClientRequests::Row* row = ClientRequests::find(type);
    return row != nullptr && row->check == ClientRequests::Check::ANSWERED;
}

// One draw fills the upper half of the key and another the lower: draws of 1 above and 2 below
// give 0x100000002. The cast has to come before the shift, since shifting a 32-bit value by 32 is
// undefined.
uint64_t drawLinkKey() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

} // namespace

// The key is drawn once, with the connection. Repeated verdicts therefore carry the same key, and
// a client may take whichever of them arrives.
ServerConnectionHandler::ServerConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket,
                                                 HexWorld* world, RemoteActionHandler* remoteActionHandler)
    : ConnectionHandler(peer, std::move(socket), world, remoteActionHandler), linkKey(drawLinkKey()) {}

ServerConnectionHandler::~ServerConnectionHandler() = default;

// Takes the constructor's arguments and hands the new connection to the caller as its base type;
// the caller owns it, while the socket stays shared.
std::unique_ptr<ConnectionHandler> ServerConnectionHandler::make(const NetworkEndpoint& peer,
                                                                 std::shared_ptr<UdpSocket> socket, HexWorld* world,
                                                                 RemoteActionHandler* remoteActionHandler) {
    return std::make_unique<ServerConnectionHandler>(peer, std::move(socket), world, remoteActionHandler);
}

// Without a world the check is given size 0, the same size sendTerrainSizeEvent tells the client
// in that case.
std::string ServerConnectionHandler::checkPeerEvent(const HexEvent& event) const {
    return PeerEventCheck::checkFromClient(event, world ? static_cast<int32_t>(world->getSize()) : 0);
}

// The version request stays audible after acceptance, because a client that missed the verdict
// asks again and processVersionCheckRequestEvent then repeats it.
bool ServerConnectionHandler::hears(const HexEvent& event) const {
    return versionAccepted || event.getType() == HexEvent::VERSION_CHECK_REQUEST_EVENT;
}

// True means the event has been dealt with here. False comes from answerRequest alone, for a kind
// it does not answer.
bool ServerConnectionHandler::handleOwnEvent(HexEvent& event) {
    switch (event.getType()) {
    case HexEvent::VERSION_CHECK_REQUEST_EVENT: processVersionCheckRequestEvent(&event); return true;
    case HexEvent::VERSION_CHECK_EVENT: return true; // a verdict is the server's to give, not to take
    default: return answerRequest(event);
    }
}

// ---------------------------------------------------------------- handshake and server lists

bool ServerConnectionHandler::passesUnproven(std::span<const uint8_t> datagram) {
    // Until the verdict reaches it, a client sends its version request at
    // every heartbeat, and the heartbeat's tick request, without the key: the
    // verdict may be on its way, or lost. Such a version request is answered
    // with the verdict again (to the client's address, whoever sent it), and
    // nothing else of it is taken: it moves no number and keeps the link no
    // longer alive. Anything else without the proof is refused.
    std::string problem;
    // A null result means the datagram could not be read as a version request; it then falls
    // through to the test for a tick request at the end.
    if (const std::unique_ptr<HexEvent> request = ConnectionGate::readVersionRequest(datagram, problem)) {
        // A version that does not match gets no verdict on this path, just the refusal; the
        // negative verdict is sent by processVersionCheckRequestEvent.
        if (!HexVersion::isAccepted(request->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER),
                                    request->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER),
                                    request->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER))) {
            return false;
        }
        // Just the message is repeated. Setting versionAccepted, beginning the proof and
        // subscribing belong to the first acceptance and are left alone here.
        std::unique_ptr<HexEvent> verdict = HexEvent::makeVersionCheckEvent(true);
        verdict->setField(HexEvent::LINK_KEY, &linkKey, sizeof(linkKey));
        transmitEvent(verdict.get());
        return true;
    }
    // The tick request is let through as harmless to the link, but nothing is sent in answer from
    // here.
    return kindOf(datagram) == HexEvent::TICK_REQUEST_EVENT;
}

// Runs for the first version request and for each repeat that arrives by the ordinary way. Both
// accepted cases send the verdict; just the first also changes the connection's state.
void ServerConnectionHandler::processVersionCheckRequestEvent(HexEvent* event) {
    const auto major = event->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER);
    const auto minor = event->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER);
    const auto patch = event->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER);
    if (HexVersion::isAccepted(major, minor, patch)) {
        std::unique_ptr<HexEvent> verdict = HexEvent::makeVersionCheckEvent(true);
        verdict->setField(HexEvent::LINK_KEY, &linkKey, sizeof(linkKey));
        // The verdict goes out before beginProof, because the client learns the key from this very
        // message and could not prove anything earlier.
        transmitEvent(verdict.get());
        // A repeat must not get in here: subscribeToServerEvents appends to mainSubscriptions
        // without clearing it, so a second run would send the client its news twice.
        if (!versionAccepted) {
            versionAccepted = true;
            // Everything after the verdict proves the link both ways.
            beginProof(linkKey);
            subscribeToServerEvents();
        }
        return;
    }
    // The negative verdict carries no key, so a refused client has nothing to prove a link with.
    transmitEvent(HexEvent::makeVersionCheckEvent(false).get());
    std::cout << "Rejected connection from " << getPeer().addressText() << ':' << getPeer().port << ", client version "
              << HexVersion::getVersionString(major, minor, patch) << " does not match server version "
              << HexVersion::getOwnVersionString() << '\n'
              << std::flush;
    // The end of the connection is asked for on the bus, by its id, after the verdict has been
    // sent; nothing is torn down in this method.
    EventHandler::addEvent(HexEvent::makeDisconnectEvent(getConnectionId()));
}

// An event that comes before log-in is dropped, not kept for later.
void ServerConnectionHandler::transmitToLoggedIn(HexEvent* event) {
    if (loggedIn) {
        transmitFromBus(event);
    }
}

// Must run once per connection. The filters read controlledCreatureId and loggedIn when an event
// arrives, not when they are set up, so these subscriptions stay as they are when the player
// changes creature.
void ServerConnectionHandler::subscribeToServerEvents() {
    // The world's news goes only to a peer that has logged in.
    auto transmit = [this](HexEvent* event) { transmitToLoggedIn(event); };
    // This filter needs no test of loggedIn: isNear answers false while no creature is controlled.
    // Types given to it must carry a POS field, which transmitPosFilterEvent reads without asking
    // whether it is there.
    auto posFilter = [this](HexEvent* event) { transmitPosFilterEvent(event); };
    // News of one item, container or ability goes only to a peer whose copy
    // holds it: near the player, or carried by it.
    auto itemFilter = [this](HexEvent* event) {
        if (holdsItem(event->getValue<uint64_t>(HexEvent::ITEM_ID))) transmitFromBus(event);
    };
    auto containerFilter = [this](HexEvent* event) {
        if (holdsContainer(event->getValue<uint64_t>(HexEvent::CONTAINER_ID))) transmitFromBus(event);
    };
    auto abilityFilter = [this](HexEvent* event) {
        if (holdsAbility(event->getValue<uint64_t>(HexEvent::ABILITY_ID))) transmitFromBus(event);
    };
    // The subscription objects are kept in mainSubscriptions because the callbacks capture this
    // connection: they must not outlive it. The helper itself captures by reference and is used
    // within this method alone.
    auto add = [&](HexEvent::EventType type, std::function<void(HexEvent*)> callback) {
        mainSubscriptions.push_back(EventHandler::subscribeToEvent(type, std::move(callback), subscriptionLabel()));
    };
    // The creature flush runs before the item flush on every tick.
    add(HexEvent::TICK_EVENT, [this](HexEvent*) { processFlushCreatureInfoTickEvent(); });
    add(HexEvent::TICK_EVENT, [this](HexEvent*) { processFlushItemInfoTickEvent(); });
    // Steady ticks: repairs go on while the world is paused.
    add(HexEvent::STEADY_TICK_EVENT, [this](HexEvent*) {
        if (!repairCopies.empty() || !deferredRepairs.empty()) sendDeferredRepairs();
    });
    add(HexEvent::PAUSE_GAME_EVENT, [this](HexEvent* event) {
        if (!loggedIn) return;
        transmitFromBus(event);
        // The clock once more, paused or not: a client that lost the news
        // would run its copy on (its steps ending where the server's stand
        // still) until its next heartbeat; with a second datagram at once it
        // sees the gap, and the tick itself sets its clock.
        try {
            sendServerTickEvent();
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
        }
    });
    // This handler and the next must hear events before log-in, because they are what sets
    // loggedIn; putting them behind transmitToLoggedIn's test would keep the client out for good.
    add(HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); });
    add(HexEvent::CREATURE_SETUP_REQUEST_EVENT, [this](HexEvent* event) { processCreatureSetupRequestEvent(event); });
    add(HexEvent::CREATURE_MASTER_CHANGED_EVENT, transmit);
    add(HexEvent::TILE_INFO_EVENT, posFilter);
    // Tile updates get a handler of their own, since the client is sent the tile's state and not
    // this event, and since the distance is measured without levels.
    add(HexEvent::TILE_UPDATE_EVENT, [this](HexEvent* event) { processTileUpdateEvent(event); });
    // Column information is never posted on a server's bus (a client gets it
    // only as the answer to its own request), so no subscription mirrors it.
    add(HexEvent::ITEM_INFO_EVENT, itemFilter);
    add(HexEvent::ITEM_PLACED_EVENT, posFilter);
    add(HexEvent::ITEM_REMOVED_EVENT, posFilter);
    add(HexEvent::ITEM_UPDATE_PROPERTY_EVENT, [this](HexEvent* event) { processItemUpdateEvent(event); });
    add(HexEvent::ITEM_DELETED_EVENT, itemFilter);
    add(HexEvent::CONTAINER_INFO_EVENT, containerFilter);
    add(HexEvent::CONTAINER_UPDATE_EVENT, posFilter);
    add(HexEvent::INVENTORY_UPDATE_EVENT, posFilter);
    // Not sent through containerFilter: holdsContainer answers false for a container the manager
    // does not know, which would hold back the news of its deletion. Each logged-in peer is told
    // instead.
    add(HexEvent::CONTAINER_DELETED_EVENT, transmit);
    add(HexEvent::ABILITY_STATE_EVENT, abilityFilter);
    add(HexEvent::VISUAL_EFFECT_PROJECTILE_EVENT, posFilter);
    add(HexEvent::TRIGGER_EFFECT_EVENT, posFilter);
}

// Makes the named creature the one this connection mirrors around. The creature's record and its
// followers go out ahead of the control event, so the client is told about the creature before it
// is told to control it.
void ServerConnectionHandler::processCreatureControlEvent(HexEvent* event) {
    // The subscription is not filtered by connection, so control events of other players arrive
    // here as well.
    if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) != getConnectionId()) {
        return;
    }
    const uint64_t previous = controlledCreatureId;
    controlledCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Say control passes from creature 7 to 9: creature 7 and its neighbours are dropped and
    // reported out of range, while 9 keeps its subscriptions if it was watched already. The new id
    // must be stored before this call, since forgetWatchedCreatures spares the current one. The
    // same creature named again forgets nothing.
    if (previous != 0 && previous != controlledCreatureId) {
        forgetWatchedCreatures();
    }
    loggedIn = true;
    // A record that cannot be sent is reported, and the control event and the subscriptions below
    // still follow; otherwise the client would wait for a creature the server already counts as
    // its own.
    try {
        sendCreatureInfoEvent(controlledCreatureId, HexCreature::EFFECTIVE_PROPERTIES);
        sendCreatureMasterInfoEvents(controlledCreatureId);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
    transmitFromBus(event);
    subscribeToFilteredCreatureServerEvents();
}

// Logs the peer in without giving it a creature. Answers to requests open up, while the tests of
// nearness and possession still let nothing through until a control event names a creature.
void ServerConnectionHandler::processCreatureSetupRequestEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CONNECTION_ID) == getConnectionId()) {
        // A new player: it chooses its creature next, and may ask about the world meanwhile.
        loggedIn = true;
        transmitFromBus(event);
    }
}

// The controlled creature is watched in two layers: the events sent for any watched creature, and
// those meant for its player alone, such as experience, opened containers and messages.
void ServerConnectionHandler::subscribeToFilteredCreatureServerEvents() {
    subscribeToCreatureEvents(controlledCreatureId);
    // The old creature's private events must stop here, or its player would go on receiving them
    // after changing creature.
    controlledCreatureSubscriptions.clear();
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    // The filter takes the creature's id as it is now and does not follow later changes, which is
    // why this method runs again on every control event for this connection.
    auto add = [&](HexEvent::EventType type, std::function<void(HexEvent*)> callback) {
        controlledCreatureSubscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
            type, HexEvent::CREATURE_ID, controlledCreatureId, std::move(callback), subscriptionLabel()));
    };
    add(HexEvent::ABILITY_UPDATE_EVENT, [this](HexEvent* event) { processAbilityUpdateEvent(event); });
    for (HexEvent::EventType type :
         {HexEvent::EXPERIENCE_STAT_SCORE_EVENT, HexEvent::TARGET_SET_EVENT, HexEvent::OPEN_CONTAINER_EVENT,
          HexEvent::OPEN_CRAFTING_EVENT, HexEvent::OPEN_BOOK_EVENT, HexEvent::OPEN_RULER_EVENT,
          HexEvent::INFO_MESSAGE_EVENT}) {
        add(type, transmit);
    }
    // The detector is asked for the same range that isNear uses. Its events are what adds
    // neighbours to watchedCreatures and takes them out; without a detector just the controlled
    // creature is watched.
    if (world != nullptr && world->getProximityDetector() != nullptr) {
        controlledCreatureSubscriptions.push_back(world->getProximityDetector()->subscribeToCreatureProximityEvent(
            controlledCreatureId, MIRROR_RANGE, [this](HexEvent* event) { processCreatureProximityEvent(event); }));
    }
}

void ServerConnectionHandler::subscribeToCreatureEvents(uint64_t creatureId) {
    // A creature can be named again, for instance a neighbour that becomes the controlled one.
    // Returning here keeps its single set of subscriptions, where a second set would send its
    // events twice.
    if (watchedCreatures.count(creatureId) != 0) {
        return;
    }
    std::vector<std::unique_ptr<EventSubscription>>& subscriptions = watchedCreatures[creatureId];
    auto transmit = [this](HexEvent* event) { transmitFromBus(event); };
    auto add = [&](HexEvent::EventType type, std::function<void(HexEvent*)> callback) {
        subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
            type, HexEvent::CREATURE_ID, creatureId, std::move(callback), subscriptionLabel()));
    };
    // Steps and records go through methods that note them in creatureRecords, so that the flush
    // can tell what the client has been sent; the types given the plain callback are passed on
    // unnoted.
    add(HexEvent::CREATURE_START_MOVE_EVENT, [this](HexEvent* event) { transmitCreatureStartMoveFromBus(event); });
    add(HexEvent::CREATURE_UPDATE_POS_EVENT, transmit);
    add(HexEvent::CREATURE_INFO_EVENT, [this](HexEvent* event) { transmitCreatureInfoFromBus(event); });
    add(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, [this](HexEvent* event) { processCreatureUpdateEvent(event); });
    add(HexEvent::STAT_EFFECT_UPDATE_EVENT, [this](HexEvent* event) { processStatEffectUpdateEvent(event); });
    for (HexEvent::EventType type :
         {HexEvent::DEATH_EVENT, HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_DESTROYED_EVENT,
          HexEvent::ATTACK_START_EVENT, HexEvent::DAMAGE_EVENT, HexEvent::DEFENSE_EVENT, HexEvent::ABILITY_USE_EVENT,
          HexEvent::REWARD_EXPERIENCE_EVENT, HexEvent::CHAT_MESSAGE_EVENT}) {
        add(type, transmit);
    }
}

// The three must go together. A pending change left behind would send the record of a creature out
// of range at the next flush, and a record left behind would be compared with later values
// although the client was told to let the creature go. Telling the client is left to the caller.
void ServerConnectionHandler::unsubscribeFromCreatureEvents(uint64_t creatureId) {
    watchedCreatures.erase(creatureId);
    pendingCreatureUpdates.erase(creatureId);
    creatureRecords.forget(creatureId);
}

void ServerConnectionHandler::transmitCreatureInfoFromBus(HexEvent* event) {
    // Noted first: an event that cannot be sent is reported and dropped, and
    // the record it carried counts as the client's, as a record lost on the
    // way does; the client's recovery asks for its surroundings anew.
    creatureRecords.noteSent(event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                             event->getValue<MirroredCreatureRecords::Properties>(HexEvent::CREATURE_PROPERTIES));
    transmitFromBus(event);
}

void ServerConnectionHandler::transmitCreatureStartMoveFromBus(HexEvent* event) {
    // Noted before sending for the same reason as a record: a step that is dropped counts as the
    // client's, just as one lost on the way does.
    creatureRecords.noteStep(event->getValue<uint64_t>(HexEvent::CREATURE_ID), event->getValue<HexCoord>(HexEvent::POS),
                             event->getValue<HexCoord>(HexEvent::TARGET_POS));
    transmitFromBus(event);
}

// Drops each watched creature but the controlled one and tells the client so. It is meant for a
// change of creature, when the old surroundings no longer apply.
void ServerConnectionHandler::forgetWatchedCreatures() {
    // The ids are collected first because unsubscribeFromCreatureEvents erases from
    // watchedCreatures, which must not happen to the entry the loop stands on.
    std::vector<uint64_t> forgotten;
    for (const auto& [creatureId, subscriptions] : watchedCreatures) {
        if (creatureId != controlledCreatureId) {
            forgotten.push_back(creatureId);
        }
    }
    for (uint64_t creatureId : forgotten) {
        unsubscribeFromCreatureEvents(creatureId);
        // The guard stands inside the loop, so that one message that fails does not keep the
        // remaining creatures from being dropped.
        try {
            transmitEvent(HexEvent::makeCreatureOutOfRangeEvent(creatureId).get());
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
        }
    }
}

// Entering the range starts the mirroring of a creature with a full record; leaving it ends the
// subscriptions and takes the creature off the client's terrain.
void ServerConnectionHandler::processCreatureProximityEvent(HexEvent* event) {
    const auto type = event->getType();
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    try {
        if (type == HexEvent::CREATURE_ENTER_PROXIMITY_EVENT) {
            // Subscribing comes first, so the creature is watched even if sending its record
            // fails, and its later changes still have a way to the client.
            subscribeToCreatureEvents(creatureId);
            sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
        } else if (type == HexEvent::CREATURE_LEFT_PROXIMITY_EVENT && creatureId != controlledCreatureId) {
            // The controlled creature is kept out of this branch: its subscriptions must last as
            // long as it is controlled, whatever the detector reports.
            unsubscribeFromCreatureEvents(creatureId);
            transmitEvent(HexEvent::makeCreatureOutOfRangeEvent(creatureId).get());
        }
    } catch (const std::exception& error) {
        // A message that cannot be sent is reported; the bus goes on.
        std::cerr << error.what() << '\n';
    }
}

void ServerConnectionHandler::transmitPosFilterEvent(HexEvent* event) {
    if (isNear(event->getValue<HexCoord>(HexEvent::POS))) {
        transmitFromBus(event);
    }
}

// The distance is the steps in the plane plus the levels between. A cell 5 steps away with its
// level at 1, seen from level 3, counts 5 + 2 = 7, and 7 has to be within MIRROR_RANGE. Without a
// world or a controlled creature nothing is near.
bool ServerConnectionHandler::isNear(const HexCoord& pos) const {
    if (controlledCreatureId == 0 || world == nullptr) {
        return false;
    }
    const HexCoord centre = world->getCreature(controlledCreatureId)->getPos();
    const int32_t levels = centre.z > pos.z ? centre.z - pos.z : pos.z - centre.z;
    return centre.getDistance2d(pos) + levels <= MIRROR_RANGE;
}

// Tells whether the client's copy should hold the item, by where the item is now. An item on the
// terrain is judged by its cell, any other by the container it lies in.
bool ServerConnectionHandler::holdsItem(uint64_t itemId) const {
    if (!loggedIn || controlledCreatureId == 0 || world == nullptr) {
        return false;
    }
    // An erased item keeps its last place until it leaves the world. (The
    // look-up that announces a miss is the client's, not this one's.)
    const HexItem* item = world->getItemThreadSafe(itemId);
    // A miss is told by the shared invalid item, not by null, so the pointers are compared.
    if (item == HexItem::getInvalidItem()) {
        return false;
    }
    if (item->getLocationType() == HexItem::ON_TERRAIN) {
        return isNear(item->getPosTerrain());
    }
    return holdsContainer(item->getPosContainerId());
}

// Climbs from the container outwards until a creature or the terrain decides. Take a pouch lying
// in a backpack that creature 7 carries: the pouch's container belongs to an item, that item lies
// in the backpack's container, and the owner of that one is 7, so the answer is whether 7 is
// watched. Containers of any watched creature count, not just the player's own.
bool ServerConnectionHandler::holdsContainer(uint64_t containerId) const {
    if (!loggedIn || controlledCreatureId == 0 || world == nullptr || world->getContainerManager() == nullptr) {
        return false;
    }
    const HexContainerManager* containers = world->getContainerManager();
    // Out through the items the containers belong to; damaged nesting must not loop.
    for (int32_t depth = 0; depth < MAX_CONTAINER_NESTING && containerId != 0; ++depth) {
        // Asked anew on each level, because the id found in an item's place need not name a
        // container the manager knows.
        if (!containers->isContainer(containerId)) {
            return false;
        }
        const HexContainer* container = containers->getContainer(containerId);
        if (const uint64_t carrier = container->getCreatureOwner(); carrier != 0) {
            return isWatching(carrier);
        }
        const HexItem* owner = world->getItemThreadSafe(container->getItemOwner());
        if (container->getItemOwner() == 0 || owner == HexItem::getInvalidItem()) {
            return false;
        }
        if (owner->getLocationType() == HexItem::ON_TERRAIN) {
            return isNear(owner->getPosTerrain());
        }
        // One level further out. An id of 0 ends the loop, and the container then counts as not
        // held, as it does when the nesting is deeper than the limit.
        containerId = owner->getPosContainerId();
    }
    return false;
}

bool ServerConnectionHandler::holdsAbility(uint64_t abilityId) const {
    if (!loggedIn || controlledCreatureId == 0 || world == nullptr) {
        return false;
    }
    // The peer holds its own creature's abilities and those of the items it holds.
    if (world->getCreature(controlledCreatureId)->isAbility(abilityId)) {
        return true;
    }
    // 0 means the ability belongs to no item. Such an ability, if it is not the controlled
    // creature's, is not reported to this peer.
    const uint64_t itemId = world->getItemFromAbility(abilityId);
    return itemId != 0 && holdsItem(itemId);
}

// The event says just which cell changed and how; what the client gets is read from the terrain at
// this moment, so it is right even if the tile has changed again since.
void ServerConnectionHandler::processTileUpdateEvent(HexEvent* event) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto kind = event->getValue<int32_t>(HexEvent::TILE_UPDATE_TYPE);
    if (controlledCreatureId == 0 || world == nullptr) {
        return;
    }
    // Levels are left out: a change above or below still alters what the player sees.
    if (world->getCreature(controlledCreatureId)->getPos().getDistance2d(pos) > MIRROR_RANGE) {
        return;
    }
    try {
        // The tile's own state goes out for every kind of change, and the list of its items just
        // when their number changed.
        sendTileInfoEvent(pos);
        if (kind == static_cast<int32_t>(HexTile::NUM_ITEMS_CHANGED)) {
            // An emptied tile too: the item's own removal reaches the client
            // only within the levels counted, the client holds the column
            // whatever the level, and would keep the item there for good.
            sendTileItemsEvent(pos, true);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

// Gathers instead of sending: ten changes to one item between two flushes leave one id in the set
// and cost one record. The look at who holds the item is left to the flush.
void ServerConnectionHandler::processItemUpdateEvent(HexEvent* event) {
    if (!loggedIn) {
        return;
    }
    pendingItemUpdates.insert(event->getValue<uint64_t>(HexEvent::ITEM_ID));
}

// Changes are gathered by creature and kind of property, so repeated changes of one kind lead to
// one record at most per flush. No test of loggedIn is needed, since just watched creatures are
// subscribed and watching begins with control.
void ServerConnectionHandler::processCreatureUpdateEvent(HexEvent* event) {
    pendingCreatureUpdates[event->getValue<uint64_t>(HexEvent::CREATURE_ID)].insert(
        event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
}

void ServerConnectionHandler::processFlushCreatureInfoTickEvent() {
    std::map<uint64_t, std::set<uint32_t>> pending;
    // Swapping empties the member before anything is sent. A change reported while the loop runs
    // is kept for the next flush and cannot disturb the map being walked.
    pending.swap(pendingCreatureUpdates);
    for (const auto& [creatureId, types] : pending) {
        // The creature may have left the world between its change and this tick.
        if (world == nullptr || !world->isCreature(creatureId)) {
            continue;
        }
        const HexCreature* creature = world->getCreature(creatureId);
        for (uint32_t type : types) {
            // The present values are weighed against what was noted as sent, and a record with
            // nothing new in it is not sent. This is why each way a record reaches the client has
            // to note it.
            if (!creatureRecords.carriesChange(
                    creatureId, creature->getAllProperties(static_cast<HexCreature::PropertyType>(type)))) {
                continue;
            }
            // Guarded for each record, so that one failure does not cost the other creatures their
            // updates.
            try {
                transmitCreatureRecord(creatureId, creature, type);
            } catch (const std::exception& error) {
                std::cerr << error.what() << '\n';
            }
        }
    }
}

// Sends one full record for each changed item, using the same swap as the creature flush.
void ServerConnectionHandler::processFlushItemInfoTickEvent() {
    std::set<uint64_t> pending;
    pending.swap(pendingItemUpdates);
    for (uint64_t itemId : pending) {
        // Asked at the flush and not at the change: an item carried out of range in the meantime
        // is passed over, and one brought within range is sent.
        if (!holdsItem(itemId)) {
            continue;
        }
        try {
            sendItemInfoEvent(itemId);
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
        }
    }
}

// The event is subscribed for the controlled creature alone, so its fields are not needed: the
// creature's whole ability list is sent again.
void ServerConnectionHandler::processAbilityUpdateEvent(HexEvent*) {
    try {
        sendAbilitiesInfoEvent(controlledCreatureId);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

// Just the two ids are taken from the event. Whether the effect still exists, and with what
// values, is looked up when the message is built.
void ServerConnectionHandler::processStatEffectUpdateEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto effectId = event->getValue<uint64_t>(HexEvent::EFFECT_ID);
    try {
        sendStatEffectUpdateEvent(creatureId, effectId);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
    }
}

// Returns true when the request needs nothing more and false when it is not one of the kinds
// answered here. Errors from the send methods and refusals from resendLost are not caught here;
// they go to the caller.
bool ServerConnectionHandler::answerRequest(const HexEvent& request) {
    if (!loggedIn && !isLogInRequest(request.getType())) {
        // Before log-in the world's contents are nobody's business; the
        // request is taken and dropped.
        return isInformationRequest(request.getType());
    }
    switch (request.getType()) {
    case HexEvent::TICK_REQUEST_EVENT: sendServerTickEvent(); return true;
    case HexEvent::TERRAIN_SIZE_REQUEST_EVENT: sendTerrainSizeEvent(); return true;
    case HexEvent::WORLD_INFO_REQUEST_EVENT: sendWorldInfoEvent(); return true;
    case HexEvent::STRING_INFO_REQUEST_EVENT:
        sendStringInfoEvent(request.getValue<uint64_t>(HexEvent::STRING_ID));
        return true;
    case HexEvent::CREATURE_INFO_REQUEST_EVENT: {
        const auto creatureId = request.getValue<uint64_t>(HexEvent::CREATURE_ID);
        // The record goes ahead of the effects and abilities, which refer to the creature by its
        // id.
        sendCreatureAnswer(creatureId);
        if (world != nullptr && world->isCreature(creatureId)) {
            for (const auto& entry : world->getCreature(creatureId)->getEffects()) {
                sendStatEffectUpdateEvent(creatureId, entry.first);
            }
            // The ability list is given for the client's own creature alone; for others the answer
            // ends with the effects.
            if (creatureId == controlledCreatureId) {
                sendAbilitiesInfoEvent(creatureId);
            }
        }
        return true;
    }
    case HexEvent::TILE_INFO_REQUEST_EVENT: {
        const auto pos = request.getValue<HexCoord>(HexEvent::POS);
        sendTileInfoEvent(pos);
        // An empty list is sent as well: the client may still show items that have gone, and
        // silence would leave them there.
        sendTileItemsEvent(pos, true);
        return true;
    }
    case HexEvent::COLUMN_INFO_REQUEST_EVENT:
        sendColumnInfoEvents(request.getValue<HexCoord2d>(HexEvent::POS2D));
        return true;
    case HexEvent::ITEM_INFO_REQUEST_EVENT:
        sendItemInfoEvent(request.getValue<uint64_t>(HexEvent::ITEM_ID));
        return true;
    case HexEvent::CONTAINER_INFO_REQUEST_EVENT:
        sendContainerInfoEvent(request.getValue<uint64_t>(HexEvent::CONTAINER_ID));
        return true;
    case HexEvent::ABILITY_INFO_REQUEST_EVENT:
        sendAbilityInfoEvent(request.getValue<uint64_t>(HexEvent::ABILITY_ID));
        return true;
    case HexEvent::BEHAVIOR_INFO_REQUEST_EVENT:
        sendBehaviorInfoEvent(request.getValue<uint64_t>(HexEvent::CREATURE_ID));
        return true;
    case HexEvent::GRAPHICS_INFO_REQUEST_EVENT:
        sendGraphicsInfoEvent(request.getValue<uint64_t>(HexEvent::GRAPHICS_ID));
        return true;
    case HexEvent::ATTACK_STAT_REQUEST_EVENT:
        sendAttackStatEvent(request.getValue<uint64_t>(HexEvent::ATTACK_STAT_ID));
        return true;
    case HexEvent::DICE_BONUS_INFO_REQUEST_EVENT:
        sendDiceBonusInfoEvent(request.getValue<uint64_t>(HexEvent::DICE_BONUS_ID));
        return true;
    case HexEvent::LOST_PACKETS_REQUEST_EVENT:
        // Whether the range is plausible and the key right is checked in resendLost, which throws
        // when it refuses.
        resendLost(request.getValue<uint32_t>(HexEvent::PACKET_NUMBER), request.getValue<uint32_t>(HexEvent::AMOUNT),
                   request.getValue<uint64_t>(HexEvent::LINK_KEY));
        return true;
    default: return false;
    }
}

// Tells the tick and the pause state in one message, so the client cannot take one without the
// other. This is the world's tick, not the steady one that times the repairs.
void ServerConnectionHandler::sendServerTickEvent() {
    const TickHandler* clock = TickHandler::getInstance();
    transmitEvent(HexEvent::makeServerTickEvent(clock->getTick(), clock->isPaused()).get());
}

// A size of 0 tells the client that there is no world.
void ServerConnectionHandler::sendTerrainSizeEvent() {
    transmitEvent(HexEvent::makeTerrainSizeEvent(world ? static_cast<int32_t>(world->getSize()) : 0).get());
}

void ServerConnectionHandler::sendWorldInfoEvent() {
    transmitEvent(HexEvent::makeWorldInfoEvent(world ? world->getName() : std::string(),
                                               world ? world->getWorldUid() : std::string())
                      .get());
}

void ServerConnectionHandler::sendStringInfoEvent(uint64_t stringId) {
    transmitEvent(HexEvent::makeStringInfoEvent(stringId, HexStringLibrary::getInstance()->getString(stringId)).get());
}

// An id that names no creature gets no answer at all, not even an empty record.
void ServerConnectionHandler::sendCreatureInfoEvent(uint64_t creatureId, uint32_t propertyType) {
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    transmitCreatureRecord(creatureId, world->getCreature(creatureId), propertyType);
}

void ServerConnectionHandler::sendCreatureAnswer(uint64_t creatureId) {
    sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
    // The client places a creature where its record says; one this
    // connection does not watch would then stand there for good, since none
    // of its moves follow. It stays known to the client (its name and
    // picture, for a chat line or the battle list) but off the terrain,
    // until it comes within range.
    if (world != nullptr && world->isCreature(creatureId) && !isWatching(creatureId)) {
        // Sent after the record, because it takes off the terrain what the record has just placed
        // there.
        transmitEvent(HexEvent::makeCreatureOutOfRangeEvent(creatureId).get());
    }
}

// Both the flush and the answers send their records through here, so that noting the record and
// offering its attack roll are not forgotten on either way.
void ServerConnectionHandler::transmitCreatureRecord(uint64_t creatureId, const HexCreature* creature,
                                                     uint32_t propertyType) {
    const auto type = static_cast<HexCreature::PropertyType>(propertyType);
    const HexCreature::Properties& values = creature->getAllProperties(type);
    transmitEvent(HexEvent::makeCreatureInfoEvent(creatureId, creature->getPos(), values, type).get());
    // Noted after sending, so a record whose sending throws does not count as the client's and a
    // later flush can still find its change.
    creatureRecords.noteSent(creatureId, values);
    // The id is widened by way of a signed type, so a negative value keeps its sign: -1 becomes
    // 2^64 - 1 and not 2^32 - 1. The roll follows the record that names it.
    sendAttackStatEventIfNew(static_cast<uint64_t>(static_cast<int64_t>(values[HexCreature::ATTACK_ID])));
}

// Compares the roll's present text with the one last sent, not just its id, so a roll that changes
// under the same id is sent again while an unchanged one costs nothing.
void ServerConnectionHandler::sendAttackStatEventIfNew(uint64_t attackStatId) {
    const HexDiceRoll* roll = findAttackRoll(attackStatId);
    if (roll == nullptr) {
        return;
    }
    const auto sent = attackStatsSent.find(attackStatId);
    if (sent == attackStatsSent.end() || sent->second != roll->serialize()) {
        sendAttackStatEvent(attackStatId);
    }
}

// Null covers an id of 0, a missing world and a missing roll manager alike; callers take it to
// mean that there is nothing to send.
const HexDiceRoll* ServerConnectionHandler::findAttackRoll(uint64_t attackStatId) const {
    if (attackStatId == 0 || world == nullptr || world->getDiceRollManager() == nullptr) {
        return nullptr;
    }
    return world->getDiceRollManager()->getRoll(attackStatId);
}

// Sends without asking what went before, since a client that requests a roll may have lost the
// earlier message. The text is stored after sending, so a failed attempt is not taken for a
// delivery.
void ServerConnectionHandler::sendAttackStatEvent(uint64_t attackStatId) {
    const HexDiceRoll* roll = findAttackRoll(attackStatId);
    if (roll != nullptr) {
        std::string text = roll->serialize();
        transmitEvent(HexEvent::makeAttackStatEvent(attackStatId, text).get());
        attackStatsSent[attackStatId] = std::move(text);
    }
}

void ServerConnectionHandler::sendAbilitiesInfoEvent(uint64_t creatureId) {
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    transmitEvent(
        HexEvent::makeCreatureAbilityInfoEvent(creatureId, world->getCreature(creatureId)->getAbilities()).get());
}

// The two ids alone tell the client that the creature does not have the effect; the remaining
// fields are added when it does. One message form thus serves a new, a changed and an ended
// effect.
void ServerConnectionHandler::sendStatEffectUpdateEvent(uint64_t creatureId, uint64_t effectId) {
    std::unique_ptr<HexEvent> message = HexEvent::makeStatEffectUpdateEvent(creatureId, effectId);
    // Without a world the invalid creature stands in, so the look-up below needs no case of its
    // own.
    const HexCreature* creature = world != nullptr ? world->getCreature(creatureId) : HexCreature::getInvalidCreature();
    const auto& effects = creature->getEffects();
    const auto found = effects.find(effectId);
    if (found != effects.end()) {
        const HexCreature::StatEffect& effect = found->second;
        if (effect.type == HexCreature::STAT_DICE_BONUS) {
            const auto bonusId = static_cast<uint64_t>(static_cast<int64_t>(effect.value));
            // The bonus is sent ahead of the effect that refers to it, and automatically just once
            // per connection. Unlike attack rolls, its text is not compared, so a bonus altered
            // later reaches the client only when it asks.
            if (diceBonusesSent.count(bonusId) == 0) {
                sendDiceBonusInfoEvent(bonusId);
            }
        }
        message->addValue(HexEvent::STAT_EFFECT_TYPE, static_cast<uint32_t>(effect.type));
        message->addValue(HexEvent::STAT_EFFECT_PROPERTY, static_cast<uint32_t>(effect.property));
        message->addValue(HexEvent::STAT_EFFECT_VALUE, effect.value);
        // An end tick of 0 marks an effect without a set end; both ticks are then left out of the
        // message.
        if (effect.endTick != 0) {
            message->addValue(HexEvent::START_TICK, effect.startTick);
            message->addValue(HexEvent::END_TICK, effect.endTick);
        }
        // The description goes along just with an effect that has an icon.
        if (effect.iconId != 0) {
            message->addValue(HexEvent::ICON_ID, effect.iconId);
            std::string description;
            if (HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager()) {
                description = descriptions->getDescription(effectId);
                // A text stored for this effect takes precedence; one is generated from the
                // effect's values just when there is none.
                if (description.empty()) {
                    description = descriptions->generateDescription(effect);
                }
            }
            // Strings are cut to their limit at a character boundary.
            message->addValue(HexEvent::DESCRIPTION, description);
        }
    }
    transmitEvent(message.get());
}

void ServerConnectionHandler::sendDiceBonusInfoEvent(uint64_t diceBonusId) {
    const HexDiceBonusLibrary* bonuses = HexDiceBonusLibrary::getInstance();
    if (!bonuses->isDiceBonus(diceBonusId)) {
        return;
    }
    const HexDiceRoll* roll = bonuses->getRoll(diceBonusId);
    // A bonus may have conditions but no roll; its roll is then sent as an empty text.
    transmitEvent(HexEvent::makeDiceBonusInfoEvent(diceBonusId, roll != nullptr ? roll->serialize() : std::string(),
                                                   bonuses->serializeConditions(diceBonusId))
                      .get());
    // Marked after sending, so that a failure leaves the bonus to be sent with the next effect
    // that uses it.
    diceBonusesSent.insert(diceBonusId);
}

void ServerConnectionHandler::sendItemInfoEvent(uint64_t itemId) {
    if (world == nullptr || !world->isItem(itemId)) {
        return;
    }
    const HexItem* item = world->getItem(itemId);
    // The message has two forms of place: a container with a slot number, or a cell of the
    // terrain.
    if (item->getLocationType() != HexItem::ON_TERRAIN) {
        transmitEvent(HexEvent::makeItemInfoEvent(itemId, item->getAllProperties(), item->getPosContainerId(),
                                                  static_cast<uint32_t>(item->getPosSlotNum()))
                          .get());
    } else {
        transmitEvent(HexEvent::makeItemInfoEvent(itemId, item->getAllProperties(), item->getPosTerrain()).get());
    }
    // Abilities travel in a message of their own, after the item they belong to, and just when the
    // item has some.
    if (!item->getAbilities().empty()) {
        transmitEvent(HexEvent::makeItemAbilityInfoEvent(itemId, item->getAbilities()).get());
    }
}

void ServerConnectionHandler::sendContainerInfoEvent(uint64_t containerId) {
    if (world == nullptr || world->getContainerManager() == nullptr ||
        !world->getContainerManager()->isContainer(containerId)) {
        return;
    }
    const HexContainer* container = world->getContainerManager()->getContainer(containerId);
    std::vector<uint64_t> slots;
    std::vector<HexContainer::ContainerSlotType> types;
    // Each slot adds one entry to both lists, filled or not, so that the position in the lists is
    // the slot's number.
    for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
        slots.push_back(container->getItemOnSlot(slot));
        types.push_back(container->getSlotType(slot));
    }
    transmitEvent(HexEvent::makeContainerInfoEvent(containerId, slots, types).get());
}

void ServerConnectionHandler::sendAbilityInfoEvent(uint64_t abilityId) {
    if (world == nullptr || !world->isAbility(abilityId)) {
        return;
    }
    const HexAbility* ability = world->getAbility(abilityId);
    transmitEvent(HexEvent::makeAbilityInfoEvent(abilityId, ability->getTypeId(), ability->getTargetType(),
                                                 ability->getDelayGroup(), ability->getStaminaCost(),
                                                 ability->getManaCosts(), ability->getCooldown(), ability->getIconId(),
                                                 ability->getPreferredTargetList(), ability->isUsableFromInventory(),
                                                 ability->getDiceType(), ability->getDiceMultiplier())
                      .get());
}

void ServerConnectionHandler::sendBehaviorInfoEvent(uint64_t creatureId) {
    if (world == nullptr || world->getDebugManager() == nullptr) {
        return;
    }
    transmitEvent(world->getDebugManager()->makeBehaviorInfoEvent(creatureId).get());
}

void ServerConnectionHandler::sendGraphicsInfoEvent(uint64_t graphicsId) {
    if (world == nullptr || world->getCustomizedSpriteHandler() == nullptr) {
        return;
    }
    const CustomizedSpriteHandler::CustomSpriteDefinition definition =
        world->getCustomizedSpriteHandler()->getCustomSpriteDefinition(graphicsId);
    // A base id of 0 means there is no such definition, and the request stays unanswered.
    if (definition.baseId == 0) {
        return;
    }
    transmitEvent(HexEvent::makeCustomGraphicsDefinitionEvent(graphicsId, definition.baseId, definition.colors).get());
}

void ServerConnectionHandler::sendTileInfoEvent(const HexCoord& pos) {
    // The cell can come straight from a client's request, so it is tested before the terrain is
    // asked for the tile.
    if (world == nullptr || !world->getTerrain()->checkInBounds(pos)) {
        return;
    }
    transmitEvent(HexEvent::makeTileInfoEvent(pos, world->getTerrain()->getTile(pos).getState()).get());
}

void ServerConnectionHandler::sendTileItemsEvent(const HexCoord& pos, bool evenWhenEmpty) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(pos)) {
        return;
    }
    const HexColumn::ItemList items = world->getTerrain()->getTile(pos).getItemsCopy();
    // Within a column empty tiles are left out, because the column's answer has cleared them
    // already. Callers that send a single tile ask for the empty list too.
    if (!items.empty() || evenWhenEmpty) {
        transmitEvent(HexEvent::makeTileItemsEvent(pos, items).get());
    }
}

void ServerConnectionHandler::sendTileCreatures(const HexCoord& pos) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(pos)) {
        return;
    }
    for (uint64_t creatureId : world->getTerrain()->getTile(pos).getCreaturesCopy()) {
        // Sends the bare record, without the out-of-range message that sendCreatureAnswer adds for
        // a creature that is not watched.
        sendCreatureInfoEvent(creatureId, HexCreature::EFFECTIVE_PROPERTIES);
    }
}

void ServerConnectionHandler::sendStatEffectsInfoEvent(uint64_t creatureId) {
    if (world == nullptr || !world->isCreature(creatureId)) {
        return;
    }
    // The ids are copied first, so that the creature's own effects are not being walked while the
    // messages go out.
    std::vector<uint64_t> effectIds;
    for (const auto& entry : world->getCreature(creatureId)->getEffects()) {
        effectIds.push_back(entry.first);
    }
    for (uint64_t effectId : effectIds) {
        sendStatEffectUpdateEvent(creatureId, effectId);
    }
}

// Sends one message for each follower, in the form the bus uses when a master changes; the client
// needs no separate handling for the state at log-in.
void ServerConnectionHandler::sendCreatureMasterInfoEvents(uint64_t masterId) {
    if (world == nullptr || world->getControlCreatureManager() == nullptr) {
        return;
    }
    const std::set<uint64_t> followers = world->getControlCreatureManager()->getSlaves(masterId);
    for (uint64_t followerId : followers) {
        transmitEvent(HexEvent::makeCreatureMasterChangedEvent(followerId, masterId).get());
    }
}

void ServerConnectionHandler::sendColumnInfoEvents(const HexCoord2d& column) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(column)) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    // The column goes first: its answer clears the client's column, and contents sent ahead of it
    // would be wiped.
    transmitEvent(HexEvent::makeColumnInfoEvent(column, terrain->getColumnTilesState(column)).get());
    sendColumnContents(column);
}

// Kept apart from the column's answer so that a repair copy can send the contents alone.
void ServerConnectionHandler::sendColumnContents(const HexCoord2d& column) {
    if (world == nullptr || !world->getTerrain()->checkInBounds(column)) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    // Bottom up, what lies and stands on each level.
    for (int32_t level = 0; level < HEX_COLUMN_HEIGHT; ++level) {
        const HexCoord pos(column.q, column.r, level);
        const HexTile tile = terrain->getTile(pos);
        sendTileItemsEvent(pos);
        for (uint64_t creatureId : tile.getCreaturesCopy()) {
            // The column may lie far from the player, so its creatures are sent the way that takes
            // unwatched ones off the terrain again.
            sendCreatureAnswer(creatureId);
        }
        if (tile.getOverlayTypeId() != 0) {
            sendTileInfoEvent(pos);
        }
    }
}

// Logs each numbered datagram and keeps the account for repairs. Ordinary traffic earns a share of
// its size and repairs spend their full size: if the share were 0.25, 1000 ordinary bytes would
// pay for 250 bytes of repairs. The savings are capped, so a long quiet stretch cannot pay for an
// unlimited burst.
void ServerConnectionHandler::noteNumbered(uint32_t number, const HexEvent& event, std::size_t bytes) {
    if (repairing) {
        // A creature's first repair is logged with its event, so that its loss can be repaired
        // too. Other repairs are logged by number alone.
        if (firstCreatureRepair) {
            sentPackets.noteFirstRepair(number, event);
        } else {
            sentPackets.noteRepair(number);
        }
        repairAllowance -= static_cast<double>(bytes);
        return;
    }
    sentPackets.note(number, event);
    repairAllowance = std::min(repairAllowance + REPAIR_SHARE * static_cast<double>(bytes), REPAIR_SAVINGS_BYTES);
}

void ServerConnectionHandler::resendLost(uint32_t first, uint32_t amount, uint64_t key) {
    // A repair costs far more than the request for it, so the request must show the key that came
    // with the verdict.
    if (key != linkKey) {
        throw PeerRequestCheck::Refused("a request for lost datagrams without this connection's key");
    }
    // Only numbers this connection has sent: a request naming others is
    // no client's.
    const uint32_t last = first + amount - 1;
    // First 10 and amount 3 make 12 the last number: with 12 sent the difference is 0 and passes,
    // with 11 sent it is -1 and is refused. The signed difference holds across the wrap of the
    // count. An amount of 0 would put the last number before the first, so it is refused by
    // itself.
    if (amount == 0 || amount > SentPacketLog::CAPACITY ||
        static_cast<int32_t>(getLastSentNumber() - last) < 0) {
        throw PeerRequestCheck::Refused("a request for " + std::to_string(amount) + " lost datagrams from " +
                                        std::to_string(first) + " on, past the last sent, " +
                                        std::to_string(getLastSentNumber()));
    }
    if (world == nullptr) {
        return;
    }
    // What the allowance does not cover now waits for the steady ticks. When the queue is full the
    // oldest range gives way to the new one.
    if (!repairRange(first, amount)) {
        if (deferredRepairs.size() >= MAX_DEFERRED_REPAIRS) {
            deferredRepairs.pop_front();
        }
        deferredRepairs.emplace_back(first, amount);
    }
}

// Repairs what the log still has of the range and returns false when the allowance ran out first,
// so that the caller keeps the range for later.
bool ServerConnectionHandler::repairRange(uint32_t first, uint32_t amount) {
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    bool whole = false;
    sendAsRepairs([&] {
        whole = sentPackets.take(first, amount, [this, now](const SentPacketLog::Entry& lost) {
            // Tested before each repair and not against its size, so the last one may take the
            // allowance below zero; ordinary traffic has to earn that back before the next.
            if (repairAllowance <= 0) {
                return false;
            }
            // True just for a creature's message that was not a repair itself. Its repair is
            // logged as a first repair; should that be lost as well, the next one is logged by
            // number alone, and the chain ends there.
            firstCreatureRepair = lost.subject == SentPacketLog::Subject::CREATURE && !lost.repair;
            repair(lost);
            // Cleared at once, or the next entry's repair would be logged as a creature's first
            // one.
            firstCreatureRepair = false;
            // A creature's lost repair is repaired once more on request, and
            // the clock is told at every heartbeat.
            const bool insuredOtherwise = lost.subject == SentPacketLog::Subject::CREATURE ||
                                          lost.subject == SentPacketLog::Subject::CLOCK;
            if (!insuredOtherwise && repairCopies.size() < SentPacketLog::CAPACITY) {
                // Each delay gives one copy: repaired at steady tick 100 with a delay of 20, the
                // copy is due at 120.
                for (uint32_t delay : REPAIR_COPY_DELAYS) {
                    repairCopies.push_back({lost, now + delay});
                }
            }
            return true;
        });
    });
    return whole;
}

void ServerConnectionHandler::sendDeferredRepairs() {
    if (world == nullptr) {
        return;
    }
    // First repairs before copies: a copy only insures what went out once.
    while (!deferredRepairs.empty() && repairAllowance > 0) {
        const auto [first, amount] = deferredRepairs.front();
        // The range stays at the front when the allowance runs out, so the order of requests is
        // kept and the copies wait too.
        if (!repairRange(first, amount)) {
            return;
        }
        deferredRepairs.pop_front();
    }
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    // The signed difference keeps this right when the tick count wraps: at tick 5 a copy due at
    // 4294967290 gives 11 and is due.
    const auto due = [now](const RepairCopy& copy) { return static_cast<int32_t>(now - copy.dueSteadyTick) >= 0; };
    sendAsRepairs([&] {
        for (auto at = repairCopies.begin(); at != repairCopies.end() && repairAllowance > 0;) {
            // Passed over instead of ending the loop, because copies are stored in the order of
            // their repairs, with differing delays, and a later one may be due sooner.
            if (!due(*at)) {
                ++at;
                continue;
            }
            repair(at->thing, true);
            at = repairCopies.erase(at);
        }
    });
}

// Marks all that is sent during the call as repairs, which noteNumbered reads to charge and log
// them. Calls must not be nested: the inner one would clear the mark for the rest of the outer.
void ServerConnectionHandler::sendAsRepairs(const std::function<void()>& send) {
    repairing = true;
    try {
        send();
    } catch (...) {
        // The marks have to fall on an error too, or ordinary news would be charged as repairs
        // from then on and not logged for repair. The second is cleared here because the throw
        // skips the reset in repairRange.
        repairing = false;
        firstCreatureRepair = false;
        throw;
    }
    repairing = false;
}

// Sends anew what the lost message was about, as it stands now. The world must be there: both ways
// into this method return early without one.
void ServerConnectionHandler::repair(const SentPacketLog::Entry& lost, bool copy) {
    HexTerrain* terrain = world->getTerrain();
    switch (lost.subject) {
    case SentPacketLog::Subject::CREATURE:
        if (world->isCreature(lost.id)) {
            sendCreatureAnswer(lost.id);
            // A record stands the creature in one cell; the step it is
            // taking (whose news may be what was lost) holds its target
            // too, and ends on the client by itself.
            const HexCreature* creature = world->getCreature(lost.id);
            // The step is added for a watched creature alone, since sendCreatureAnswer has just
            // taken any other off the client's terrain.
            if (isWatching(lost.id) &&
                creature->getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
                creatureRecords.noteStep(lost.id, creature->getStartPos(), creature->getTargetPos());
                transmitEvent(
                    HexEvent::makeCreatureStartMoveEvent(lost.id, creature->getStartPos(), creature->getTargetPos(),
                                                         creature->getMoveStartTick(), creature->getMoveEndTick())
                        .get());
            }
        } else {
            // Gone from the world (its end was lost): off the client's terrain.
            transmitEvent(HexEvent::makeCreatureOutOfRangeEvent(lost.id).get());
        }
        break;
    case SentPacketLog::Subject::COLUMN:
        // A column's answer clears what lies and stands on it before its
        // contents follow: a copy whose contents were lost after its answer
        // came would empty the column for good. A copy sends the contents
        // alone; the first repair's answer cleared the column.
        if (copy) {
            sendColumnContents(HexCoord2d(lost.pos.q, lost.pos.r));
        } else {
            sendColumnInfoEvents(HexCoord2d(lost.pos.q, lost.pos.r));
        }
        break;
    case SentPacketLog::Subject::TILE:
        if (terrain->checkInBounds(lost.pos)) {
            sendTileInfoEvent(lost.pos);
            // An empty list too: the client may hold an item that left.
            transmitEvent(HexEvent::makeTileItemsEvent(lost.pos, terrain->getTile(lost.pos).getItemsCopy()).get());
        }
        break;
    case SentPacketLog::Subject::ITEM:
        // The item may have left the client's range since the loss; then there is nothing left to
        // mend. Containers are treated likewise.
        if (holdsItem(lost.id)) {
            sendItemInfoEvent(lost.id);
        }
        break;
    case SentPacketLog::Subject::CONTAINER:
        if (holdsContainer(lost.id)) {
            sendContainerInfoEvent(lost.id);
        }
        break;
    // The old tick would be worthless by now, so the present one is sent.
    case SentPacketLog::Subject::CLOCK: sendServerTickEvent(); break;
    case SentPacketLog::Subject::NONE: break;
    }
}
