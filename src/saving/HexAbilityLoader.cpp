/*
 * Turns ability instances into named text sections keyed by ability id, and builds the instances
 * again from such sections. Both saves go through createAbilityEntry, one from the world's
 * registry and one from what the given creatures carry, and each collects its sections in memory
 * before writing the file once. Loading runs the other way: the type name picks the class,
 * applyState restores what createAbilityEntry wrote for that class, and only then does the world
 * receive the ability. The two functions must therefore agree on keys and formats, kind by kind.
 */
#include "saving/HexAbilityLoader.h"

#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexIdMaker.h"
#include "HexWorld.h"
#include "abilities/ControlCreatureAbility.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/LinkedTeleportAbility.h"
#include "abilities/MultiLevelAbility.h"
#include "abilities/RaiseCreatureAbility.h"
#include "abilities/StartCityAbility.h"
#include "abilities/StepTeleportAbility.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"
#include "saving/CarriedContainerWalk.h"
#include "saving/HexContainerLoader.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <iostream>
#include <set>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Decided by the ability's type alone, so two instances of one type are both left out or both
// written.
bool isImplicit(const HexAbility* ability) {
    return HexAbilityLibrary::getInstance()->isImplicitAbility(ability->getTypeId());
}

// Files hold the library's name for a type, not its number; loading turns the name back into
// whatever number the library then gives it.
std::string typeName(uint64_t typeId) { return HexAbilityLibrary::getInstance()->getAbilityName(typeId); }

// What the library's getAbilityName gives for a type it holds no name for.
const std::string UNNAMED_TYPE = "invalid";

// Applies the saved state of the ability's kind, pair by pair in file order.
void applyState(HexAbility* ability, const HexFileLoader::Entries& entries) {
    using SaveSerializer::stringToUnsigned64;
    // The "type" pair passes through here as well and matches no branch, as does a key that the
    // ability's kind does not know. A key missing from the section leaves that part of the ability
    // as makeAbility set it. Ids are taken as read, without asking whether the creature, city or
    // item exists, since creatures and items are loaded after the abilities.
    for (const auto& [key, value] : entries) {
        const SavedReadPlace::Entry at(key, value);
        if (auto* multi = dynamic_cast<MultiLevelAbility*>(ability)) {
            if (key == "current_ability_id") {
                multi->setCurrentAbilityId(stringToUnsigned64(value));
            } else if (key == "current_ability_type_id") {
                // This is the one multi-level value stored as a name, so it goes through the
                // library instead of the number parser.
                multi->setCurrentAbilityTypeId(HexAbilityLibrary::getInstance()->getAbilityId(value));
            } else if (key == "current_creature_id") {
                multi->setCurrentCreatureId(stringToUnsigned64(value));
            }
        } else if (auto* founder = dynamic_cast<StartCityAbility*>(ability)) {
            if (key == "current_city_id") {
                founder->setCityId(stringToUnsigned64(value));
            }
        } else if (auto* step = dynamic_cast<StepTeleportAbility*>(ability)) {
            if (key == "target_pos") {
                step->setTargetPos(SaveSerializer::stringToCoord(value));
            }
        } else if (auto* linked = dynamic_cast<LinkedTeleportAbility*>(ability)) {
            if (key == "target_item") {
                linked->setTargetItem(stringToUnsigned64(value));
            }
        } else if (auto* control = dynamic_cast<ControlCreatureAbility*>(ability)) {
            if (key == "enslaved_creatures") {
                control->setEnslavedCreatures(SaveSerializer::stringToIdVector(value));
            }
        } else if (auto* raise = dynamic_cast<RaiseCreatureAbility*>(ability)) {
            if (key == "enslaved_creatures") {
                raise->setEnslavedCreatures(SaveSerializer::stringToIdVector(value));
            }
        }
    }
}

} // namespace

