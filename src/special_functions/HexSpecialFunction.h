// The base of the hard-wired world rules that react to events and are not
// expressed in the definition files. A rule subscribes in its constructor and
// unsubscribes when destroyed.
#pragma once

class HexSpecialFunction {
public:
    HexSpecialFunction() = default;
    virtual ~HexSpecialFunction();
    HexSpecialFunction(const HexSpecialFunction&) = delete;
    HexSpecialFunction& operator=(const HexSpecialFunction&) = delete;
};
