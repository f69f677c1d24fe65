// The server's combat handler: turns target requests, weapon and ability
// attack requests and direct damage into the events of a fight. An attack is
// tested for reach when it is requested, announced with ATTACK_START_EVENT,
// and after its flight and hit delay the target's defence is rolled against
// the attack roll: the outcome is DEFENSE_EVENT or DAMAGE_EVENT, and the
// damage is applied to the target (which may kill it). Only a server world
// builds a handler; clients learn the outcome from the mirrored events.
//
// The dice, attack and source enumerations travel in many events and
// definitions, so they live in kinds/CombatKinds.h, which every layer may
// include; the class keeps them under their old names.
//
// Main thread only: everything runs in event and tick callbacks, and the
// offered reach and roll operations are called from the main thread too.
#pragma once

#include "kinds/CombatKinds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class EventSubscription;
class HexCreature;
class HexDiceRoll;
class HexEvent;
class HexWorld;
struct HexCoord;

class HexCombatHandler : public CombatKinds {
public:
    // The dice, attack and source kinds come from CombatKinds (kinds/CombatKinds.h), which events and data
    // files include without this class; they are reached under this class's name as before
    // (HexCombatHandler::...).

    // The id class of the id maker that numbers attack tracks.
    static constexpr uint64_t TRACK_ID_CLASS = 2;

    // The parameters of one attack, in the order the custom attack request
    // and the attack start announcement carry them.
    struct AttackParameters {
        uint64_t attackerId = 0;     // credited with the hit
        uint64_t targetId = 0;       // the creature attacked
        uint64_t startId = 0;        // the creature the attack flies from (reach and flight)
        int32_t damage = 0;          // the attack roll, made by the requester
        int32_t range = 0;           // reach in tiles
        int32_t projectileDelay = 0; // flight ticks per tile; for melee the whole flight
        AttackType attackType = NO_ATTACK_TYPE;
        DiceType diceType = NO_DICE;
        AttackSource source = ABILITY_ATTACK_SOURCE;
        int32_t bounceCount = 0; // passed through for bounce attacks
        uint64_t effectId = 0;   // visual effect of the flight, 0 none
        uint64_t trackId = 0;    // the requester follows the attack by it, 0 untracked
        uint32_t hitDelay = 0;   // ticks between the end of the flight and the hit
    };

    // What a creature's weapon attack is made of. The active weapon reaches
    // combat only through the creature's effective attack properties, which
    // the statistics derive from the weapon it holds; a creature without a
    // weapon attacks with its own values.
    struct WeaponAttack {
        uint64_t rollId = 0; // ATTACK_ID
        int32_t range = 0;   // ATTACK_RANGE
        AttackType attackType = NO_ATTACK_TYPE;
        DiceType diceType = NO_DICE; // ATTACK_DICE_TYPE, as the creature has it
        int32_t projectileDelay = 0; // ATTACK_PROJECTILE_DELAY
        uint64_t effectId = 0;       // ATTACK_EFFECT_ID: the flight's effect
    };

    // Subscribes to the five request and announcement kinds, in this order:
    // target, weapon attack, custom attack, direct damage, attack start.
    explicit HexCombatHandler(HexWorld* world);
    virtual ~HexCombatHandler();
    HexCombatHandler(const HexCombatHandler&) = delete;
    HexCombatHandler& operator=(const HexCombatHandler&) = delete;

