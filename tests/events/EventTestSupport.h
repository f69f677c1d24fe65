// Helpers shared by the event record and wire-format tests.
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <vector>

// The record bytes of an event, as a list to compare.
inline std::vector<uint8_t> recordBytes(const HexEvent& event) {
    auto bytes = event.getRecordBytes();
    return {bytes.begin(), bytes.end()};
}