HexAbilityLoader::HexAbilityLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexAbilityLoader::createAbilityEntry(const HexAbility* ability) {
    HexFileLoader::Entries entries;
    // The loader requires this key of each section, so it is written for every kind, including
    // those that have no further state.
    entries.emplace_back("type", typeName(ability->getTypeId()));
    if (const auto* multi = dynamic_cast<const MultiLevelAbility*>(ability)) {
        entries.emplace_back("current_creature_id", std::to_string(multi->getCurrentCreatureId()));
        entries.emplace_back("current_ability_id", std::to_string(multi->getCurrentAbilityId()));
        entries.emplace_back("current_ability_type_id", typeName(multi->getCurrentAbilityTypeId()));
    } else if (const auto* founder = dynamic_cast<const StartCityAbility*>(ability)) {
        entries.emplace_back("current_city_id", std::to_string(founder->getCityId()));
    } else if (const auto* step = dynamic_cast<const StepTeleportAbility*>(ability)) {
        // A pad without a target sends nothing; written as a cell it would
        // come back sending arrivals to that cell.
        if (step->isTargetSet()) {
            entries.emplace_back("target_pos", SaveSerializer::coordToString(step->getTargetPos()));
        }
    } else if (const auto* linked = dynamic_cast<const LinkedTeleportAbility*>(ability)) {
        // Written whatever its value, unlike the step target above: a partner id of 0 is saved as
        // 0 and handed back to the ability as 0.
        entries.emplace_back("target_item", std::to_string(linked->getTargetItem()));
    } else if (const auto* control = dynamic_cast<const ControlCreatureAbility*>(ability)) {
        // With no creature held the key is left out, so loading never calls the setter and the
        // list stays as the new ability has it.
        if (!control->getEnslavedCreatures().empty()) {
            entries.emplace_back("enslaved_creatures",
                                 SaveSerializer::idVectorToString(control->getEnslavedCreatures()));
        }
    } else if (const auto* raise = dynamic_cast<const RaiseCreatureAbility*>(ability)) {
        if (!raise->getEnslavedCreatures().empty()) {
            entries.emplace_back("enslaved_creatures", SaveSerializer::idVectorToString(raise->getEnslavedCreatures()));
        }
    }
    return entries;
}

bool HexAbilityLoader::saveAbilitiesToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    // What leaves the world is not written, nor the abilities that go with
    // it: those of destroyed creatures and of items that are not written.
    std::set<uint64_t> leaving;
    for (const auto& [id, creature] : world->getAllCreatures()) {
        if (world->isCreatureLeaving(id)) {
            // Both lists are gathered because an ability may stand in just one of them; the set
            // absorbs those that stand in both.
            leaving.insert(creature->getAbilities().begin(), creature->getAbilities().end());
            leaving.insert(creature->getBaseAbilities().begin(), creature->getBaseAbilities().end());
        }
    }
    for (const auto& [id, ability] : world->getAllAbilities()) {
        if (isImplicit(ability.get()) || leaving.count(id) != 0) {
            continue;
        }
        // An id of 0 means that no item grants the ability. Such an ability has passed the
        // creature test above and is written without further checks.
        if (const uint64_t itemId = world->getItemFromAbility(id); itemId != 0) {
            const HexItem* item = world->getItemThreadSafe(itemId);
            // An item is left out for its own state or for that of the container it lies in. A
            // valid item that is not in a container keeps its abilities, and the container
            // question is not asked for it.
            const bool itemLeaving = item->getProperty(HexItem::VALID) == 0 ||
                                     (item->getLocationType() == HexItem::ON_CONTAINER &&
                                      HexContainerLoader::isLeavingWorld(world, item->getPosContainerId()));
            if (itemLeaving) {
                continue;
            }
        }
        sections[std::to_string(id)] = createAbilityEntry(ability.get());
    }
    return HexFileLoader::saveFileContents(path, sections);
}

