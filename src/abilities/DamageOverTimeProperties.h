// What the damage-over-time kinds hand the damage-over-time manager with every
// effect they start, read from the DAMAGE_OVER_TIME_ keys of their definition
// (addHandlers). The amount per step comes
// from the kind itself, not from this record. A plain value: each ability
// holds its own copy.
#pragma once

#include "abilities/AbilityPropertyHandlers.h"
#include "creatures/HexDamageOverTimeManager.h"

#include <cstdint>
#include <string>

struct DamageOverTimeProperties {
    std::string type;                 // effect name; at most one running effect per creature and name
    uint32_t tickInterval = 0;        // ticks between two damage steps
    uint32_t duration = 0;            // ticks the effect lasts
    HexDamageOverTimeManager::DecayType decayType = HexDamageOverTimeManager::NONE;
    double decayValue = 0.0;          // read according to decayType
    std::string statusIcon;           // image file name, looked up when the effect starts
    std::string statusDescription;
    bool causesBlood = true;
    uint64_t effect = 0;              // visual-effect id, 0 none

    // The nine DAMAGE_OVER_TIME_ keys. Counts above 32 bits (and negative
    // texts, which wrap) are refused with "stoull" rather than cut short.
    void addHandlers(AbilityPropertyHandlers& handlers);
};
