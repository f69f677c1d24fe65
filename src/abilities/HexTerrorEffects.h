// The terrors one terror ability has caused. A terrified creature has its own
// brain stopped while a temporary brain with a single flee behaviour moves it
// away from the creature that frightened it; it carries a status mark
// ("You are terrified") until the terror ends, when the temporary brain is
// dropped and its own brain runs again. Terrifying a creature this record
// already holds only moves the end of its terror.
//
// Each terror ability owns one record; destroying it ends every terror it
// holds. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class EventSubscription;
class HexCreatureBrain;
class HexWorld;

class HexTerrorEffects {
public:
    struct TerrorEffect {
        uint64_t statEffectId = 0;                   // source id of the mark and key of its description
        std::unique_ptr<HexCreatureBrain> brain;     // the temporary flee brain
        std::unique_ptr<EventSubscription> endOfTerror;
    };

    explicit HexTerrorEffects(HexWorld* world);
    ~HexTerrorEffects();
    HexTerrorEffects(const HexTerrorEffects&) = delete;
    HexTerrorEffects& operator=(const HexTerrorEffects&) = delete;

    // Starts the creature's terror, fleeing from source, for duration ticks,
    // or renews the end and the mark of a terror already held.
    void terrify(uint64_t sourceId, uint64_t creatureId, uint32_t duration, uint64_t statusIconId);
    // Ends the creature's terror held here; nothing when there is none.
    void endTerror(uint64_t creatureId);
    bool isTerrified(uint64_t creatureId) const { return terrors.count(creatureId) != 0; }
    const std::map<uint64_t, TerrorEffect>& getTerrors() const { return terrors; }

private:
    HexWorld* world; // not owned
    std::map<uint64_t, TerrorEffect> terrors; // creature id -> its terror
};
