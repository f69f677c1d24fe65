// An attack on one creature whose hit feeds the attacker (TYPE
// PROPERTY_GAIN_ATTACK): a use launches one ability attack, followed by its
// track; a hit gives the attacker a rolled amount plus a percentage of the
// damage dealt (another percentage when the hit killed), spread over the
// listed properties as a heal is. With a return projectile the amount flies
// from the victim back to the attacker and is given on arrival; a dead
// attacker gains nothing. A blocked attack plays the attack effect only; an
// unreachable target ends the attack silently.
//
// Nothing is subscribed before a use. Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/AbilityCreatureAttack.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class PropertyGainAttackAbility : public HexAbility {
public:
    // What a hit gives, read from the definition.
    struct Gain {
        uint64_t returnProjectileEffect = 0; // carries the gain back; 0 gives it at once
        std::vector<HexCreature::Property> properties; // receive the gain, in order
        uint64_t rollId = 0;      // dice roll of the rolled part; 0 none
        int32_t percent = 0;      // of the damage dealt, the victim surviving
        int32_t killPercent = 0;  // of the damage dealt, the hit killing
        uint64_t gainEffect = 0;  // played on the attacker when it gains; 0 none
        uint64_t textEffect = 0;  // shows the amount given; 0 none
    };

    PropertyGainAttackAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                              uint64_t iconId, uint64_t instanceId, const AbilityCreatureAttack::Settings& attack,
                              Gain gain, uint64_t targetListId);
    // Gains still in flight are never given.
    ~PropertyGainAttackAbility() override;

    // Reads a PROPERTY_GAIN_ATTACK definition and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    const AbilityCreatureAttack::Settings& getAttackSettings() const { return attack.getSettings(); }
    const Gain& getGain() const { return gain; }
    uint64_t getTargetListId() const { return targetListId; }
    std::size_t getTrackedAttackCount() const { return attack.getTracker().size(); }
    std::size_t getPendingGainCount() const { return pendingGains.size(); }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    void processDamageEvent(HexEvent* event, uint64_t executorId);
    // Gives the amount at once, or sends it on the return projectile.
    void startGain(uint64_t attackerId, const HexCoord& origin, int amount);
    void finishGainProjectile(uint64_t gainId, uint64_t attackerId, int amount);
    void applyGain(uint64_t attackerId, int amount);

    AbilityCreatureAttack attack;
    Gain gain;
    uint64_t targetListId; // creature list of the allowed targets, 0 any
    std::map<uint64_t, std::unique_ptr<EventSubscription>> pendingGains; // gain id -> its arrival
};
