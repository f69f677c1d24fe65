/*
 * Formats version numbers as dotted text and compares a peer's three numbers with the constants of
 * HexEvent, which also supply this program's own version text.
 */
#include "network/HexVersion.h"

#include "events/HexEvent.h"

std::string HexVersion::getVersionString(int32_t major, int32_t minor, int32_t patch) {
    return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
}

std::string HexVersion::getOwnVersionString() {
    return getVersionString(HexEvent::VERSION_MAJOR, HexEvent::VERSION_MINOR, HexEvent::VERSION_PATCH);
}

bool HexVersion::isAccepted(int32_t major, int32_t minor, int32_t patch) {
    return major == HexEvent::VERSION_MAJOR && minor == HexEvent::VERSION_MINOR && patch == HexEvent::VERSION_PATCH;
}
