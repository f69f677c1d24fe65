// Masters and followers. A creature can be made the follower (slave) of a
// master: while it follows it runs a brain chosen by whoever enslaved it, its
// own brain is remembered to be given back, and the master pays for the
// control by having mana of each colour blocked for as long as the link
// lasts. This manager keeps the links, puts the control effects on the master
// and takes them off, frees followers when their master dies or can no longer
// pay, lets a master rename its followers, and announces every change of a
// link as CREATURE_MASTER_CHANGED_EVENT (follower, new master or 0). Links
// form chains; the topmost creature of a chain is its top master.
//
// Built by the world on both sides. The server owns the links; a client keeps
// only the master/follower maps, from the events the server mirrors (brains,
// costs, icons and effects stay empty there). Main thread only, no locks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCreatureMasterManager {
public:
    using ManaCosts = std::array<int32_t, 5>; // mana blocked per colour, indexed by ManaColor

    // A name a master may give a follower: at most this many bytes.
    static constexpr size_t MAX_NAME_BYTES = 64;

    // server: the authoritative side, which also handles deaths, destruction,
    // mana overload, creature creation and rename requests.
    HexCreatureMasterManager(HexWorld* world, bool server);
    virtual ~HexCreatureMasterManager();
    HexCreatureMasterManager(const HexCreatureMasterManager&) = delete;
    HexCreatureMasterManager& operator=(const HexCreatureMasterManager&) = delete;

    // Makes the follower follow the master, switching it to brainTypeId unless
    // it already follows someone (then it keeps its brain and only changes
    // master). Nothing happens when it already follows this master.
    void enslaveCreature(uint64_t masterId, uint64_t followerId, uint64_t brainTypeId, const ManaCosts& costs,
                         uint64_t iconId);
    // Re-creates a saved link with its original brain; changes no brain.
    void restoreEnslavement(uint64_t masterId, uint64_t followerId, uint64_t originalBrainTypeId,
                            const ManaCosts& costs, uint64_t iconId);
    // Frees one follower and gives its original brain back; nothing for a
    // creature without master.
    void releaseSlave(uint64_t followerId);
    // Frees every follower of the master, in ascending id order.
    void releaseSlaves(uint64_t masterId);
    // Drops the link of a follower that is gone, without a brain change.
    void forgetSlave(uint64_t followerId);
    // Frees followers paying in that colour, in random order, until their
    // freed cost reaches the excess.
    void releaseSlavesForOverload(uint64_t masterId, int32_t color, int32_t excess);

    // Stores the follower's costs and icon and puts its control effects on
    // the master (callers remove earlier effects first).
    void addControlEffects(uint64_t masterId, uint64_t followerId, const ManaCosts& costs, uint64_t iconId);
    // Takes the follower's control effects off the master and forgets its
    // costs and icon; nothing when it has none.
    void removeControlEffects(uint64_t masterId, uint64_t followerId);

    // Sets the follower's NAME (base and effective) when the requester is its
    // direct master and the name is acceptable (isAcceptableName); false
    // otherwise, changing nothing.
    bool renameSlave(uint64_t requesterId, uint64_t followerId, const std::string& name);
    // Whether renameSlave would accept the request: the one check of every
    // rename, local or from a peer (the network adds its own rule of which
    // connection may speak for the requester). Changes nothing.
    bool acceptsRename(uint64_t requesterId, uint64_t followerId, const std::string& name) const;
    // Whether a text may become a creature's name, and so be loaded from a
    // save: well-formed UTF-8 of 1 to MAX_NAME_BYTES bytes, no control
    // characters, no '/' or '\\', not "." or "..", no blank at either end.
    static bool isAcceptableName(const std::string& name);
    // The rule of isAcceptableName in words, for the lines that refuse a name.
    static std::string describeNameRule();

    // The creature's master; 0 if none.
    uint64_t getMaster(uint64_t creatureId) const;
    // The creature's direct followers; an empty set if none.
    const std::set<uint64_t>& getSlaves(uint64_t creatureId) const;
    // The top of the creature's chain of masters (itself without master); 0
    // when the chain runs in a circle.
    uint64_t getTopMaster(uint64_t creatureId) const;
    // All followers, direct and indirect, never the creature itself.
    std::set<uint64_t> getAllSlaves(uint64_t creatureId) const;

    // For the saved-game writer of master links.
    const std::map<uint64_t, uint64_t>& getAllMasters() const { return masters; }
    const std::map<uint64_t, uint64_t>& getAllOriginalBrains() const { return original_brains; }
    const std::map<uint64_t, ManaCosts>& getAllControlManaCosts() const { return control_mana_costs; }
    const std::map<uint64_t, uint64_t>& getAllControlIconIds() const { return control_icon_ids; }
    // The stat-effect ids a follower's control put on its master, in creation order.
    const std::vector<uint64_t>& getControlEffects(uint64_t followerId) const;

    // Event handlers.
    void processDeathEvent(HexEvent* event);
    void processDestroyedEvent(HexEvent* event);
    void processPropertyConstraintEvent(HexEvent* event);
    void processCreatureCreatedEvent(HexEvent* event);
    void processRenameCreatureRequestEvent(HexEvent* event);
    void processMasterChangedEvent(HexEvent* event);

private:
    // Unlinks the follower from its master: effects off, maps cleared.
    void unlink(uint64_t masterId, uint64_t followerId);

    HexWorld* world; // not owned
    std::map<uint64_t, uint64_t> masters;                  // follower -> master
    std::map<uint64_t, std::set<uint64_t>> slaves;         // master -> followers (may stay empty)
    std::map<uint64_t, uint64_t> original_brains;          // follower -> brain type before its first master
    std::map<uint64_t, ManaCosts> control_mana_costs;      // follower -> costs per colour
    std::map<uint64_t, std::vector<uint64_t>> control_effects; // follower -> stat-effect ids on its master
    std::map<uint64_t, uint64_t> control_icon_ids;         // follower -> icon sprite id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
