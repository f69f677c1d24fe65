// The sectioned text format of every definition file and every text file of a
// saved game, and the keyword readers of the shared enumerations.
//
// A file is a list of named blocks, each an ordered list of "KEY: value"
// entries:
//
//     EXAMPLE
//     {
//         NAME: first line\nsecond line
//         COUNT: 3   # a comment
//     }
//
// In memory a file is a map from block name (byte order) to the block's
// entries in file order; keys may repeat. Text is handled as bytes, so UTF-8
// passes through untouched. Reading never fails on content: stray lines become
// block names or entries and an unclosed last block is dropped; errors about
// content belong to the code that interprets the entries (the keyword readers
// below and the libraries). Writing goes through the atomic writer, so a failed
// save leaves the old file intact.
//
// All functions are static and keep no state; any thread may call them, except
// readCreaturePropertyValue, which may intern a text and so runs on the thread
// that loads the definitions.
#pragma once

#include "kinds/AbilityKinds.h"
#include "kinds/CombatKinds.h"
#include "kinds/ContainerKinds.h"
#include "kinds/CreatureKinds.h"
#include "kinds/ItemKinds.h"
#include "kinds/ManaColor.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HexFileLoader {
public:
    using Entry = std::pair<std::string, std::string>;   // key, value
    using Entries = std::vector<Entry>;                  // one block, in file order
    using FileContents = std::map<std::string, Entries>; // block name -> entries

    // The value that makes the writer put out only the key: a comment line
    // whose text, "#" included, is the key.
    static constexpr std::string_view COMMENT_VALUE = "__COMMENT__";

    HexFileLoader() = delete;

    // Reads a data file. Throws std::runtime_error "Error. Could not open file
    // <path>." when it cannot be opened (or is a folder), and "Error. Could not
    // read file <path>." when reading fails part way.
    static FileContents loadFileContents(const std::string& path);
    // The reader's work on bytes already in memory.
    static FileContents parseFileContents(std::string_view text);

    // Replaces the file with the written form of contents, atomically. On
    // failure prints an "Error. " line, leaves any old file as it was and
    // returns false.
    static bool saveFileContents(const std::string& path, const FileContents& contents);
    // The bytes that saveFileContents writes.
    static std::string formatFileContents(const FileContents& contents);

    // Without leading and trailing white space (space, \t, \n, \v, \f, \r).
    static std::string trim(std::string_view text);
    // Cut at every delimiter byte, each piece trimmed. A delimiter as the last
    // byte adds no piece after it; an empty text gives no pieces.
    static std::vector<std::string> splitString(std::string_view text, char delimiter);
    // The values of every entry whose key is exactly key, in entry order,
    // joined by line feeds; empty when none matches.
    static std::string joinPropertyValues(const Entries& entries, std::string_view key);

    // The value escapes of the format: "\\" for a backslash, "\n" for a line
    // feed, "\#" for "#". Unescaping keeps any other backslash as it is.
    static std::string escapeValue(std::string_view value);
    static std::string unescapeValue(std::string_view value);

    // Keyword readers. Each compares the whole text with its keywords, byte for
    // byte (case matters, nothing is trimmed), and throws std::runtime_error
    // "<prefix><text> is invalid." for a text that is no keyword.
    static ManaColor readManaColor(const std::string& text);                              // "Error: mana color "
    static CreatureKinds::StatEffectType readCreatureEffectType(const std::string& text); // "Error: effect type "
    static AbilityKinds::DelayGroup readDelayGroup(const std::string& text);              // "Error: delay group "
    static AbilityKinds::TargetType readTargetType(const std::string& text);              // "Error: target type "
    static ContainerKinds::ContainerSlotType
    readContainerSlotType(const std::string& text);                               // "Error: container slot type "
    static ItemKinds::SlotType readItemSlot(const std::string& text);             // "Error: slot type "
    static CombatKinds::DiceType readDiceType(const std::string& text);           // "Error: dice type "
    static CombatKinds::AttackType readAttackType(const std::string& text);       // "Error: attack type "
    static CreatureKinds::Property readCreatureProperty(const std::string& text); // "Error: property "

    // The keyword of a dice type; any value that is not a dice, 0 included,
    // gives "NO_DICE".
    static std::string diceTypeToString(CombatKinds::DiceType type);

    // "PROPERTY, value": the property keyword and its value. Names become ids:
    // NAME an interned string id, BRAIN a brain id, GRAPHICS_ID an image id, the
    // three effect properties a visual-effect id (unknown names give 0);
    // ATTACK_TYPE and ATTACK_DICE_TYPE are keywords; every other value is a
    // decimal integer read like std::stoi. Throws "Error: not enough parameters
    // for property value: <text>" for fewer than two pieces.
    static std::pair<CreatureKinds::Property, int32_t> readCreaturePropertyValue(const std::string& text);
};
