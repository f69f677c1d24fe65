// The server's connection to one client. It answers the client's version
// request (and hears nothing else until that is accepted), answers the
// information requests itself (before log-in only those of the log-in
// sequence), and mirrors the world to the client: the server lists once the
// version is accepted, and, once the client controls a creature, that
// creature's own events and those of the creatures within MIRROR_RANGE of it.
// Every other request goes to the server's remote action handler.
//
// Main thread only.
#pragma once

#include "geometry/HexCoord.h"
#include "network/ConnectionHandler.h"
#include "network/MirroredCreatureRecords.h"
#include "network/SentPacketLog.h"
#include "server/RequestRecency.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

class HexCreature;
class HexDiceRoll;

class ServerConnectionHandler : public ConnectionHandler {
public:
    // A server mirrors to its client what happens within this distance of the
    // client's creature.
    static constexpr int32_t MIRROR_RANGE = 25;
    // Containers nested deeper than this are taken as damage, not followed.
    static constexpr int32_t MAX_CONTAINER_NESTING = 64;
    // Repairs of lost datagrams may spend this share of the bytes of the news
    // sent to the client: a link that loses a tenth of its datagrams needs
    // about that much at times (a creature's present state is many times one
    // step of it, a column's answer many datagrams), and what the budget
    // leaves goes out as it grows; while a peer that names every number it
    // was sent can draw out no more than it is sent anyway.
    static constexpr double REPAIR_SHARE = 1.0;
    // What an idle connection saves of that share, at most: a burst of losses
    // is mended at once, and a request naming everything gets this much.
    static constexpr double REPAIR_SAVINGS_BYTES = 16 * 1024;
    // A repair is never repaired itself (no request could then draw repairs
    // out for ever), so the repair of a thing that no later news may touch
    // (a column, a tile and its items, an item, a container) is sent again
    // after each of these waits (steady ticks), from the state of then: a
    // lost repair would otherwise leave it wrong on the client for good (an
    // item lying on the ground). A creature's first repair is insured
    // otherwise: its loss, named by the client, is repaired once more
    // (SentPacketLog::noteFirstRepair), which costs bytes only when it was
    // lost, while a copy would double every creature's repair.
    // Copies wait, when the budget is spent, behind the repairs it stopped.
    static constexpr std::array<uint32_t, 2> REPAIR_COPY_DELAYS{15, 60};
    // Ranges of a request that the budget stopped, kept to be repaired as the
    // budget grows again, at most.
    static constexpr std::size_t MAX_DEFERRED_REPAIRS = 64;

    ServerConnectionHandler(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket, HexWorld* world,
                            RemoteActionHandler* remoteActionHandler);
    ~ServerConnectionHandler() override;
    // A connection of this side, as the network handler makes one for a peer.
    static std::unique_ptr<ConnectionHandler> make(const NetworkEndpoint& peer, std::shared_ptr<UdpSocket> socket,
                                                   HexWorld* world, RemoteActionHandler* remoteActionHandler);

    // A connection whose peer has logged in: the server named it in a
    // creature control or a creature set-up. Before that the peer learns
    // nothing of the world but its tick, size and name.
    bool isLoggedIn() const override { return loggedIn; }

    void processVersionCheckRequestEvent(HexEvent* event);

