// Writes and reads "effects.txt": the running temporary terrain effects
// (tiles raised by abilities). The tile itself is saved with the terrain,
// already of the raised type; this file keeps what ends the effect: where,
// for how long, until which tick, and the tile type to put back. Loading
// re-creates each effect under its saved id, so that the tile returns to its
// original type at its due tick in the loaded world as in the saved one.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <memory>
#include <string>

class EffectAddTerrain;
class HexEffect;
class HexWorld;

class HexEffectLoader {
public:
    explicit HexEffectLoader(HexWorld* world);
    virtual ~HexEffectLoader() = default;

    // "type", "pos", "duration", "end_tick", "original_tile". Throws "Error:
    // unknown effect: <class>." for any effect but an EffectAddTerrain.
    HexFileLoader::Entries createEffectEntry(HexEffect* effect);
    // Every effect of the world's effect manager that has not ended yet.
    bool saveEffectsToDisk(const std::string& path);
    // Throws the reader's error, "stoull" for an id or tick that is no number,
    // "Error: invalid coord: " and "Error: unknown tile name in save: ";
    // effects of earlier sections stay.
    void loadEffectsFromDisk(const std::string& path);
    // The effect of one section; other keys, "type" among them, are ignored.
    std::unique_ptr<EffectAddTerrain> loadEffectAddTerrain(const HexFileLoader::Entries& entries);

private:
    HexWorld* world; // not owned
};