    // ---- Questions the network asks of a request that arrived from a peer
    // whose connection controls controlledCreatureId (0 for none). They look
    // only at the event and change nothing; a request lacking a field is
    // refused. A peer may choose its own creature's target; it never posts a
    // weapon attack (the server's creature posts its own on its attack
    // delay), a custom attack, direct damage or an attack start.
    static bool mayPeerRequestTarget(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestAttack(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestCustomAttack(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerRequestDirectDamage(const HexEvent& request, uint64_t controlledCreatureId);
    static bool mayPeerAnnounceAttackStart(const HexEvent& announcement, uint64_t controlledCreatureId);

    // ---- Reach. d = max(column distance, height difference) must not pass
    // the range; a melee attack needs nothing more, any other type a clear
    // line between the cells raised by their raises (in levels). The static
    // forms need only the world's terrain, so a client can ask them too.
    static bool isAttackReachable(const HexWorld* world, const HexCoord& start, const HexCoord& target,
                                  int32_t startRaise, int32_t targetRaise, int32_t range, AttackType type);
    // The cells of the two creatures raised by their effective CLEARANCE_HEIGHT.
    static bool isAttackReachable(const HexWorld* world, const HexCreature* attacker, const HexCreature* target,
                                  int32_t range, AttackType type);
    bool isAttackReachable(const HexCoord& start, const HexCoord& target, int32_t startRaise, int32_t targetRaise,
                           int32_t range, AttackType type) const;
    bool isAttackReachable(const HexCreature* attacker, const HexCreature* target, int32_t range,
                           AttackType type) const;

    // The dice a weapon attack of that type rolls by default: melee dice for
    // melee, ranged dice for ranged and boomerang attacks, none otherwise.
    static DiceType getWeaponDiceType(AttackType type) {
        switch (type) {
        case MEELE_ATTACK_TYPE: return MEELE_DICE;
        case RANGED_ATTACK_TYPE:
        case BOOMERANG_ATTACK_TYPE: return RANGED_DICE;
        default: return NO_DICE;
        }
    }

    // The creature's weapon attack, from its effective properties.
    static WeaponAttack readWeaponAttack(const HexCreature* creature);
    // The roll under the creature's effective ATTACK_ID with its dice bonuses
    // for a weapon attack of its ATTACK_DICE_TYPE; the roll under DEFENSE_ID
    // with its defence bonuses. Empty rolls when the world has no dice-roll
    // manager.
    static HexDiceRoll getCombinedAttackRoll(const HexWorld* world, const HexCreature* creature);
    static HexDiceRoll getCombinedDefenseRoll(const HexWorld* world, const HexCreature* creature);

    // ---- Event handlers.
    void processTargetRequestEvent(HexEvent* event);
    void processAttackRequestEvent(HexEvent* event);
    void processCustomAttackRequestEvent(HexEvent* event);
    void processDirectDamageRequestEvent(HexEvent* event);
    void processAttackStartEvent(HexEvent* event);

    // The common path of weapon and custom attacks: the reach test, then
    // ATTACK_START_EVENT, or ATTACK_UNREACHABLE_EVENT for a tracked attack.
    void processAttackRequest(const AttackParameters& attack);

    // The hit, at END_TICK + HIT_DELAY of the attack start.
    void executeAttack(uint64_t attackerId, uint64_t targetId, uint64_t trackId, DiceType diceType, AttackSource source,
                       int32_t damage);

    // Pending boomerang returns (track id -> END_TICK of the latest throw).
    const std::map<uint64_t, uint32_t>& getBoomerangReturns() const { return boomerangReturns; }

private:
    // The registered creature of the id, or null when the world does not hold
    // it (the id's invalid-creature event is queued as by any look-up).
    HexCreature* findCreature(uint64_t creatureId) const;
    // Runs the callback at the tick whatever happens to the creatures, but
    // only while this handler lives.
    template <typename Callback>
    void callAtTick(uint32_t tick, Callback callback, std::string_view label);
    void checkBoomerangReturn(uint64_t attackerId, uint64_t targetId, uint64_t trackId, uint64_t effectId,
                              uint32_t throwEndTick, int32_t projectileDelay);

    HexWorld* world;                               // the owning world (not owned)
    std::map<uint64_t, uint32_t> boomerangReturns; // track id -> END_TICK of the latest throw
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Scheduled hits and return checks hold a weak copy; they do nothing once
    // the handler (and its world) is gone.
    std::shared_ptr<HexCombatHandler*> lifetime;
};
