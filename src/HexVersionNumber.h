// A version of the system: major, minor and patch, and whether it was built
// from a modified tree. A saved game records the version that wrote it; the
// network version check sends the system's own version.
#pragma once

#include <cstdint>

struct HexVersionNumber {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    bool dirty = false; // built from a modified source tree

    bool operator==(const HexVersionNumber&) const = default;
};

// The system's own version, 0.1.2169: the one place it is written (CMakeLists.txt
// reads it from this line for the project's version).
inline constexpr HexVersionNumber HEX_OWN_VERSION{0, 1, 2169, false};
