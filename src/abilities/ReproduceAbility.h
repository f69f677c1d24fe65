// An ability with which its user gives birth after a gestation time (TYPE
// REPRODUCE): the offspring appears where the parent stands then, and starts
// with the nutrition the parent paid for the use. One birth is pending at a
// time: a second use within the gestation time replaces the first, and a
// parent that died meanwhile gives no birth. A gestation time of 0 gives birth
// at once, within the use.
//
// Main thread only (the framework's use and a one-shot tick).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;

class ReproduceAbility : public HexAbility {
public:
    ReproduceAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                     uint64_t iconId, uint64_t instanceId, uint64_t offspringTypeId, uint32_t gestationTime);
    ~ReproduceAbility() override;

    // Reads a REPRODUCE definition (OFFSPRING, GESTATION_TIME) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getOffspringTypeId() const { return offspringTypeId; }
    uint32_t getGestationTime() const { return gestationTime; }
    bool isBirthPending() const { return birthSubscription != nullptr; }

protected:
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    void giveBirth();

    uint64_t offspringTypeId; // 0 gives no birth
    uint32_t gestationTime;   // ticks from the use to the birth
    uint64_t parentId = 0;    // the user of the pending birth
    std::unique_ptr<EventSubscription> birthSubscription; // the pending birth
};
