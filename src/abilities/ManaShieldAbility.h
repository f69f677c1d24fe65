// A mana shield (TYPE MANA_SHIELD): the user raises it on itself for a number
// of ticks. While it is up, the user's defence rolls carry the shield's
// defence bonus, so most attacks end in DEFENSE_EVENT; for each of those the
// shield takes the bonus's constant back out of the defence roll, works out
// the damage the attack would have done, pays what it can from the user's
// mana of one colour and sends the rest on as direct damage. It ends when its
// time is up, when the mana is spent, or when the user loses the ability,
// playing its end effect; it shows a status effect ("You have a mana shield")
// and may replace the user's defence visual effect meanwhile.
//
// The shield never takes mana below 0 and never absorbs a negative amount: a
// user whose mana is already 0 or less takes the attack's whole damage.
//
// Main thread only: the use comes from the ability manager, the rest from
// event callbacks.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "kinds/ManaColor.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class ManaShieldAbility : public HexAbility {
public:
    // What the shield's status effect tells the player.
    static constexpr std::string_view STATUS_DESCRIPTION = "You have a mana shield";

    // The status icon id stands between the icon id and the instance id.
    ManaShieldAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
                      uint64_t statusIconId, uint64_t instanceId, ManaColor manaColor, uint32_t duration,
                      uint64_t startEffectId, uint64_t defenseBonusId, uint64_t defenseEffectId, uint64_t textEffectId,
                      uint64_t endEffectId);
    // Drops the shield without the end effect.
    ~ManaShieldAbility() override;

    // Reads a MANA_SHIELD definition (MANA_COLOR required; DEFENSE_BONUS,
    // DURATION, EFFECT, TEXT_EFFECT, END_EFFECT, DEFENSE_EFFECT, STATUS_ICON)
    // and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // How an attack of the given damage is paid from the given mana: what the
    // mana absorbs, the mana left and the damage passed on. Mana of 0 or less
    // absorbs nothing and adds nothing; the mana left is never below 0.
    struct Absorption {
        int32_t absorbed;
        int32_t left;
        int32_t damage;
        bool operator==(const Absorption&) const = default;
    };
    static Absorption absorb(int32_t mana, int32_t attack);

    // Pays an attack the shielded creature's defence stopped from its mana.
    void processDefenseEvent(HexEvent* event);
    // Ends the shield when its creature no longer has the ability.
    void processAbilityUpdateEvent(HexEvent* event);
    // Plays the end effect, then removes the shield.
    void endEffect();
    // Removes the shield's effects, description and subscriptions; nothing
    // while no creature is shielded.
    void removeEffect();

    uint64_t getShieldedCreatureId() const { return shieldedCreatureId; }
    // Source id of the defence-effect replacement on the shielded creature.
    uint64_t getOverrideSourceId() const { return overrideSourceId; }
    ManaColor getManaColor() const { return manaColor; }
    uint32_t getDuration() const { return duration; }
    uint64_t getDefenseBonusId() const { return defenseBonusId; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    // Raises the shield on the executor.
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    ManaColor manaColor;       // pays for absorbed damage
    uint64_t defenseBonusId;   // carried by the defence rolls while up; 0 none
    uint64_t defenseEffectId;  // replaces the creature's DEFENSE_EFFECT while up; 0 keeps it
    uint64_t textEffectId;     // shows each absorbed amount; 0 none
    uint64_t endEffectId;      // played when the shield ends; 0 none
    uint64_t overrideSourceId; // source id of the defence-effect replacement
    uint32_t duration;         // ticks
    uint64_t startEffectId;    // played when the shield is raised; 0 none
    uint64_t statusIconId;
    uint64_t shieldedCreatureId = 0; // 0: the shield is down
    std::unique_ptr<EventSubscription> endTimer;
    std::unique_ptr<EventSubscription> defenseSubscription;
    std::unique_ptr<EventSubscription> updateSubscription;
};