// Each id must name a creature the world still holds, as the creature is used straight away. A
// cycle among the containers throws out of the walk before the file is written.
bool HexAbilityLoader::savePlayerAbilitiesToDisk(const std::string& path, const std::set<uint64_t>& creatureIds) {
    HexFileLoader::FileContents sections;
    for (uint64_t creatureId : creatureIds) {
        const HexCreature* creature = world->getCreature(creatureId);
        // The creature's own list is kept whole, implicit abilities included.
        for (uint64_t abilityId : creature->getAbilities()) {
            // Sections are keyed by ability id, so an ability met twice, for instance on a
            // creature and again on an item, is written over itself and appears once in the file.
            sections[std::to_string(abilityId)] = createAbilityEntry(world->getAbility(abilityId));
        }
        // The 32-bit property is widened with its sign to match the 64-bit container ids: -1
        // becomes 18446744073709551615, not 4294967295. A property of 0 stays 0, and the walk then
        // visits nothing.
        saveItemsAbilitiesRecursive(
            static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE))),
            sections);
        saveItemsAbilitiesRecursive(
            static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(HexCreature::STOMACH_ID, EFFECTIVE))),
            sections);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexAbilityLoader::saveItemsAbilitiesRecursive(uint64_t containerId, HexFileLoader::FileContents& sections) {
    // Only items matter here, so the container visitor is left empty. Each call makes a new walk
    // with its own record of visited containers; a container shared by two creatures is walked
    // once for each, which the id-keyed sections make harmless.
    CarriedContainerWalk walk(world, {}, [this, &sections](HexItem* item) {
        for (uint64_t abilityId : item->getAbilities()) {
            const HexAbility* ability = world->getAbility(abilityId);
            if (!isImplicit(ability)) {
                sections[std::to_string(abilityId)] = createAbilityEntry(ability);
            }
        }
    });
    walk.walkContainer(containerId);
}

void HexAbilityLoader::loadAbilitiesFromDisk(const std::string& path) {
    const HexAbilityLibrary* library = HexAbilityLibrary::getInstance();
    // The callback handles one section at a time, so a return inside it skips that section alone.
    // When a later section throws, the abilities of earlier ones are already in the world.
    SavedEntityFile::forEachSection(path, *world, [&](const std::string& name, const HexFileLoader::Entries& entries) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        SavedEntityFile::requireKeys(entries, {"type"});
        uint64_t typeId = 0;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key != "type") {
                continue;
            }
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; the same text further into the name does not count.
            if (value.rfind(HexAbilityLibrary::IMPLICIT_ABILITY_PREFIX, 0) == 0) {
                // Made anew with its item; a saved copy would be a second one.
                typeId = 0;
                break;
            }
            typeId = library->getAbilityId(value);
            // The writer's own word for a type the library cannot name (an
            // item's ability of a type made at run time) is skipped as it
            // always was: the item makes it anew. Any other name that names
            // nothing is damage: dropped, the ability would leave its
            // creature pointing at nothing, and the next save without it.
            if (typeId == 0 && value != UNNAMED_TYPE) {
                throw std::runtime_error("Error: no ability type is named " + value + ".");
            }
        }
        // Zero stands for both kinds of skipped section, the implicit type and the unnamed one.
        // Leaving here also keeps their ids from reaching the id maker.
        if (typeId == 0) {
            return;
        }
        // The ability is made under its saved id, because creature and item files refer to it by
        // that number. Its state is applied while it is still owned here: if a bad value throws,
        // the half-restored ability is destroyed and the world never sees it.
        std::unique_ptr<HexAbility> ability = library->makeAbility(world, typeId, id);
        applyState(ability.get(), entries);
        world->addAbility(std::move(ability));
        // Saved ids and newly made ones share one number range. Without this step an ability made
        // after the load could be given an id that the file has already used.
        HexIdMaker::getInstance()->keepAheadOf(id);
    });
}
