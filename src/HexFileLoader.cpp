/*
 * Reads and writes text made of named blocks, and turns the keywords and property values found in
 * it into enumeration values and ids. Reading takes the whole file into memory first, then one
 * line walker feeds callbacks that either build a map or hand over one block at a time. The entry
 * points differ in what they do about an unclosed last block and a repeated name: ignore it,
 * report it or throw. Writing formats all blocks into one string before the file is touched. Apart
 * from keyword tables that are built once and then only read, nothing is kept between calls.
 */
#include "HexFileLoader.h"

#include "AtomicFile.h"
#include "DefinitionFileReader.h"
#include "HexStringLibrary.h"
#include "RegularFile.h"
#include "abilities/HexAbility.h"
#include "behavior/HexBrainLibrary.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/SpriteManager.h"
#include "items/HexContainer.h"
#include "items/HexItem.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedNumber.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Returns a view into the caller's text, so it copies nothing and is valid only as long as that
// text. Text that is all white space gives an empty view, as begin meets end.
std::string_view trimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isWhite(text[begin])) ++begin;
    while (end > begin && isWhite(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The line up to its first "#" that no backslash escapes.
std::string_view cutComment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            // Jumps over the escaped byte as well, so "a\#b" is kept whole, while in "a\\#b" the
            // first backslash escapes the second and the "#" does start a comment.
            ++i;
        } else if (line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

// The reader proper; unfinished, when given, tells whether anything but
// blanks and comments follows the last block. repeated, when given, receives
// the first block name met a second time; repeatedNames, when given, every
// such name, and then the first block of a name stays.
HexFileLoader::FileContents parseSections(std::string_view text, bool* unfinished, std::string* repeated,
                                          std::vector<std::string>* repeatedNames = nullptr);

// Reads the whole file with plain system calls: one allocation, no stream
// machinery. Only a regular file is read, and only up to the cap (at most
// MAX_READ_FILE_BYTES), also when it grows while being read.
std::string readWholeFile(const std::string& path, uint64_t maxBytes = MAX_READ_FILE_BYTES) {
    std::string problem;
    const int fd = openRegularFile(path, problem);
    if (fd < 0) {
        throw std::runtime_error("Error. Could not open file " + path + (problem.empty() ? "" : ": " + problem) + ".");
    }
    struct stat info {};
    std::string text;
    // A caller can lower the limit with maxBytes but not raise it above MAX_READ_FILE_BYTES.
    const uint64_t cap = std::min(maxBytes, MAX_READ_FILE_BYTES);
    // Refuses an oversized file before reading any of it. If the size can't be had, the check
    // inside the loop still holds the limit.
    if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > cap) {
        ::close(fd);
        // The descriptor is a plain int that no destructor closes, so each throw statement after
        // the open needs its own close in front of it.
        throw std::runtime_error("Error. Could not read file " + path + ": larger than " + std::to_string(cap) +
                                 " bytes.");
    }
    // The reported size only saves reallocations. How much is read is decided by the loop, which
    // goes on until read returns 0.
    if (info.st_size > 0) text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before it delivered data, which is no error of the
            // file, so the same read is tried again.
            if (errno == EINTR) continue;
            ::close(fd);
            throw std::runtime_error("Error. Could not read file " + path + ".");
        }
        // Tested before appending, so text never grows past the cap. With a cap of 100 and 90
        // bytes held, a chunk of 10 is taken and one of 11 is refused.
        if (text.size() + static_cast<size_t>(n) > cap) {
            ::close(fd);
            throw std::runtime_error("Error. Could not read file " + path + ": larger than " + std::to_string(cap) +
                                     " bytes.");
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// The keys are views and own no characters. The tables live until the program ends, so their keys
// must be string literals or other text that lasts as long.
template <typename Enum>
using KeywordTable = std::unordered_map<std::string_view, Enum>;

// The prefix must end in a blank, since the text follows it directly: "Error: mana color " with
// GREEN gives "Error: mana color GREEN is invalid."
template <typename Enum>
Enum readKeyword(const KeywordTable<Enum>& table, const std::string& text, const char* errorPrefix) {
    auto found = table.find(text);
    if (found == table.end()) throw std::runtime_error(errorPrefix + text + " is invalid.");
    return found->second;
}

const KeywordTable<HexCreature::Property>& creaturePropertyKeywords() {
    using P = HexCreature::Property;
    // Some properties have two spellings for the same value, such as DIET and DIET_ID or GRAPHICS
    // and GRAPHICS_ID. Removing one makes readCreatureProperty throw for data that uses it. The
    // table is built on the first call, and the language makes that safe across threads.
    static const KeywordTable<P> table = {
        {"VALID", P::VALID},
        {"TYPE", P::TYPE},
        {"NAME", P::NAME},
        {"BRAIN", P::BRAIN},
        {"CORPSE", P::CORPSE},
        {"BLOOD", P::BLOOD},
        {"LOOT", P::LOOT},
        {"ALIVE", P::ALIVE},
        {"ORIENTATION", P::ORIENTATION},
        {"MOVE_STATE", P::MOVE_STATE},
        {"MOVE_DELAY", P::MOVE_DELAY},
        {"STEP_HEIGHT", P::STEP_HEIGHT},
        {"CLEARANCE_HEIGHT", P::CLEARANCE_HEIGHT},
        {"NAME_HEIGHT", P::NAME_HEIGHT},
        {"MAX_HEALTH", P::MAX_HEALTH},
        {"CURRENT_HEALTH", P::CURRENT_HEALTH},
        {"BLOCKED_HEALTH", P::BLOCKED_HEALTH},
        {"HEALTH_REGEN", P::HEALTH_REGEN},
        {"MAX_STAMINA", P::MAX_STAMINA},
        {"CURRENT_STAMINA", P::CURRENT_STAMINA},
        {"BLOCKED_STAMINA", P::BLOCKED_STAMINA},
        {"STAMINA_REGEN", P::STAMINA_REGEN},
        {"MAX_BLUE_MANA", P::MAX_BLUE_MANA},
        {"CURRENT_BLUE_MANA", P::CURRENT_BLUE_MANA},
        {"BLOCKED_BLUE_MANA", P::BLOCKED_BLUE_MANA},
        {"BLUE_MANA_REGEN", P::BLUE_MANA_REGEN},
        {"MAX_RED_MANA", P::MAX_RED_MANA},
        {"CURRENT_RED_MANA", P::CURRENT_RED_MANA},
        {"BLOCKED_RED_MANA", P::BLOCKED_RED_MANA},
        {"RED_MANA_REGEN", P::RED_MANA_REGEN},
        {"MAX_BROWN_MANA", P::MAX_BROWN_MANA},
        {"CURRENT_BROWN_MANA", P::CURRENT_BROWN_MANA},
        {"BLOCKED_BROWN_MANA", P::BLOCKED_BROWN_MANA},
        {"BROWN_MANA_REGEN", P::BROWN_MANA_REGEN},
        {"MAX_WHITE_MANA", P::MAX_WHITE_MANA},
        {"CURRENT_WHITE_MANA", P::CURRENT_WHITE_MANA},
        {"BLOCKED_WHITE_MANA", P::BLOCKED_WHITE_MANA},
        {"WHITE_MANA_REGEN", P::WHITE_MANA_REGEN},
        {"MAX_BLACK_MANA", P::MAX_BLACK_MANA},
        {"CURRENT_BLACK_MANA", P::CURRENT_BLACK_MANA},
        {"BLOCKED_BLACK_MANA", P::BLOCKED_BLACK_MANA},
        {"BLACK_MANA_REGEN", P::BLACK_MANA_REGEN},
        {"MAX_NUTRITION", P::MAX_NUTRITION},
        {"CURRENT_NUTRITION", P::CURRENT_NUTRITION},
        {"BLOCKED_NUTRITION", P::BLOCKED_NUTRITION},
        {"NUTRITION_REGEN", P::NUTRITION_REGEN},
        {"FULL_HEALTH_REGEN_TIME", P::FULL_HEALTH_REGEN_TIME},
        {"FULL_STAMINA_REGEN_TIME", P::FULL_STAMINA_REGEN_TIME},
        {"FULL_BLUE_MANA_REGEN_TIME", P::FULL_BLUE_MANA_REGEN_TIME},
        {"FULL_RED_MANA_REGEN_TIME", P::FULL_RED_MANA_REGEN_TIME},
        {"FULL_BROWN_MANA_REGEN_TIME", P::FULL_BROWN_MANA_REGEN_TIME},
        {"FULL_WHITE_MANA_REGEN_TIME", P::FULL_WHITE_MANA_REGEN_TIME},
        {"FULL_BLACK_MANA_REGEN_TIME", P::FULL_BLACK_MANA_REGEN_TIME},
        {"LEVEL", P::LEVEL},
        {"EXPERIENCE", P::EXPERIENCE},
        {"REWARD_EXPERIENCE", P::REWARD_EXPERIENCE},
        {"MEELE_DICE_LEVEL", P::MEELE_DICE_LEVEL},
        {"RANGED_DICE_LEVEL", P::RANGED_DICE_LEVEL},
        {"SPELL_DICE_LEVEL", P::SPELL_DICE_LEVEL},
        {"INVENTORY_ID", P::INVENTORY_ID},
        {"DIET", P::DIET},
        {"DIET_ID", P::DIET},
        {"ATTACK_ID", P::ATTACK_ID},
        {"ATTACK_TYPE", P::ATTACK_TYPE},
        {"ATTACK_DICE_TYPE", P::ATTACK_DICE_TYPE},
        {"ATTACK_RANGE", P::ATTACK_RANGE},
        {"ATTACK_DELAY", P::ATTACK_DELAY},
        {"ATTACK_PROJECTILE_DELAY", P::ATTACK_PROJECTILE_DELAY},
        {"DEFENSE_ID", P::DEFENSE_ID},
        {"GRAPHICS_ID", P::GRAPHICS_ID},
        {"GRAPHICS", P::GRAPHICS_ID},
        {"EXTRA_GRAPHICS_ID", P::EXTRA_GRAPHICS_ID},
        {"EXTRA_GRAPHICS", P::EXTRA_GRAPHICS_ID},
        {"ATTACK_EFFECT_ID", P::ATTACK_EFFECT_ID},
        {"ATTACK_EFFECT", P::ATTACK_EFFECT_ID},
        {"ATTACK_HIT_EFFECT_ID", P::ATTACK_HIT_EFFECT_ID},
        {"ATTACK_HIT_EFFECT", P::ATTACK_HIT_EFFECT_ID},
        {"DEFENSE_EFFECT_ID", P::DEFENSE_EFFECT_ID},
        {"DEFENSE_EFFECT", P::DEFENSE_EFFECT_ID},
        {"MOVE_PROFILE", P::MOVE_PROFILE},
        {"MOVE_PROFILE_ID", P::MOVE_PROFILE},
        {"OPENS_DOORS", P::OPENS_DOORS},
        {"MOVES_ITEMS", P::MOVES_ITEMS},
        {"USES_LADDERS", P::USES_LADDERS},
    };
    return table;
}

} // namespace

// Reports neither an unclosed last block nor a repeated name: the first is dropped, and of two
// blocks with one name the later stays.
HexFileLoader::FileContents HexFileLoader::loadFileContents(const std::string& path) {
    return parseFileContents(readWholeFile(path));
}

// Here the first block of a name stays, and the caller learns of the others. Names are appended
// without clearing the vector, once for each extra block, so a name used three times is added
// twice.
HexFileLoader::FileContents loadDefinitionFileContents(const std::string& path,
                                                       std::vector<std::string>& repeatedNames) {
    return parseSections(readWholeFile(path), nullptr, nullptr, &repeatedNames);
}

// Strict reading for saved data: the whole text is parsed first, and any damage found then throws,
// so the caller gets a complete map or none.
HexFileLoader::FileContents loadSavedFileContents(const std::string& path, uint64_t maxBytes) {
    bool unfinished = false;
    std::string repeated;
    HexFileLoader::FileContents contents = parseSections(readWholeFile(path, maxBytes), &unfinished, &repeated);
    // The flag covers two cases: a file cut off before its last "}", and a stray line after that
    // "}", which the walker takes for the name of a new block.
    if (unfinished) {
        throw std::runtime_error("Error. " + path + ": there is more after its last section; the file is damaged.");
    }
    // The writer writes each section once; a second one would silently
    // replace the first, and whatever that held would be lost.
    if (!repeated.empty()) {
        throw std::runtime_error("Error. " + path + ": section " + SavedNumber::quoted(repeated) +
                                 " is listed twice; the file is damaged.");
    }
    return contents;
}

HexFileLoader::FileContents HexFileLoader::parseFileContents(std::string_view text) {
    return parseSections(text, nullptr, nullptr);
}

namespace {

// Walks the blocks of the text in file order: onName(name) when a block
// starts, onEntry(key, value) for each of its lines, onEnd() at its "}".
// Returns whether a block is still open at the end of the text.
template <typename OnName, typename OnEntry, typename OnEnd>
bool walkSections(std::string_view text, OnName onName, OnEntry onEntry, OnEnd onEnd) {
    // The only state carried from line to line: while false the next line with content is a block
    // name, while true it is a brace or an entry.
    bool open = false;
    size_t position = 0;
    while (position < text.size()) {
        size_t lineEnd = text.find('\n', position);
        // The last line needs no line feed. Its end is the end of the text, and position then
        // lands one past it, which ends the loop.
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view line = cutComment(trimView(text.substr(position, lineEnd - position)));
        position = lineEnd + 1;

        // Trimming comes before cutting, so an indented "  # note" is left empty and is skipped
        // here, inside a block as well as between blocks.
        if (line.empty()) continue;
        if (!open) {
            // This is decided before braces are looked at, so outside a block even a lone "}"
            // counts as a name.
            onName(line);
            open = true;
            continue;
        }
        // The opening brace is skipped, not required: entries directly under the name are read
        // just the same.
        if (line == "{") continue;
        if (line == "}") {
            onEnd();
            open = false;
            continue;
        }
        // Only the first colon separates, so "TIME: 10:30" gives the key TIME and the value
        // "10:30".
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            // false marks a line without a colon. addEntry stores an empty value for it, so in the
            // entries it looks the same as "KEY:".
            onEntry(trimView(line), std::string_view(), false);
        } else {
            // The value is trimmed again because cutting a comment can leave blanks: "COUNT: 3   #
            // a comment" was cut to "COUNT: 3   ", and only now becomes "3".
            onEntry(trimView(line.substr(0, colon)), trimView(line.substr(colon + 1)), true);
        }
    }
    return open;
}

// One line of a block as the reader keeps it: the key trimmed, the value
// trimmed and unescaped; no colon, no value.
void addEntry(HexFileLoader::Entries& entries, std::string_view key, std::string_view value, bool hasValue) {
    // Unescaping must come after comments are cut and blanks trimmed. An escaped "#" or line feed
    // is then plain content and can no longer end the value. Keys are not unescaped.
    entries.emplace_back(std::string(key), hasValue ? HexFileLoader::unescapeValue(value) : std::string());
}

// Gathers one block in blockName and entries and moves it into the result only at its closing
// brace. The optional pointers choose what is reported; repeatedNames also changes which block of
// a repeated name wins.
HexFileLoader::FileContents parseSections(std::string_view text, bool* unfinished, std::string* repeated,
                                          std::vector<std::string>* repeatedNames) {
    using FileContents = HexFileLoader::FileContents;
    using Entries = HexFileLoader::Entries;
    FileContents result;
    std::string blockName;
    Entries entries;
    const bool open = walkSections(
        text, [&](std::string_view name) { blockName.assign(name); },
        [&](std::string_view key, std::string_view value, bool hasValue) { addEntry(entries, key, value, hasValue); },
        [&] {
            // Looked up before the insertion below, after which the name would always be found.
            const bool again = result.count(blockName) != 0;
            if (repeated != nullptr && repeated->empty() && again) {
                *repeated = blockName;
            }
            if (repeatedNames != nullptr && again) {
                repeatedNames->push_back(std::move(blockName));
            } else {
                // Reached for a new name, and also for a repeated one when the caller gave no
                // repeatedNames; then the later block replaces the earlier.
                result.insert_or_assign(std::move(blockName), std::move(entries));
            }
            blockName.clear();
            // Needed on both paths: a skipped repeat leaves its entries here, and they would
            // otherwise run into the next block. After a move, clearing puts the vector back into
            // a known state.
            entries.clear();
        });
    // A block still open at the end of the file is dropped with its entries.
    if (unfinished != nullptr) {
        *unfinished = open;
    }
    return result;
}

} // namespace