    // The server lists, subscribed once the peer's version is accepted.
    void subscribeToServerEvents();
    void processCreatureControlEvent(HexEvent* event);
    void processCreatureSetupRequestEvent(HexEvent* event);
    // Subscriptions around the controlled creature: its own events and the
    // creatures that come within MIRROR_RANGE of it.
    void subscribeToFilteredCreatureServerEvents();
    // Watching a creature mirrors its events to the peer; once per creature.
    void subscribeToCreatureEvents(uint64_t creatureId);
    void unsubscribeFromCreatureEvents(uint64_t creatureId);
    // Stops watching every creature but the controlled one, telling the peer
    // each is out of range: the surroundings of a creature no longer
    // controlled are not mirrored (the new creature's are watched anew).
    void forgetWatchedCreatures();
    void processCreatureProximityEvent(HexEvent* event);
    // Sends the event when its POS lies within MIRROR_RANGE of the controlled creature.
    void transmitPosFilterEvent(HexEvent* event);
    void processTileUpdateEvent(HexEvent* event);
    void processItemUpdateEvent(HexEvent* event);
    void processCreatureUpdateEvent(HexEvent* event);
    // Sends, for each creature whose properties changed since the last tick,
    // the record of each set that changed, when it carries a change the
    // client lacks (MirroredCreatureRecords).
    void processFlushCreatureInfoTickEvent();
    // Sends the items whose properties changed since the last tick and that
    // the peer holds (holdsItem).
    void processFlushItemInfoTickEvent();
    void processAbilityUpdateEvent(HexEvent* event);
    void processStatEffectUpdateEvent(HexEvent* event);
    bool isWatching(uint64_t creatureId) const { return watchedCreatures.count(creatureId) != 0; }
    // Whether the position lies within MIRROR_RANGE of the controlled
    // creature (columns and levels); false while none is controlled.
    bool isNear(const HexCoord& pos) const;
    // Whether the peer's copy of the world holds the thing, so that its news
    // is the peer's: an item lying near the controlled creature, or in a
    // container (at any depth) that the controlled creature or one it
    // watches carries, or that an item lying near belongs to; an ability of
    // the controlled creature or of an item the peer holds. False before the
    // peer controls a creature.
    bool holdsItem(uint64_t itemId) const;
    bool holdsContainer(uint64_t containerId) const;
    bool holdsAbility(uint64_t abilityId) const;

