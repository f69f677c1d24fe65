#include "behavior/conditions/ConditionPropertyRange.h"
