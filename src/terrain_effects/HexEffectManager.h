// The world manager that owns every running world effect (temporary terrain
// effects) by its id and destroys an ended effect at the next tick, once the
// handler in which it ended has returned. Built on servers and clients alike;
// effects are created only where abilities run and saved games load. The
// saved-game writer reads the running effects.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEffect;
class HexEvent;
class HexWorld;

class HexEffectManager {
public:
    explicit HexEffectManager(HexWorld* world);
    virtual ~HexEffectManager();
    HexEffectManager(const HexEffectManager&) = delete;
    HexEffectManager& operator=(const HexEffectManager&) = delete;

    // Takes the effect over under its id (replacing and destroying one of the
    // same id) and makes removeEffect its end callback.
    void addEffect(std::unique_ptr<HexEffect> effect);
    // Queues the effect's destruction for the next tick.
    void removeEffect(uint64_t effectId);
    const std::map<uint64_t, std::unique_ptr<HexEffect>>& getAllEffects() const { return effects; }
    // Destroys the effects queued for removal.
    void processTickEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    std::map<uint64_t, std::unique_ptr<HexEffect>> effects; // running and just ended effects by id
    std::vector<uint64_t> pendingRemovals;                  // destroyed at the next tick
    std::unique_ptr<EventSubscription> removalSubscription; // the one-shot doing the removals
};
