// A one-shot gift of abilities (TYPE ABILITY_GRANT): the first time a creature
// receives it, it rolls a chance for each ability type on its list, gives the
// creature a new instance of each type whose roll succeeds, then removes
// itself from the creature and has the world erase it. It cannot be used.
//
// Main thread only: it learns its creature from ABILITY_UPDATE_EVENT.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <map>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class AbilityGrantAbility : public HexAbility {
public:
    // Ability type id -> chance between 0 and 1, drawn in ascending type id.
    using Grants = std::map<uint64_t, float>;

    AbilityGrantAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                        uint64_t iconId, uint64_t instanceId, Grants grants);
    ~AbilityGrantAbility() override;

    // Reads an ABILITY_GRANT definition: each ABILITY line is "name, chance"
    // (the same name again replaces its chance). Names are resolved each time
    // an ability is made, so they may name types defined later; an unknown
    // name grants the placeholder ability of type 0.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Grants once, to the creature the first update names, then leaves it.
    void processAbilityUpdateEvent(HexEvent* event);
    // One draw per entry; a draw below the chance adds a new instance of the
    // type to the world and to the creature.
    void grantAbilities(uint64_t creatureId);

    uint64_t getGrantedCreatureId() const { return grantedCreatureId; }
    const Grants& getGrants() const { return grants; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t grantedCreatureId = 0; // 0 until it has granted
    Grants grants;
    std::unique_ptr<EventSubscription> updateSubscription;
};
