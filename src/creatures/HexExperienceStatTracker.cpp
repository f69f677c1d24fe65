/*
 * Keeps a record of counters per creature and turns it into ten scores that rank which properties
 * its next level-up should grow. Creation events open a record and destruction events erase it;
 * combat, stamina, mana, dice and reward events add to it and then announce the new ranking. The
 * counters hold attack and dice counts, amounts spent, and summed samples of how much health,
 * stamina and mana was missing. Handlers pass over ids without a record, so a creature must be
 * tracked before its events count. Rankings break ties with the shared random generator, except in
 * sendHeldScoresEvent.
 */
#include "creatures/HexExperienceStatTracker.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "random/HexRandom.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using P = HexCreature::Property;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Counters only grow, for as long as a creature keeps its level: they stop
// at the largest 32-bit value rather than wrap to negative scores.
void addTo(int32_t& counter, int64_t amount) {
    const int64_t sum = static_cast<int64_t>(counter) + amount;
    counter = static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// (max - current) * 100 / max, truncated toward zero; 64-bit so that large
// maxima do not overflow.
int64_t missingPercent(int32_t max, int32_t current) { return (static_cast<int64_t>(max) - current) * 100 / max; }

// Scores are summed in 64 bits and held at the 32-bit limit, so a counter near its maximum times a
// weight of 25 still ranks high instead of turning negative.
int32_t toScore(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Weighted sum of the five counters. The weights are plain integers in the order weapon hit,
// weapon miss, ability hit, ability miss, use, so swapped arguments would compile unnoticed. With
// the melee weights, 4 weapon hits, 2 weapon misses and 6 uses give 20 + 50 + 60 = 130.
int32_t diceScore(const HexExperienceStatTracker::DiceStats& dice, int64_t weaponHit, int64_t weaponMiss,
                  int64_t abilityHit, int64_t abilityMiss, int64_t use) {
    return toScore(weaponHit * dice.weapon_hits + weaponMiss * dice.weapon_misses + abilityHit * dice.ability_hits +
                   abilityMiss * dice.ability_misses + use * dice.uses);
}

// Compares scores only and calls equal ones unordered, so the stable sorts leave ties in the order
// they came in. The comparison must stay strict, as the sort requires.
bool bestFirst(const HexExperienceStatTracker::ScoredProperty& a, const HexExperienceStatTracker::ScoredProperty& b) {
    return a.second > b.second;
}

} // namespace

HexExperienceStatTracker::HexExperienceStatTracker(HexWorld* world) : world(world) {
    // Wraps a member function in a callback bound to this object and stores the subscription in
    // the member vector, so that the callback does not outlive the tracker.
    auto subscribe = [this](HexEvent::EventType type, void (HexExperienceStatTracker::*handler)(HexEvent*),
                            std::string_view label) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, label));
    };
    subscribe(HexEvent::CREATURE_CREATED_EVENT, &HexExperienceStatTracker::processCreatureCreatedEvent,
              subscriptionLabel());
    subscribe(HexEvent::CREATURE_DESTROYED_EVENT, &HexExperienceStatTracker::processDestroyedEvent,
              subscriptionLabel());
    subscribe(HexEvent::DEFENSE_EVENT, &HexExperienceStatTracker::processAttackDefendedEvent, subscriptionLabel());
    subscribe(HexEvent::DAMAGE_EVENT, &HexExperienceStatTracker::processDamageEvent, subscriptionLabel());
    subscribe(HexEvent::STAMINA_USE_EVENT, &HexExperienceStatTracker::processStaminaUseEvent, subscriptionLabel());
    subscribe(HexEvent::MANA_USE_EVENT, &HexExperienceStatTracker::processManaUseEvent, subscriptionLabel());
    subscribe(HexEvent::DICE_USE_EVENT, &HexExperienceStatTracker::processDiceUseEvent, subscriptionLabel());
    subscribe(HexEvent::REWARD_EXPERIENCE_EVENT, &HexExperienceStatTracker::processExperienceEvent,
              subscriptionLabel());
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &HexExperienceStatTracker::processCreatureControlEvent,
              subscriptionLabel());
}

// Defined in this source file, where EventSubscription is complete, as the owned subscriptions are
// destroyed here.
HexExperienceStatTracker::~HexExperienceStatTracker() = default;

// ---------------------------------------------------------------- scores

HexExperienceStatTracker::DiceStats* HexExperienceStatTracker::findDiceStats(ExperienceStats& record,
                                                                             HexCombatHandler::DiceType diceType) {
    // The pointer leads into the record passed in. Null for damage without one of the three dice:
    // callers then skip the dice counter but still go on with their other steps.
    switch (diceType) {
    case HexCombatHandler::MEELE_DICE: return &record.meele_dice;
    case HexCombatHandler::RANGED_DICE: return &record.ranged_dice;
    case HexCombatHandler::SPELL_DICE: return &record.spell_dice;
    default: return nullptr;
    }
}