// Walks the same text twice, first only to check it and then to hand over its sections. Thus visit
// is never called for a file found damaged. Sections arrive in file order, unlike the name order
// of the map, and only one section's entries are held at a time.
void forEachSavedSection(const std::string& path, const SavedSectionVisit& visit, uint64_t maxBytes) {
    // Must stay alive and unchanged through both walks, since the names gathered in the first are
    // views into it.
    const std::string text = readWholeFile(path, maxBytes);
    // The damage the whole reader finds is found before the first section is
    // handed over: an open block at the end, a name given twice (kept as
    // views into the text, a few words a section).
    std::unordered_set<std::string_view> names;
    std::string_view repeated;
    bool seenRepeat = false;
    const bool unfinished = walkSections(
        text,
        [&](std::string_view name) {
            // insert reports false for a name already in the set. Only the first such name is kept
            // for the message.
            if (!names.insert(name).second && !seenRepeat) {
                repeated = name;
                seenRepeat = true;
            }
        },
        [](std::string_view, std::string_view, bool) {}, [] {});
    if (unfinished) {
        throw std::runtime_error("Error. " + path + ": there is more after its last section; the file is damaged.");
    }
    if (seenRepeat) {
        throw std::runtime_error("Error. " + path + ": section " + SavedNumber::quoted(repeated) +
                                 " is listed twice; the file is damaged.");
    }
    // The names have done their work, so they are dropped before the second walk starts building
    // entries.
    names = {};
    std::string blockName;
    HexFileLoader::Entries entries;
    walkSections(
        text, [&](std::string_view name) { blockName.assign(name); },
        [&](std::string_view key, std::string_view value, bool hasValue) { addEntry(entries, key, value, hasValue); },
        [&] {
            // Both buffers are reused for the next section, so a visitor must take what it wants
            // to keep before it returns. If it throws, the sections before have already been
            // handed over.
            visit(blockName, entries);
            entries.clear();
        });
}

