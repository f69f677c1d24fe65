// The world's register of dice rolls: every roll that a creature, item or
// ability definition names has an id; the manager keeps those rolls by id,
// rolls them, and builds a creature's effective roll by adding the dice
// bonuses its stat effects grant for the roll being made. On a client the
// rolls received from the server are registered here too.
// Main thread only: no lock guards the maps.
#pragma once

#include "random/HexDiceRoll.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexCreature;
class HexEvent;
class HexWorld;
struct DiceRollContext;

class HexDiceRollManager {
public:
    // Subscribes to creature destruction and copies the rolls of the creature,
    // item and ability libraries (on a shared id the later library wins).
    explicit HexDiceRollManager(HexWorld* world);
    ~HexDiceRollManager();
    HexDiceRollManager(const HexDiceRollManager&) = delete;
    HexDiceRollManager& operator=(const HexDiceRollManager&) = delete;

    // Stores a copy under the id, replacing any roll stored there.
    void registerRoll(uint64_t rollId, const HexDiceRoll& roll);
    // The stored roll, or null for an unregistered id.
    const HexDiceRoll* getRoll(uint64_t rollId) const;
    // A draw of the stored roll; 0 (and no draw) for an unregistered id.
    int32_t roll(uint64_t rollId) const;
    // The stored roll (the empty roll for an unregistered id) with every dice
    // bonus of the creature's stat effects that applies to the context added
    // as many times as the context's multiplier says. The stored roll stays.
    HexDiceRoll getRollWithBonuses(const HexCreature* creature, uint64_t rollId, const DiceRollContext& context) const;
    // Records (or replaces) the attack roll id the creature uses.
    void setCreatureRoll(uint64_t creatureId, uint64_t rollId);

    void processCreatureDestroyedEvent(HexEvent* event);

private:
    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unordered_map<uint64_t, HexDiceRoll> rolls;       // roll id -> roll
    std::unordered_map<uint64_t, uint64_t> creatureRolls;  // creature id -> attack roll id
};