// Five points of summed missing percent make one score point: five samples at 40 percent missing
// add up to 200 and score 40.
int32_t HexExperienceStatTracker::getHealthScore(const ExperienceStats& record) { return record.health_missing / 5; }

// Samples are already doubled beyond half, so one taken at 80 percent missing adds 60 and is worth
// 6 points here.
int32_t HexExperienceStatTracker::getStaminaScore(const ExperienceStats& record) { return record.stamina_missing / 10; }

int32_t HexExperienceStatTracker::getManaScore(const ExperienceStats& record, ManaColor color) {
    const auto index = static_cast<size_t>(color);
    // Both parts are percentages of the maximum, so a large and a small mana pool compare fairly.
    // With 30 spent and 55 missing the score is 85 / 10 = 8. The sum is 64-bit because each
    // counter may stand at its limit, and at() throws for a color outside the array.
    return toScore((static_cast<int64_t>(record.mana_spent.at(index)) + record.mana_missing.at(index)) / 10);
}

int32_t HexExperienceStatTracker::getMeeleDiceScore(const ExperienceStats& record) {
    // A weapon miss counts five times a weapon hit, so a creature that keeps failing with a dice
    // type is steered toward improving it.
    return diceScore(record.meele_dice, 5, 25, 10, 25, 10);
}

int32_t HexExperienceStatTracker::getRangedDiceScore(const ExperienceStats& record) {
    return diceScore(record.ranged_dice, 5, 25, 10, 25, 10);
}

// Spells weigh more: their hits, misses and uses are worth more than a weapon's.
int32_t HexExperienceStatTracker::getSpellDiceScore(const ExperienceStats& record) {
    return diceScore(record.spell_dice, 5, 25, 15, 50, 15);
}

// The keys must match those of the level-up gains table, or a high score would bring no growth.
// The row order matters too: it is the order of ties in sendHeldScoresEvent.
HexExperienceStatTracker::ScoredProperties HexExperienceStatTracker::scoresOf(const ExperienceStats& record) {
    return {{
        {P::MAX_HEALTH, getHealthScore(record)},
        {P::MAX_STAMINA, getStaminaScore(record)},
        {P::MAX_BLUE_MANA, getManaScore(record, BLUE)},
        {P::MAX_RED_MANA, getManaScore(record, RED)},
        {P::MAX_BROWN_MANA, getManaScore(record, BROWN)},
        {P::MAX_WHITE_MANA, getManaScore(record, WHITE)},
        {P::MAX_BLACK_MANA, getManaScore(record, BLACK)},
        {P::MEELE_DICE_LEVEL, getMeeleDiceScore(record)},
        {P::RANGED_DICE_LEVEL, getRangedDiceScore(record)},
        {P::SPELL_DICE_LEVEL, getSpellDiceScore(record)},
    }};
}

// Although const, each call for a tracked creature advances the shared random generator, so an
// extra call changes later random results. An unknown id returns only VALID entries with score 0
// and draws nothing.
HexExperienceStatTracker::ScoredProperties HexExperienceStatTracker::getScoredProperties(uint64_t creatureId) const {
    ScoredProperties ranking;
    auto found = stats.find(creatureId);
    if (found == stats.end()) {
        ranking.fill({P::VALID, 0});
        return ranking;
    }
    ranking = scoresOf(found->second);
    // Ties go to whichever the shuffle put first.
    HexRandom::shuffle(ranking.begin(), ranking.end());
    // The sort has to be stable: a plain sort promises no order among equals, so the shuffle would
    // no longer decide it. If one property scores 12 and the rest 0, it comes first and second
    // place is random.
    std::stable_sort(ranking.begin(), ranking.end(), bestFirst);
    return ranking;
}

// ---------------------------------------------------------------- records

HexExperienceStatTracker::ExperienceStats* HexExperienceStatTracker::findStats(uint64_t creatureId) {
    // The pointer reaches into the container, so use it within the handler and do not keep it past
    // the erase in processDestroyedEvent.
    auto found = stats.find(creatureId);
    return found != stats.end() ? &found->second : nullptr;
}

// Leaves an existing record untouched, so statistics set earlier through setCreatureStats survive
// a later creation event for the same id.
void HexExperienceStatTracker::addTrackedCreature(uint64_t creatureId) { stats.try_emplace(creatureId); }

void HexExperienceStatTracker::setCreatureStats(uint64_t creatureId, const ExperienceStats& record) {
    // Creates the record or replaces the whole of it, and announces nothing.
    stats[creatureId] = record;
}

