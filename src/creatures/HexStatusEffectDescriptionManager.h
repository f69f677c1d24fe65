// The player-facing texts of the stat effects on creatures. Whoever adds a
// stat effect with a text of its own (damage over time, hunger, level dice,
// control costs, abilities; on a client the network, with the server's text)
// stores it here under the effect's source id; every display of a stat effect
// shows that text and, when there is none, the text generateDescription
// composes from the effect's kind, property and value. A text is dropped when
// a stat-effect update finds no effect of its source id on the creature, and
// when the creature is destroyed. Built in every world, server and client.
// Main thread only.
#pragma once

#include "creatures/HexCreature.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexStatusEffectDescriptionManager {
public:
    // Subscribes to STAT_EFFECT_UPDATE_EVENT and CREATURE_DESTROYED_EVENT.
    explicit HexStatusEffectDescriptionManager(HexWorld* world);
    virtual ~HexStatusEffectDescriptionManager();
    HexStatusEffectDescriptionManager(const HexStatusEffectDescriptionManager&) = delete;
    HexStatusEffectDescriptionManager& operator=(const HexStatusEffectDescriptionManager&) = delete;

    // Stores the text as the effect's description, replacing an earlier one.
    void addDescription(uint64_t effectId, const std::string& text);
    // Forgets the effect's description.
    void removeDescription(uint64_t effectId);
    // The effect's description; empty when it has none.
    std::string getDescription(uint64_t effectId) const;

    // The composed text of an effect: "+5 Health", "Health is set to 5",
    // "Can open doors", "1d4 bonus for melee attacks", "Status +4"...
    std::string generateDescription(const HexCreature::StatEffect& effect) const;
    // The value part of a text: "+5", "5" (blocked amounts), "is set to 5",
    // "+20%"; empty for icons and dice bonuses.
    std::string getEffectDescription(const HexCreature::StatEffect& effect) const;
    // The property's display name; empty for one without a name.
    std::string getCreaturePropertyDescription(HexCreature::Property property) const;

    void processStatEffectUpdateEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);

private:
    HexWorld* world; // the owning world (not owned)
    std::map<uint64_t, std::string> descriptions; // stat-effect source id -> text
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