bool HexFileLoader::saveFileContents(const std::string& path, const FileContents& contents) {
    // The whole text is built before the writer is called, so running out of memory while
    // formatting leaves the file untouched.
    return writeFileAtomically(path, formatFileContents(contents));
}

// Blocks come out in the map's byte order of names, not in the order of a file read earlier, while
// entries keep their order. A block A with COUNT 3 becomes "A", "{", "    COUNT: 3" and "}", each
// on its own line.
std::string HexFileLoader::formatFileContents(const FileContents& contents) {
    std::string out;
    for (const auto& [name, entries] : contents) {
        out += name;
        out += "\n{\n";
        for (const auto& [key, value] : entries) {
            out += "    ";
            out += key;
            // Compared before escaping. A key "# note" with this marker is written as a comment
            // line, which a later read skips, so such entries do not come back.
            if (value != COMMENT_VALUE) {
                out += ": ";
                out += escapeValue(value);
            }
            out += '\n';
        }
        out += "}\n";
    }
    return out;
}

std::string HexFileLoader::trim(std::string_view text) { return std::string(trimView(text)); }

// "a, b,,c," gives "a", "b", an empty piece and "c": empty pieces in the middle are kept, so later
// pieces hold their positions.
std::vector<std::string> HexFileLoader::splitString(std::string_view text, char delimiter) {
    std::vector<std::string> pieces;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find(delimiter, position);
        if (end == std::string_view::npos) end = text.size();
        pieces.push_back(trim(text.substr(position, end - position)));
        position = end + 1;
    }
    return pieces;
}

