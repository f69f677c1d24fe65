/*
 * Accepts a roll when its ability costs a positive amount of the colour. One table gives both
 * spellings of the colour, the keyword for the text form and the lower-case word for players.
 */
#include "combat/AbilityManaColorCondition.h"

#include "abilities/HexAbility.h"
#include "combat/DiceRollContext.h"

namespace {

// The keyword the definition files use for the colour, and the word shown to the player.
struct ColorWords {
    const char* keyword;
    const char* word;
};

ColorWords wordsOf(ManaColor color) {
    switch (color) {
    case BLUE: return {"BLUE", "blue"};
    case RED: return {"RED", "red"};
    case BROWN: return {"BROWN", "brown"};
    case WHITE: return {"WHITE", "white"};
    case BLACK: return {"BLACK", "black"};
    }
    // Reached only by a value outside the five colours; the words are empty rather than null
    // because a std::string cannot be built from a null pointer.
    return {"", ""};
}

} // namespace

bool AbilityManaColorCondition::matches(const DiceRollContext& context) const {
    return context.ability != nullptr && context.ability->getManaCost(color) > 0;
}

std::string AbilityManaColorCondition::describe() const { return std::string(wordsOf(color).word) + " spells"; }

std::string AbilityManaColorCondition::serialize() const {
    return std::string("MANA_COLOR: ") + wordsOf(color).keyword;
}
