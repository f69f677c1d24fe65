// One condition of a dice bonus: whether the bonus joins the roll described
// by a context, the condition in the player's words, and its text form as
// definition files and the server's bonus descriptions write it. A bonus
// applies when any one of its conditions matches. The four kinds are
// DiceTypeCondition, DefenseCondition, AbilityManaColorCondition and
// AbilityListCondition.
#pragma once

#include "combat/HexCombatHandler.h"
#include "kinds/ManaColor.h"

#include <optional>
#include <string>

struct DiceRollContext;

class DiceBonusCondition {
public:
    virtual ~DiceBonusCondition() = default;

    virtual bool matches(const DiceRollContext& context) const = 0;
    // The condition in player-facing words ("melee attacks", "defense").
    virtual std::string describe() const = 0;
    // "KEY: value", as parsed back by HexDiceBonusLibrary::parseConditions.
    virtual std::string serialize() const = 0;
    // The colour of a mana-colour condition; none for the other kinds.
    virtual std::optional<ManaColor> getManaColor() const { return std::nullopt; }
    // The dice type of a dice-type condition; none for the other kinds.
    virtual std::optional<HexCombatHandler::DiceType> getDiceType() const { return std::nullopt; }
};
