// Turns experience rewards into experience points and levels. At each level
// a creature gains fixed amounts in the two statistics it has exercised most
// since its last level (ranked by the experience statistics tracker), and its
// player is told what changed. One tick after the death of a player creature
// it takes a tenth of the creature's experience away and, when that costs
// levels, removes two level-up gains for every level lost.
//
// Rewards arrive as REWARD_EXPERIENCE_EVENT from combat experience, crafting
// and some abilities. The world builds this manager only on the server,
// before the statistics tracker, so a reward's level-ups (with their
// statistic resets) happen before the tracker samples the same event.
// Main thread only; level-ups (through the ranking) and death penalties draw
// from the shared generator.
#pragma once

#include "creatures/HexCreature.h"
#include "creatures/HexExperienceStatTracker.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexExperienceManager {
public:
    // One row of the level-up table: the scored property it answers to and
    // what a level-up gives for it.
    struct LevelUpGain {
        HexCreature::Property key;
        std::vector<std::pair<HexCreature::Property, int32_t>> gains; // (property, amount)
    };
    // Growth per level for each scored property, in the order in which death
    // penalties walk them.
    static const std::vector<LevelUpGain> PROPERTIES_LEVEL_UP_GAINS;
    // Property -> (singular, plural) name in the message lines.
    static const std::map<HexCreature::Property, std::pair<std::string_view, std::string_view>>
        PROPERTIES_DESCRIPTIONS;
    // No creature levels beyond this.
    static constexpr int32_t MAX_LEVEL = 100;

    // Subscribes to REWARD_EXPERIENCE_EVENT, then DEATH_EVENT.
    explicit HexExperienceManager(HexWorld* world);
    virtual ~HexExperienceManager();
    HexExperienceManager(const HexExperienceManager&) = delete;
    HexExperienceManager& operator=(const HexExperienceManager&) = delete;

    // Experience needed for a level: 30 * L * (L + 1).
    static int32_t getExperienceFromLevel(int32_t level);
    // The level that experience reaches, 0 to 100; the exact inverse of
    // getExperienceFromLevel.
    static int32_t getLevelFromExperience(int32_t experience);

    void processExperienceEvent(HexEvent* event);
    // Raises the creature to the level and grows its two best-ranked
    // properties; the ranking is as the statistics tracker gives it.
    void increaseCreatureLevel(HexCreature* creature, int32_t level,
                               const HexExperienceStatTracker::ScoredProperties& scored);
    void processDeathEvent(HexEvent* event);
    // The death penalty of a player creature (run one tick after the death).
    void applyDeathExperienceLoss(HexEvent* tickEvent, uint64_t creatureId);
    // How far each level-up property stands above the creature type's value,
    // base values only.
    std::map<HexCreature::Property, int32_t> getGainedProperties(const HexCreature* creature) const;
    // Takes one level-up gain back, chosen at random by weight among the rows
    // not in removed; updates gained, removed and the message in place.
    void removeLevelUpGain(HexCreature* creature, std::map<HexCreature::Property, int32_t>& gained,
                           std::set<HexCreature::Property>& removed, std::string& message);

private:
    // The registered creature of the id, or null for an id the world does not
    // hold: the shared placeholder must never be changed.
    HexCreature* findCreature(uint64_t creatureId) const;

    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Held only here: a scheduled death penalty that outlives the manager
    // finds it expired and does nothing.
    std::shared_ptr<const char> lifetime = std::make_shared<const char>(0);
};
