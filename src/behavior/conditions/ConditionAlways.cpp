#include "behavior/conditions/ConditionAlways.h"
