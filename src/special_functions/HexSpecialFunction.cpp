/*
 * Gives the rule base class its out-of-line virtual destructor.
 */
#include "special_functions/HexSpecialFunction.h"

HexSpecialFunction::~HexSpecialFunction() = default;
