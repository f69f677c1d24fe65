/*
 * Turns running damage-over-time instances into named text values and back. Saving builds the
 * sections of all instances, keyed by instance id, before one write; loading collects each section
 * in a local Instance and passes its fields to the manager's restoreEffect. Amounts pass through
 * amountToString and stringToAmount, which must stay a matching pair, while decay types and visual
 * effects travel as names. In a world without a manager, saving writes no sections and loading
 * still parses them but restores nothing.
 */
#include "saving/HexDamageOverTimeLoader.h"

#include "HexWorld.h"
#include "events/EventSubscription.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

using Instance = HexDamageOverTimeManager::DamageOverTimeInstance;
using DecayType = HexDamageOverTimeManager::DecayType;

// A word's position is the number of its DecayType: writing indexes the table and reading casts
// the position back. A new decay type needs its word at its own number, and a changed spelling
// would make saves that hold the old word fail to load.
const char* const DECAY_KEYWORDS[] = {"NO_DECAY", "LINEAR_DECAY", "PERCENT_DECAY"}; // by DecayType

std::string decayTypeToString(DecayType type) {
    // The cast to unsigned lets one comparison cover both ends: a value of -1 becomes 4294967295
    // and is refused like one past the table, before it can index outside the array.
    if (static_cast<uint32_t>(type) >= std::size(DECAY_KEYWORDS)) {
        throw std::runtime_error("Error: unknown damage over time decay type.");
    }
    return DECAY_KEYWORDS[type];
}

// The match is exact, case included: "LINEAR_DECAY" is found at position 1 and becomes DecayType
// 1, while "linear_decay" throws rather than falling back to no decay.
DecayType stringToDecayType(const std::string& text) {
    for (uint32_t type = 0; type < std::size(DECAY_KEYWORDS); ++type) {
        if (text == DECAY_KEYWORDS[type]) {
            return static_cast<DecayType>(type);
        }
    }
    throw std::runtime_error("Error: unknown damage over time decay type \"" + text + "\".");
}

// No effect, and one the library does not know, is written as an empty name
// rather than the library's "invalid": both read back as no effect.
std::string visualEffectName(uint64_t effectId) {
    const std::string name = effectId != 0 ? SaveSerializer::visualEffectToString(effectId) : std::string();
    // A name is kept only if reading it back gives the same id. This also covers two effects that
    // share a name: the one the lookup does not return is written as none instead of loading as
    // the other.
    return SaveSerializer::stringToVisualEffect(name) == effectId ? name : std::string();
}

} // namespace

HexDamageOverTimeLoader::HexDamageOverTimeLoader(HexWorld* world) : world(world) {}

std::string HexDamageOverTimeLoader::amountToString(double amount) {
    // Wide enough for the largest double in fixed notation with six decimals.
    char buffer[400];
    // Six decimals bound the precision kept: 2.5 becomes "2.500000" and 0.0000004 becomes
    // "0.000000". The largest double has 309 digits before the point, so with sign, point and
    // decimals it takes 317 characters at most; that is why the error code is not looked at.
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 6);
    // to_chars writes no terminating zero, so the end of the text has to come from the returned
    // pointer.
    return std::string(buffer, written.ptr);
}

// Handles blanks and sign by hand and leaves the digits to from_chars, which ignores the locale.
// For "  -2.5x" it skips two blanks, notes the minus, reads 2.5, stops at the x and returns -2.5.
double HexDamageOverTimeLoader::stringToAmount(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    bool negative = false;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        negative = text[start] == '-';
        ++start;
    }
    // from_chars takes no '+' and never a second sign.
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) {
        // from_chars accepts a minus of its own, so without this check "--5" would be read as -5,
        // negated again and returned as 5.
        throw std::invalid_argument("stod");
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // Empty or all-blank text ends up here too, because from_chars is then given an empty range.
    if (read.ec == std::errc::invalid_argument) {
        throw std::invalid_argument("stod");
    }
    if (read.ec == std::errc::result_out_of_range) {
        throw std::out_of_range("stod");
    }
    return negative ? -value : value;
}

