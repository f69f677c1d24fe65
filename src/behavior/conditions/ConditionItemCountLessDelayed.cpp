#include "behavior/conditions/ConditionItemCountLessDelayed.h"
