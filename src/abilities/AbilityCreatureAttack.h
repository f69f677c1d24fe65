// One ability attack on a creature, as the attacking kinds launch it (damage-
// over-time attack, multi-target attack, property-gain attack): the reach and
// target-list check of a use, and the launch itself - a track of its own, the
// damage roll, CUSTOM_ATTACK_REQUEST_EVENT - followed to its outcome. The
// pre-attack effect plays on the victim when the projectile arrives and lasts
// until the hit; the attack effect plays on the victim when the hit is
// resolved, blocked or not. The kind adds what a hit does.
//
// Each ability owns one; its tracks end with it, when their outcome arrives
// or when their target leaves the world. Main thread only.
#pragma once

#include "abilities/AbilityAttackTracker.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "combat/HexCombatHandler.h"

#include <cstdint>
#include <functional>
#include <string>

class HexEvent;

class AbilityCreatureAttack {
public:
    struct Settings {
        uint64_t attackEffect = 0;    // played on the victim at the hit, blocked or not; 0 none
        uint64_t preAttackEffect = 0; // played on the victim from the arrival to the hit; 0 none
        uint64_t projectileEffect = 0; // the flight's effect; its per-tile time is the flight's; 0 none
        HexCombatHandler::AttackType attackType = HexCombatHandler::MEELE_ATTACK_TYPE;
        uint64_t rollId = 0;          // dice-roll id of the attack damage; 0 none
        int32_t range = 0;
    };
    // The damage dealt by a hit (its DAMAGE_EVENT), after the attack effect played.
    using HitCallback = std::function<void(HexEvent*)>;

    AbilityCreatureAttack(const HexAbility& ability, const Settings& settings);

    // The definition keys of the settings: ATTACK_DAMAGE, ATTACK_TYPE,
    // MAX_RANGE, ATTACK_EFFECT, PRE_ATTACK_EFFECT and PROJECTILE_EFFECT.
    static void addSettingHandlers(HexAbilityLibrary& library, HexAbilityLibrary::PropertyHandlers& handlers,
                                   Settings& settings);
    // TARGET_LIST: a creature list name, kept as text (trimmed) because the
    // creature lists load after the abilities.
    static void addTargetListHandler(HexAbilityLibrary::PropertyHandlers& handlers, std::string& targetList);

    // The use check of a creature target: CANNOT_REACH when the executor
    // cannot reach it (checked first), INVALID_TARGET_CREATURE when a target
    // list is set and the target's type is not in it, else CAN_EXECUTE.
    HexAbility::ExecuteCheckResult checkTarget(uint64_t executorId, uint64_t targetId, uint64_t targetListId) const;
    // Starts one attack of the executor on the target and returns its track.
    uint64_t launch(uint64_t executorId, uint64_t targetId, HitCallback onHit);

    const Settings& getSettings() const { return settings; }
    const AbilityAttackTracker& getTracker() const { return tracker; }

private:
    void playAttackEffect(HexEvent* event) const;

    const HexAbility& ability; // the owner of this attack (not owned)
    Settings settings;
    AbilityAttackTracker tracker;
};
