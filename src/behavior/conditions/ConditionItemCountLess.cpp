/*
 * Picks the next score with hysteresis: with limits 3 and 5, a count of 2 gives 1, which holds
 * until 5.
 */
#include "behavior/conditions/ConditionItemCountLess.h"

int ConditionItemCountLess::getNextScore() const {
    if (itemCount < minCount && score == -1) return 1;
    if (itemCount >= maxCount && score == 1) return -1;
    return score;
}