void HexExperienceStatTracker::resetStats(uint64_t creatureId) {
    ExperienceStats* record = findStats(creatureId);
    if (record == nullptr) {
        return;
    }
    *record = ExperienceStats{};
    // The entry itself stays in place, so the creature is still tracked and its emptied scores are
    // announced at once.
    sendStatUpdateEvent(creatureId);
}

void HexExperienceStatTracker::announce(uint64_t creatureId, const ScoredProperties& ranking) {
    HexEvent::ExperienceStatScores scores{};
    // Copies rank by rank: receivers get the best score first, not a fixed order of properties.
    for (size_t i = 0; i < ranking.size(); ++i) {
        scores[i] = {ranking[i].first, ranking[i].second};
    }
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(creatureId, scores));
}

void HexExperienceStatTracker::sendStatUpdateEvent(uint64_t creatureId) const {
    // Without this check an untracked id would be announced with the VALID filler entries.
    if (stats.count(creatureId) == 0) {
        return;
    }
    // Ranks afresh, so tied properties may change places between two announcements even when no
    // score has changed.
    announce(creatureId, getScoredProperties(creatureId));
}

// Announces the scores without a random draw: ties keep the order of scoresOf, and a change of
// control leaves the shared generator where it was.
void HexExperienceStatTracker::sendHeldScoresEvent(uint64_t creatureId) const {
    const auto found = stats.find(creatureId);
    if (found == stats.end()) {
        return;
    }
    ScoredProperties ranking = scoresOf(found->second);
    std::stable_sort(ranking.begin(), ranking.end(), bestFirst);
    announce(creatureId, ranking);
}

// Adds the present shortfall to running sums, so a creature that fights often while hurt collects
// more than one hurt briefly. At 60 of 100 health a sample adds 40. Each maximum is checked first
// because missingPercent divides by it.
void HexExperienceStatTracker::sampleMissingStats(uint64_t creatureId) {
    ExperienceStats* record = findStats(creatureId);
    if (record == nullptr) {
        return;
    }
    const HexCreature* creature = world->getCreature(creatureId);
    // Measured against effective values, so equipment and effects that change a maximum also
    // change the percentage.
    auto value = [creature](P property) { return creature->getProperty(property, EFFECTIVE); };

    if (const int32_t max = value(P::MAX_HEALTH); max > 0) {
        addTo(record->health_missing, missingPercent(max, value(P::CURRENT_HEALTH)));
    }
    // Only the shortfall beyond half counts, doubled: a tired creature trains
    // stamina, a barely winded one does not.
    if (const int32_t max = value(P::MAX_STAMINA); max > 0) {
        const int64_t percent = missingPercent(max, value(P::CURRENT_STAMINA));
        // At 80 percent missing this adds 2 * (80 - 50) = 60; at exactly 50 it adds nothing.
        if (percent > 50) {
            addTo(record->stamina_missing, 2 * (percent - 50));
        }
    }
    // Relies on the colors being numbered from 0 without gaps, as the same number selects the
    // property pair and the array slot.
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        const HexCreature::TickingProperties& mana = HexCreature::getManaTickingProperties(ManaColor(color));
        if (const int32_t max = value(mana.max); max > 0) {
            addTo(record->mana_missing[static_cast<size_t>(color)], missingPercent(max, value(mana.current)));
        }
    }
}

void HexExperienceStatTracker::printCreatureStats(uint64_t creatureId) const {
    auto found = stats.find(creatureId);
    if (found == stats.end()) {
        return;
    }
    const ExperienceStats& r = found->second;
    // The cast fits the %llu format on every platform, since uint64_t may be a different type
    // there.
    std::printf("\ncreature: %llu\n", static_cast<unsigned long long>(creatureId));
    std::printf("health_spent: %d\n", r.health_spent);
    std::printf("health_missing: %d\n", r.health_missing);
    std::printf("stamina_spent: %d\n", r.stamina_spent);
    std::printf("stamina_missing: %d\n", r.stamina_missing);
    std::printf("mana_spent: %d %d %d %d %d\n", r.mana_spent[0], r.mana_spent[1], r.mana_spent[2], r.mana_spent[3],
                r.mana_spent[4]);
    std::printf("mana_missing: %d %d %d %d %d\n", r.mana_missing[0], r.mana_missing[1], r.mana_missing[2],
                r.mana_missing[3], r.mana_missing[4]);
    // Pushes the dump out at once, even when standard output is buffered.
    std::fflush(stdout);
}

// ---------------------------------------------------------------- events