std::string HexFileLoader::joinPropertyValues(const Entries& entries, std::string_view key) {
    std::string joined;
    bool first = true;
    for (const auto& [entryKey, value] : entries) {
        if (entryKey != key) continue;
        // A flag is used instead of testing whether joined is empty, because an empty first value
        // still counts: the values "" and "x" give a line feed followed by "x".
        if (!first) joined += '\n';
        joined += value;
        first = false;
    }
    return joined;
}

std::string HexFileLoader::escapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        // Backslashes are doubled so that a value holding a real backslash followed by "n" is
        // written as "\\n" and does not come back as a line feed.
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        // Unescaped, this byte would make the reader cut off the rest of the value as a comment.
        case '#': out += "\\#"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HexFileLoader::unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // The length test keeps a backslash at the very end from reading past the value; it is
        // copied as it is.
        if (c == '\\' && i + 1 < value.size()) {
            char next = value[i + 1];
            if (next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '\\' || next == '#') {
                // Both bytes are used up together. In "\\n" the second backslash therefore can't
                // start a new escape, and the result is a backslash and an "n".
                out += next;
                ++i;
                continue;
            }
        }
        // Any other backslash stays; the byte after it is read normally.
        out += c;
    }
    return out;
}

ManaColor HexFileLoader::readManaColor(const std::string& text) {
    static const KeywordTable<ManaColor> table = {
        {"BLUE", ManaColor::BLUE},   {"RED", ManaColor::RED},     {"BROWN", ManaColor::BROWN},
        {"WHITE", ManaColor::WHITE}, {"BLACK", ManaColor::BLACK},
    };
    return readKeyword(table, text, "Error: mana color ");
}

