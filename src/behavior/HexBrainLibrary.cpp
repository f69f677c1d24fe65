/*
 * Turns brain definitions into brains in two phases. At load, a line's keyword selects a load
 * method, which parses the parameters and returns a factory; the factories are kept per brain id
 * in the order of the lines. Later makeBrain runs them for one creature, and the factory of a
 * subBrain line calls makeBrain again for its nested brains. Item lists, tiles and abilities
 * become ids at load, while creature lists and nested brains stay names until a brain is made.
 * After each load, brains that contain themselves are dropped.
 */
#include "behavior/HexBrainLibrary.h"

#include "HexDefinitionMessages.h"

#include "Diagnostics.h"
#include "behavior/HexBehavior.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorAttackMasterTarget.h"
#include "behavior/behaviors/BehaviorEquipItem.h"
#include "behavior/behaviors/BehaviorGrabFromContainer.h"
#include "behavior/behaviors/BehaviorGrabItem.h"
#include "behavior/behaviors/BehaviorSetInventoryItemTarget.h"
#include "behavior/behaviors/BehaviorSetItemEquipTarget.h"
#include "behavior/behaviors/BehaviorSetItemGrabTarget.h"
#include "behavior/behaviors/BehaviorSetItemGrabTargetFromDiet.h"
#include "behavior/behaviors/BehaviorSetItemTarget.h"
#include "behavior/behaviors/BehaviorStockItemTarget.h"
#include "behavior/behaviors/BehaviorToggleAbility.h"
#include "behavior/behaviors/BehaviorUseAbilitiesSmartly.h"
#include "behavior/behaviors/BehaviorUseAbility.h"
#include "behavior/behaviors/BehaviorUseAbilityOnCreature.h"
#include "behavior/behaviors/BehaviorUseItem.h"
#include "behavior/behaviors/BehaviorUseItemTarget.h"
#include "behavior/behaviors/BehaviorUseItemsOnTiles.h"
#include "behavior/behaviors/BehaviorUseRandomAbilities.h"
#include "behavior/behaviors/BehaviorUseTiles.h"
#include "behavior/behaviors/BehaviorFaceTarget.h"
#include "behavior/behaviors/BehaviorFleeFromTarget.h"
#include "behavior/behaviors/BehaviorFleeOnLowHealth.h"
#include "behavior/behaviors/BehaviorFleeWhenAttacked.h"
#include "behavior/behaviors/BehaviorFollowMaster.h"
#include "behavior/behaviors/BehaviorFollowTarget.h"
#include "behavior/behaviors/BehaviorGoToCreature.h"
#include "behavior/behaviors/BehaviorGoToItem.h"
#include "behavior/behaviors/BehaviorGoToRoom.h"
#include "behavior/behaviors/BehaviorGoToSpawn.h"
#include "behavior/behaviors/BehaviorGoToTile.h"
#include "behavior/behaviors/BehaviorIdle.h"
#include "behavior/behaviors/BehaviorIdleOnCity.h"
#include "behavior/behaviors/BehaviorKeepDistanceFromTarget.h"
#include "behavior/behaviors/BehaviorMoveOnTarget.h"
#include "behavior/behaviors/BehaviorSetCreatureTarget.h"
#include "behavior/behaviors/BehaviorSetTarget.h"
#include "behavior/behaviors/BehaviorSetTargetWhenAttacked.h"
#include "behavior/behaviors/BehaviorSetTargetWhenBlocked.h"
#include "behavior/behaviors/BehaviorSetTargetWhenFriendIsAttacked.h"
#include "behavior/behaviors/BehaviorSubBrain.h"
#include "behavior/conditions/ConditionAlways.h"
#include "behavior/conditions/ConditionHasPathToTarget.h"
#include "behavior/conditions/ConditionHasTarget.h"
#include "behavior/conditions/ConditionInRoom.h"
#include "behavior/conditions/ConditionItemCountGreater.h"
#include "behavior/conditions/ConditionItemCountGreaterDelayed.h"
#include "behavior/conditions/ConditionItemCountLess.h"
#include "behavior/conditions/ConditionItemCountLessDelayed.h"
#include "behavior/conditions/ConditionNearSpawn.h"
#include "behavior/conditions/ConditionPropertyRange.h"
#include "behavior/conditions/ConditionPropertyRatioRange.h"
#include "behavior/conditions/ConditionTime.h"
#include "behavior/behaviors/BehaviorCreateHarvestTask.h"
#include "behavior/behaviors/BehaviorExecuteCityTasks.h"
#include "behavior/behaviors/BehaviorExecuteSelfTasks.h"
#include "behavior/behaviors/BehaviorManageLoadout.h"
#include "behavior/behaviors/BehaviorPackItems.h"
#include "HexStringLibrary.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "items/HexItemListLibrary.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <stdexcept>