void HexExperienceStatTracker::processCreatureCreatedEvent(HexEvent* event) {
    addTrackedCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

void HexExperienceStatTracker::processDestroyedEvent(HexEvent* event) {
    // Erasing an unknown id does nothing, and later events that still name this creature find no
    // record.
    stats.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// Shared by defended attacks and damage. The order matters: count, then sample, then announce, so
// that the ranking sent out includes both changes.
void HexExperienceStatTracker::countAttack(uint64_t attackerId, HexCombatHandler::DiceType diceType,
                                           HexCombatHandler::AttackSource source, bool hit) {
    ExperienceStats* record = findStats(attackerId);
    if (record == nullptr) {
        return;
    }
    if (DiceStats* dice = findDiceStats(*record, diceType)) {
        const bool weapon = source == HexCombatHandler::WEAPON_ATTACK_SOURCE;
        // Picks one of four counters by reference: an ability attack that was defended raises
        // ability_misses, a weapon attack that did damage raises weapon_hits.
        int32_t& counter = hit ? (weapon ? dice->weapon_hits : dice->ability_hits)
                               : (weapon ? dice->weapon_misses : dice->ability_misses);
        addTo(counter, 1);
    }
    sampleMissingStats(attackerId);
    sendStatUpdateEvent(attackerId);
}

void HexExperienceStatTracker::processAttackDefendedEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t defenderId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const auto diceType = event->getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE);
    const auto source = event->getValue<HexCombatHandler::AttackSource>(HexEvent::ATTACK_SOURCE);
    // A defended attack counts as a miss for the attacker. The defender gets no dice count, only a
    // sample of what it is missing.
    countAttack(attackerId, diceType, source, false);
    if (findStats(defenderId) != nullptr) {
        sampleMissingStats(defenderId);
        sendStatUpdateEvent(defenderId);
    }
}

void HexExperienceStatTracker::processDamageEvent(HexEvent* event) {
    const uint64_t attackerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const uint64_t targetId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    const auto diceType = event->getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE);
    const auto source = event->getValue<HexCombatHandler::AttackSource>(HexEvent::ATTACK_SOURCE);
    const int32_t damage = event->getValue<int32_t>(HexEvent::DAMAGE_VALUE);
    // Damage counts as a hit for the attacker. The target's record takes the damage in points and
    // is not sampled here.
    countAttack(attackerId, diceType, source, true);
    if (ExperienceStats* target = findStats(targetId)) {
        addTo(target->health_spent, damage);
        sendStatUpdateEvent(targetId);
    }
}

void HexExperienceStatTracker::processStaminaUseEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const int32_t stamina = event->getValue<int32_t>(HexEvent::STAMINA_VALUE);
    if (ExperienceStats* record = findStats(creatureId)) {
        addTo(record->stamina_spent, stamina);
        sendStatUpdateEvent(creatureId);
    }
}

void HexExperienceStatTracker::processManaUseEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto color = event->getValue<ManaColor>(HexEvent::MANA_COLOR);
    const int32_t mana = event->getValue<int32_t>(HexEvent::MANA_VALUE);
    ExperienceStats* record = findStats(creatureId);
    if (record == nullptr) {
        return;
    }
    const HexCreature::TickingProperties& group = HexCreature::getManaTickingProperties(color);
    const int32_t max = world->getCreature(creatureId)->getProperty(group.max, EFFECTIVE);
    if (max > 0) {
        // Stores the cost as a percentage of the effective maximum: 15 mana out of 60 adds 25.
        // Multiplying before dividing keeps the precision, though 1 out of 250 still rounds down
        // to 0. With a maximum of 0 nothing is added, but the scores are still sent.
        addTo(record->mana_spent[static_cast<size_t>(color)], static_cast<int64_t>(mana) * 100 / max);
    }
    sendStatUpdateEvent(creatureId);
}

void HexExperienceStatTracker::processDiceUseEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto diceType = event->getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE);
    ExperienceStats* record = findStats(creatureId);
    if (record == nullptr) {
        return;
    }
    if (DiceStats* dice = findDiceStats(*record, diceType)) {
        // Counts the use whatever its outcome; hits and misses are counted separately in
        // countAttack.
        addTo(dice->uses, 1);
    }
    sendStatUpdateEvent(creatureId);
}

void HexExperienceStatTracker::processCreatureControlEvent(HexEvent* event) {
    // Queued behind the control event, so that a remote player's connection
    // follows the creature before the scores go out to it.
    sendHeldScoresEvent(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// Samples the creature at the moment of the reward; the amount plays no part. When the reward has
// just raised a level, the counters are already reset, so this sample counts toward the next one.
void HexExperienceStatTracker::processExperienceEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (findStats(creatureId) != nullptr) {
        sampleMissingStats(creatureId);
        sendStatUpdateEvent(creatureId);
    }
}
