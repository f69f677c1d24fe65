// A retaliation strike (TYPE MULTI_TARGET_ATTACK): the ability remembers the
// creatures that started an attack on its owner during the last 3000 ticks,
// and a use launches one ability attack on each of up to NUM_TARGETS of the
// living ones, in random order, one every TARGET_DELAY ticks, each followed
// by its own track. It can be used while at least one remembered attacker is
// alive and in reach; the smart handler asks getReachableAttackerCount.
//
// The owner comes from ABILITY_UPDATE_EVENT. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityCreatureAttack.h"
#include "abilities/AbilityOwnerTracker.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class MultiTargetAttackAbility : public HexAbility {
public:
    // Ticks an attacker is remembered after the start of its latest attack on the owner.
    static constexpr uint32_t ATTACKER_MEMORY_TICKS = 3000;

    MultiTargetAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                             uint64_t iconId, uint64_t instanceId, const AbilityCreatureAttack::Settings& attack,
                             int32_t targetCount, int32_t targetDelay);
    ~MultiTargetAttackAbility() override;

    // Reads a MULTI_TARGET_ATTACK definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Remembered attackers that are alive and that the creature can reach.
    int getReachableAttackerCount(uint64_t creatureId) const;

    void processAttackStartEvent(HexEvent* event);

    uint64_t getOwnerId() const { return owner.getOwnerId(); }
    const AbilityCreatureAttack::Settings& getAttackSettings() const { return attack.getSettings(); }
    int32_t getTargetCount() const { return targetCount; }
    int32_t getTargetDelay() const { return targetDelay; }
    // The remembered attackers, ascending.
    std::vector<uint64_t> getAttackers() const;
    std::size_t getTrackedAttackCount() const { return attack.getTracker().size(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    void launchAttack(uint64_t executorId, uint64_t targetId);

    AbilityCreatureAttack attack;
    int32_t targetCount; // most attacks one use launches
    int32_t targetDelay; // ticks between two launches of one use
    AbilityOwnerTracker owner;
    std::unique_ptr<EventSubscription> attackStartSubscription; // attacks aimed at the owner
    std::vector<std::unique_ptr<EventSubscription>> pendingLaunches; // of the last use
    // Attacker id -> the one-shot that forgets it.
    std::map<uint64_t, std::unique_ptr<EventSubscription>> attackers;
};