namespace {


// The pieces of a parameter text, or the keyword's count message.
std::vector<std::string> pieces(const std::string& parameters, std::size_t count, const char* countMessage) {
    // Callers index the result without a further check, so the count must match exactly: two
    // pieces where three are expected throw here, as do four.
    std::vector<std::string> result = HexFileLoader::splitString(parameters, ',');
    if (result.size() != count) {
        throw std::runtime_error(countMessage);
    }
    return result;
}

// Runs while a definition is read and fixes the id at that moment, so the item lists have to be
// loaded before the brains that name them.
uint64_t itemList(const std::string& name) { return HexItemListLibrary::getInstance()->getItemListId(name); }

// Builds the factory for a condition that takes (world, list, number, number). All parsing happens
// outside the lambda, so a bad line fails its brain at load and not when a creature is made.
template <typename Condition>
HexBrainLibrary::BehaviorFactory itemCountFactory(const std::string& parameters, const char* countMessage) {
    const std::vector<std::string> values = pieces(parameters, 3, countMessage);
    const uint64_t list = itemList(values[0]);
    // stoi throws when the text does not start with a number or the number does not fit an int;
    // text after the digits is ignored, so "12x" reads as 12.
    const int first = std::stoi(values[1]);
    const int second = std::stoi(values[2]);
    return [list, first, second](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<Condition>(world, list, first, second);
    };
}

// Like itemCountFactory, but the last number is a delay, handed to the constructor as an unsigned
// value. The two templates stay apart because their conditions take different argument types.
template <typename Condition>
HexBrainLibrary::BehaviorFactory delayedItemCountFactory(const std::string& parameters, const char* countMessage) {
    const std::vector<std::string> values = pieces(parameters, 3, countMessage);
    const uint64_t list = itemList(values[0]);
    const int count = std::stoi(values[1]);
    const uint32_t delay = static_cast<uint32_t>(std::stoi(values[2]));
    return [list, count, delay](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<Condition>(world, list, count, delay);
    };
}

// For classes that need nothing but the world. The load methods that use it do not look at their
// parameter text, so anything written after such a keyword is ignored without an error.
template <typename Condition>
HexBrainLibrary::BehaviorFactory plainFactory() {
    return [](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<Condition>(world);
    };
}

// A class whose constructor takes the world and one value read at load time.
template <typename Behavior, typename Value>
HexBrainLibrary::BehaviorFactory valueFactory(Value value) {
    // The value is copied into the factory, and each behaviour made from this line gets the same
    // one. The creature id goes unused here; the factory of loadSubBrain is the one that needs it,
    // to build its nested brains.
    return [value](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<Behavior>(world, value);
    };
}

// For a keyword with one required whole number. An empty text makes stoi throw, which ends the
// loading of the brain at this line.
template <typename Behavior>
HexBrainLibrary::BehaviorFactory integerFactory(const std::string& parameters) {
    return valueFactory<Behavior>(std::stoi(parameters));
}

// The whole text is one target name, not split at commas. It becomes an id of the string library
// at load, so the behaviours are handed a number and never see the text.
template <typename Behavior>
HexBrainLibrary::BehaviorFactory targetNameFactory(const std::string& parameters) {
    return valueFactory<Behavior>(static_cast<unsigned long long>(HexStringLibrary::getInstance()->addString(parameters)));
}

// The id of a creature list, looked up when a behaviour is made: the lists
// load after the brains. 0 for an unknown name.
unsigned long long creatureList(const std::string& name) {
    return HexCreatureListLibrary::getInstance()->getCreatureListId(name);
}

// A class whose constructor takes the world and the id of the named creature list.
template <typename Behavior>
HexBrainLibrary::BehaviorFactory creatureListFactory(const std::string& listName) {
    // The name is captured and looked up inside the lambda. Moving the lookup out would run it at
    // load, before the creature lists exist, and fix the id at 0.
    return [listName](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<Behavior>(world, creatureList(listName));
    };
}

} // namespace

// The function-local static is built on the first call and shared from then on. The factories of
// subBrain lines keep a pointer to this object, which they can do because it is never moved.
HexBrainLibrary* HexBrainLibrary::getInstance() {
    static HexBrainLibrary brain_library;
    return &brain_library;
}

HexBrainLibrary::HexBrainLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_BRAINS_FOLDER), "HexBrainLibrary") {
    HexDefinitionMessages::set("HexBrainLibrary",
                               {"Error. Duplicate brain name %s.", "Error. Failed to parse brain %s"});
}

// The check waits until the whole folder is read, because a subBrain line may name a brain that a
// later file defines.
void HexBrainLibrary::initialize(int argc, char** argv) {
    HexDefinitionLibrary::initialize(argc, argv);
    refuseSelfContainingBrains();
}

// The check covers the brains of earlier loads too: a newly read brain can close a circle with one
// that was harmless until now.
void HexBrainLibrary::loadBrains(const std::string& folder) {
    loadFolder(folder);
    refuseSelfContainingBrains();
}

void HexBrainLibrary::loadBrainFile(const std::string& path) {
    loadFile(path);
    refuseSelfContainingBrains();
}

// Goes straight to loadBrainEntry, so the exception of a bad line reaches the caller. The id is
// returned even when the circle check has just refused the brain; makeBrain then reports it and
// gives an empty brain.
uint64_t HexBrainLibrary::defineBrain(const std::string& name, const HexFileLoader::Entries& entries) {
    loadBrainEntry(name, entries);
    // Made by the program, not read from the file read last.
    brain_files[getBrainId(name)] = "<program>";
    refuseSelfContainingBrains();
    return getBrainId(name);
}

// A name counts as defined from the moment its loading starts, since loadBrainEntry enters it
// before reading any line. A brain that failed therefore still occupies its name.
bool HexBrainLibrary::hasDefinition(const std::string& name) const { return brain_name_to_id.count(name) != 0; }

void HexBrainLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    loadBrainEntry(name, entries);
}

// Enters the name and file first and then turns the lines into factories one after another. An
// exception ends the loop and leaves the earlier factories in place, which is the state
// reportFailure describes.
void HexBrainLibrary::loadBrainEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    const uint64_t brainId = next_brain_id;
    brain_name_to_id[name] = brainId;
    brain_files[brainId] = getLoadingFile();
    // Every section that gets this far uses up its id, failed or not, so the
    // next brain never shares an id with a failed one.
    struct AdvanceId {
        // A reference, so that the destructor raises the library's own counter, on a normal return
        // as well as when an exception passes through. With the counter at 7, a brain whose third
        // line throws keeps 7 and the next brain gets 8.
        uint64_t& next;
        ~AdvanceId() { ++next; }
    } advance{next_brain_id};

    for (const auto& [key, value] : entries) {
        // This key is a setting of the brain and no behaviour. It has no entry in keywordTable, so
        // without the continue below loadBehavior would throw for it. If the key appears twice,
        // the later line wins.
        if (key == "pathCostProfile") {
            const uint64_t profile = lookUpPathCostProfile(value);
            // 0 is the answer for an unknown name. Throwing here keeps 0 out of the map, where
            // getPathCostProfileId uses it to say that a brain has no profile.
            if (profile == 0) {
                throw std::runtime_error("Error. Unknown path cost profile " + value + ".");
            }
            brain_path_cost_profiles[brainId] = profile;
            continue;
        }
        // Runs before any nested name is recorded, so a subBrain line with a faulty condition
        // leaves nothing behind for the circle check.
        BehaviorFactory factory = loadBehavior(key, value);
        if (key == "subBrain") {
            // The line is parsed a second time because loadBehavior returns nothing but the
            // factory, in which the nested names are out of reach. The circle check needs them in
            // brain_sub_brains.
            const SubBrainEntry entry = parseSubBrain(value);
            std::vector<std::string>& nested = brain_sub_brains[brainId];
            nested.push_back(entry.thenBrain);
            if (!entry.elseBrain.empty()) {
                nested.push_back(entry.elseBrain);
            }
        }
        // The first good line creates the brain's entry. A brain without one, such as a brain that
        // holds just a path cost profile, has no entry and is treated by makeBrain like an unknown
        // id.
        brain_behaviors[brainId].push_back(std::move(factory));
    }
}

