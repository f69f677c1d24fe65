/*
 * Keeps bonuses in a map by id and answers two separate questions about one: whether it joins a
 * given roll, and which dice it adds. Both look-ups report an unknown id as an event through
 * postInvalid and still return, so callers get false or null, not an exception.
 */
#include "combat/HexDiceBonusLibrary.h"

#include "HexIdMaker.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"

HexDiceBonusLibrary* HexDiceBonusLibrary::getInstance() {
    static HexDiceBonusLibrary instance;
    return &instance;
}

void HexDiceBonusLibrary::addDiceBonus(uint64_t bonusId, const HexDiceRoll& roll, std::vector<Condition> conditions) {
    // A replacement is assigned into the existing map node, so a pointer handed out earlier by
    // getRoll then shows the new roll.
    bonuses[bonusId] = DiceBonus{roll, std::move(conditions)};
}

uint64_t HexDiceBonusLibrary::addDefenseDiceBonus(const HexDiceRoll& roll) {
    const uint64_t bonusId = HexIdMaker::getInstance()->getUniqueId();
    addDiceBonus(bonusId, roll, {[](const DiceRollContext& context) { return context.defense; }});
    return bonusId;
}

bool HexDiceBonusLibrary::appliesTo(uint64_t bonusId, const DiceRollContext& context) const {
    auto found = bonuses.find(bonusId);
    if (found == bonuses.end()) {
        postInvalid(bonusId);
        return false;
    }
    for (const Condition& condition : found->second.conditions) {
        if (condition(context)) {
            return true;
        }
    }
    // Reached also when the condition list is empty: such a bonus joins no roll.
    return false;
}

const HexDiceRoll* HexDiceBonusLibrary::getRoll(uint64_t bonusId) const {
    auto found = bonuses.find(bonusId);
    if (found == bonuses.end()) {
        postInvalid(bonusId);
        return nullptr;
    }
    return &found->second.roll;
}

void HexDiceBonusLibrary::postInvalid(uint64_t bonusId) const {
    EventHandler::addEvent(HexEvent::makeDiceBonusInvalidEvent(bonusId));
}
