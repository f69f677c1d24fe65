// A dice-bonus condition that accepts the rolls of the abilities of one named
// ability list. The list is looked up by name at each test, so a name that
// names no list accepts nothing.
#pragma once

#include "combat/DiceBonusCondition.h"

#include <string>
#include <utility>

class AbilityListCondition : public DiceBonusCondition {
public:
    explicit AbilityListCondition(std::string listName) : listName(std::move(listName)) {}

    bool matches(const DiceRollContext& context) const override;
    // The list's name with its underscores shown as blanks.
    std::string describe() const override;
    std::string serialize() const override { return "ABILITY_LIST: " + listName; }

private:
    std::string listName; // as written in the definition
};
