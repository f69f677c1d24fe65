/*
 * Turns the text entries of a task set into task creators through two tables, one from creator
 * kind to maker function and one from condition kind to its key, lookup and factory. For a task
 * entry, loadSingleTask picks the maker, which reads its arguments through helpers that also
 * record each key they ask for. The record is then compared with the keys the entry has, the named
 * conditions are built and appended, and the pool receives the finished creator. Faults travel as
 * exceptions up to loadTasks, which reports the entry and goes on with the next.
 */
#include "tasks/HexCityTaskLoader.h"

#include "HexDefinitionLibrary.h"
#include "HexDefinitionMessages.h"
#include "HexStringLibrary.h"
#include "abilities/HexAbilityLibrary.h"
#include "crafting/HexCraftingLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "tasks/HexCityTaskLibrary.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTaskConditionMaker.h"
#include "tasks/city_tasks/CraftItems.h"
#include "tasks/city_tasks/DefendCitizens.h"
#include "tasks/city_tasks/DefendItems.h"
#include "tasks/city_tasks/ExtractFromItems.h"
#include "tasks/city_tasks/FeedCreatures.h"
#include "tasks/city_tasks/HuntCreatures.h"
#include "tasks/city_tasks/ManageChests.h"
#include "tasks/city_tasks/ManageFarmPlots.h"
#include "tasks/city_tasks/ManageFurniture.h"
#include "tasks/city_tasks/ManageRoomFurniture.h"
#include "tasks/city_tasks/NestContainers.h"
#include "tasks/city_tasks/PlantSeeds.h"
#include "tasks/city_tasks/StockListCrawler.h"
#include "tasks/city_tasks/TaskCreator.h"
#include "tasks/city_tasks/UseAbilityOnCreatures.h"
#include "tasks/city_tasks/UseTiles.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using KeyMap = HexCityTaskLoader::KeyMap;
using Context = HexCityTaskLoader::CreatorContext;

// ---------------------------------------------------------------- key reading

