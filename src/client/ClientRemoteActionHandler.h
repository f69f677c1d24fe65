// The client's gate for what its server sends: each kind the server may send
// has one handler here, which applies the event to the client's copy of the
// world and posts what the rest of the client watches for on the local bus;
// a kind without a handler is refused with a line. Without a world (a
// connection that only probes) the kinds that change the world are refused
// too. Chat from the server loses its control characters.
//
// Main thread only.
#pragma once

#include "network/RemoteActionHandler.h"

class EventSubscription;

class ClientRemoteActionHandler : public RemoteActionHandler {
public:
    explicit ClientRemoteActionHandler(HexWorld* world);
    ~ClientRemoteActionHandler() override;

    void processEvent(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId) override;

    // Whether a kind has a handler here.
    static bool handles(uint32_t type);

private:
    using Handler = void (ClientRemoteActionHandler::*)(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    struct Entry {
        Handler handler = nullptr; // none: the kind is refused
        bool changesWorld = false; // refused without a world
    };
    // The handler of every kind, indexed by kind.
    static const Entry* handlerTable();

    // Brings the clock to the server's tick; when it jumps (too far to
    // announce each tick), the steps under way catch up with it.
    void syncClock(uint32_t tick);
    // A pause at the server's tick reached this copy when its clock was at
    // mine, ahead: steps that passed their halfway in between are taken back
    // to their start cells, where the paused server holds them.
    void stepBackToServerClock(uint32_t serverTick, uint32_t mine);
    void applyTick(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyTerrainSize(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureStartMove(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureUpdatePos(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureAbilityInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureCreated(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureRemoved(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureDestroyed(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyCreatureOutOfRange(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyDisconnectRequest(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyWorldInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyTileInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyTileItems(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyColumnInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyItemInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyItemAbilityInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyItemPlaced(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyItemRemoved(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyContainerInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyContainerUpdate(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyTargetSet(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyDeath(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyAbilityInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyStatEffectUpdate(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyStringInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyAttackStat(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyDiceBonusInfo(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    void applyChatMessage(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    // Kinds the client's own windows and managers take as they come.
    void forward(std::unique_ptr<HexEvent> event, uint64_t controlledCreatureId);
    // Takes a creature the server no longer shows here (out of range,
    // removed or destroyed) off the terrain and ends its step; then posts
    // CREATURE_OUT_OF_RANGE_EVENT on the local bus, on which
    // processOffTerrainEvent takes it off once more, after the position
    // events queued for it before this news: one of those would otherwise
    // list it on a tile again, for good.
    void takeOffTerrain(uint64_t creatureId);
    void processOffTerrainEvent(HexEvent* event);

    std::unique_ptr<EventSubscription> offTerrainSubscription;
};
