/*
 * Decides by the context's defence flag alone, whatever the dice type.
 */
#include "combat/DefenseCondition.h"

#include "combat/DiceRollContext.h"

bool DefenseCondition::matches(const DiceRollContext& context) const { return context.defense; }