// A null error adds no reason to the message; the brain's name is reported all the same.
void HexBrainLibrary::reportFailure(const std::string& name, const std::exception* error) {
    // The brain keeps the lines before the bad one; its line says so.
    reportSkipped(name, HexDefinitionMessages::withReason("Error. Failed to parse brain " + name,
                                                          error != nullptr ? error->what() : "") +
                            " The lines before the bad one stay.");
}

uint64_t HexBrainLibrary::lookUpPathCostProfile(const std::string& name) {
    return HexPathCostProfileLibrary::getInstance()->getPathCostProfileId(name);
}

// Walks from each brain with sub brains along the nested names and looks for a way back. If A
// nests B and B nests A, the walk from A meets B and then A, so A is refused, and the walk from B
// refuses B as well. A brain C that merely nests A stays, since no path leads back to C.
void HexBrainLibrary::refuseSelfContainingBrains() {
    // Names that are unknown and brains without behaviours are left out. makeBrain returns early
    // for both, so no circle can run through them.
    const auto nestedIds = [this](uint64_t brainId) {
        std::vector<uint64_t> ids;
        auto found = brain_sub_brains.find(brainId);
        if (found != brain_sub_brains.end()) {
            for (const std::string& name : found->second) {
                if (const uint64_t id = getBrainId(name); id != 0 && brain_behaviors.count(id) != 0) {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    };
    // Collected first and erased after the loop. Erasing at once would disturb the iteration and
    // also change the outcome: with A gone, the walk from B would no longer get back to B, and B
    // would stay.
    std::vector<uint64_t> refused;
    for (const auto& [brainId, names] : brain_sub_brains) {
        if (brain_behaviors.count(brainId) == 0) {
            continue;
        }
        // Whether the brain is reachable from its own sub brains.
        std::set<uint64_t> seen;
        // Starts with the nested brains and not with the brain itself, which would match its own
        // id in the first round.
        std::vector<uint64_t> pending = nestedIds(brainId);
        bool reachesItself = false;
        while (!pending.empty() && !reachesItself) {
            const uint64_t current = pending.back();
            pending.pop_back();
            if (current == brainId) {
                reachesItself = true;
            } else if (seen.insert(current).second) {
                // A brain is expanded the first time it is met and not again. Starting from C,
                // which nests A, while A and B nest each other, the walk would otherwise go
                // between A and B without end.
                for (uint64_t next : nestedIds(current)) {
                    pending.push_back(next);
                }
            }
        }
        if (reachesItself) {
            refused.push_back(brainId);
        }
    }
    for (uint64_t brainId : refused) {
        const std::string name = getBrainName(brainId);
        // The file comes from brain_files, not from the loader, because the circle may run through
        // a brain read long before the current file.
        reportSkippedEntry(getLibraryName(), brain_files[brainId], name,
                           "Error. Failed to parse brain " + name + ". Error. Brain " + name +
                               " contains itself through its sub brains.");
        // The name, the file and a path cost profile stay. getBrainId still finds the brain, and
        // brains that nest it are still built, with an empty brain in its place.
        brain_behaviors.erase(brainId);
        brain_sub_brains.erase(brainId);
    }
}

// 0 means that no brain has this name. loadSubBrain's factory passes it on to makeBrain, which
// logs the id and returns an empty brain.
uint64_t HexBrainLibrary::getBrainId(const std::string& name) const {
    auto found = brain_name_to_id.find(name);
    return found == brain_name_to_id.end() ? 0 : found->second;
}

std::string HexBrainLibrary::getBrainName(uint64_t brainId) const {
    // The map is keyed by name, so finding an id means a scan; here the result is used for
    // messages only. An id whose name was defined anew later is no longer found and also gives
    // "invalid".
    for (const auto& [name, id] : brain_name_to_id) {
        if (id == brainId) {
            return name;
        }
    }
    return "invalid";
}

// 0 when the brain sets no profile. The id may belong to any brain, but makeBrain warns when it
// builds a sub brain that has one.
uint64_t HexBrainLibrary::getPathCostProfileId(uint64_t brainId) const {
    auto found = brain_path_cost_profiles.find(brainId);
    return found == brain_path_cost_profiles.end() ? 0 : found->second;
}

// Builds a fresh brain by running the stored factories in the order of the definition's lines. A
// subBrain factory comes back here with main false, so nesting is plain recursion. The result is
// never null: an unknown id or a circle gives a brain without behaviours, and the reason is
// logged.
std::unique_ptr<HexCreatureBrain> HexBrainLibrary::makeBrain(HexWorld* world, uint64_t creatureId, uint64_t brainId,
                                                            bool main) {
    auto brain = std::make_unique<HexCreatureBrain>(world);
    // The creature is set before any behaviour is added, so the brain knows whom it drives when it
    // takes them over.
    brain->setCreature(creatureId);
    if (main) {
        // A profile in a sub brain is no failure: after the message below, the brain is built as
        // usual.
        brain->setAsMainBrain();
    } else if (brain_path_cost_profiles.count(brainId) != 0) {
        DiagnosticLine("HexBrainLibrary", "makeBrain", __LINE__)
            << "Error. A path cost profile is only read from a creature's main brain, so the one in sub brain "
            << getBrainName(brainId) << " is ignored.";
    }
    auto behaviors = brain_behaviors.find(brainId);
    if (behaviors == brain_behaviors.end()) {
        (DiagnosticLine("HexBrainLibrary", "makeBrain", __LINE__) << "Error. Invalid brain_id requested to be created ")
            .value("brain_id", brainId);
        return brain;
    }
    // Brains defined after the load-time check could still close a circle;
    // the inner copy is then left empty instead of being built without end.
    if (std::find(brainsInMaking.begin(), brainsInMaking.end(), brainId) != brainsInMaking.end()) {
        DiagnosticLine("HexBrainLibrary", "makeBrain", __LINE__)
            << "Error. Brain " << getBrainName(brainId) << " contains itself through its sub brains.";
        return brain;
    }
    // The list works as a stack of the brains being built, outermost first. Building 3, which
    // nests 5, takes it from {3} to {3, 5} and back to {3}. Because 5 is taken off again, two
    // lines of brain 3 may both nest 5 without being mistaken for a circle.
    brainsInMaking.push_back(brainId);
    struct Done {
        std::vector<uint64_t>& making;
        // Runs also when a factory throws. An id left on the stack would make later requests for
        // that brain look like a circle and come back empty.
        ~Done() { making.pop_back(); }
    } done{brainsInMaking};
    for (const BehaviorFactory& factory : behaviors->second) {
        brain->addBehavior(factory(world, creatureId));
    }
    return brain;
}

// ---------------------------------------------------------------- keywords

const std::map<std::string, HexBrainLibrary::BehaviorLoader, std::less<>>& HexBrainLibrary::keywordTable() {
    // Built on the first call and shared afterwards. The entries are member pointers and hold no
    // object, so loadBehavior supplies this. Two keywords share loadSetTargetWhenAttackedNTimes,
    // which accepts its text with or without the exception list. A new keyword needs an entry
    // here, or loadBehavior rejects it.
    static const std::map<std::string, BehaviorLoader, std::less<>> table = {
        {"conditionAlways", &HexBrainLibrary::loadConditionAlways},
        {"conditionHasPathToTarget", &HexBrainLibrary::loadConditionHasPathToTarget},
        {"conditionHasTarget", &HexBrainLibrary::loadConditionHasTarget},
        {"conditionInRoom", &HexBrainLibrary::loadConditionInRoom},
        {"conditionNearSpawn", &HexBrainLibrary::loadConditionNearSpawn},
        {"conditionTime", &HexBrainLibrary::loadConditionTime},
        {"conditionPropertyRange", &HexBrainLibrary::loadConditionPropertyRange},
        {"conditionPropertyRatioRange", &HexBrainLibrary::loadConditionPropertyRatioRange},
        {"conditionItemCountLess", &HexBrainLibrary::loadConditionItemCountLess},
        {"conditionItemCountGreater", &HexBrainLibrary::loadConditionItemCountGreater},
        {"conditionItemCountLessDelayed", &HexBrainLibrary::loadConditionItemCountLessDelayed},
        {"conditionItemCountGreaterDelayed", &HexBrainLibrary::loadConditionItemCountGreaterDelayed},
        {"subBrain", &HexBrainLibrary::loadSubBrain},
        {"idle", &HexBrainLibrary::loadIdle},
        {"idleOnCity", &HexBrainLibrary::loadIdleOnCity},
        {"faceTarget", &HexBrainLibrary::loadFaceTarget},
        {"moveOnTarget", &HexBrainLibrary::loadMoveOnTarget},
        {"followTarget", &HexBrainLibrary::loadFollowTarget},
        {"followMaster", &HexBrainLibrary::loadFollowMaster},
        {"fleeFromTarget", &HexBrainLibrary::loadFleeFromTarget},
        {"fleeWhenAttacked", &HexBrainLibrary::loadFleeWhenAttacked},
        {"fleeOnLowHealth", &HexBrainLibrary::loadkeepFleeOnLowHealth},
        {"keepDistanceFromTarget", &HexBrainLibrary::loadkeepDistanceFromTarget},
        {"goToRoom", &HexBrainLibrary::loadGoToRoom},
        {"goToSpawn", &HexBrainLibrary::loadGoToSpawn},
        {"goToTile", &HexBrainLibrary::loadGoToTile},
        {"goToItemTarget", &HexBrainLibrary::loadGoToItem},
        {"goToCreatureTarget", &HexBrainLibrary::loadGoToCreature},
        {"setTarget", &HexBrainLibrary::loadSetTarget},
        {"setTargetWhenBlocked", &HexBrainLibrary::loadSetTargetWhenBlocked},
        {"setTargetWhenAttacked", &HexBrainLibrary::loadSetTargetWhenAttacked},
        {"setTargetWhenAttackedNTimes", &HexBrainLibrary::loadSetTargetWhenAttackedNTimes},
        {"setTargetWhenAttackedNTimesWithException", &HexBrainLibrary::loadSetTargetWhenAttackedNTimes},
        {"setTargetWhenFriendIsAttacked", &HexBrainLibrary::loadSetTargetWhenFriendIsAttacked},
        {"setCreatureTarget", &HexBrainLibrary::loadSetCreatureTarget},
        {"attackMasterTarget", &HexBrainLibrary::loadAttackMasterTarget},
        {"setItemTarget", &HexBrainLibrary::loadSetItemTarget},
        {"setItemEquipTarget", &HexBrainLibrary::loadSetItemEquipTarget},
        {"setItemGrabTarget", &HexBrainLibrary::loadSetItemGrabTarget},
        {"setItemGrabTargetFromDiet", &HexBrainLibrary::loadSetItemGrabTargetFromDiet},
        {"setInventoryItemTarget", &HexBrainLibrary::loadSetInventoryItemTarget},
        {"grabItemTarget", &HexBrainLibrary::loadGrabItemTarget},
        {"equipItemTarget", &HexBrainLibrary::loadEquipItemTarget},
        {"grabFromContainer", &HexBrainLibrary::loadGrabFromContainer},
        {"stockItemTarget", &HexBrainLibrary::loadStockItemTarget},
        {"useItemTarget", &HexBrainLibrary::loadUseItemTarget},
        {"useAbility", &HexBrainLibrary::loadUseAbility},
        {"useAbilityOnCreature", &HexBrainLibrary::loadUseAbilityOnCreature},
        {"useRandomAbilities", &HexBrainLibrary::loadUseRandomAbilities},
        {"useAbilitiesSmartly", &HexBrainLibrary::loadUseAbilitiesSmartly},
        {"toggleAbility", &HexBrainLibrary::loadToggleAbility},
        {"useItem", &HexBrainLibrary::loadUseItem},
        {"useTiles", &HexBrainLibrary::loadUseTiles},
        {"useItemsOnTiles", &HexBrainLibrary::loadUseItemsOnTiles},
        {"executeCityTasks", &HexBrainLibrary::loadExecuteCityTasks},
        {"executeSelfTasks", &HexBrainLibrary::loadExecuteSelfTasks},
        {"manageLoadout", &HexBrainLibrary::loadManageLoadout},
        {"packItems", &HexBrainLibrary::loadPackItems},
        {"createHarvestTask", &HexBrainLibrary::loadCreateHarvestTask},
    };
    return table;
}

// Serves brain lines and, through loadSubBrain, the condition inside a subBrain line. Any keyword
// of the table is accepted in that place, not just those that begin with "condition".
HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadBehavior(const std::string& keyword,
                                                               const std::string& parameters) {
    const auto& table = keywordTable();
    auto found = table.find(keyword);
    if (found == table.end()) {
        throw std::runtime_error("Error. Unknown behavior: " + keyword + ".");
    }
    return (this->*(found->second))(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionAlways(const std::string&) {
    return plainFactory<ConditionAlways>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionHasTarget(const std::string&) {
    return plainFactory<ConditionHasTarget>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionHasPathToTarget(const std::string&) {
    return plainFactory<ConditionHasPathToTarget>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionInRoom(const std::string&) {
    return plainFactory<ConditionInRoom>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionNearSpawn(const std::string& parameters) {
    // Read outside the lambda, so a missing or unreadable distance fails the brain at load.
    const int maxDistance = std::stoi(parameters);
    return [maxDistance](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<ConditionNearSpawn>(world, maxDistance);
    };
}

// Takes the shorter delay first: "5, 10" becomes ConditionTime(world, 5, 10) for each creature. A
// single number is refused, since there is no default for the other.
HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionTime(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2,
               "Error. Wrong number of parameters for conditionTime. Expected conditionTime(min_delay, max_delay).");
    const int minDelay = std::stoi(values[0]);
    const int maxDelay = std::stoi(values[1]);
    return [minDelay, maxDelay](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<ConditionTime>(world, minDelay, maxDelay);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionPropertyRange(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 3,
               "Error. Wrong number of parameters for conditionPropertyRange. Expected "
               "conditionPropertyRange(property, min_value, max_value).");
    // The property name becomes its enum value at load, so the condition works with the value and
    // the text is read once per line and not once per creature.
    const HexCreature::Property property = HexFileLoader::readCreatureProperty(values[0]);
    const int minValue = std::stoi(values[1]);
    const int maxValue = std::stoi(values[2]);
    return [property, minValue, maxValue](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<ConditionPropertyRange>(world, property, minValue, maxValue);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionPropertyRatioRange(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 3,
               "Error. Wrong number of parameters for conditionPropertyRange. Expected "
               "conditionPropertyRange(property, min_ratio, max_ratio).");
    const HexCreature::Property property = HexFileLoader::readCreatureProperty(values[0]);
    // stod keeps the fraction of a ratio; stoi would cut 0.25 and 0.75 both down to 0.
    const double minRatio = std::stod(values[1]);
    const double maxRatio = std::stod(values[2]);
    return [property, minRatio, maxRatio](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<ConditionPropertyRatioRange>(world, property, minRatio, maxRatio);
    };
}

// The two counts are handed on in the order written, so "food, 2, 5" gives the condition 2 as its
// first number and 5 as its second. The greater-than keyword below reads its text in the same
// order.
HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionItemCountLess(const std::string& parameters) {
    return itemCountFactory<ConditionItemCountLess>(
        parameters, "Error. Wrong number of parameters for conditionItemCountLess. Expected "
                    "conditionItemCountLess(item_list, min_count, max_count).");
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionItemCountGreater(const std::string& parameters) {
    return itemCountFactory<ConditionItemCountGreater>(
        parameters, "Error. Wrong number of parameters for conditionItemCountGreater. Expected "
                    "conditionItemCountGreater(item_list, min_count, max_count).");
}

// One count and a delay take the place of the two counts of the undelayed keyword, so a line
// cannot be moved between the two without changing its numbers.
HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionItemCountLessDelayed(const std::string& parameters) {
    return delayedItemCountFactory<ConditionItemCountLessDelayed>(
        parameters, "Error. Wrong number of parameters for conditionItemCountLessDelayed. Expected "
                    "conditionItemCountLessDelayed(item_list, count, delay).");
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadConditionItemCountGreaterDelayed(const std::string& parameters) {
    return delayedItemCountFactory<ConditionItemCountGreaterDelayed>(
        parameters, "Error. Wrong number of parameters for conditionItemCountGreaterDelayed. Expected "
                    "conditionItemCountGreaterDelayed(item_list, count, delay).");
}

// Cuts the text at its brackets. "conditionItemCountLess(food, 2, 5), hunt, rest" gives the
// keyword conditionItemCountLess, the parameters "food, 2, 5", the then brain hunt and the else
// brain rest.
HexBrainLibrary::SubBrainEntry HexBrainLibrary::parseSubBrain(const std::string& parameters) {
    // "condition(parameters), then[, else]": the brain names follow the last
    // ")"; what stands between it and the first comma is not read.
    const std::vector<std::string> closing = HexFileLoader::splitString(parameters, ')');
    // Guards the call of back() below, which needs at least one piece.
    if (closing.empty()) {
        throw std::runtime_error("Error. Wrong number of parameters for subBrain.");
    }
    const std::vector<std::string> names = HexFileLoader::splitString(closing.back(), ',');
    // The unread text before the first comma counts as a piece. ", hunt" therefore gives two
    // pieces and ", hunt, rest" three, and the brain names start at index 1.
    if (names.size() != 2 && names.size() != 3) {
        throw std::runtime_error("Error. Wrong number of parameters for subBrain.");
    }
    SubBrainEntry entry;
    entry.thenBrain = names[1];
    // Without a third piece elseBrain stays empty, which loadBrainEntry and loadSubBrain take as
    // "no else brain".
    if (names.size() == 3) {
        entry.elseBrain = names[2];
    }
    const std::vector<std::string> opening = HexFileLoader::splitString(parameters, '(');
    entry.conditionKeyword = opening.front();
    // The parameters run from the last "(" to the first ")" after it, so they cannot hold brackets
    // of their own. The check for an empty result covers a condition written with nothing between
    // its brackets.
    const std::vector<std::string> inner = HexFileLoader::splitString(opening.back(), ')');
    entry.conditionParameters = inner.empty() ? std::string() : inner.front();
    return entry;
}

// Splits the work between the two phases: the condition becomes a factory now, while the nested
// brains stay names until a creature needs them. A subBrain line may therefore name a brain that
// is defined further down or in another file.
HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSubBrain(const std::string& parameters) {
    SubBrainEntry entry = parseSubBrain(parameters);
    // Made now, so the condition's errors fail the entry at load time.
    BehaviorFactory condition = loadBehavior(entry.conditionKeyword, entry.conditionParameters);
    // Captures this because the factory calls makeBrain and getBrainId. The factories are stored
    // in the library itself, so the pointer stays good for as long as they can be run.
    return [this, condition = std::move(condition), thenName = std::move(entry.thenBrain),
            elseName = std::move(entry.elseBrain)](HexWorld* world,
                                                   unsigned long long creatureId) -> std::unique_ptr<HexBehavior> {
        std::unique_ptr<HexBehavior> made = condition(world, creatureId);
        // An unknown name gives id 0, for which makeBrain logs an error and returns an empty
        // brain, so thenBrain is never null. elseBrain, in contrast, stays null when the line
        // names none.
        std::unique_ptr<HexCreatureBrain> thenBrain = makeBrain(world, creatureId, getBrainId(thenName), false);
        std::unique_ptr<HexCreatureBrain> elseBrain;
        if (!elseName.empty()) {
            elseBrain = makeBrain(world, creatureId, getBrainId(elseName), false);
        }
        // The condition and both brains are made anew for this creature and handed over to the
        // behaviour. The name is copied and not moved, since the same factory runs again for the
        // next creature.
        return std::make_unique<BehaviorSubBrain>(world, std::move(made), std::move(thenBrain), std::move(elseBrain),
                                                  thenName);
    };
}

// ---------------------------------------------------------------- movement keywords

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadIdle(const std::string& parameters) {
    // The number has no default, so the keyword without one fails the brain. The same holds for
    // the other keywords that go through integerFactory.
    return integerFactory<BehaviorIdle>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadIdleOnCity(const std::string&) {
    return plainFactory<BehaviorIdleOnCity>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadFaceTarget(const std::string& parameters) {
    return integerFactory<BehaviorFaceTarget>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadMoveOnTarget(const std::string& parameters) {
    return integerFactory<BehaviorMoveOnTarget>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadFollowTarget(const std::string&) {
    return plainFactory<BehaviorFollowTarget>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadFollowMaster(const std::string&) {
    return plainFactory<BehaviorFollowMaster>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadFleeFromTarget(const std::string&) {
    return plainFactory<BehaviorFleeFromTarget>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadFleeWhenAttacked(const std::string&) {
    return plainFactory<BehaviorFleeWhenAttacked>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadkeepFleeOnLowHealth(const std::string& parameters) {
    return integerFactory<BehaviorFleeOnLowHealth>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadkeepDistanceFromTarget(const std::string& parameters) {
    return integerFactory<BehaviorKeepDistanceFromTarget>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGoToRoom(const std::string&) {
    return plainFactory<BehaviorGoToRoom>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGoToSpawn(const std::string&) {
    return plainFactory<BehaviorGoToSpawn>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGoToTile(const std::string& parameters) {
    // The text names one tile and not a tile list, unlike useTiles. The cast settles which type
    // valueFactory deduces and stores for the constructor.
    return valueFactory<BehaviorGoToTile>(
        static_cast<unsigned long long>(HexTileLibrary::getInstance()->getTileId(parameters)));
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGoToItem(const std::string& parameters) {
    // Takes the name of a target and not of an item; the behaviour gets its string id.
    // goToCreatureTarget below reads its text in the same way.
    return targetNameFactory<BehaviorGoToItem>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGoToCreature(const std::string& parameters) {
    return targetNameFactory<BehaviorGoToCreature>(parameters);
}

// ---------------------------------------------------------------- target keywords

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetTarget(const std::string& parameters) {
    const std::vector<std::string> values = HexFileLoader::splitString(parameters, ',');
    // The distance is optional, so pieces with its single fixed count does not fit here.
    // "monsters" takes the default distance and "monsters, 12" takes 12.
    if (values.size() != 1 && values.size() != 2) {
        throw std::runtime_error("Error. Wrong number of parameters for setTarget. Expected setTarget: [target_list], "
                                 "[max_distance]");
    }
    const std::string listName = values[0];
    const int maxDistance = values.size() == 2 ? std::stoi(values[1]) : BehaviorSetTarget::DEFAULT_MAX_DISTANCE;
    // The distance is final at load, while the list is captured by name and looked up for each
    // behaviour made.
    return [listName, maxDistance](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorSetTarget>(world, creatureList(listName), maxDistance);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetTargetWhenBlocked(const std::string& parameters) {
    return creatureListFactory<BehaviorSetTargetWhenBlocked>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetTargetWhenAttacked(const std::string& parameters) {
    // Uses the same class as the N times keyword with the count fixed at 1. The whole text is the
    // list's name and is not split, so a number written in front would become part of that name.
    return [parameters](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorSetTargetWhenAttacked>(world, 1, creatureList(parameters));
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetTargetWhenAttackedNTimes(const std::string& parameters) {
    // "count[, exception_list]"; no parameter at all counts one attack.
    const std::vector<std::string> values = HexFileLoader::splitString(parameters, ',');
    // Just an upper limit, since none, one or two pieces are all valid. "3" asks for three
    // attacks, and "3, guards" adds the list guards.
    if (values.size() > 2) {
        throw std::runtime_error("Error. Wrong number of parameters for setTargetWhenAttackedNTimes. Expected "
                                 "setTargetWhenAttackedNTimes: count, [creature_list]");
    }
    const int minAttacks = values.empty() ? 1 : std::stoi(values[0]);
    // Without a second piece the name stays empty and is still looked up when the behaviour is
    // made, so both forms of the keyword share one path.
    const std::string listName = values.size() == 2 ? values[1] : std::string();
    return [minAttacks, listName](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorSetTargetWhenAttacked>(world, minAttacks, creatureList(listName));
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetTargetWhenFriendIsAttacked(const std::string& parameters) {
    return creatureListFactory<BehaviorSetTargetWhenFriendIsAttacked>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetCreatureTarget(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2,
               "Error. Wrong number of parameters for setCreatureTarget. Expected setCreatureTarget: "
               "TARGET_TYPE_NAME, creature_list");
    // The target's name becomes an id at load, while the list stays a name, because the creature
    // lists are not there yet.
    const unsigned long long targetName = HexStringLibrary::getInstance()->addString(values[0]);
    const std::string listName = values[1];
    return [targetName, listName](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        // The line names the target first, but the constructor takes the list first. Both are
        // plain integers, so swapping them would compile without a word.
        return std::make_unique<BehaviorSetCreatureTarget>(world, creatureList(listName), targetName);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadAttackMasterTarget(const std::string&) {
    return plainFactory<BehaviorAttackMasterTarget>();
}

// ---------------------------------------------------------------- item target keywords

namespace {

// Turns a target name into its string id for the keywords whose text has to be split first. Those
// whose whole text is the name go through targetNameFactory, which makes the same call.
unsigned long long targetName(const std::string& text) {
    return static_cast<unsigned long long>(HexStringLibrary::getInstance()->addString(text));
}

// Looked up while a definition is read, so the abilities have to be loaded before the brains that
// name them.
unsigned long long abilityType(const std::string& name) {
    return static_cast<unsigned long long>(HexAbilityLibrary::getInstance()->getAbilityId(name));
}

// Also looked up at load, in contrast to creatureList, so the tile lists must be there before the
// brains.
unsigned long long tileList(const std::string& name) {
    return static_cast<unsigned long long>(HexTileListLibrary::getInstance()->getTileListId(name));
}

// Writes the keyword twice, once as the culprit and once in the expected form: for packItems it
// reads "for packItems. Expected packItems: item_list, item_count".
std::string countMessage(const std::string& keyword, const std::string& expected) {
    return "Error. Wrong number of parameters for " + keyword + ". Expected " + keyword + ": " + expected;
}

// "TARGET_TYPE_NAME, item_list" for a class taking (world, list, name[, radius]).
template <typename Behavior, typename... Extra>
HexBrainLibrary::BehaviorFactory namedListFactory(const std::string& keyword, const std::string& parameters,
                                                  Extra... extra) {
    // The message is a temporary string that lives until the end of this full expression, so its
    // c_str is valid throughout the call. Storing the pointer first and calling pieces on a later
    // line would leave it dangling.
    const std::vector<std::string> values =
        pieces(parameters, 2, countMessage(keyword, "TARGET_TYPE_NAME, item_list").c_str());
    const unsigned long long name = targetName(values[0]);
    const unsigned long long list = itemList(values[1]);
    // The extra arguments are copied into the factory along with the two ids. Target and list swap
    // places between the text and the constructor, and as both are integers, a mix-up would go
    // unnoticed by the compiler.
    return [name, list, extra...](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<Behavior>(world, list, name, extra...);
    };
}

} // namespace

// Passes the default radius as the extra argument, so the constructor gets (world, list, name,
// radius). The radius is not part of the line, and a third piece would be refused by the count
// check.
HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetItemTarget(const std::string& parameters) {
    return namedListFactory<BehaviorSetItemTarget>("setItemTarget", parameters,
                                                   BehaviorSetItemTarget::DEFAULT_DETECTION_RADIUS);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetItemEquipTarget(const std::string& parameters) {
    // No extra argument: the pack is empty and the constructor gets (world, list, name).
    return namedListFactory<BehaviorSetItemEquipTarget>("setItemEquipTarget", parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetItemGrabTarget(const std::string& parameters) {
    // Uses the default radius of BehaviorSetItemTarget, so changing that constant changes
    // setItemTarget and setItemGrabTarget together.
    return namedListFactory<BehaviorSetItemGrabTarget>("setItemGrabTarget", parameters,
                                                       BehaviorSetItemTarget::DEFAULT_DETECTION_RADIUS);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetInventoryItemTarget(const std::string& parameters) {
    return namedListFactory<BehaviorSetInventoryItemTarget>("setInventoryItemTarget", parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadSetItemGrabTargetFromDiet(const std::string& parameters) {
    const std::vector<std::string> values = HexFileLoader::splitString(parameters, ',');
    // The radius is optional here, so the count is checked by hand. No item list is read: besides
    // the target's name, the behaviour is handed just the radius.
    if (values.size() != 1 && values.size() != 2) {
        throw std::runtime_error(
            countMessage("setItemGrabTargetFromDiet", "TARGET_TYPE_NAME, [detection_radius]"));
    }
    const unsigned long long name = targetName(values[0]);
    // Falls back on the default of this behaviour's own class, which can be changed without
    // touching the other item target keywords.
    const int32_t radius =
        values.size() == 2 ? std::stoi(values[1]) : BehaviorSetItemGrabTargetFromDiet::DEFAULT_DIET_RADIUS;
    return [name, radius](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorSetItemGrabTargetFromDiet>(world, name, radius);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGrabItemTarget(const std::string& parameters) {
    return targetNameFactory<BehaviorGrabItem>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadEquipItemTarget(const std::string& parameters) {
    return targetNameFactory<BehaviorEquipItem>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadGrabFromContainer(const std::string& parameters) {
    // The text has the same two parts as the item target keywords, a target name and then an item
    // list, so the same helper builds the factory.
    return namedListFactory<BehaviorGrabFromContainer>("grabFromContainer", parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadStockItemTarget(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2, countMessage("stockItemTarget", "TARGET_TYPE_NAME, CONTAINER_TARGET_TYPE_NAME").c_str());
    // Both parts are target names and end up as the same integer type, so their order is all that
    // tells the item from the container: item first, container second, in the line as in the
    // constructor.
    const unsigned long long item = targetName(values[0]);
    const unsigned long long container = targetName(values[1]);
    return [item, container](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorStockItemTarget>(world, item, container);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseItemTarget(const std::string& parameters) {
    return targetNameFactory<BehaviorUseItemTarget>(parameters);
}

// ---------------------------------------------------------------- action keywords

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseAbility(const std::string& parameters) {
    // The whole text is the ability's name and is not split. useAbilityOnCreature below splits at
    // commas, so a name that contains one can be given here but not there.
    return valueFactory<BehaviorUseAbility>(abilityType(parameters));
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseAbilityOnCreature(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2, countMessage("useAbilityOnCreature", "[ability name], TARGET_TYPE_NAME").c_str());
    // Ability first and target second, in the line as in the constructor; here nothing is swapped,
    // unlike in namedListFactory.
    const unsigned long long ability = abilityType(values[0]);
    const unsigned long long name = targetName(values[1]);
    return [ability, name](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorUseAbilityOnCreature>(world, ability, name);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseRandomAbilities(const std::string& parameters) {
    return integerFactory<BehaviorUseRandomAbilities>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseAbilitiesSmartly(const std::string& parameters) {
    return integerFactory<BehaviorUseAbilitiesSmartly>(parameters);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadToggleAbility(const std::string& parameters) {
    const std::vector<std::string> values = pieces(
        parameters, 2,
        "Error. Wrong number of parameters for toggleAbility. Expected toggleAbility: [ability name], [ability state]");
    const unsigned long long ability = abilityType(values[0]);
    // The state is read as a whole number and handed on unchanged, so a word in its place makes
    // stoi throw and fails the brain.
    const int state = std::stoi(values[1]);
    return [ability, state](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorToggleAbility>(world, ability, state);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseItem(const std::string& parameters) {
    // The text names an item list and not a single item. The cast gives valueFactory the integer
    // type that the factory then stores.
    return valueFactory<BehaviorUseItem>(static_cast<unsigned long long>(itemList(parameters)));
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseTiles(const std::string& parameters) {
    return valueFactory<BehaviorUseTiles>(tileList(parameters));
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadUseItemsOnTiles(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2, countMessage("useItemsOnTiles", "item_list, tile_list").c_str());
    // Both lists are looked up at load, so the factory holds two ids and no lookup is repeated for
    // each creature.
    const unsigned long long items = itemList(values[0]);
    const unsigned long long tiles = tileList(values[1]);
    return [items, tiles](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorUseItemsOnTiles>(world, items, tiles);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadExecuteCityTasks(const std::string& parameters) {
    // No parameter: no distance limit. A text that is no number fails the brain.
    const int maxDistance = parameters.empty() ? -1 : std::stoi(parameters);
    return valueFactory<BehaviorExecuteCityTasks>(maxDistance);
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadExecuteSelfTasks(const std::string&) {
    return plainFactory<BehaviorExecuteSelfTasks>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadManageLoadout(const std::string&) {
    return plainFactory<BehaviorManageLoadout>();
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadPackItems(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2, countMessage("packItems", "item_list, item_count").c_str());
    const unsigned long long items = itemList(values[0]);
    // Required like the list before it. Both values are captured as numbers, so each behaviour
    // made from the line gets the same list and count.
    const int count = std::stoi(values[1]);
    return [items, count](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorPackItems>(world, items, count);
    };
}

HexBrainLibrary::BehaviorFactory HexBrainLibrary::loadCreateHarvestTask(const std::string& parameters) {
    const std::vector<std::string> values =
        pieces(parameters, 2, countMessage("createHarvestTask", "tile_name, ability_name").c_str());
    // One tile by its name, not a tile list as in useItemsOnTiles. The ability behind it is looked
    // up at load as well, so tiles and abilities both have to be loaded before this line is read.
    const unsigned long long tile = HexTileLibrary::getInstance()->getTileId(values[0]);
    const unsigned long long ability = abilityType(values[1]);
    return [tile, ability](HexWorld* world, unsigned long long) -> std::unique_ptr<HexBehavior> {
        return std::make_unique<BehaviorCreateHarvestTask>(world, tile, ability);
    };
}
