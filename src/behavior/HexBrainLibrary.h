// The brain definitions of "../data/brains", known by name and by id (handed
// out from 1 in load order; 0 means no brain). Each brain is an ordered list
// of behaviour factories, one per entry of its section, and optionally a path
// cost profile; makeBrain builds a creature brain from the factories in that
// order, which is the brain's priority order. A section that fails part-way
// keeps its name, its id and the entries before the failing one.
//
// The keyword table turns one entry (keyword and parameter text) into a
// factory. It holds the behaviours and conditions built so far; a keyword
// without a row, misspelt or not yet built, fails its section with
// "Error. Unknown behavior: <keyword>.". Creature-list and sub-brain names
// are looked up each time a factory runs, since those definitions may load
// later.
//
// A brain that contains itself through its sub brains, directly or deeper,
// could only be built without end: such brains are refused with an error line
// when the files are loaded (they keep their names and ids and make empty
// brains), and making a brain never nests one brain inside itself.
//
// Loaded on the main thread at start-up (after the path cost profiles and
// loadouts, before the creatures); read-only afterwards except defineBrain.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HexBehavior;
class HexCreatureBrain;
class HexWorld;

class HexBrainLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_BRAINS_FOLDER = "../data/brains";

    // Makes a new behaviour for a creature of a world; the caller owns it.
    using BehaviorFactory = std::function<std::unique_ptr<HexBehavior>(HexWorld*, unsigned long long)>;
    using BehaviorLoader = BehaviorFactory (HexBrainLibrary::*)(const std::string& parameters);

    static HexBrainLibrary* getInstance();
    // An empty library of its own (tests); the first brain gets id 1.
    HexBrainLibrary();

    // Loads the brain folder beside the program once per process, then
    // refuses the brains that contain themselves.
    void initialize(int argc, char** argv);
    // Loads every regular file of the folder in sorted path order / one file,
    // then refuses the brains that contain themselves.
    void loadBrains(const std::string& folder);
    void loadBrainFile(const std::string& path);
    // Defines one brain from its entries as a file section would (without the
    // duplicate check) and returns its id. An entry's error is raised to the
    // caller after the brain has taken its id.
    uint64_t defineBrain(const std::string& name, const HexFileLoader::Entries& entries);

    // 0 when no brain has that name.
    uint64_t getBrainId(const std::string& name) const;
    // "invalid" when no brain has that id.
    std::string getBrainName(uint64_t brainId) const;
    // The path cost profile named in the brain's section; 0 when none.
    uint64_t getPathCostProfileId(uint64_t brainId) const;

    // A new, stopped brain bound to the creature with the brain's behaviours
    // in priority order; with main set it obeys the creature's brain start and
    // stop requests. An id without behaviours prints a diagnostic and gives an
    // empty brain; never null.
    std::unique_ptr<HexCreatureBrain> makeBrain(HexWorld* world, uint64_t creatureId, uint64_t brainId, bool main);

    // One entry as a factory; throws std::runtime_error (or the number
    // conversion's own error) for an unknown keyword or bad parameters.
    BehaviorFactory loadBehavior(const std::string& keyword, const std::string& parameters);

    // The keyword loaders.
    BehaviorFactory loadConditionAlways(const std::string& parameters);
    BehaviorFactory loadConditionHasTarget(const std::string& parameters);
    BehaviorFactory loadConditionHasPathToTarget(const std::string& parameters);
    BehaviorFactory loadConditionInRoom(const std::string& parameters);
    BehaviorFactory loadConditionNearSpawn(const std::string& parameters);
    BehaviorFactory loadConditionTime(const std::string& parameters);
    BehaviorFactory loadConditionPropertyRange(const std::string& parameters);
    BehaviorFactory loadConditionPropertyRatioRange(const std::string& parameters);
    BehaviorFactory loadConditionItemCountLess(const std::string& parameters);
    BehaviorFactory loadConditionItemCountGreater(const std::string& parameters);
    BehaviorFactory loadConditionItemCountLessDelayed(const std::string& parameters);
    BehaviorFactory loadConditionItemCountGreaterDelayed(const std::string& parameters);
    BehaviorFactory loadSubBrain(const std::string& parameters);
    BehaviorFactory loadIdle(const std::string& parameters);
    BehaviorFactory loadIdleOnCity(const std::string& parameters);
    BehaviorFactory loadFaceTarget(const std::string& parameters);
    BehaviorFactory loadMoveOnTarget(const std::string& parameters);
    BehaviorFactory loadFollowTarget(const std::string& parameters);
    BehaviorFactory loadFollowMaster(const std::string& parameters);
    BehaviorFactory loadFleeFromTarget(const std::string& parameters);
    BehaviorFactory loadFleeWhenAttacked(const std::string& parameters);
    BehaviorFactory loadkeepFleeOnLowHealth(const std::string& parameters);
    BehaviorFactory loadkeepDistanceFromTarget(const std::string& parameters);
    BehaviorFactory loadGoToRoom(const std::string& parameters);
    BehaviorFactory loadGoToSpawn(const std::string& parameters);
    BehaviorFactory loadGoToTile(const std::string& parameters);
    BehaviorFactory loadGoToItem(const std::string& parameters);
    BehaviorFactory loadGoToCreature(const std::string& parameters);
    BehaviorFactory loadSetTarget(const std::string& parameters);
    BehaviorFactory loadSetTargetWhenBlocked(const std::string& parameters);
    BehaviorFactory loadSetTargetWhenAttacked(const std::string& parameters);
    BehaviorFactory loadSetTargetWhenAttackedNTimes(const std::string& parameters);
    BehaviorFactory loadSetTargetWhenFriendIsAttacked(const std::string& parameters);
    BehaviorFactory loadSetCreatureTarget(const std::string& parameters);
    BehaviorFactory loadAttackMasterTarget(const std::string& parameters);
    BehaviorFactory loadSetItemTarget(const std::string& parameters);
    BehaviorFactory loadSetItemEquipTarget(const std::string& parameters);
    BehaviorFactory loadSetItemGrabTarget(const std::string& parameters);
    BehaviorFactory loadSetItemGrabTargetFromDiet(const std::string& parameters);
    BehaviorFactory loadSetInventoryItemTarget(const std::string& parameters);
    BehaviorFactory loadGrabItemTarget(const std::string& parameters);
    BehaviorFactory loadEquipItemTarget(const std::string& parameters);
    BehaviorFactory loadGrabFromContainer(const std::string& parameters);
    BehaviorFactory loadStockItemTarget(const std::string& parameters);
    BehaviorFactory loadUseItemTarget(const std::string& parameters);
    BehaviorFactory loadUseAbility(const std::string& parameters);
    BehaviorFactory loadUseAbilityOnCreature(const std::string& parameters);
    BehaviorFactory loadUseRandomAbilities(const std::string& parameters);
    BehaviorFactory loadUseAbilitiesSmartly(const std::string& parameters);
    BehaviorFactory loadToggleAbility(const std::string& parameters);
    BehaviorFactory loadUseItem(const std::string& parameters);
    BehaviorFactory loadUseTiles(const std::string& parameters);
    BehaviorFactory loadUseItemsOnTiles(const std::string& parameters);
    BehaviorFactory loadExecuteCityTasks(const std::string& parameters);
    BehaviorFactory loadExecuteSelfTasks(const std::string& parameters);
    BehaviorFactory loadManageLoadout(const std::string& parameters);
    BehaviorFactory loadPackItems(const std::string& parameters);
    BehaviorFactory loadCreateHarvestTask(const std::string& parameters);

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;
    // A brain whose line fails keeps its id and the lines before that one,
    // and its one line says so rather than that it was skipped.
    void reportFailure(const std::string& name, const std::exception* error) override;

