#include "behavior/conditions/ConditionItemCountGreaterDelayed.h"
