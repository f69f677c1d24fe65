// The texts that explain a creature's stat effects in the status window, by
// stat-effect id. Managers that put effects on creatures (the master manager's
// control costs, abilities) add a text with the effect and remove it with it.
// Main thread only.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <map>
#include <string>

class HexStatusEffectDescriptionManager {
public:
    virtual ~HexStatusEffectDescriptionManager() = default;

    // Stores the text as the effect's description, replacing an earlier one.
    void addDescription(uint64_t effectId, const std::string& text);
    // Forgets the effect's description.
    void removeDescription(uint64_t effectId);
    // The effect's description; empty when it has none.
    std::string getDescription(uint64_t effectId) const;

    // An English text composed from the effect's kind, property and value,
    // for effects stored without a text of their own ("+5 Health",
    // "Can open doors", "Move delay is set to 3").
    std::string generateDescription(const HexCreature::StatEffect& effect) const;
    // The value part of such a text: "+5", "5" (blocked amounts), "is set to 5", "+20%".
    static std::string getEffectDescription(const HexCreature::StatEffect& effect);
    // The property's display name; empty for a property without one.
    static std::string getCreaturePropertyDescription(HexCreature::Property property);

private:
    std::map<uint64_t, std::string> descriptions; // stat-effect id -> text
};
