// The process-wide registry of dice bonuses: each bonus is a dice roll added
// to a creature's rolls while one of its conditions accepts the roll being
// made. Stat effects of kind STAT_DICE_BONUS name bonuses by id.
// Main thread only.
#pragma once

#include "combat/DiceRollContext.h"
#include "random/HexDiceRoll.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class HexDiceBonusLibrary {
public:
    // Accepts or refuses a roll context.
    using Condition = std::function<bool(const DiceRollContext&)>;

    static HexDiceBonusLibrary* getInstance();
    virtual ~HexDiceBonusLibrary() = default;

    // Registers (or replaces) the bonus of that id.
    void addDiceBonus(uint64_t bonusId, const HexDiceRoll& roll, std::vector<Condition> conditions);
    // Registers a bonus that joins defence rolls only, under a fresh id from
    // the global id counter, and returns the id.
    uint64_t addDefenseDiceBonus(const HexDiceRoll& roll);

    // True when one of the bonus's conditions accepts the context (tried in
    // order, the first acceptance answers). An unregistered id is false and
    // posts DICE_BONUS_INVALID_EVENT.
    bool appliesTo(uint64_t bonusId, const DiceRollContext& context) const;

    // The bonus's roll; for an unregistered id null, after posting
    // DICE_BONUS_INVALID_EVENT.
    const HexDiceRoll* getRoll(uint64_t bonusId) const;

private:
    HexDiceBonusLibrary() = default;

    struct DiceBonus {
        HexDiceRoll roll;
        std::vector<Condition> conditions; // in stored order
    };

    void postInvalid(uint64_t bonusId) const;

    std::map<uint64_t, DiceBonus> bonuses; // bonus id -> bonus
};
