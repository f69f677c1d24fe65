// The decay-on-terrain ability kind (TYPE DECAY_ON_TERRAIN): like DECAY, but
// the item counts down only while it lies on the terrain. Every placement on
// the terrain restarts the full time; entering a container slot stops the
// countdown until the next placement. The replacement is made with a random
// palette. Passive: every use is refused. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class DecayOnTerrainAbility : public HexAbility {
public:
    DecayOnTerrainAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                          uint64_t iconId, uint64_t instanceId, uint64_t decayToTypeId, uint32_t decayTime);
    ~DecayOnTerrainAbility() override;

    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getDecayToTypeId() const { return decayToTypeId; }
    uint32_t getDecayTime() const { return decayTime; }
    uint64_t getItemId() const { return itemId; }
    // Whether a decay is pending.
    bool isCountingDown() const { return decaySubscription != nullptr; }
    // Learns the item, watches its placements and starts the countdown when
    // it lies on the terrain.
    void processAbilityAddEvent(HexEvent* event);
    void processItemPlacedEvent(HexEvent* event);
    void processContainerUpdateEvent(HexEvent* event);
    void processDecayTickEvent();

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    void startCountdown();

    uint64_t decayToTypeId;
    uint32_t decayTime; // ticks
    uint64_t itemId = 0; // the carrying item, 0 until learned
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> decaySubscription; // the pending decay, empty when none
    std::vector<std::unique_ptr<EventSubscription>> itemWatchSubscriptions;
};
