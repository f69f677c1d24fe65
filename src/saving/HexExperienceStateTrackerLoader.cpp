/*
 * Maps a creature's usage counters to text keys and back through a single walk, forEachCounter,
 * driven by the tables below. Saving uses the walk to write each counter, and loading uses it to
 * find the counter a key belongs to, so a counter added to a table is covered in both directions.
 * Loading refuses unknown keys, but a missing one just leaves its counter at the start value. A
 * record reaches the tracker only once its whole section has been read.
 */
#include "saving/HexExperienceStateTrackerLoader.h"

#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexWorld.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <stdexcept>
#include <utility>

namespace {

using Stats = HexExperienceStatTracker::ExperienceStats;
using Dice = HexExperienceStatTracker::DiceStats;

// The counters in file order, each with the field it stands for. The melee
// dice keep the spelling "meele" that saved games have always used.
std::vector<std::pair<std::string, int32_t Stats::*>> plainCounters() {
    // Each field is a pointer to member, which names a counter without tying it to a record;
    // forEachCounter applies it to the record it is given.
    return {{"health_spent", &Stats::health_spent},
            {"health_missing", &Stats::health_missing},
            {"stamina_spent", &Stats::stamina_spent},
            {"stamina_missing", &Stats::stamina_missing}};
}

// The position is the index into mana_spent and mana_missing, so reordering the names would load
// existing counts into another colour: "red_mana_spent" belongs to index 1.
const char* const MANA_COLOURS[] = {"blue", "red", "brown", "white", "black"}; // ManaColor order

const std::pair<const char*, Dice Stats::*> DICE_KINDS[] = {
    {"meele_dice", &Stats::meele_dice}, {"ranged_dice", &Stats::ranged_dice}, {"spell_dice", &Stats::spell_dice}};

const std::pair<const char*, int32_t Dice::*> DICE_COUNTERS[] = {{"weapon_hits", &Dice::weapon_hits},
                                                                  {"weapon_misses", &Dice::weapon_misses},
                                                                  {"ability_hits", &Dice::ability_hits},
                                                                  {"ability_misses", &Dice::ability_misses},
                                                                  {"uses", &Dice::uses}};

// Every key with a way to reach its counter, in file order.
template <typename Visit>
void forEachCounter(Stats& record, Visit visit) {
    // The walk makes 4 plain visits, 5 colours times 2, and 3 dice kinds times 5 counters: 4 + 10
    // + 15 = 29 keys, the last being "spell_dice_uses".
    for (const auto& [key, field] : plainCounters()) {
        visit(key, record.*field);
    }
    for (std::size_t colour = 0; colour < std::size(MANA_COLOURS); ++colour) {
        visit(std::string(MANA_COLOURS[colour]) + "_mana_spent", record.mana_spent[colour]);
        visit(std::string(MANA_COLOURS[colour]) + "_mana_missing", record.mana_missing[colour]);
    }
    for (const auto& [kind, dice] : DICE_KINDS) {
        for (const auto& [name, counter] : DICE_COUNTERS) {
            visit(std::string(kind) + "_" + name, (record.*dice).*counter);
        }
    }
}

} // namespace

HexExperienceStateTrackerLoader::HexExperienceStateTrackerLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexExperienceStateTrackerLoader::createStatEntry(const Stats& record) {
    HexFileLoader::Entries entries;
    // forEachCounter hands out writable references because loading stores through them, so the
    // constant record has to be copied before it can be walked.
    Stats copy = record;
    forEachCounter(copy, [&entries](const std::string& key, int32_t& value) {
        entries.emplace_back(key, std::to_string(value));
    });
    return entries;
}

bool HexExperienceStateTrackerLoader::saveExperienceStatsToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [id, record] : world->getExperienceStatTracker()->getAllCreaturesStats()) {
        sections[std::to_string(id)] = createStatEntry(record);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

bool HexExperienceStateTrackerLoader::savePlayerExperienceStatsToDisk(const std::string& path,
                                                                      const std::set<uint64_t>& creatureIds) {
    const auto& records = world->getExperienceStatTracker()->getAllCreaturesStats();
    HexFileLoader::FileContents sections;
    for (uint64_t id : creatureIds) {
        if (const auto found = records.find(id); found != records.end()) {
            sections[std::to_string(id)] = createStatEntry(found->second);
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexExperienceStateTrackerLoader::loadExperienceStatsFromDisk(const std::string& path) {
    HexExperienceStatTracker* tracker = world->getExperienceStatTracker();
    SavedEntityFile::forEachSection(path, *world, [&](const std::string& name, const HexFileLoader::Entries& entries) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        // The creatures are read first, and the tracker drops a creature's
        // record when it goes: a record of no creature is damage, which the
        // next save would carry on.
        SavedReference::require(world->isCreature(id), "creature", id);
        // A fresh record per section keeps one creature's counters from carrying over to the next.
        Stats record;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            bool known = false;
            // The walk has no early exit, so a full section of 29 pairs makes 29 times 29, or 841,
            // key comparisons. The keys are all different, so at most one counter takes the value.
            forEachCounter(record, [&key, &value, &known](const std::string& counterKey, int32_t& counter) {
                if (counterKey == key) {
                    counter = std::stoi(value);
                    known = true;
                }
            });
            if (!known) {
                // Because an unknown key stops the load, renaming or removing a counter in the
                // tables makes saves that still contain its old key unreadable.
                throw std::runtime_error("Error: unknown counter: " + key + ".");
            }
        }
        // Reached only when every pair was understood; a section that throws earlier leaves the
        // tracker's record for this creature as it was.
        tracker->setCreatureStats(id, record);
    });
}
