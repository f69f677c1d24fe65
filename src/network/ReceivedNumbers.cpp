#include "network/ReceivedNumbers.h"

ReceivedNumbers::Arrival ReceivedNumbers::classify(uint32_t number) const {
    const uint32_t ahead = number - highestNumber;
    if (ahead == 1) {
        return Arrival::NEXT;
    }
    if (ahead != 0 && ahead <= MAX_AHEAD) {
        return Arrival::AHEAD;
    }
    const uint32_t behind = highestNumber - number;
    if (behind < WINDOW) {
        // Number 0 is never sent: before the first datagram it stands for
        // the start, as if received.
        return holds(number) || (number == 0 && highestNumber < WINDOW) ? Arrival::DOUBLE : Arrival::LATE;
    }
    return behind <= 0x80000000u ? Arrival::STALE : Arrival::FAR_AHEAD;
}

void ReceivedNumbers::take(uint32_t number) {
    switch (classify(number)) {
    case Arrival::NEXT:
    case Arrival::AHEAD: {
        // The numbers skipped (and those that leave the window) are not received.
        const uint32_t ahead = number - highestNumber;
        if (ahead >= WINDOW) {
            received.reset();
        } else {
            for (uint32_t skipped = highestNumber + 1; skipped != number; ++skipped) {
                received.reset(skipped % WINDOW);
            }
        }
        received.set(number % WINDOW);
        highestNumber = number;
        return;
    }
    case Arrival::LATE: received.set(number % WINDOW); return;
    case Arrival::DOUBLE:
    case Arrival::STALE:
    case Arrival::FAR_AHEAD: return;
    }
}
