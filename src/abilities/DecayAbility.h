// The decay ability kind (TYPE DECAY): the item that carries it turns into an
// item of another type (or vanishes) a fixed time after the ability learns
// its item, wherever the item is. A recoloured item passes its colours on to
// its replacement. Passive: every use is refused.
//
// The countdown is not saved; it starts anew whenever the ability learns its
// item (ABILITY_ITEM_ADD_EVENT). Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class DecayAbility : public HexAbility {
public:
    // decayToTypeId: item type of the replacement, 0 to erase without one.
    // decayTime: ticks from learning the item to the decay.
    DecayAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                 uint64_t instanceId, uint64_t decayToTypeId, uint32_t decayTime);
    ~DecayAbility() override;

    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getDecayToTypeId() const { return decayToTypeId; }
    uint32_t getDecayTime() const { return decayTime; }
    uint64_t getItemId() const { return itemId; }
    // Learns the item and (re)starts the countdown.
    void processAbilityAddEvent(HexEvent* event);
    void processDecayTickEvent();

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t decayToTypeId;
    uint32_t decayTime; // ticks
    uint64_t itemId = 0; // the carrying item, 0 until learned
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> decaySubscription; // the pending decay, empty when none
};
