// Writes and reads "damage_over_time.txt": every damage-over-time instance
// running when the world is saved (poison, burning, bleeding), with its
// current, already decayed amount, its timing and its status icon by name.
// Loading hands each one back to the damage-over-time manager under its saved
// id, which schedules its next step from the saved ticks; the creatures it
// names are read before this file. Only whole worlds carry this file.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"
#include "creatures/HexDamageOverTimeManager.h"

#include <string>

class HexWorld;

class HexDamageOverTimeLoader {
public:
    explicit HexDamageOverTimeLoader(HexWorld* world);
    virtual ~HexDamageOverTimeLoader() = default;

    // The fifteen pairs of one instance, in file order. Throws "Error: unknown
    // damage over time decay type." for a decay type without a keyword.
    static HexFileLoader::Entries createDamageOverTimeEntry(
        const HexDamageOverTimeManager::DamageOverTimeInstance& instance);
    // Every running instance; the file is written only once all are built.
    bool saveDamageOverTimeToDisk(const std::string& path);
    // Throws the reader's error, "stoull" for an id or tick and "stod" for an
    // amount that is no number, the dice reader's error and "Error:
    // unknown damage over time decay type "<value>"."; instances of earlier
    // sections stay running.
    void loadDamageOverTimeFromDisk(const std::string& path);

    // The amounts' text: six decimals, always with a full stop, whatever the
    // process's locale.
    static std::string amountToString(double amount);
    // Reads an amount the way the standard text-to-double conversion does
    // (leading blanks, an optional sign, the rest ignored), but always with a
    // full stop as the decimal mark. Throws std::invalid_argument "stod" when
    // no number starts the text, std::out_of_range "stod" beyond a double.
    static double stringToAmount(const std::string& text);

private:
    HexWorld* world; // not owned
};