private:
    // The parts of a subBrain parameter text.
    struct SubBrainEntry {
        std::string conditionKeyword;
        std::string conditionParameters;
        std::string thenBrain;
        std::string elseBrain; // empty when none
    };
    static SubBrainEntry parseSubBrain(const std::string& parameters);
    static const std::map<std::string, BehaviorLoader, std::less<>>& keywordTable();

    void loadBrainEntry(const std::string& name, const HexFileLoader::Entries& entries);
    // The path cost profile of a name; 0 when no profile has that name.
    static uint64_t lookUpPathCostProfile(const std::string& name);
    // Empties every brain that reaches itself through sub-brain names, with
    // the failure line for each.
    void refuseSelfContainingBrains();

    uint64_t next_brain_id = 1;                               // id of the next brain section
    std::map<std::string, uint64_t> brain_name_to_id;         // every brain defined, failed ones included
    std::map<uint64_t, std::vector<BehaviorFactory>> brain_behaviors; // brain id -> factories in entry order
    std::map<uint64_t, uint64_t> brain_path_cost_profiles;    // brain id -> path cost profile id
    std::map<uint64_t, std::vector<std::string>> brain_sub_brains; // brain id -> brain names its entries nest
    std::map<uint64_t, std::string> brain_files; // brain id -> the file that defines it, for the lines printed
    std::vector<uint64_t> brainsInMaking;                     // the brains makeBrain is building, outermost first
};
