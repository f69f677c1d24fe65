// The message of the runtime error that a call raises, for tests that pin
// the system's exact error texts.
#pragma once

#include <stdexcept>
#include <string>

// "" when the call raises nothing.
template <typename F>
std::string errorOf(F&& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}
