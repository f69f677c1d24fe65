// Decides who earns experience when a creature dies. It remembers for 20000
// ticks (200 seconds of game time) which creatures fought each other, who
// attacked or damaged whom, renewing the memory of a pair with every attack
// or damage between them; when a creature dies it sends REWARD_EXPERIENCE_EVENT
// to each of its recent combat partners and to the masters of its attackers,
// each getting the whole reward. The experience manager turns those events
// into experience. Only a server world builds this manager.
//
// Main thread only; the expiry timers run as tick callbacks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexCombatExperienceManager {
public:
    // Ticks a pair of combat partners is remembered after their latest exchange.
    static constexpr uint32_t MEMORY_TICKS = 20000;

    // Subscribes to ATTACK_START_EVENT, DAMAGE_EVENT and DEATH_EVENT, in this order.
    explicit HexCombatExperienceManager(HexWorld* world);
    virtual ~HexCombatExperienceManager();
    HexCombatExperienceManager(const HexCombatExperienceManager&) = delete;
    HexCombatExperienceManager& operator=(const HexCombatExperienceManager&) = delete;

    // Remembers (or renews) that the attacker fought the victim.
    void registerAttack(uint64_t attackerId, uint64_t victimId);

    void processAttackStartEvent(HexEvent* event);
    void processDamageEvent(HexEvent* event);
    void processDeathEvent(HexEvent* event);

private:
    using Timers = std::map<uint64_t, std::unique_ptr<EventSubscription>>; // partner id -> expiry timer

    void removeAttacker(uint64_t victimId, uint64_t attackerId);
    void removeVictim(uint64_t victimId, uint64_t attackerId);
    // Registered and valid and, when the dead creature had a master, not a
    // player's creature.
    bool isEligible(uint64_t creatureId, uint64_t deadMasterId) const;

    HexWorld* world; // the owning world (not owned)
    std::map<uint64_t, Timers> attackers; // victim id -> its attackers
    std::map<uint64_t, Timers> victims;   // attacker id -> its victims
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
