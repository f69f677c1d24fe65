// The base of the world's effects: something that acts on the world for a
// while and reports its end through a callback, which its manager installs
// (HexEffectManager). Effects post no events of their own.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>

class HexWorld;

class HexEffect {
public:
    using EndCallback = std::function<void(uint64_t effectId)>;

    // Takes a fresh id from the global id counter.
    explicit HexEffect(HexWorld* world);
    virtual ~HexEffect();
    HexEffect(const HexEffect&) = delete;
    HexEffect& operator=(const HexEffect&) = delete;

    void setEndCallback(EndCallback callback) { endCallback = std::move(callback); }
    void setId(uint64_t value) { id = value; }
    uint64_t getId() const { return id; }
    // Whether the effect has run its course; its manager destroys it a tick
    // later, and a saved game leaves it out.
    bool hasEnded() const { return ended; }

protected:
    // Reports the end to whoever installed the callback.
    void end();

    uint64_t id;
    HexWorld* world; // not owned
    EndCallback endCallback; // empty until the manager takes the effect
    bool ended = false;      // set by end()
};
