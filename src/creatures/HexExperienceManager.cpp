/*
 * Moves creatures along a fixed curve of experience and levels, and keeps stored level, growth and
 * player messages in step with it. A reward goes through the inverse of the curve to one
 * increaseCreatureLevel call per level crossed, each fed with a ranking from the statistics
 * tracker. A death goes through a one-tick delay to applyDeathExperienceLoss, which works out the
 * level again and undoes growth by weighted random draws. Both paths use the same gains table.
 * Growth is not recorded per level: the loss path infers it from how far the base values stand
 * above the creature type's defaults.
 */
#include "creatures/HexExperienceManager.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using P = HexCreature::Property;
constexpr auto BASE = HexCreature::BASE_PROPERTIES;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Callers add or subtract in 64 bits first and narrow here, so 2147483647 + 10 stays at 2147483647
// instead of wrapping to a negative value.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Experience and level are kept equal in both arrays: nothing modifies them.
void setBoth(HexCreature* creature, P property, int32_t value) {
    creature->setProperty(property, value, BASE);
    creature->setProperty(property, value, EFFECTIVE);
}

// Looks the name up with at(), which throws for a property without an entry. The view points into
// static data and stays valid. An amount of 1 gives "melee skill level", 10 gives "health points".
std::string_view gainName(P property, int32_t amount) {
    const auto& names = HexExperienceManager::PROPERTIES_DESCRIPTIONS.at(property);
    return amount < 2 ? names.first : names.second;
}

// Good news in green, losses in red.
void tell(uint64_t creatureId, const std::string& text, bool good) {
    EventHandler::addEvent(good ? HexEvent::makeInfoMessageEvent(creatureId, text, 40, 185, 40)
                                : HexEvent::makeInfoMessageEvent(creatureId, text, 185, 40, 40));
}

} // namespace

// Amounts must be above 0, since removeLevelUpGain divides by them, and each row needs at least
// one gain, or its weight would stay at the 64-bit maximum. Each property given here also needs an
// entry in PROPERTIES_DESCRIPTIONS: a level-up skips a missing name, but a loss looks it up
// unconditionally and would throw.
const std::vector<HexExperienceManager::LevelUpGain> HexExperienceManager::PROPERTIES_LEVEL_UP_GAINS = {
    {P::MAX_HEALTH, {{P::MAX_HEALTH, 10}}},
    {P::MAX_STAMINA, {{P::MAX_STAMINA, 20}}},
    {P::MAX_BLUE_MANA, {{P::MAX_BLUE_MANA, 10}}},
    {P::MAX_RED_MANA, {{P::MAX_RED_MANA, 10}}},
    {P::MAX_BROWN_MANA, {{P::MAX_BROWN_MANA, 10}}},
    {P::MAX_WHITE_MANA, {{P::MAX_WHITE_MANA, 10}}},
    {P::MAX_BLACK_MANA, {{P::MAX_BLACK_MANA, 10}}},
    {P::MEELE_DICE_LEVEL, {{P::MEELE_DICE_LEVEL, 1}}},
    {P::RANGED_DICE_LEVEL, {{P::RANGED_DICE_LEVEL, 1}}},
    {P::SPELL_DICE_LEVEL, {{P::SPELL_DICE_LEVEL, 1}}},
};

const std::map<HexCreature::Property, std::pair<std::string_view, std::string_view>>
    HexExperienceManager::PROPERTIES_DESCRIPTIONS = {
        {P::MAX_HEALTH, {"health point", "health points"}},
        {P::MAX_STAMINA, {"stamina point", "stamina points"}},
        {P::MAX_BLUE_MANA, {"blue mana point", "blue mana points"}},
        {P::MAX_RED_MANA, {"red mana point", "red mana points"}},
        {P::MAX_BROWN_MANA, {"brown mana point", "brown mana points"}},
        {P::MAX_WHITE_MANA, {"white mana point", "white mana points"}},
        {P::MAX_BLACK_MANA, {"black mana point", "black mana points"}},
        {P::MEELE_DICE_LEVEL, {"melee skill level", "melee skill levels"}},
        {P::RANGED_DICE_LEVEL, {"ranged skill level", "ranged skill levels"}},
        {P::SPELL_DICE_LEVEL, {"magic skill level", "magic skill levels"}},
};

