/*
 * Picks the next score with hysteresis: with limits 3 and 5, a count of 4 keeps the old score.
 */
#include "behavior/conditions/ConditionItemCountGreater.h"

int ConditionItemCountGreater::getNextScore() const {
    if (itemCount >= maxCount && score == -1) return 1;
    if (itemCount < minCount && score == 1) return -1;
    return score;
}
