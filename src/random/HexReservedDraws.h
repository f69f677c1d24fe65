// Draws of the shared HexRandom sequence taken now and read back later, one
// at a time, in order. World generation draws whole lists of random cells
// before it uses any of them (ramp candidates, scenery cells); reading each
// cell's draws back when it is used gives the same values without holding
// lists of hundreds of thousands of cells in memory, and the shared sequence
// stands from the start exactly where drawing the whole list leaves it, so
// the draws made while the list is used follow it as before.
//
// Main thread, like every draw: the shared sequence is borrowed for each read.
#pragma once

#include "random/HexRandom.h"

#include <cstdint>

class HexReservedDraws {
public:
    // Takes the next count draws of the shared sequence: it moves past them at once.
    explicit HexReservedDraws(uint32_t count);

    // HexRandom::getUniformInt(a, b) as the next reserved draw gives it. The
    // range must not be empty (an empty range draws nothing), and no more
    // draws may be read than were reserved: both throw a logic error.
    int32_t getUniformInt(int32_t a, int32_t b);

    // Reserved draws not read yet.
    uint32_t getRemaining() const { return remaining; }

private:
    HexRandom::Generator sequence; // the shared sequence as it stood at the next unread draw
    uint32_t remaining;            // reserved draws not read yet
};
