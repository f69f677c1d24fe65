// The server's side of player log-in. It answers a player's profile set-up by
// logging in the creature stored for that profile, or by asking the client to
// make one; on a control request it makes a new player creature (a city
// room, a start cell, the starting items) or hands control of an existing
// creature over; and it keeps the registry of the creatures that remote
// players control, with each one's profile uid, until the creature is
// destroyed. The world asks the registry which creatures are players' (death
// penalty, kill rewards, revival) and whose profile a creature is when a
// player is disconnected or saved.
//
// Connection id 0 is the server's own local player: its creature gets
// everything a remote player's gets except the registry entry. A creature
// that another player controls is never handed over: a request naming a
// remote player's creature, from anyone but that player's profile, and a
// remote request naming the local player's creature, are refused. Profile
// uids prove ownership of a stored creature and are never printed.
//
// One profile plays on one connection at a time: a log-in or a new-creature
// request of a profile whose creature another connection plays is refused
// (the first player keeps playing; the refused connection is ended with the
// reason, so its player is told and stops asking), and the same connection asking again
// (its answer was lost) is told its creature again. A remote profile gets a
// new creature only while it has none, stored or playing.
//
// A creature that a player controls is the player's alone: when control of
// an existing creature passes to a player, its brain is stopped (it neither
// walks on its own nor takes work), and when control leaves it (the player
// takes another creature or its connection closes) the brain runs again,
// unless it was stopped by hand (stop_brain) while held.
//
// The world builds one on a server only. Threads: main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;
class HexWorld;

class RemoteCreatureHandler {
public:
    // The kind of creature the character creation window makes: the only kind
    // a remote player's new creature may be (the server's own player, on its
    // command line, may choose another).
    static constexpr const char* NEW_PLAYER_KIND = "human";
    static bool isNewPlayerKind(uint64_t creatureTypeId);

    // Why a remote player whose profile already plays elsewhere is refused;
    // its connection is ended with this text for the player to read.
    static constexpr const char* PROFILE_IN_USE_MESSAGE =
        "This profile already plays on another connection to the server.";

    // Whether the saved game holds a player stored under a profile uid. The
    // world answers it from its saved-games folder, so that the log-in here
    // reads the disk without knowing how a game is saved.
    using StoredPlayerLookup = std::function<bool(const std::string& profileUid)>;

    RemoteCreatureHandler(StoredPlayerLookup storedPlayerLookup, HexWorld* world);
    virtual ~RemoteCreatureHandler();
    RemoteCreatureHandler(const RemoteCreatureHandler&) = delete;
    RemoteCreatureHandler& operator=(const RemoteCreatureHandler&) = delete;

    // PROFILE_SETUP_REQUEST_EVENT: a stored player is logged in and announced
    // (CREATURE_CONTROL_EVENT, MAIN_CREATURE_CREATED_EVENT); any other gets
    // CREATURE_SETUP_REQUEST_EVENT on its connection.
    void processProfileSetupRequestEvent(HexEvent* event);
    // CREATURE_CONTROL_REQUEST_EVENT: creature id 0 asks for a new creature of
    // the requested type; any other id for control of that existing creature.
    void processCreatureControlRequestEvent(HexEvent* event);
    // DISCONNECT_EVENT: a registered creature still in the world (its store
    // failed) no longer plays on that connection; its profile may log in again.
    void processDisconnectEvent(HexEvent* event);
    // The registered creature leaves the registry.
    void processCreatureDestroyedEvent(HexEvent* event);
    // A trace of proximity, city stock and theft events; not subscribed.
    void processDebugEvent(HexEvent* event);

    // connectionId: the connection that plays the creature (0 when not known).
    void registerRemoteCreature(const std::string& profileUid, uint64_t creatureId, uint64_t connectionId = 0);
    // The registered creature of the profile, 0 when it plays none.
    uint64_t getProfileCreature(const std::string& profileUid) const;
    const std::set<uint64_t>& getAllRemoteCreatures() const { return remote_creatures; }
    // Empty when the creature is not registered.
    std::string getCreatureProfileUid(uint64_t creatureId) const;
    // Whether a connection (the local player's, id 0, included) controls the
    // creature now: handed to it by a log-in or a control request here.
    bool isControlledCreature(uint64_t creatureId) const;
    // Whether the creature belongs to a player other than the requester (the
    // connection and the profile it plays): such a request is refused.
    bool isControlledByAnotherPlayer(uint64_t connectionId, const std::string& profileUid, uint64_t creatureId) const;
    // Whether a player steers the creature now: the world's locally
    // controlled creature, or one that a connection controls (its own, or one
    // handed over to it). Such a creature takes no work of its own.
    static bool isControlledByPlayer(const HexWorld* world, uint64_t creatureId);
    // Whether the saved game holds a player stored under the uid (reads the disk).
    bool isStoredPlayerCreature(const std::string& profileUid) const;

    // A world save also stores the group of every registered player in its
    // player folder, so that a crash before the player logs out costs it no
    // more than the world loses; the save lists those creatures
    // ("online_players.txt"). The list is set by the world manager around the
    // save and by the load of such a save, after which their copies leave the
    // world again: each one's folder holds its group as at that save, or as
    // its player left it later.
    void setStoredWithSave(std::set<uint64_t> creatureIds) { stored_with_save = std::move(creatureIds); }
    const std::set<uint64_t>& getStoredWithSave() const { return stored_with_save; }

    // The steps of a new creature's set-up. setCreatureCity makes it an
    // inhabitant of the city with the lowest id, in a room drawn among those
    // whose definition brings citizens (10 draws at most); getCreatureSpawnPos
    // is the first walkable cell of its room, else the world's global centre;
    // addItemToCreature puts a new item of the type in its inventory, or on
    // its cell when the inventory has no room.
    void setCreatureCity(uint64_t creatureId);
    HexCoord getCreatureSpawnPos(uint64_t creatureId) const;
    void addItemToCreature(HexCreature* creature, uint64_t itemTypeId);

private:
    // A new creature for the connection's player: made, named, housed,
    // placed, brainless, announced, registered (remote players) and equipped.
    void setUpNewCreature(uint64_t connectionId, const std::string& profileUid, uint64_t creatureTypeId,
                          const std::string& name);
    // Tells the connection its creature; a creature it controlled before is
    // given back to its brain, the new one taken from it.
    void announceControl(uint64_t connectionId, uint64_t creatureId);
    // The connection no longer controls its creature: its brain, if any, runs
    // again, unless it was stopped by hand while held.
    void releaseControl(uint64_t connectionId);
    // Tells the brain stops that control makes from those asked for by hand.
    void processBrainRequestEvent(HexEvent* event);
    // Ends the remote connection with PROFILE_IN_USE_MESSAGE as its reason.
    static void refuseProfileInUse(uint64_t connectionId);

    StoredPlayerLookup storedPlayerLookup;
    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> destroyed_subscriptions; // by creature id
    std::set<uint64_t> remote_creatures;                                            // creature ids of remote players
    std::map<uint64_t, std::string> profile_uids;                                   // creature id -> profile uid
    std::map<uint64_t, uint64_t> player_connections; // creature id -> connection that plays it, 0 when closed
    std::map<uint64_t, uint64_t> connection_controls; // connection id -> the creature it controls
    std::map<uint64_t, int> own_brain_stops; // creature id -> brain stops posted by control, not yet seen
    std::set<uint64_t> kept_stopped;         // held creatures whose brains were stopped by hand
    std::set<uint64_t> stored_with_save;     // see setStoredWithSave
};
