// Walks creatures to positions on request: the player's clicks (world view,
// action menu, minimap) and the console's goto command post
// CREATURE_PATH_MOVE_REQUEST with a creature and a cell; the movement keys and
// turning towards the mouse post CREATURE_STOP_REQUEST_EVENT. Each creature
// gets one global creature mover on its first request and keeps it; a new
// request retargets it. A walk that fails tells the creature's player
// "Destination is unreachable".
//
// Only a server's world builds one. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexCreatureMover;
class HexEvent;
class HexWorld;

class HexCreaturePathMoveManager {
public:
    static constexpr const char* UNREACHABLE_TEXT = "Destination is unreachable";
    static constexpr uint8_t UNREACHABLE_RED = 40;
    static constexpr uint8_t UNREACHABLE_GREEN = 185;
    static constexpr uint8_t UNREACHABLE_BLUE = 40;

    // Subscribes to path move requests, then to stop requests.
    explicit HexCreaturePathMoveManager(HexWorld* world);
    virtual ~HexCreaturePathMoveManager();
    HexCreaturePathMoveManager(const HexCreaturePathMoveManager&) = delete;
    HexCreaturePathMoveManager& operator=(const HexCreaturePathMoveManager&) = delete;

    // Whether a path move or stop request that arrived from a peer whose
    // connection controls controlledCreatureId (0 for none) may be carried
    // out: it must name that creature. Looks only at the event.
    static bool mayPeerRequestPathMove(const HexEvent& request, uint64_t controlledCreatureId);

    void processPathMoveEvent(HexEvent* event);
    void processStopRequestEvent(HexEvent* event);
    // Halts the creature's walk at once, if it has a mover (a teleport).
    void stopWalking(uint64_t creatureId);
    // A destroyed creature's mover goes with it, so nothing of its trip stays pending.
    void processCreatureDestroyedEvent(HexEvent* event);
    // The done callback of every mover made here.
    void endPath(bool success, uint64_t creatureId);

    HexCreatureMover* getMover(uint64_t creatureId) const;
    size_t getMoverCount() const { return movers.size(); }

private:
    // stop, clear and drop what is pending: the mover rests until the next request.
    static void halt(HexCreatureMover& mover);

    HexWorld* world; // not owned
    std::map<uint64_t, std::unique_ptr<HexCreatureMover>> movers; // by creature id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