HexExperienceManager::HexExperienceManager(HexWorld* world) : world(world) {
    // The handlers capture this as a raw pointer, so the subscriptions are kept in a member and
    // end with the manager.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::REWARD_EXPERIENCE_EVENT, [this](HexEvent* event) { processExperienceEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [this](HexEvent* event) { processDeathEvent(event); }, subscriptionLabel()));
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptr members needs the complete type.
HexExperienceManager::~HexExperienceManager() = default;

int32_t HexExperienceManager::getExperienceFromLevel(int32_t level) {
    const int64_t l = level;
    // Level 1 needs 60, level 2 needs 180, level 3 needs 360 and level 100 needs 303000. Level
    // 8461 would already exceed 32 bits, hence the clamp.
    return clampToInt32(2 * (15 * (l * l + l)));
}

int32_t HexExperienceManager::getLevelFromExperience(int32_t experience) {
    // Also keeps the square root below away from a negative argument, which experience under -7
    // would give.
    if (experience <= 0) {
        return 0;
    }
    // 120 * e + 900 = (60 L + 30)^2 at e = 30 L (L + 1), so the root is exact
    // at every threshold; 64 bits hold it for every 32-bit experience.
    const int64_t square = 120 * static_cast<int64_t>(experience) + 900;
    // The cast on the next line cuts the fraction off: 180 gives sqrt(22500) = 150, then 120 / 60
    // = level 2, while 179 gives about 1.99 and stays at level 1.
    const double level = (std::sqrt(static_cast<double>(square)) - 30.0) * 0.016666666666666666;
    return std::min(static_cast<int32_t>(level), MAX_LEVEL);
}

HexCreature* HexExperienceManager::findCreature(uint64_t creatureId) const {
    HexCreature* creature = world->getCreature(creatureId);
    return creature != HexCreature::getInvalidCreature() ? creature : nullptr;
}

void HexExperienceManager::processExperienceEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const int32_t amount = event->getValue<int32_t>(HexEvent::EXPERIENCE);
    HexCreature* creature = findCreature(creatureId);
    if (creature == nullptr) {
        return;
    }
    const int32_t oldExperience = creature->getProperty(P::EXPERIENCE, BASE);
    // Experience never wraps: a penalty beyond it leaves 0, a reward beyond
    // the largest 32-bit value stops there.
    const int32_t newExperience = static_cast<int32_t>(std::clamp<int64_t>(
        static_cast<int64_t>(oldExperience) + amount, 0, std::numeric_limits<int32_t>::max()));
    setBoth(creature, P::EXPERIENCE, newExperience);

    // Both levels come from experience, so one reward can cross several: from 0 to 400 runs the
    // loop for levels 1, 2 and 3, as level 4 needs 600.
    const int32_t oldLevel = getLevelFromExperience(oldExperience);
    const int32_t newLevel = getLevelFromExperience(newExperience);
    HexExperienceStatTracker* tracker = world->getExperienceStatTracker();
    for (int32_t level = oldLevel + 1; level <= newLevel; ++level) {
        HexExperienceStatTracker::ScoredProperties scored;
        if (tracker != nullptr) {
            // The ranking must be read before the reset, which empties the counters it is built
            // from. When one reward crosses several levels, only the first uses the exercised
            // statistics; the later ones rank a fresh record, where the tracker's shuffle settles
            // the ties.
            scored = tracker->getScoredProperties(creatureId);
            tracker->resetStats(creatureId);
        } else {
            // VALID is the key of no row in the gains table, so without a tracker the level still
            // rises but no property grows.
            scored.fill({P::VALID, 0});
        }
        increaseCreatureLevel(creature, level, scored);
    }
}

void HexExperienceManager::increaseCreatureLevel(HexCreature* creature, int32_t level,
                                                 const HexExperienceStatTracker::ScoredProperties& scored) {
    setBoth(creature, P::LEVEL, level);
    std::string message = "You advanced to level " + std::to_string(level);
    // Only the first two ranks count. The tracker lists each property once, so these are two
    // different rows, and both gains end up in a single message.
    for (size_t rank = 0; rank < 2; ++rank) {
        for (const LevelUpGain& entry : PROPERTIES_LEVEL_UP_GAINS) {
            if (entry.key != scored[rank].first) {
                continue;
            }
            for (const auto& [property, amount] : entry.gains) {
                const int32_t value =
                    clampToInt32(static_cast<int64_t>(creature->getProperty(property, BASE)) + amount);
                creature->setProperty(property, value, BASE);
                creature->setProperty(property, value, EFFECTIVE);
                if (PROPERTIES_DESCRIPTIONS.count(property) != 0) {
                    message += "\nYou gained " + std::to_string(amount) + " " +
                               std::string(gainName(property, amount));
                }
            }
        }
    }
    tell(creature->getId(), message, true);
}

void HexExperienceManager::processDeathEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (!world->isPlayerCreature(creatureId)) {
        return;
    }
    // A fire-and-forget step: each death schedules its own penalty.
    std::weak_ptr<const char> alive = lifetime;
    // The step carries the creature's id, not a pointer, because the creature may have left the
    // world by the next tick; applyDeathExperienceLoss looks it up again. The token is checked
    // before this is touched.
    EventHandler::subscribeToTickEvent_nr(
        TickHandler::getInstance()->getTick() + 1,
        [this, alive, creatureId](HexEvent* tick) {
            if (alive.lock()) {
                applyDeathExperienceLoss(tick, creatureId);
            }
        },
        subscriptionLabel());
}