HexCreature::StatEffectType HexFileLoader::readCreatureEffectType(const std::string& text) {
    using T = HexCreature::StatEffectType;
    // Value 4, the display-only status icon, is made by code only and has no keyword.
    static const KeywordTable<T> table = {
        {"STAT_DELTA", T::STAT_DELTA},           {"STAT_OVERRIDE", T::STAT_OVERRIDE},
        {"STAT_PERCENT", T::STAT_PERCENT},       {"STAT_INVERSE_PERCENT", T::STAT_INVERSE_PERCENT},
        {"STAT_DICE_BONUS", T::STAT_DICE_BONUS},
    };
    return readKeyword(table, text, "Error: effect type ");
}

HexAbility::DelayGroup HexFileLoader::readDelayGroup(const std::string& text) {
    using G = HexAbility::DelayGroup;
    static const KeywordTable<G> table = {
        {"NO_GROUP", G::NO_GROUP}, {"ALL_GROUPS", G::ALL_GROUPS}, {"POTION_GROUP", G::POTION_GROUP}};
    return readKeyword(table, text, "Error: delay group ");
}

HexAbility::TargetType HexFileLoader::readTargetType(const std::string& text) {
    using T = HexAbility::TargetType;
    static const KeywordTable<T> table = {
        {"TARGET_NONE", T::TARGET_NONE},         {"TARGET_SELF", T::TARGET_SELF}, {"TARGET_GROUND", T::TARGET_GROUND},
        {"TARGET_CREATURE", T::TARGET_CREATURE}, {"TARGET_ITEM", T::TARGET_ITEM}, {"TARGET_TOGGLE", T::TARGET_TOGGLE},
    };
    return readKeyword(table, text, "Error: target type ");
}

