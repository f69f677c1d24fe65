// A buff the user casts on itself (TYPE NEXT_ATTACK_DAMAGE_OVER_TIME): it
// arms the ability on the user, who shows a status, and while the user's
// attack type is the ability's its own attacks carry the ability's projectile
// effect. The first attack of the user that starts with that effect, and is
// not a bounce, consumes the arming and is followed by its track: a hit plays
// the attack effect on the victim and leaves damage over time on it, the
// damage dealt per step, credited to the user. The arming has no time limit;
// while it lasts the ability refuses another use.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityAttackTracker.h"
#include "abilities/DamageOverTimeProperties.h"
#include "abilities/HexAbility.h"
#include "combat/HexCombatHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class NextAttackDamageOverTimeAbility : public HexAbility {
public:
    static constexpr std::string_view DEFAULT_STATUS_DESCRIPTION = "Your next attack is empowered";

    // The status icon and description come before the instance id.
    NextAttackDamageOverTimeAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                    uint64_t iconId, uint64_t statusIconId, const std::string& statusDescription,
                                    uint64_t instanceId, HexCombatHandler::AttackType attackType,
                                    uint64_t projectileEffect, uint64_t attackEffect,
                                    const DamageOverTimeProperties& damageOverTime);
    // Disarms first: the status and the override leave the armed creature.
    ~NextAttackDamageOverTimeAbility() override;

    // Reads a NEXT_ATTACK_DAMAGE_OVER_TIME definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The attack type whose attacks it empowers; the smart handler compares it.
    HexCombatHandler::AttackType getAttackType() const { return attackType; }
    // Adds or removes the projectile override as the armed creature's
    // effective attack type matches the ability's or not.
    void refreshAttackEffectOverride();
    // Takes the status, the override and the arming subscriptions away.
    void disarm();

    void processPropertyUpdateEvent(HexEvent* event);
    void processAttackStartEvent(HexEvent* event);
    void processCreatureRemovedEvent(HexEvent* event);

    uint64_t getArmedCreature() const { return armedCreature; }
    uint64_t getStatusEffectId() const { return statusEffectId; }
    uint64_t getOverrideId() const { return overrideId; }
    uint64_t getStatusIconId() const { return statusIconId; }
    const std::string& getStatusDescription() const { return statusDescription; }
    uint64_t getProjectileEffect() const { return projectileEffect; }
    uint64_t getAttackEffect() const { return attackEffect; }
    const DamageOverTimeProperties& getDamageOverTime() const { return damageOverTime; }
    std::size_t getArmingSubscriptionCount() const { return armingSubscriptions.size(); }
    std::size_t getTrackedAttackCount() const { return tracker.size(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    void processDamageEvent(HexEvent* event, uint64_t sourceId);

    uint64_t statusIconId;         // icon of the armed status; 0 none
    std::string statusDescription; // text of the armed status
    HexCombatHandler::AttackType attackType;
    uint64_t projectileEffect;     // shown by and recognising the empowered attack; never 0
    uint64_t attackEffect;         // played on the victim of the empowered hit; 0 none
    DamageOverTimeProperties damageOverTime;
    uint64_t armedCreature = 0;    // 0 not armed
    uint64_t statusEffectId;       // source id of the status effect and key of its description
    uint64_t overrideId;           // source id of the ATTACK_EFFECT_ID override
    std::vector<std::unique_ptr<EventSubscription>> armingSubscriptions;
    AbilityAttackTracker tracker;  // empowered attacks until their outcome
};