// The keys must match those compared in loadDamageOverTimeFromDisk. That loop passes over a key it
// does not know, so a rename on one side would raise no error and leave the field at its start
// value.
HexFileLoader::Entries HexDamageOverTimeLoader::createDamageOverTimeEntry(const Instance& instance) {
    HexFileLoader::Entries entries;
    entries.emplace_back("creature_id", std::to_string(instance.creature_id));
    entries.emplace_back("source_id", std::to_string(instance.source_id));
    entries.emplace_back("dice_type", HexFileLoader::diceTypeToString(instance.dice_type));
    entries.emplace_back("damage_per_tick", amountToString(instance.damage_per_tick));
    entries.emplace_back("decay_type", decayTypeToString(instance.decay_type));
    entries.emplace_back("decay_value", amountToString(instance.decay_value));
    entries.emplace_back("tick_interval", std::to_string(instance.tick_interval));
    entries.emplace_back("next_tick", std::to_string(instance.next_tick));
    entries.emplace_back("start_tick", std::to_string(instance.start_tick));
    entries.emplace_back("end_tick", std::to_string(instance.end_tick));
    entries.emplace_back("status_icon_name", instance.status_icon_name);
    entries.emplace_back("status_description", instance.status_description);
    entries.emplace_back("type", instance.type);
    entries.emplace_back("causes_blood", instance.causes_blood ? "1" : "0");
    entries.emplace_back("visual_effect", visualEffectName(instance.visual_effect));
    return entries;
}

bool HexDamageOverTimeLoader::saveDamageOverTimeToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    // Only a server world runs damage over time; any other saves an empty file.
    if (const HexDamageOverTimeManager* manager = world->getDamageOverTimeManager()) {
        for (const auto& [id, instance] : manager->getAllEffects()) {
            sections[std::to_string(id)] = createDamageOverTimeEntry(instance);
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexDamageOverTimeLoader::loadDamageOverTimeFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    // May be null; the check waits until a section has been parsed, so that bad values are
    // reported in such a world as well.
    HexDamageOverTimeManager* manager = world->getDamageOverTimeManager();
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        // The creature it hurts; the other fields have the values of an
        // older save's effect when they are missing.
        SavedEntityFile::requireKeys(entries, {"creature_id"});
        // Made anew for each section, so a field missing from one section cannot inherit the value
        // of the section before.
        Instance saved;
        saved.causes_blood = true; // a section without the flag makes its creature bleed
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "creature_id") {
                saved.creature_id = SavedReference::valueId(value);
            } else if (key == "source_id") {
                saved.source_id = SavedReference::valueId(value);
            } else if (key == "dice_type") {
                saved.dice_type = HexFileLoader::readDiceType(value);
            } else if (key == "damage_per_tick") {
                saved.damage_per_tick = stringToAmount(value);
            } else if (key == "decay_type") {
                saved.decay_type = stringToDecayType(value);
            } else if (key == "decay_value") {
                saved.decay_value = stringToAmount(value);
            } else if (key == "tick_interval") {
                saved.tick_interval = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
            } else if (key == "next_tick") {
                saved.next_tick = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
            } else if (key == "start_tick") {
                saved.start_tick = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
            } else if (key == "end_tick") {
                saved.end_tick = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
            } else if (key == "status_icon_name") {
                saved.status_icon_name = value;
            } else if (key == "status_description") {
                saved.status_description = value;
            } else if (key == "type") {
                saved.type = value;
            } else if (key == "causes_blood") {
                // Exactly "1" means true; any other text, even "true", gives false. That differs
                // from a missing key, which leaves the flag at the true set above.
                saved.causes_blood = value == "1";
            } else if (key == "visual_effect") {
                saved.visual_effect = SaveSerializer::stringToVisualEffect(value);
            }
        }
        if (manager == nullptr) {
            continue; // read for its errors only: this world runs no damage over time
        }
        // The order differs from the file's: the ticks come before the decay type and value.
        // Interval, next, start and end are all passed as 32-bit numbers side by side, so a mix-up
        // among them would compile unnoticed.
        manager->restoreEffect(id, saved.creature_id, saved.source_id, saved.dice_type, saved.damage_per_tick,
                               saved.tick_interval, saved.next_tick, saved.start_tick, saved.end_tick,
                               saved.decay_type, saved.decay_value, saved.status_icon_name,
                               saved.status_description, saved.type, saved.causes_blood, saved.visual_effect);
    }
}