    // Answers to a client's information requests.
    void sendServerTickEvent();
    void sendTerrainSizeEvent();
    void sendWorldInfoEvent();
    void sendStringInfoEvent(uint64_t stringId);
    void sendCreatureInfoEvent(uint64_t creatureId, uint32_t propertyType);
    void sendAttackStatEvent(uint64_t attackStatId);
    // The roll's ATTACK_STAT_EVENT, unless this client already has its text.
    void sendAttackStatEventIfNew(uint64_t attackStatId);
    void sendAbilitiesInfoEvent(uint64_t creatureId);
    void sendStatEffectUpdateEvent(uint64_t creatureId, uint64_t effectId);
    void sendDiceBonusInfoEvent(uint64_t diceBonusId);
    void sendItemInfoEvent(uint64_t itemId);
    void sendContainerInfoEvent(uint64_t containerId);
    void sendAbilityInfoEvent(uint64_t abilityId);
    void sendBehaviorInfoEvent(uint64_t creatureId);
    void sendGraphicsInfoEvent(uint64_t graphicsId);
    void sendTileInfoEvent(const HexCoord& pos);
    // The items lying on a tile; a tile with none is told only when asked to
    // (a column's answer leaves its empty tiles out: the column comes clear).
    void sendTileItemsEvent(const HexCoord& pos, bool evenWhenEmpty = false);
    void sendTileCreatures(const HexCoord& pos);
    void sendStatEffectsInfoEvent(uint64_t creatureId);
    void sendCreatureMasterInfoEvents(uint64_t masterId);
    void sendColumnInfoEvents(const HexCoord2d& column);
    // What lies and stands on each level of the column, and its overlays,
    // without the column's answer (which clears them on the client first).
    void sendColumnContents(const HexCoord2d& column);
    // The answer to a client that lost the datagrams numbered first to
    // first + amount - 1: the present state of each thing they carried news
    // of (SentPacketLog), as far as this client may know it and the repair
    // budget allows; the connection goes on with what the budget leaves as
    // the budget grows again (or at the client's next request). The request must carry this connection's link key and name
    // only numbers it sent (else Refused); numbers sent too long ago are
    // passed over.
    void resendLost(uint32_t first, uint32_t amount, uint64_t key);
    // The secret the client learns in the verdict on its version and returns
    // with each request for lost datagrams: a peer that forges the client's
    // address, never seeing its traffic, cannot name its losses.
    uint64_t getLinkKey() const { return linkKey; }
    // Bytes of repairs this connection may send now.
    double getRepairAllowance() const { return repairAllowance; }

protected:
    std::string checkPeerEvent(const HexEvent& event) const override;
    // Until its version is accepted a client is heard only for its version.
    bool hears(const HexEvent& event) const override;
    bool handleOwnEvent(HexEvent& event) override;
    bool dropsUnacceptedPeer() const override { return !versionAccepted; }
    bool passesUnproven(std::span<const uint8_t> datagram) override;
    // A late request is the player's word unless a newer one of its kind for
    // the same subject was taken (RequestRecency).
    bool takesLate(const HexEvent& event, uint32_t number) override { return requests.admitsLate(event, number); }
    void onTaken(const HexEvent& event, uint32_t number) override { requests.note(event, number); }
    void noteNumbered(uint32_t number, const HexEvent& event, std::size_t bytes) override;

private:
    // Answers the information request when this connection answers its kind.
    bool answerRequest(const HexEvent& request);
    // Sends the present state of the thing a lost datagram carried news of;
    // a copy of a repair leaves out what would clear the client's state.
    void repair(const SentPacketLog::Entry& lost, bool copy = false);
    // Goes on with the ranges the budget stopped, then sends the copies of
    // repairs that are due, as far as the budget allows; the rest waits for
    // the budget to grow.
    void sendDeferredRepairs();
    // Repairs what the numbers first to first + amount - 1 carried news of,
    // while the budget lasts; false when it stopped.
    bool repairRange(uint32_t first, uint32_t amount);
    // Runs `send` with what it sends noted as repairs: never repaired
    // themselves, and paid from the repair budget.
    void sendAsRepairs(const std::function<void()>& send);
    // A broadcast mirrored to the peer once it has logged in.
    void transmitToLoggedIn(HexEvent* event);
    // Mirrors a watched creature's record or step, noting what the client now holds.
    void transmitCreatureInfoFromBus(HexEvent* event);
    void transmitCreatureStartMoveFromBus(HexEvent* event);
    // A creature's record as an answer (a request, a column's contents),
    // followed by CREATURE_OUT_OF_RANGE_EVENT when this connection does not
    // watch it.
    void sendCreatureAnswer(uint64_t creatureId);
    // The record of the set, and the attack roll when it is new to the client.
    void transmitCreatureRecord(uint64_t creatureId, const HexCreature* creature, uint32_t propertyType);
    // The dice roll of the id; none for 0 or an unknown id.
    const HexDiceRoll* findAttackRoll(uint64_t attackStatId) const;

    bool loggedIn = false; // the server named this connection in a control or a set-up
    std::vector<std::unique_ptr<EventSubscription>> controlledCreatureSubscriptions;
    // Creatures near the controlled one, with the subscriptions that mirror their events.
    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> watchedCreatures;
    std::map<uint64_t, std::set<uint32_t>> pendingCreatureUpdates; // creature id to property types
    std::set<uint64_t> pendingItemUpdates;
    std::set<uint64_t> diceBonusesSent;                        // bonuses this peer has been told of
    MirroredCreatureRecords creatureRecords;                   // what the peer holds of each watched creature
    std::unordered_map<uint64_t, std::string> attackStatsSent; // roll id to the text last sent to the peer
    SentPacketLog sentPackets;                                 // what the last datagrams carried news of
    RequestRecency requests;                                   // the requests taken last for each state they set
    uint64_t linkKey;                                          // drawn at construction, told only to the peer
    bool repairing = false;                                    // the datagrams sent now are repairs
    bool firstCreatureRepair = false;                          // ... the first repair of a creature's news
    double repairAllowance = 0;                                // bytes of repairs that may be sent now
    struct RepairCopy {
        SentPacketLog::Entry thing;
        uint32_t dueSteadyTick;
    };
    std::deque<RepairCopy> repairCopies;                         // by due tick
    std::deque<std::pair<uint32_t, uint32_t>> deferredRepairs;   // first number and amount, oldest first
};