// Takes the tenth first, then derives the level from what is left. With 190 experience at level 2
// the loss is 19; the remaining 171 is below the 180 of level 2, so the creature drops to level 1
// and one pass takes two gains back. With 200 the loss is 20, and 180 still holds level 2.
void HexExperienceManager::applyDeathExperienceLoss(HexEvent*, uint64_t creatureId) {
    HexCreature* creature = findCreature(creatureId);
    if (creature == nullptr) {
        return;
    }
    int32_t experience = creature->getProperty(P::EXPERIENCE, BASE);
    // Below 10 points a tenth rounds down to 0, so nothing is taken and no message goes out.
    if (experience <= 9) {
        return;
    }
    const int32_t loss = experience / 10;
    experience -= loss;
    setBoth(creature, P::EXPERIENCE, experience);
    std::string message = "You lost " + std::to_string(loss) + " experience points";

    const int32_t current = creature->getProperty(P::LEVEL, BASE);
    // A death never takes a creature below level 1.
    const int32_t target = std::clamp(getLevelFromExperience(experience), 1, MAX_LEVEL);
    if (target < current) {
        setBoth(creature, P::LEVEL, target);
        message += "\nYou went down to level " + std::to_string(target);
        // Taken once before the loop; each removal counts it down, so all passes together cannot
        // take more than the creature has gained.
        std::map<P, int32_t> gained = getGainedProperties(creature);
        for (int64_t lost = 0; lost < static_cast<int64_t>(current) - target; ++lost) {
            // Two different rows per level; another level may take a row again.
            std::set<P> removed;
            removeLevelUpGain(creature, gained, removed, message);
            if (removed.empty()) {
                // Gains only shrink: once none is left to take, later levels
                // take nothing and draw nothing either. Stopping here keeps a
                // level far above the experience (a bad save or definition)
                // from spinning through billions of empty passes.
                break;
            }
            // Sharing removed with the first call bars the row just taken. If no other row has a
            // full gain left, this call changes nothing.
            removeLevelUpGain(creature, gained, removed, message);
        }
    }
    tell(creatureId, message, false);
}

// A type default of 100 health and a base of 130 give 30, whatever raised the base. A value below
// the default gives a negative number, which removeLevelUpGain passes over.
std::map<HexCreature::Property, int32_t> HexExperienceManager::getGainedProperties(const HexCreature* creature) const {
    const uint64_t type = static_cast<uint64_t>(creature->getProperty(P::TYPE, BASE));
    const HexCreatureLibrary::Properties& defaults = HexCreatureLibrary::getInstance()->getCreatureTypeProperties(type);
    std::map<P, int32_t> gained;
    for (const LevelUpGain& entry : PROPERTIES_LEVEL_UP_GAINS) {
        for (const auto& [property, amount] : entry.gains) {
            gained.try_emplace(property, clampToInt32(static_cast<int64_t>(creature->getProperty(property, BASE)) -
                                                      defaults[property]));
        }
    }
    return gained;
}

// Weighs each row by how many whole level-ups it still holds. With 30 health, 20 stamina and 2
// melee levels gained, the weights are 3, 1 and 2, and r runs from 0 to 5: 0 to 2 takes health, 3
// stamina, 4 and 5 melee.
void HexExperienceManager::removeLevelUpGain(HexCreature* creature, std::map<HexCreature::Property, int32_t>& gained,
                                             std::set<HexCreature::Property>& removed, std::string& message) {
    std::vector<std::pair<const LevelUpGain*, int64_t>> candidates;
    int64_t total = 0;
    for (const LevelUpGain& entry : PROPERTIES_LEVEL_UP_GAINS) {
        if (removed.count(entry.key) != 0) {
            continue;
        }
        int64_t weight = std::numeric_limits<int64_t>::max();
        for (const auto& [property, amount] : entry.gains) {
            // The smallest quotient decides, so a removal never takes a property below the type's
            // default. A rest of 9 health divides to 0 and leaves the row out.
            weight = std::min<int64_t>(weight, gained[property] / amount);
        }
        if (weight < 1) {
            continue;
        }
        candidates.emplace_back(&entry, weight);
        total += weight;
    }
    if (total < 1) {
        return;
    }
    // A draw covers at most the 32-bit range; only absurd gains reach it.
    int64_t r = HexRandom::getUniformInt(
        0, static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()) - 1));
    // Safe to read because a total of at least 1 means there is a candidate. As r starts below the
    // total, the loop settles on a row itself.
    const LevelUpGain* chosen = candidates.back().first;
    for (const auto& [entry, weight] : candidates) {
        r -= weight;
        if (r < 0) {
            chosen = entry;
            break;
        }
    }
    removed.insert(chosen->key);
    for (const auto& [property, amount] : chosen->gains) {
        // The base only: the statistics recalculation carries it to the
        // effective value, with equipment and effects applied.
        creature->setProperty(property,
                              clampToInt32(static_cast<int64_t>(creature->getProperty(property, BASE)) - amount),
                              BASE);
        gained[property] -= amount;
        message += "\nYou lost " + std::to_string(amount) + " " + std::string(gainName(property, amount));
    }
}
