// The version rule of the network: a server admits a client only when the
// client's major, minor and patch numbers equal its own exactly. There is no
// ordering of versions and no compatible range, because one protocol change
// (a renumbered field, a new event kind) makes two builds misread each other.
#pragma once

#include <cstdint>
#include <string>

class HexVersion {
public:
    HexVersion() = delete;

    // "major.minor.patch" in decimal, a negative number with its sign ("-1.2.30").
    static std::string getVersionString(int32_t major, int32_t minor, int32_t patch);
    // This program's own version as text ("0.1.2169").
    static std::string getOwnVersionString();
    // Whether a peer of this version may connect.
    static bool isAccepted(int32_t major, int32_t minor, int32_t patch);
};