HexContainer::ContainerSlotType HexFileLoader::readContainerSlotType(const std::string& text) {
    using S = HexContainer::ContainerSlotType;
    // Shares spellings such as HEAD_SLOT with the item slots but is a separate enumeration:
    // TWO_HANDS_SLOT, valid in readItemSlot, throws here, and GENERIC_SLOT throws there.
    static const KeywordTable<S> table = {
        {"FEET_SLOT", S::FEET_SLOT},       {"LEGS_SLOT", S::LEGS_SLOT}, {"TORSO_SLOT", S::TORSO_SLOT},
        {"HEAD_SLOT", S::HEAD_SLOT},       {"HAND_SLOT", S::HAND_SLOT}, {"ACCESSORY_SLOT", S::ACCESSORY_SLOT},
        {"GENERIC_SLOT", S::GENERIC_SLOT},
    };
    return readKeyword(table, text, "Error: container slot type ");
}

HexItem::SlotType HexFileLoader::readItemSlot(const std::string& text) {
    using S = HexItem::SlotType;
    static const KeywordTable<S> table = {
        {"NO_SLOT", S::NO_SLOT},
        {"FEET_SLOT", S::FEET_SLOT},
        {"LEGS_SLOT", S::LEGS_SLOT},
        {"TORSO_SLOT", S::TORSO_SLOT},
        {"HEAD_SLOT", S::HEAD_SLOT},
        {"HAND_SLOT", S::HAND_SLOT},
        {"TWO_HANDS_SLOT", S::TWO_HANDS_SLOT},
        {"ACCESSORY_SLOT", S::ACCESSORY_SLOT},
        {"INVENTORY_SLOT", S::INVENTORY_SLOT},
        {"UNMOVABLE", S::UNMOVABLE},
    };
    return readKeyword(table, text, "Error: slot type ");
}

