// Writes and reads "tick.txt": the game tick and the id counters, so that a
// loaded world goes on at the tick where it was saved and hands out no id that
// was in use then. Works on the process-wide tick clock and id source; the
// save-file handler makes one on the stack for each save or load.
#pragma once

#include <cstdint>
#include <string>

class HexTickLoader {
public:
    // The class of the event subscription ids: they live only as long as the
    // process, so they are never saved.
    static constexpr uint64_t SUBSCRIPTION_ID_CLASS = 4;

    HexTickLoader() = default;
    virtual ~HexTickLoader() = default;

    // Section "tick" with the tick, section "uid" with entry "0" (a fresh
    // global id: saving hands out one id) and one entry per class counter in
    // ascending class id, class 4 left out. False after an "Error. " line.
    bool saveTickToDisk(const std::string& path);
    // Sets the tick (restarting the tick interval now) and every counter the
    // file lists; the others keep their values. Throws the reader's error, and
    // an "Error. " runtime error naming the file and the key for a value or
    // class id that is not a decimal number up to 2^64 - 1 and for a missing
    // "tick" or "0" entry; nothing is set then.
    void loadTickFromDisk(const std::string& path);
};
