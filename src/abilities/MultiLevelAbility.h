// MULTILEVEL: a passive ability whose holder receives one extra ability, the
// one its definition gives for the greatest level that the levels granted to
// it reach. Grant abilities on carried items (MultiLevelGrantAbility) add and
// take away levels; when the chosen level's ability changes, the holder's
// extra ability is exchanged for a new instance. The holder is the creature
// whose ability list holds this instance, learnt from ABILITY_UPDATE_EVENT.
//
// Saved games keep the holder and the extra ability (id and type) through the
// current accessors; the grants are made again by the grant abilities.
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <map>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class MultiLevelAbility : public HexAbility {
public:
    MultiLevelAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                      uint64_t iconId, uint64_t instanceId, std::map<int32_t, uint64_t> levelAbilities);
    ~MultiLevelAbility() override;

    // Reads a MULTILEVEL definition (ABILITY: "level, ability name", one
    // level per line) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    // Sets the levels a source grants, then exchanges the extra ability if
    // the sum now chooses another one.
    void grantLevel(uint64_t sourceId, int32_t levels);
    // Forgets the source's levels, then does the same.
    void removeLevel(uint64_t sourceId);
    // No source grants levels.
    bool isEmpty() const { return levelGrants.empty(); }
    // Gives the holder the extra ability of the present sum, removing one
    // that the sum no longer chooses.
    void updateAbilities();
    // Makes an instance of the type and gives it to the holder (only with a holder).
    void setAbility(uint64_t abilityTypeId);
    // Takes the extra ability from the holder and has it erased.
    void removeAbility();
    // Follows the holder: a creature that gained this instance becomes it,
    // one that lost it stops being it; the extra ability moves along.
    void processAbilityUpdateEvent(HexEvent* event);

    // The sum of all granted levels.
    int32_t getLevelSum() const;
    const std::map<uint64_t, int32_t>& getLevelGrants() const { return levelGrants; }
    const std::map<int32_t, uint64_t>& getLevelAbilities() const { return levelAbilities; }

    // ---- Saved-game state.
    uint64_t getCurrentCreatureId() const { return currentCreatureId; }
    void setCurrentCreatureId(uint64_t id) { currentCreatureId = id; }
    uint64_t getCurrentAbilityId() const { return currentAbilityId; }
    void setCurrentAbilityId(uint64_t id) { currentAbilityId = id; }
    uint64_t getCurrentAbilityTypeId() const { return currentAbilityTypeId; }
    void setCurrentAbilityTypeId(uint64_t id) { currentAbilityTypeId = id; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    // Takes the extra ability from a holder and has it erased.
    void takeExtraAbilityFrom(uint64_t holderId);

    uint64_t currentCreatureId = 0;    // the holder; 0 none
    uint64_t currentAbilityId = 0;     // the extra ability given to it; 0 none
    uint64_t currentAbilityTypeId = 0; // its type; 0 none
    std::map<uint64_t, int32_t> levelGrants;    // grant ability instance id -> levels
    std::map<int32_t, uint64_t> levelAbilities; // level -> ability type id, ascending
    std::unique_ptr<EventSubscription> abilityUpdateSubscription;
};