HexCombatHandler::DiceType HexFileLoader::readDiceType(const std::string& text) {
    using D = HexCombatHandler::DiceType;
    // MEELE is the spelling that data must use, here and in the attack types and creature
    // properties; MELEE_DICE throws.
    static const KeywordTable<D> table = {{"NO_DICE", D::NO_DICE},
                                          {"MEELE_DICE", D::MEELE_DICE},
                                          {"RANGED_DICE", D::RANGED_DICE},
                                          {"SPELL_DICE", D::SPELL_DICE}};
    return readKeyword(table, text, "Error: dice type ");
}

HexCombatHandler::AttackType HexFileLoader::readAttackType(const std::string& text) {
    using A = HexCombatHandler::AttackType;
    static const KeywordTable<A> table = {
        {"NO_ATTACK_TYPE", A::NO_ATTACK_TYPE},
        {"MEELE_ATTACK_TYPE", A::MEELE_ATTACK_TYPE},
        {"RANGED_ATTACK_TYPE", A::RANGED_ATTACK_TYPE},
        {"BOOMERANG_ATTACK_TYPE", A::BOOMERANG_ATTACK_TYPE},
        {"TERRAIN_ABILITY_ATTACK_TYPE", A::TERRAIN_ABILITY_ATTACK_TYPE},
    };
    return readKeyword(table, text, "Error: attack type ");
}

HexCreature::Property HexFileLoader::readCreatureProperty(const std::string& text) {
    return readKeyword(creaturePropertyKeywords(), text, "Error: property ");
}

// The reverse of readDiceType: each of its four keywords, read and then written, comes back the
// same. A dice type added to the reader needs a case here too, or it would be written as NO_DICE.
std::string HexFileLoader::diceTypeToString(HexCombatHandler::DiceType type) {
    switch (type) {
    case HexCombatHandler::DiceType::MEELE_DICE: return "MEELE_DICE";
    case HexCombatHandler::DiceType::RANGED_DICE: return "RANGED_DICE";
    case HexCombatHandler::DiceType::SPELL_DICE: return "SPELL_DICE";
    default: return "NO_DICE";
    }
}

std::pair<HexCreature::Property, int32_t> HexFileLoader::readCreaturePropertyValue(const std::string& text) {
    std::vector<std::string> pieces = splitString(text, ',');
    // "MAX_HEALTH," is refused as well, since a comma at the end adds no second piece. Pieces
    // after the second are ignored: "NAME, Wolf, grey" uses only "Wolf".
    if (pieces.size() < 2) throw std::runtime_error("Error: not enough parameters for property value: " + text);
    // Read before the value, so an unknown property throws before any library is asked for an id
    // or given a string.
    HexCreature::Property property = readCreatureProperty(pieces[0]);
    const std::string& value = pieces[1];
    // Ids are stored in the 32-bit property slots, as the creature record keeps them.
    switch (property) {
    case HexCreature::Property::NAME:
        return {property, static_cast<int32_t>(HexStringLibrary::getInstance()->addString(value))};
    case HexCreature::Property::BRAIN:
        return {property, static_cast<int32_t>(HexBrainLibrary::getInstance()->getBrainId(value))};
    // An unknown keyword throws from the reader called here, so the message speaks of an attack
    // type, not of a property.
    case HexCreature::Property::ATTACK_TYPE: return {property, static_cast<int32_t>(readAttackType(value))};
    case HexCreature::Property::ATTACK_DICE_TYPE: return {property, static_cast<int32_t>(readDiceType(value))};
    case HexCreature::Property::GRAPHICS_ID:
        return {property, static_cast<int32_t>(SpriteManager::getInstance()->getImageId(value))};
    case HexCreature::Property::ATTACK_EFFECT_ID:
    case HexCreature::Property::ATTACK_HIT_EFFECT_ID:
    case HexCreature::Property::DEFENSE_EFFECT_ID:
        return {property, static_cast<int32_t>(HexVisualEffectLibrary::getInstance()->getVisualEffectId(value))};
    // stoi stops at the first byte that is no digit, so "12abc" gives 12. It throws when no number
    // starts the text or the number doesn't fit an int. Properties without a case above need a
    // number even if they are ids, as EXTRA_GRAPHICS_ID does, while GRAPHICS_ID takes a name.
    default: return {property, std::stoi(value)};
    }
}
