// Records, per creature, how much it has used each of its capacities since
// its last level: damage taken and health missing, stamina spent and missing,
// mana spent and missing per colour, and dice rolled, hits and defended
// attacks with weapons and abilities. From a record it ranks ten creature
// properties by score; the experience manager grows the two best-ranked at a
// level-up and then resets the record, so a creature improves in what it has
// been doing. After every statistics event it handles, and after every reset,
// it announces the ranking as EXPERIENCE_STAT_SCORE_EVENT for the player's
// experience view. When a player takes a creature over (a stored player
// logging in to a loaded world, a local player at the start), it announces
// the scores that creature holds, so that the player's training window shows
// them before the creature next trains.
//
// Only a server world builds the tracker, right after the experience manager,
// so that a reward's level-ups happen before the tracker samples it. Saved
// games read and write the records through getAllCreaturesStats and
// setCreatureStats. Main thread only. Every ranking draws nine numbers from
// the shared generator, so the number of statistics events is part of the
// simulation's random sequence.
#pragma once

#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "kinds/ManaColor.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexExperienceStatTracker {
public:
    // The counters of one dice type.
    struct DiceStats {
        int32_t weapon_hits = 0;    // it damaged a target with its own weapon
        int32_t weapon_misses = 0;  // a target defended against its weapon
        int32_t ability_hits = 0;   // it damaged a target with an ability
        int32_t ability_misses = 0; // a target defended against its ability
        int32_t uses = 0;           // it rolled dice of this type
        bool operator==(const DiceStats&) const = default;
    };

    // One creature's record; the field names are also its saved-game keys
    // (the mana counters as blue_mana_spent ... black_mana_missing, the dice
    // counters behind the prefixes meele_dice_, ranged_dice_, spell_dice_).
    struct ExperienceStats {
        int32_t health_spent = 0;                             // damage taken
        int32_t health_missing = 0;                           // sampled percentages of missing health
        int32_t stamina_spent = 0;                            // stamina spent
        int32_t stamina_missing = 0;                          // sampled, weighted percentages of missing stamina
        std::array<int32_t, MANA_COLOR_COUNT> mana_spent{};   // by ManaColor: spent, in percent of the maximum
        std::array<int32_t, MANA_COLOR_COUNT> mana_missing{}; // by ManaColor: sampled percentages missing
        DiceStats meele_dice;
        DiceStats ranged_dice;
        DiceStats spell_dice;
        bool operator==(const ExperienceStats&) const = default;
    };

    // (property, score) pairs, best first.
    using ScoredProperty = std::pair<HexCreature::Property, int32_t>;
    using ScoredProperties = std::array<ScoredProperty, 10>;

    // Subscribes to creation, destruction, defence, damage, stamina, mana and
    // dice use, experience rewards and creature control, in this order.
    explicit HexExperienceStatTracker(HexWorld* world);
    virtual ~HexExperienceStatTracker();
    HexExperienceStatTracker(const HexExperienceStatTracker&) = delete;
    HexExperienceStatTracker& operator=(const HexExperienceStatTracker&) = delete;

    // The ten properties that level-ups grow, ranked by score; ties in the
    // order a shuffle leaves them (nine draws). An untracked creature ranks
    // ten pairs of (VALID, 0), which grow nothing.
    ScoredProperties getScoredProperties(uint64_t creatureId) const;
    // Zeroes a tracked creature's record and announces the new ranking.
    void resetStats(uint64_t creatureId);
    // Announces a tracked creature's ranking.
    void sendStatUpdateEvent(uint64_t creatureId) const;
    // Announces a tracked creature's scores as they stand, best first, ties
    // in property order: nothing is drawn from the shared generator, since
    // when a player logs in is no part of the simulation.
    void sendHeldScoresEvent(uint64_t creatureId) const;
    // Adds a tracked creature's current shortfalls of health, stamina and mana.
    void sampleMissingStats(uint64_t creatureId);
    // Starts tracking with a zero record; an existing record stays. No event.
    void addTrackedCreature(uint64_t creatureId);
    // Every record, for the saved-game writer and the debug pages.
    const std::map<uint64_t, ExperienceStats>& getAllCreaturesStats() const { return stats; }
    // Inserts or overwrites a record (a saved game's). No event.
    void setCreatureStats(uint64_t creatureId, const ExperienceStats& record);
    // Diagnostic dump of a tracked creature to standard output.
    void printCreatureStats(uint64_t creatureId) const;

    // The record's counters of the dice type; null for other dice types.
    static DiceStats* findDiceStats(ExperienceStats& record, HexCombatHandler::DiceType diceType);
    static int32_t getHealthScore(const ExperienceStats& record);
    static int32_t getStaminaScore(const ExperienceStats& record);
    static int32_t getManaScore(const ExperienceStats& record, ManaColor color);
    static int32_t getMeeleDiceScore(const ExperienceStats& record);
    static int32_t getRangedDiceScore(const ExperienceStats& record);
    static int32_t getSpellDiceScore(const ExperienceStats& record);

    void processCreatureCreatedEvent(HexEvent* event);
    void processDestroyedEvent(HexEvent* event);
    void processAttackDefendedEvent(HexEvent* event);
    void processDamageEvent(HexEvent* event);
    void processStaminaUseEvent(HexEvent* event);
    void processManaUseEvent(HexEvent* event);
    void processDiceUseEvent(HexEvent* event);
    void processExperienceEvent(HexEvent* event);
    void processCreatureControlEvent(HexEvent* event);

private:
    ExperienceStats* findStats(uint64_t creatureId);
    // The record's ten scores in property order, unranked.
    static ScoredProperties scoresOf(const ExperienceStats& record);
    // Posts the ranking as the creature's EXPERIENCE_STAT_SCORE_EVENT.
    static void announce(uint64_t creatureId, const ScoredProperties& ranking);
    // Counts a hit or a defended attack of the attacker, then samples and
    // announces it.
    void countAttack(uint64_t attackerId, HexCombatHandler::DiceType diceType, HexCombatHandler::AttackSource source,
                     bool hit);

    HexWorld* world;                           // the owning world (not owned)
    std::map<uint64_t, ExperienceStats> stats; // creature id -> record
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
