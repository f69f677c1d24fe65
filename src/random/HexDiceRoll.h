// A dice roll in the tabletop form, e.g. 2d6+1d4-2: an integer constant plus
// groups of dice. Definition files give rolls as text, the dice-roll manager
// keeps them by id, dice bonuses are combined into them, and the text form
// travels in events and is shown to the player with the expected value.
// A plain value type, copied by value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HexDiceRoll {
public:
    int32_t constant = 0; // added to every roll
    // (count, sides): |count| dice with faces 1..sides; a negative count
    // subtracts its dice. Kept in the order parsed or added.
    std::vector<std::pair<int32_t, int32_t>> dice;

    // Constant plus each die, drawn pair by pair and die by die from the shared
    // random sequence; a pair with sides <= 0 adds nothing and draws nothing.
    int32_t roll() const;

    // Constant plus, per pair, count * (sides + 1) / 2 truncated towards zero:
    // 1d6 is 3, 2d6 is 7, -1d6 is -3.
    int32_t expectedValue() const;

    // Adds another roll: constants add; each of its pairs joins the first pair
    // of the same sides and same count sign (>= 0 or < 0), else is appended.
    void combine(const HexDiceRoll& other);

    // "-2+2d6+1d4": the constant (left out when 0 and there are dice), then the
    // pairs joined by "+"; negative numbers keep their minus ("2+1d6+-1d4").
    std::string serialize() const;

    // Reads the text form; "2d6-1", "-1d4", "3" and "" are accepted. A piece
    // without digits where a number must be throws std::invalid_argument, a
    // number outside 32 bits std::out_of_range (both "stoi").
    static HexDiceRoll parse(std::string_view text);

    bool operator==(const HexDiceRoll&) const = default;
};
