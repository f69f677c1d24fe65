// A passive ability (TYPE BOUNCE_ATTACK): every attack of its attack type
// that the owner starts, its weapon's or its abilities', bounces on when its
// flight ends - the same damage, range, effect and track sent from the
// creature just aimed at to a further one nearby - up to MAX_BOUNCES times.
// Bounce targets look like (share the base sprite of) the owner's current
// target or one of its targets of the last RECENT_TARGET_TICKS; the owner's
// own followers are never chosen. The combat handler resolves every attack of
// the chain; this kind only asks for the next bounce.
//
// The owner comes from ABILITY_UPDATE_EVENT. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityOwnerTracker.h"
#include "abilities/HexAbility.h"
#include "combat/HexCombatHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class BounceAttackAbility : public HexAbility {
public:
    // How long a target's kind stays a bounce target after it was the target: 300 s.
    static constexpr uint32_t RECENT_TARGET_TICKS = 30000;

    BounceAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, int32_t maxBounces,
                        HexCombatHandler::AttackType attackType);
    ~BounceAttackAbility() override;

    // Reads a BOUNCE_ATTACK definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void processTargetSetEvent(HexEvent* event);
    void processAttackStartEvent(HexEvent* event);
    // The bounce decision at the end of a flight, from a copy of its start.
    void processAttackEndTickEvent(const HexEvent& start);

    // ---- Target choice.
    // The creature's effective GRAPHICS_ID with recoloured sprites mapped back to their base.
    uint64_t getBaseSprite(uint64_t creatureId) const;
    void recordTargetGraphics(uint64_t creatureId);
    bool isRecentTargetGraphics(uint64_t attackerId, uint64_t creatureId) const;
    // Judged by the candidate's top master, so the owner's followers never pass.
    bool isBounceableCreature(uint64_t attackerId, uint64_t creatureId) const;
    // Rings 1 .. range - 1 around the previous target, nearest first, each in
    // a random rotation and direction; 0 when nobody fits.
    uint64_t findBounceTarget(uint64_t attackerId, uint64_t previousTargetId, int32_t range,
                              HexCombatHandler::AttackType attackType) const;

    uint64_t getOwnerId() const { return owner.getOwnerId(); }
    int32_t getMaxBounces() const { return maxBounces; }
    HexCombatHandler::AttackType getAttackType() const { return attackType; }
    std::size_t getPendingEndTickCount() const { return pendingEndTicks.size(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    // Drops the end-tick one-shots whose tick has passed.
    void removeOldTickSubscriptions();
    // The owner's steps: watch its attacks and target choices, or stop.
    void enterOwner(uint64_t ownerId);
    void leaveOwner();

    int32_t maxBounces;
    HexCombatHandler::AttackType attackType; // only attacks of this type bounce
    AbilityOwnerTracker owner;
    std::unique_ptr<EventSubscription> attackStartSubscription; // the owner's attacks
    std::unique_ptr<EventSubscription> targetSetSubscription;   // the owner's target choices
    std::map<uint64_t, uint32_t> recentTargets; // base sprite -> tick it last became the target's
    std::vector<std::pair<uint32_t, std::unique_ptr<EventSubscription>>> pendingEndTicks; // end tick, its one-shot
};