std::string read(const Context& c, const std::string& key) {
    // The key is recorded even when the entry lacks it. The set therefore ends up holding the
    // whole vocabulary of the kind, optional keys included.
    if (c.readKeys != nullptr) c.readKeys->insert(key);
    return HexCityTaskLoader::multiMapRead(c.keys, key);
}
// Every value of a key that may be given more than once, in file order.
std::vector<std::string> readAll(const Context& c, const std::string& key) {
    if (c.readKeys != nullptr) c.readKeys->insert(key);
    std::vector<std::string> values;
    // A key that is absent gives an empty range and so an empty vector, not an error.
    auto [first, last] = c.keys.equal_range(key);
    for (auto it = first; it != last; ++it) values.push_back(it->second);
    return values;
}
// A key of the entry that nothing read names no property of its kind.
void requireKnownKeys(const KeyMap& keys, const std::set<std::string>& known) {
    // For creators the known set is filled by running the maker, so this check can only come
    // afterwards. An entry with "item" and "itme" passes the first, then throws on "itme"; only
    // the first unknown key in key order is named.
    for (const auto& [key, value] : keys) {
        if (known.count(key) == 0) {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
}

// This and the lookups below treat a missing key like an empty name. They do not throw for it
// themselves, so a maker that cannot work with id 0 has to test for it.
uint64_t itemId(const Context& c, const std::string& key) {
    return HexItemLibrary::getInstance()->getItemId(read(c, key));
}
uint64_t itemListId(const Context& c, const std::string& key) {
    return HexItemListLibrary::getInstance()->getItemListId(read(c, key));
}
uint64_t creatureListId(const Context& c, const std::string& key) {
    return HexCreatureListLibrary::getInstance()->getCreatureListId(read(c, key));
}
uint64_t craftingId(const Context& c, const std::string& key) {
    return HexCraftingLibrary::getInstance()->getCraftingId(read(c, key));
}
uint64_t abilityId(const Context& c, const std::string& key) {
    return HexAbilityLibrary::getInstance()->getAbilityId(read(c, key));
}
uint64_t tileListId(const Context& c, const std::string& key) {
    return HexTileListLibrary::getInstance()->getTileListId(read(c, key));
}
uint64_t tileId(const Context& c, const std::string& key) {
    return HexTileLibrary::getInstance()->getTileId(read(c, key));
}
// Unlike the lookups above, this interns the text, so an unfamiliar name gets a new id. Equal
// texts give equal ids, which is how separate entries can refer to the same name.
uint64_t stringId(const Context& c, const std::string& key) {
    return HexStringLibrary::getInstance()->addString(read(c, key));
}
// Only the exact text "true" sets a flag.
bool flag(const Context& c, const std::string& key) { return read(c, key) == "true"; }
// Base 10, leading blanks skipped, what follows the digits ignored; an empty,
// missing or non-numeric value, or one out of range, throws "stoi".
int32_t number(const std::string& text) { return std::stoi(text, nullptr, 10); }
// There is no fallback here, which makes the key mandatory: a missing one reads as empty text and
// std::stoi throws.
int32_t number(const Context& c, const std::string& key) { return number(read(c, key)); }
// The default applies only to an empty or missing value.
int32_t number(const Context& c, const std::string& key, int32_t fallback) {
    // With a fallback of 10, a missing key gives 10, "0" gives 0 and "abc" throws instead of
    // falling back.
    const std::string text = read(c, key);
    return text.empty() ? fallback : number(text);
}

// ---------------------------------------------------------------- creator makers

std::unique_ptr<TaskCreator> makeCraftItems(const Context& c) {
    // The makers read into locals because C++ leaves the evaluation order of call arguments open.
    // Named steps fix which key is read first, and so which fault is reported when there are
    // several.
    const uint64_t item = itemId(c, "item");
    const uint64_t craft = craftingId(c, "craft");
    const uint64_t taskClass = stringId(c, "task_class");
    const bool selfCraft = flag(c, "self_craft");
    const int32_t maxQueue = number(c, "max_task_queue_size", 10);
    return std::make_unique<CraftItems>(item, craft, selfCraft, taskClass, maxQueue, c.world, c.cityId,
                                        c.cityTaskManager);
}

// The same pattern as makeCraftItems, but no queue limit is read, so a max_task_queue_size key in
// such an entry is rejected as unknown.
std::unique_ptr<TaskCreator> makeExtractFromItems(const Context& c) {
    const uint64_t list = itemListId(c, "item_list");
    const uint64_t ability = abilityId(c, "ability");
    const uint64_t taskClass = stringId(c, "task_class");
    const bool furniture = flag(c, "furniture");
    return std::make_unique<ExtractFromItems>(list, ability, furniture, taskClass, c.world, c.cityId,
                                              c.cityTaskManager);
}

// Without max_task_queue_size a stock creator's open jobs are not bounded.
std::unique_ptr<TaskCreator> makeStockCreator(const Context& c, uint64_t list) {
    const uint64_t taskClass = stringId(c, "task_class");
    const bool furniture = flag(c, "furniture");
    const int32_t maxQueue = number(c, "max_task_queue_size", 0);
    auto creator =
        std::make_unique<StockListCrawler>(list, furniture, taskClass, c.world, c.cityId, c.cityTaskManager);
    // The limit is not a constructor argument, so it is set here, before the creator can reach the
    // pool.
    creator->setMaxOpenJobs(maxQueue);
    return creator;
}

std::unique_ptr<TaskCreator> makeStockList(const Context& c) {
    // The list key is read while the argument is evaluated, before the keys that both stock kinds
    // share.
    return makeStockCreator(c, itemListId(c, "item_list"));
}

// One item type stocked like a list: each filling registers a list of its own.
std::unique_ptr<TaskCreator> makeStockItem(const Context& c) {
    // Wrapping the single id in a list lets both stock kinds use one creator class. Reading "item"
    // through the same context keeps that key known, while "item_list" stays unknown for this
    // kind.
    return makeStockCreator(c, HexItemListLibrary::getInstance()->addItemList({itemId(c, "item")}));
}

std::unique_ptr<TaskCreator> makeUseTiles(const Context& c) {
    const uint64_t tiles = tileListId(c, "tile_list");
    const uint64_t topTiles = tileListId(c, "top_tile_list");
    const uint64_t ability = abilityId(c, "ability");
    const uint64_t taskClass = stringId(c, "task_class");
    const int32_t maxQueue = number(c, "max_task_queue_size", 10);
    // Zero means a missing ability as well as a name the library does not know, so a misspelt
    // ability also ends up in this check.
    if (ability == 0) {
        // Without an ability every tile of the list is worked by hand.
        HexTileLibrary* tileLibrary = HexTileLibrary::getInstance();
        for (uint64_t tileType : HexTileListLibrary::getInstance()->getTileList(tiles)) {
            // One tile that cannot be looted rejects the entry as a whole, before a creator has
            // been built.
            if (!tileLibrary->isTileLootable(tileType)) {
                throw std::runtime_error("Error: tile " + tileLibrary->getTileName(tileType) +
                                         " is not lootable by hand and needs an ability.");
            }
        }
    }
    auto creator = std::make_unique<UseTiles>(tiles, topTiles, ability, taskClass, maxQueue, c.world, c.cityId,
                                              c.cityTaskManager);
    // Both keys may be repeated or left out. Room types go on as text, while plot types are
    // interned first so that they can be matched by id.
    for (const std::string& roomType : readAll(c, "room_type")) creator->addRoomType(roomType);
    for (const std::string& plotType : readAll(c, "farm_plot_type")) {
        creator->addFarmPlotType(HexStringLibrary::getInstance()->addString(plotType));
    }
    return creator;
}

// The task class is the one key this kind reads; besides it, only "type" and "condition" pass the
// key check.
std::unique_ptr<TaskCreator> makeDefendCitizens(const Context& c) {
    return std::make_unique<DefendCitizens>(stringId(c, "task_class"), c.world, c.cityId, c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeDefendItems(const Context& c) {
    return std::make_unique<DefendItems>(stringId(c, "task_class"), c.world, c.cityId, c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeFeedCreatures(const Context& c) {
    // The text is tested against both accepted words first, so the choice below can treat whatever
    // is not "citizens" as "wild". A missing key fails here too, with nothing after the colon in
    // the message.
    const std::string targetText = read(c, "targets");
    if (targetText != "citizens" && targetText != "wild") {
        throw std::runtime_error("Error: FeedCreatures task has invalid targets: " + targetText);
    }
    const FeedCreatures::FeedTargets targets =
        targetText == "citizens" ? FeedCreatures::CITIZENS : FeedCreatures::WILD;
    const uint64_t creatures = creatureListId(c, "creature_list");
    const uint64_t food = itemListId(c, "item_list");
    const uint64_t taskClass = stringId(c, "task_class");
    // The fallback is 2 here, against 10 for CraftItems and UseTiles, so leaving the key out means
    // different limits for different kinds.
    const int32_t maxQueue = number(c, "max_task_queue_size", 2);
    const int32_t foodAmount = number(c, "food_amount", 1);
    return std::make_unique<FeedCreatures>(targets, creatures, food, foodAmount, taskClass, maxQueue, c.world,
                                           c.cityId, c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeHuntCreatures(const Context& c) {
    const uint64_t creatures = creatureListId(c, "creature_list");
    // An id of 0 is handed on without a test, unlike in makeUseAbilityOnCreatures, so an entry
    // without an ability still loads.
    const uint64_t ability = abilityId(c, "ability");
    const uint64_t taskClass = stringId(c, "task_class");
    // A missing key, "True" or "1" all leave this false.
    const bool onlyInCity = flag(c, "only_in_city");
    return std::make_unique<HuntCreatures>(creatures, ability, taskClass, onlyInCity, c.world, c.cityId,
                                           c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeUseAbilityOnCreatures(const Context& c) {
    const uint64_t creatures = creatureListId(c, "creature_list");
    // The name is kept as text for the error message, since the id alone would be 0 there. Reading
    // the key twice is harmless because the record of read keys is a set.
    const std::string abilityText = read(c, "ability");
    const uint64_t ability = abilityId(c, "ability");
    const uint64_t taskClass = stringId(c, "task_class");
    // The text is read here but parsed only after the ability check. An entry with both an unknown
    // ability and a queue size of "abc" therefore reports the ability.
    const std::string queueText = read(c, "max_task_queue_size");
    if (ability == 0) {
        throw std::runtime_error("Error: UseAbilityOnCreatures task has an invalid ability: " + abilityText);
    }
    const int32_t maxQueue = queueText.empty() ? 2 : number(queueText);
    return std::make_unique<UseAbilityOnCreatures>(creatures, ability, taskClass, maxQueue, c.world, c.cityId,
                                                   c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeManageChests(const Context& c) {
    // An unknown list name arrives in the creator as id 0; nothing here rejects it.
    const uint64_t list = itemListId(c, "item_list");
    const uint64_t taskClass = stringId(c, "task_class");
    return std::make_unique<ManageChests>(list, taskClass, c.world, c.cityId, c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeManageFurniture(const Context& c) {
    // This kind works on one item type, so it reads "item"; an "item_list" key would fail the key
    // check.
    const uint64_t item = itemId(c, "item");
    const uint64_t taskClass = stringId(c, "task_class");
    return std::make_unique<ManageFurniture>(item, taskClass, c.world, c.cityId, c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeManageRoomFurniture(const Context& c) {
    return std::make_unique<ManageRoomFurniture>(stringId(c, "task_class"), c.world, c.cityId, c.cityTaskManager);
}

// Declares a kind of farm plot; it makes no tasks, so it needs no pool.
std::unique_ptr<TaskCreator> makeManageFarmPlots(const Context& c) {
    const uint64_t plotType = stringId(c, "plot_type");
    const uint64_t tiles = tileListId(c, "tile_list");
    // Both limits are mandatory, because the overload without a fallback throws on a missing
    // value.
    const int32_t maxArea = number(c, "max_area");
    const int32_t maxDistance = number(c, "max_distance");
    return std::make_unique<ManageFarmPlots>(plotType, tiles, maxArea, maxDistance, c.world, c.cityId);
}

std::unique_ptr<TaskCreator> makePlantSeeds(const Context& c) {
    const uint64_t seeds = itemListId(c, "item_list");
    const uint64_t taskClass = stringId(c, "task_class");
    const uint64_t tileType = tileId(c, "tile_type");
    // Interned like the plot_type of ManageFarmPlots and the farm_plot_type of UseTiles, so the
    // same spelling gives the same id in all three. A different spelling is not reported; it
    // simply becomes another id.
    const uint64_t plotType = stringId(c, "plot_type");
    return std::make_unique<PlantSeeds>(seeds, tileType, plotType, taskClass, c.world, c.cityId, c.cityTaskManager);
}

std::unique_ptr<TaskCreator> makeNestContainers(const Context& c) {
    // The list is looked up before the task class is interned, in the order the constructor takes
    // them.
    const uint64_t list = itemListId(c, "item_list");
    const uint64_t taskClass = stringId(c, "task_class");
    return std::make_unique<NestContainers>(list, taskClass, c.world, c.cityId, c.cityTaskManager);
}

using CreatorMaker = std::unique_ptr<TaskCreator> (*)(const Context&);

// Every creator kind a task entry may name, with its maker.
const std::map<std::string, CreatorMaker>& creatorMakers() {
    // Built on the first call and shared afterwards. isCreatorKind and loadSingleTask both consult
    // this table, so a new line makes a kind recognised and buildable at once. Its name must not
    // also be a condition kind, because loadSingleTask tests for those first and would pass over
    // the entry.
    static const std::map<std::string, CreatorMaker> makers = {
        {"CraftItems", &makeCraftItems},
        {"ExtractFromItems", &makeExtractFromItems},
        {"StockList", &makeStockList},
        {"StockItem", &makeStockItem},
        {"UseTiles", &makeUseTiles},
        {"DefendCitizens", &makeDefendCitizens},
        {"DefendItems", &makeDefendItems},
        {"FeedCreatures", &makeFeedCreatures},
        {"HuntCreatures", &makeHuntCreatures},
        {"UseAbilityOnCreatures", &makeUseAbilityOnCreatures},
        {"ManageChests", &makeManageChests},
        {"ManageFurniture", &makeManageFurniture},
        {"ManageRoomFurniture", &makeManageRoomFurniture},
        {"ManageFarmPlots", &makeManageFarmPlots},
        {"PlantSeeds", &makePlantSeeds},
        {"NestContainers", &makeNestContainers},
    };
    return makers;
}

// ---------------------------------------------------------------- condition kinds

using ConditionMaker = HexTaskConditionMaker::Condition (*)(uint64_t, int32_t, uint64_t, HexWorld*);

// One row of the condition table. It lets loadCondition handle all kinds with the same code: it
// collects the values under key, turns each into an id with lookUp and passes that id to make.
struct ConditionKind {
    const char* key;                        // the repeatable key naming what is counted
    uint64_t (*lookUp)(const std::string&); // its name to an id; 0 when unknown
    // Called with the looked-up id, the amount, the city id and the world, in that order.
    ConditionMaker make;
};

// These wrappers exist because the table holds plain function pointers, while the library lookups
// are member functions called on an instance.
uint64_t lookUpItem(const std::string& name) { return HexItemLibrary::getInstance()->getItemId(name); }
uint64_t lookUpItemList(const std::string& name) { return HexItemListLibrary::getInstance()->getItemListId(name); }
uint64_t lookUpCreatureList(const std::string& name) {
    return HexCreatureListLibrary::getInstance()->getCreatureListId(name);
}

const std::map<std::string, ConditionKind>& conditionKinds() {
    // The key, the lookup and the factory of a row belong together. Pairing "item" with the list
    // lookup would still compile, since all ids are uint64_t, but would look names up in the wrong
    // library.
    static const std::map<std::string, ConditionKind> kinds = {
        {"StockLessThanItem", {"item", &lookUpItem, &HexTaskConditionMaker::makeStockLessThanItemCondition}},
        {"StockMoreThanItem", {"item", &lookUpItem, &HexTaskConditionMaker::makeStockMoreThanItemCondition}},
        {"StockLessThanList",
         {"item_list", &lookUpItemList, &HexTaskConditionMaker::makeStockLessThanListCondition}},
        {"StockMoreThanList",
         {"item_list", &lookUpItemList, &HexTaskConditionMaker::makeStockMoreThanListCondition}},
        {"FurnitureLessThan", {"item", &lookUpItem, &HexTaskConditionMaker::makeFurnitureLessThanCondition}},
        {"CreatureCountLessThan",
         {"creature_list", &lookUpCreatureList, &HexTaskConditionMaker::makeCreatureCountLessThanCondition}},
        {"CreatureCountMoreThan",
         {"creature_list", &lookUpCreatureList, &HexTaskConditionMaker::makeCreatureCountMoreThanCondition}},
    };
    return kinds;
}

} // namespace

// The entries are taken by value and moved into the member, so a caller passing a stored set pays
// for one copy and keeps its own untouched.
HexCityTaskLoader::HexCityTaskLoader(HexCityTaskManager* cityTaskManager, uint64_t taskSetId, uint64_t cityId,
                                     HexWorld* world, TaskSet entries)
    : cityTaskManager(cityTaskManager), taskSetId(taskSetId), cityId(cityId), world(world),
      entries(std::move(entries)) {}

HexCityTaskLoader::~HexCityTaskLoader() = default;

bool HexCityTaskLoader::isCreatorKind(const std::string& type) { return creatorMakers().count(type) != 0; }

bool HexCityTaskLoader::isConditionKind(const std::string& type) { return conditionKinds().count(type) != 0; }

// A missing key and an empty value look the same in the result. Callers that must tell them apart
// test keys.count first, as is done for "type".
std::string HexCityTaskLoader::multiMapRead(const KeyMap& keys, const std::string& key) {
    auto found = keys.find(key); // the first of equal keys: they keep their insertion order
    return found != keys.end() ? found->second : std::string();
}

HexCityTaskLoader::KeyMap HexCityTaskLoader::toKeyMap(const HexFileLoader::Entries& pairs) {
    KeyMap keys;
    // A multimap inserts an equal key after those already there, so "condition" given as A and
    // then B is read back as A, B.
    for (const auto& [key, value] : pairs) keys.emplace(key, value);
    return keys;
}

void HexCityTaskLoader::loadTasks() {
    for (const auto& [name, pairs] : entries) {
        // The try block sits inside the loop so that one faulty entry costs only itself.
        try {
            loadSingleTask(name);
        } catch (const std::exception& error) {
            HexDefinitionLibrary::reportSkippedEntry(
                "HexCityTaskLibrary", file, name,
                HexDefinitionMessages::withReason("Error. Failed to parse city task " + name, error.what()));
        } catch (...) {
            // Something thrown that is not a std::exception carries no text to add, so the line
            // names just the entry.
            HexDefinitionLibrary::reportSkippedEntry("HexCityTaskLibrary", file, name,
                                                     "Error. Failed to parse city task " + name);
        }
    }
}

void HexCityTaskLoader::loadSingleTask(const std::string& entryName) {
    // The name must be one of this set's entries; at throws std::out_of_range otherwise.
    const KeyMap keys = toKeyMap(entries.at(entryName));
    // The test is for the key, not its value: an entry with an empty "type" goes on and fails
    // below as an unknown type.
    if (keys.count("type") == 0) {
        // The entry that names the set carries no task.
        if (HexCityTaskLibrary::namedSet(entryName) == HexStringLibrary::getInstance()->getString(taskSetId)) {
            return;
        }
        throw std::runtime_error("Error. No type provided.");
    }
    const std::string type = multiMapRead(keys, "type");
    // Conditions are built on demand by loadCondition, so a fault inside a condition entry shows
    // up under each task entry that names it, and not at all when none does.
    if (isConditionKind(type)) {
        return;
    }
    auto maker = creatorMakers().find(type);
    if (maker == creatorMakers().end()) {
        throw std::runtime_error("Error. Unknown type " + type + ".");
    }
    // The loader reads these two keys itself, so no maker records them; without them here the key
    // check would reject every task entry.
    std::set<std::string> readKeys = {"type", "condition"};
    std::unique_ptr<TaskCreator> creator =
        maker->second(CreatorContext{keys, world, cityId, cityTaskManager, &readKeys});
    // A failing condition, or a key of no meaning to the kind, destroys the
    // creator here, with its subscriptions.
    requireKnownKeys(keys, readKeys);
    // The conditions are attached before the pool sees the creator, so it is never handed one that
    // lacks part of its conditions.
    loadTaskConditions(*creator, keys);
    // Ownership passes to the pool in the last step, after everything in this method that can
    // reject the entry.
    cityTaskManager->addTaskCreator(std::move(creator));
}

// Builds a fresh condition on each call, so two tasks that name the same entry do not share one. A
// repeated key makes alternatives: two "item" values with an amount of 10 give two comparisons,
// each against 10 and not against their sum, and the condition holds as soon as one of them does.
HexCityTaskLoader::Condition HexCityTaskLoader::loadCondition(const std::string& entryName) {
    auto entry = entries.find(entryName);
    const KeyMap keys = entry != entries.end() ? toKeyMap(entry->second) : KeyMap();
    // An entry that does not exist and one without a type get the same message, since a missing
    // entry is treated as an empty key map.
    if (keys.count("type") == 0) {
        throw std::runtime_error("Error. Condition " + entryName + " not found.");
    }
    const std::string type = multiMapRead(keys, "type");
    auto kind = conditionKinds().find(type);
    if (kind == conditionKinds().end()) {
        throw std::runtime_error("Error. Unknown condition type " + type + ".");
    }
    // Each kind accepts only its own counting key, so "item_list" in a FurnitureLessThan entry is
    // reported as an unknown property.
    requireKnownKeys(keys, {"type", "amount", kind->second.key});
    // The amount is mandatory and must start with a number. If it is given twice, the first value
    // counts.
    const int32_t amount = number(multiMapRead(keys, "amount"));
    std::vector<Condition> comparisons;
    auto [first, last] = keys.equal_range(kind->second.key);
    for (auto it = first; it != last; ++it) {
        comparisons.push_back(kind->second.make(kind->second.lookUp(it->second), amount, cityId, world));
    }
    // A single comparison is returned as it is, which spares a wrapper and a loop on every
    // evaluation.
    if (comparisons.size() == 1) {
        return std::move(comparisons.front());
    }
    // Any of them, in file order; none at all never holds.
    return [comparisons = std::move(comparisons)] {
        // The lambda owns the comparisons, so it stays usable after this loader is gone. Each call
        // evaluates them anew and stops at the first that holds.
        for (const Condition& comparison : comparisons) {
            if (comparison()) return true;
        }
        return false;
    };
}

// Each "condition" key adds one element of its own. The alternatives within a condition entry are
// already folded into that element, so separate keys are not merged with one another here.
void HexCityTaskLoader::loadTaskConditions(TaskCreator& creator, const KeyMap& keys) {
    auto [first, last] = keys.equal_range("condition");
    // When a later name fails, the earlier conditions are already attached; loadSingleTask then
    // discards the whole creator, so the partial list is never used.
    for (auto it = first; it != last; ++it) creator.conditions.push_back(loadCondition(it->second));
}
