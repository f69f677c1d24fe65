// The process-wide registry of dice bonuses: each bonus is a dice roll added
// to a creature's rolls while one of its conditions accepts the roll being
// made. Creatures get bonuses as stat effects of kind STAT_DICE_BONUS whose
// value is the bonus id. The definition libraries register bonuses while they
// load, the creature library registers the level dice on demand, and a client
// registers the bonuses the server describes to it. The registry also writes
// and reads the conditions as text and says in player-facing lines what a
// bonus applies to. Bonuses are only added or replaced, never removed.
// Main thread only: no lock.
#pragma once

#include "combat/DiceBonusCondition.h"
#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class HexDiceBonusLibrary {
public:
    using Conditions = std::vector<std::unique_ptr<DiceBonusCondition>>;

    struct DiceBonus {
        HexDiceRoll roll;       // added to the rolls it applies to
        Conditions conditions;  // alternatives, in the order given
    };

    static HexDiceBonusLibrary* getInstance();
    virtual ~HexDiceBonusLibrary() = default;
    HexDiceBonusLibrary(const HexDiceBonusLibrary&) = delete;
    HexDiceBonusLibrary& operator=(const HexDiceBonusLibrary&) = delete;

    // Files the bonus under the id, replacing the roll and conditions of a
    // bonus filed there. An empty condition list is accepted (it never applies).
    void registerDiceBonus(uint64_t bonusId, const HexDiceRoll& roll, Conditions conditions);
    // Registers the bonus under a fresh id of the id maker's global counter
    // and returns it; an empty list throws "dice bonus needs at least one
    // condition" and registers nothing.
    uint64_t addDiceBonus(const HexDiceRoll& roll, Conditions conditions);
    // A bonus for melee, ranged and spell attacks.
    uint64_t addAttackDiceBonus(const HexDiceRoll& roll);
    // A bonus for defence rolls.
    uint64_t addDefenseDiceBonus(const HexDiceRoll& roll);

    // Whether the id is registered; announces nothing.
    bool isDiceBonus(uint64_t bonusId) const;
    // The look-ups below answer an unregistered id with nothing, after posting
    // one DICE_BONUS_INVALID_EVENT (which starts a client's fetch from the server).
    // The bonus roll, or null.
    const HexDiceRoll* getRoll(uint64_t bonusId) const;
    // The conditions, or null.
    const Conditions* findConditions(uint64_t bonusId) const;
    // True as soon as one condition accepts the context, in list order.
    bool appliesTo(uint64_t bonusId, const DiceRollContext& context) const;
    // Each condition's text form joined with ";" (empty for an unknown id).
    std::string serializeConditions(uint64_t bonusId) const;
    // What the bonus applies to, one line each: "spells" for all five mana
    // colours, "attacks" for all three dice types, then the words of every
    // other condition in order.
    std::vector<std::string> getDescriptionLines(uint64_t bonusId) const;

    // One condition from a key and value: "APPLIES_TO" (a dice-type keyword
    // other than NO_DICE, or DEFENSE), "MANA_COLOR" (a colour keyword) or
    // "ABILITY_LIST" (a list name, not checked). Throws for anything else.
    static std::unique_ptr<DiceBonusCondition> makeCondition(const std::string& key, const std::string& value);
    // The conditions of a condition text ("KEY: value;KEY: value"); an empty
    // text gives none. Throws on the first bad piece.
    static Conditions parseConditions(const std::string& text);

private:
    HexDiceBonusLibrary() = default;

    void postInvalid(uint64_t bonusId) const;

    std::map<uint64_t, DiceBonus> bonuses; // bonus id -> bonus
};
