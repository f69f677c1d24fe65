// SUMMON_MINION: the user calls back the slave that stands farthest away. A
// teleport-out effect plays on the minion and a teleport-in effect at a free
// cell beside the user; when the longer of the two has run, the minion is put
// on that cell, if the user still holds it. Nothing of it is saved.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>
#include <utility>

class EventSubscription;
class HexAbilityLibrary;

class SummonMinionAbility : public HexAbility {
public:
    SummonMinionAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, uint64_t teleportOutEffectId,
                        uint64_t teleportInEffectId);
    ~SummonMinionAbility() override;

    // Reads a SUMMON_MINION definition and registers its factory:
    // TELEPORT_OUT_EFFECT and TELEPORT_IN_EFFECT.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // The master's slave farthest from it (columns plus levels; the lowest id
    // among equals); 0 without slaves.
    uint64_t findFurthestMinion(uint64_t masterId) const;
    // The first free walkable cell beside the centre: at its height, one
    // above, one below, each in the six directions in order. Not found: the
    // centre with the flag clear.
    std::pair<bool, HexCoord> findSummonPos(const HexCoord& centre) const;
    // Ticks until the minion arrives: the longer of the two effects.
    int getEffectDuration() const;
    // Puts the minion on the cell, unless it has changed master since.
    void teleportMinion(uint64_t masterId, uint64_t minionId, const HexCoord& pos);

    uint64_t getTeleportOutEffectId() const { return teleportOutEffectId; }
    uint64_t getTeleportInEffectId() const { return teleportInEffectId; }

protected:
    // Refuses a user without slaves (8) and one with no free cell beside it (7).
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;
    void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId) override;

private:
    uint64_t teleportOutEffectId; // played on the minion where it stands; 0 none
    uint64_t teleportInEffectId;  // played at the arrival cell; 0 none
    // The pending arrival of the last use; a new use replaces it.
    std::unique_ptr<EventSubscription> teleportSubscription;
};
