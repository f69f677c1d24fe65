/*
 * Tests a roll by the type id of its ability: the list's name is turned into an id and the id into
 * the list at each call, so nothing is cached here. A roll without an ability does not match.
 */
#include "combat/AbilityListCondition.h"

#include "abilities/HexAbility.h"
#include "abilities/HexAbilityListLibrary.h"
#include "combat/DiceRollContext.h"

#include <algorithm>

bool AbilityListCondition::matches(const DiceRollContext& context) const {
    if (context.ability == nullptr) {
        return false;
    }
    const HexAbilityListLibrary* lists = HexAbilityListLibrary::getInstance();
    return lists->getAbilityList(lists->getAbilityListId(listName)).count(context.ability->getTypeId()) != 0;
}

std::string AbilityListCondition::describe() const {
    std::string text = listName;
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}
