// The creature views of the debug web server: everything about one creature,
// what it will train at its next level, its brain and its task log.
#include "webserver/HexWebServer.h"

#include "HexDebugManager.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/HexBehavior.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/behaviors/BehaviorSubBrain.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/HexCityInhabitantTracker.h"
#include "combat/DiceRollContext.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexExperienceStatTracker.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/HexEvent.h"
#include "graphics/SpriteManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "kinds/ManaColor.h"
#include "random/HexDiceRollManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the JSON answers for the pages about a single creature. The info view gathers the
// creature's properties, containers, abilities and effects into lists named "01_" to "06_"; the
// training view shows the experience tracker's counters and ranking; the brain view flattens a
// tree of brains into one list. The helpers append to a JsonData passed by reference, so the order
// of the calls is the order of the rows. The info view links to the other two instead of embedding
// them. Optional managers are tested before use, and a missing one leaves out or blanks only the
// part that depends on it.
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
// The two property sets are read side by side below: the effective values are what most rows show,
// and the base values serve for comparison.
constexpr auto BASE = HexCreature::BASE_PROPERTIES;

std::string creatureInfoPage(uint64_t creatureId) {
    return "creature_info.html?creature_id=" + std::to_string(creatureId);
}

// The type is pasted into the query string as it stands, without escaping, so callers pass plain
// names such as "creature_brain".
std::string showInfoPage(const char* type, uint64_t creatureId) {
    return std::string("show_info.html?type=") + type + "&creature_id=" + std::to_string(creatureId);
}

// Appends a numbered label-value row to the list.
void addInfoRow(JsonData& data, const std::string& list, const std::string& label, const std::string& value) {
    // Creates the list on first use. The row number is the list's size before the push, so rows
    // count up from 0 in call order: the first row added is 0, the next 1.
    std::vector<JsonRecord>& rows = data[list];
    rows.push_back({{"00_", std::to_string(rows.size())}, {"01_property", label}, {"02_value", value}});
}

std::string spriteText(uint64_t spriteId) {
    // The id is printed along with the name and the loaded state, so a sprite that was not loaded
    // can still be identified from its row.
    const SpriteManager* sprites = SpriteManager::getInstance();
    return std::to_string(spriteId) + " " + sprites->getImageName(spriteId) + " (" +
           (sprites->hasSprite(spriteId) ? "loaded" : "NOT LOADED") + ")";
}

// Values outside 1 to 4, including 0 and negative ones, read as "NO_ATTACK".
std::string attackTypeName(int32_t attackType) {
    switch (attackType) {
    case 1: return "MEELE";
    case 2: return "RANGED";
    case 3: return "BOOMERANG";
    case 4: return "TERRAIN_ABILITY";
    default: return "NO_ATTACK";
    }
}

// A value that matches none of the slot constants gives "INVALID_SLOT", so the table still gets
// its row.
std::string slotTypeName(uint32_t slotType) {
    switch (slotType) {
    case HexContainer::FEET_SLOT: return "FEET_SLOT";
    case HexContainer::LEGS_SLOT: return "LEGS_SLOT";
    case HexContainer::TORSO_SLOT: return "TORSO_SLOT";
    case HexContainer::HEAD_SLOT: return "HEAD_SLOT";
    case HexContainer::HAND_SLOT: return "HAND_SLOT";
    case HexContainer::ACCESSORY_SLOT: return "ACCESSORY_SLOT";
    case HexContainer::GENERIC_SLOT: return "GENERIC_SLOT";
    default: return "INVALID_SLOT";
    }
}

// The creature's roll under the id with the dice bonuses that apply to the
// roll, as "<dice> (<expected value>)". An id without a roll gives the empty roll.
std::string rollText(const HexWorld* world, const HexCreature* creature, HexCreature::Property rollProperty,
                     const DiceRollContext& context) {
    // The cast through uint32_t keeps the id within 32 bits. Going straight from int32_t to
    // uint64_t would extend the sign: a property of -2 has to become 4294967294, not a number
    // close to 2^64.
    const auto rollId = static_cast<uint64_t>(static_cast<uint32_t>(creature->getProperty(rollProperty, EFFECTIVE)));
    // A world without a dice roll manager gives the default-constructed roll, so the row is still
    // written.
    const HexDiceRoll roll = world->getDiceRollManager()
                                 ? world->getDiceRollManager()->getRollWithBonuses(creature, rollId, context)
                                 : HexDiceRoll();
    return roll.serialize() + " (" + std::to_string(roll.expectedValue()) + ")";
}

// The experience at which a level begins: 30 * (L + L^2), truncated.
int32_t experienceFromLevel(int32_t level) {
    // The formula is worked out in double, so the square cannot overflow an int32_t on the way.
    // Level 1 gives 60, level 2 gives 180 and level 3 gives 360. The result fits the return type
    // up to level 8460.
    const double l = static_cast<double>(level);
    return static_cast<int32_t>(30.0 * (l + l * l));
}

// Appends a record per behaviour of the brain, in ascending behaviour id,
// each followed at once by those of the sub-brain it runs (depth first);
// index numbers the records across the whole list.
void addBrainData(const HexCreatureBrain* brain, unsigned long long parentId, int32_t& index, JsonData& data) {
    // The scores decide which behaviours are listed and in what order; this map only supplies the
    // objects behind the ids.
    const auto& behaviors = brain->getAllBehaviors();
    const unsigned long long current = brain->getCurrentBehaviorId();
    for (const auto& [behaviorId, score] : brain->getAllBehaviorScores()) {
        const auto found = behaviors.find(behaviorId);
        // A score without a behaviour object is passed over. It uses up no index, because the
        // index moves on only after a record is written.
        if (found == behaviors.end()) {
            continue;
        }
        const HexBehavior* behavior = found->second.get();
        std::string active;
        // The stopped test comes before the comparison with the current id, so a stopped brain
        // never shows a "yes". At the top level all of its rows read "brain stopped"; in a
        // sub-brain they stay blank.
        if (brain->isStopped()) {
            // Only the creature's own brain says it is stopped.
            active = parentId == 0 ? "brain stopped" : "";
        } else if (behaviorId == current) {
            active = "yes";
        }
        const std::string name = behavior->getName();
        // A parent id of 0 means the creature's own brain and is written as an empty text; any
        // other value is the id of the behaviour that owns the sub-brain.
        data["brain_state"].push_back({{"b_index", std::to_string(index)},
                                       {"behavior_id", std::to_string(behaviorId)},
                                       {"score", std::to_string(score)},
                                       {"parent", parentId == 0 ? std::string() : std::to_string(parentId)},
                                       {"active", active},
                                       {"name", name},
                                       {"detail", behavior->getDebugDetail()}});
        // Must happen before the recursion, so that the first inner record takes the next number.
        // If behaviour 3 runs a sub-brain with behaviours 1 and 2 and is followed by behaviour 8,
        // the order 3, 1, 2, 8 gets the indexes 0, 1, 2, 3.
        ++index;
        // 16 is the length of "BehaviorSubBrain", so this tests a prefix and the name may go on
        // after it. The dynamic_cast then confirms the class. Both must hold: a behaviour named
        // otherwise is listed without its inner records, whatever its class.
        if (name.size() >= 16 && name.compare(0, 16, "BehaviorSubBrain") == 0) {
            if (const auto* owner = dynamic_cast<const BehaviorSubBrain*>(behavior)) {
                if (const HexCreatureBrain* inner = owner->getSubBrain()) {
                    // The owner's id becomes the parent of the inner records, while the index is
                    // passed by reference and simply runs on.
                    addBrainData(inner, behaviorId, index, data);
                }
            }
        }
    }
}

} // namespace

// Appends one record per slot of the container to the list; returns the
// container's slot count. An unknown container has no slots: no list.
int32_t addContainerInfo(HexWorld* world, uint64_t containerId, const std::string& listName, int32_t activeSlot,
                         JsonData& data) {
    HexContainerManager* containers = world->getContainerManager();
    if (!containers) {
        return 0;
    }
    const HexContainer* container = containers->getContainer(containerId);
    const int32_t slots = container->getNumSlots();
    for (int32_t slot = 0; slot < slots; ++slot) {
        // All columns are set up front, so an empty slot yields a record with the same keys as a
        // filled one. Slots count from 0, so an activeSlot of -1 marks none of them.
        JsonRecord record{{"01_slot", std::to_string(slot)},
                          {"02_slot_type", slotTypeName(container->getSlotType(slot))},
                          {"03_item", ""},
                          {"04_item_id", ""},
                          {"05_stack", ""},
                          {"06_active_weapon", slot == activeSlot ? "yes" : ""}};
        // Id 0 is an empty slot, whose item columns keep their empty texts.
        if (const uint64_t itemId = container->getItemOnSlot(slot)) {
            const HexItem* item = world->getItem(itemId);
            record["03_item"] = HexItemLibrary::getInstance()->getItemName(
                static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE))));
            record["04_item_id"] = std::to_string(itemId);
            // Written as current over maximum: 5 items in a stack that can take 20 give "5/20".
            record["05_stack"] = std::to_string(item->getProperty(HexItem::CURRENT_STACK_SIZE)) + "/" +
                                 std::to_string(item->getProperty(HexItem::MAX_STACK_SIZE));
        }
        // The record is moved into the list and must not be read after this line.
        data[listName].push_back(std::move(record));
    }
    return slots;
}

// Appends the "02_stats" record of one regenerating resource.
void addCreatureStatInfo(const HexCreature* creature, const std::string& label, HexCreature::Property property,
                         JsonData& data) {
    // The caller names only the CURRENT_ property; this lookup supplies the maximum, blocked,
    // regeneration and full-time properties that belong to the same resource.
    const HexCreature::TickingProperties& group = HexCreature::getTickingProperties(property);
    const auto value = [&](HexCreature::Property p) { return std::to_string(creature->getProperty(p, EFFECTIVE)); };
    data["02_stats"].push_back({{"01_stat", label},
                                {"02_current", value(group.current)},
                                {"03_max", value(group.max)},
                                {"04_blocked", value(group.blocked)},
                                {"05_regen", value(group.regen)},
                                {"06_full_regen_time", value(group.fullTime)}});
}

// Collects the whole creature page in one pass. Some rows of "01_info" are conditional (city,
// room, move target), so the numbers of the rows after them shift from creature to creature: find
// a row by its label, not by its number.
std::string HexWebServer::getCreatureInfoJson(uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    const auto property = [&](HexCreature::Property p) { return creature->getProperty(p, EFFECTIVE); };
    const auto number = [&](HexCreature::Property p) { return std::to_string(property(p)); };
    // The id is taken from the creature object, and the lookups and links below use it in place of
    // the requested one.
    const uint64_t id = creature->getId();
    JsonData data;
    const std::string info = "01_info";

    addInfoRow(data, info, "id", std::to_string(id));
    addInfoRow(data, info, "name",
               HexStringLibrary::getInstance()->getString(
                   static_cast<uint64_t>(static_cast<uint32_t>(property(HexCreature::NAME)))));
    addInfoRow(data, info, "type",
               HexCreatureLibrary::getInstance()->getCreatureName(
                   static_cast<uint64_t>(static_cast<uint32_t>(property(HexCreature::TYPE)))));
    addInfoRow(data, info, "alive", property(HexCreature::ALIVE) != 0 ? "yes" : "no");
    addInfoRow(data, info, "level", number(HexCreature::LEVEL));
    addInfoRow(data, info, "experience", number(HexCreature::EXPERIENCE));
    // The inhabitant tracker holds the one city and room a creature belongs to.
    if (const HexCityInhabitantTracker* inhabitants = world->getCityInhabitantTracker()) {
        // City id 0 means the creature belongs to no city. The room is asked for only inside this
        // branch, because the room link needs both ids.
        if (const uint64_t cityId = inhabitants->getCreatureCity(id)) {
            const std::string city = std::to_string(cityId);
            addInfoRow(data, info, "city", makeLink("city.html?city_id=" + city, city));
            if (const uint64_t roomId = inhabitants->getCreatureRoom(id)) {
                const std::string room = std::to_string(roomId);
                addInfoRow(data, info, "room", makeLink("room.html?city_id=" + city + "&room_id=" + room, room));
            }
        }
    }
    // The job row is written in any case; without a job manager its value is empty.
    const HexJobManager* jobs = world->getJobManager();
    addInfoRow(data, info, "job",
               jobs != nullptr ? HexJobLibrary::getInstance()->getJobDef(jobs->getCreatureJob(id)).name : "");
    addInfoRow(data, info, "position", posToStr(creature->getPos()));
    addInfoRow(data, info, "orientation", number(HexCreature::ORIENTATION));
    // Only the value 1 counts as moving, and everything else reads "STANDING". The target position
    // is shown only while the creature moves.
    const bool moving = property(HexCreature::MOVE_STATE) == 1;
    addInfoRow(data, info, "move_state", moving ? "MOVING" : "STANDING");
    addInfoRow(data, info, "move_delay", number(HexCreature::MOVE_DELAY));
    if (moving) {
        addInfoRow(data, info, "move_target", posToStr(creature->getTargetPos()));
    }
    // Target 0 means none, and the row then stays empty instead of linking to creature 0.
    const uint64_t target = creature->getTarget();
    addInfoRow(data, info, "target",
               target != 0 ? makeLink(creatureInfoPage(target), std::to_string(target)) : std::string());
    // Declared outside the branch so that the four rows below are written, with empty values, even
    // when there is no debug manager.
    std::string behavior, taskType, taskClass, task;
    if (const HexDebugManager* debug = world->getDebugManager()) {
        const std::unique_ptr<HexEvent> answer = debug->makeBehaviorInfoEvent(id);
        behavior = answer->getValue<std::string>(HexEvent::BEHAVIOR_STR);
        taskType = answer->getValue<std::string>(HexEvent::TASK_TYPE_STR);
        taskClass = answer->getValue<std::string>(HexEvent::TASK_CLASS_STR);
        task = answer->getValue<std::string>(HexEvent::TASK_STR);
    }
    addInfoRow(data, info, "behavior", behavior);
    addInfoRow(data, info, "task_type", taskType);
    addInfoRow(data, info, "task_class", taskClass);
    addInfoRow(data, info, "task", task);
    // Takes the property set as a parameter, so the same graphics property can be shown once with
    // its effective and once with its base value; a difference between the two rows shows that the
    // effective sprite is not the base one.
    const auto sprite = [&](HexCreature::Property p, HexCreature::PropertyType type) {
        return spriteText(static_cast<uint64_t>(static_cast<uint32_t>(creature->getProperty(p, type))));
    };
    addInfoRow(data, info, "graphics", sprite(HexCreature::GRAPHICS_ID, EFFECTIVE));
    addInfoRow(data, info, "base_graphics", sprite(HexCreature::GRAPHICS_ID, BASE));
    addInfoRow(data, info, "extra_graphics", sprite(HexCreature::EXTRA_GRAPHICS_ID, EFFECTIVE));
    addInfoRow(data, info, "base_extra_graphics", sprite(HexCreature::EXTRA_GRAPHICS_ID, BASE));
    addInfoRow(data, info, "attack_type", attackTypeName(property(HexCreature::ATTACK_TYPE)));
    addInfoRow(data, info, "attack_range", number(HexCreature::ATTACK_RANGE));
    addInfoRow(data, info, "attack_delay", number(HexCreature::ATTACK_DELAY));
    // The attack and the defence each get a context of their own. The attack passes the creature's
    // dice type, while the defence sets only its flag and leaves the other fields at their
    // defaults, so nothing from the attack carries over into the defence roll.
    DiceRollContext attack;
    attack.diceType = static_cast<HexCombatHandler::DiceType>(property(HexCreature::ATTACK_DICE_TYPE));
    addInfoRow(data, info, "attack_damage", rollText(world, creature, HexCreature::ATTACK_ID, attack));
    DiceRollContext defense;
    defense.defense = true;
    addInfoRow(data, info, "defense", rollText(world, creature, HexCreature::DEFENSE_ID, defense));
    // The longer views are linked, not included, so they are built only when somebody opens them.
    addInfoRow(data, info, "task log", makeLink(showInfoPage("creature_task_log", id), "task log"));
    addInfoRow(data, info, "path log", makeLink(showInfoPage("creature_path_log", id), "path log"));
    addInfoRow(data, info, "brain", makeLink(showInfoPage("creature_brain", id), "brain"));
    addInfoRow(data, info, "training", makeLink(showInfoPage("creature_training", id), "training"));

    // These calls all append to "02_stats", so their order is the order of the table's rows.
    addCreatureStatInfo(creature, "health", HexCreature::CURRENT_HEALTH, data);
    addCreatureStatInfo(creature, "stamina", HexCreature::CURRENT_STAMINA, data);
    addCreatureStatInfo(creature, "blue mana", HexCreature::CURRENT_BLUE_MANA, data);
    addCreatureStatInfo(creature, "red mana", HexCreature::CURRENT_RED_MANA, data);
    addCreatureStatInfo(creature, "brown mana", HexCreature::CURRENT_BROWN_MANA, data);
    addCreatureStatInfo(creature, "white mana", HexCreature::CURRENT_WHITE_MANA, data);
    addCreatureStatInfo(creature, "black mana", HexCreature::CURRENT_BLACK_MANA, data);
    addCreatureStatInfo(creature, "nutrition", HexCreature::CURRENT_NUTRITION, data);

    // Kept in a variable because it is needed twice: for the inventory table and for the search
    // for carried containers below.
    const auto inventoryId = static_cast<uint64_t>(static_cast<uint32_t>(property(HexCreature::INVENTORY_ID)));
    addContainerInfo(world, inventoryId, "03_inventory", property(HexCreature::ACTIVE_WEAPON_SLOT), data);
    // The stomach is shown as an ordinary container; -1 says that it has no active weapon slot.
    addContainerInfo(world, static_cast<uint64_t>(static_cast<uint32_t>(property(HexCreature::STOMACH_ID))),
                     "04_stomach", -1, data);
    // Second pass over the inventory: the first listed the items themselves, this one adds a table
    // for each item that is a container.
    if (HexContainerManager* containers = world->getContainerManager()) {
        const HexContainer* inventory = containers->getContainer(inventoryId);
        // Only the containers carried directly in the inventory are opened.
        for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
            const uint64_t itemId = inventory->getItemOnSlot(slot);
            if (itemId == 0) {
                continue;
            }
            const HexItem* item = world->getItem(itemId);
            const auto ownContainer =
                static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::CONTAINER_ID)));
            // An item whose container id is 0 has no contents of its own.
            if (ownContainer == 0) {
                continue;
            }
            const std::string itemName = HexItemLibrary::getInstance()->getItemName(
                static_cast<uint64_t>(static_cast<uint32_t>(item->getProperty(HexItem::TYPE))));
            // The slot and the container id are part of the list name. Without them two bags with
            // the same item name would be appended to one list. A bag in slot 4 with container 77
            // gives a name that starts with "03_inventory slot 4:" and ends with "(container 77)".
            addContainerInfo(world, ownContainer,
                             "03_inventory slot " + std::to_string(slot) + ": " + itemName + " (container " +
                                 std::to_string(ownContainer) + ")",
                             -1, data);
        }
    }

    // The base abilities are compared by ability id, not by type id: another ability of the same
    // type that is not in the base list is left unmarked.
    const std::vector<uint64_t>& base = creature->getBaseAbilities();
    for (uint64_t abilityId : creature->getAbilities()) {
        const uint64_t typeId = world->getAbility(abilityId)->getTypeId();
        data["05_abilities"].push_back(
            {{"01_ability", HexAbilityLibrary::getInstance()->getAbilityName(typeId)},
             {"02_ability_id", std::to_string(abilityId)},
             {"03_type_id", std::to_string(typeId)},
             {"04_base", std::find(base.begin(), base.end(), abilityId) != base.end() ? "yes" : ""}});
    }

    const HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager();
    for (const auto& [sourceId, effect] : creature->getEffects()) {
        std::string description;
        if (descriptions) {
            // A stored description takes precedence, and one is generated from the effect only
            // when the stored text is empty. Without a description manager the effect is still
            // listed by its id, with no text.
            description = descriptions->getDescription(sourceId);
            if (description.empty()) {
                description = descriptions->generateDescription(effect);
            }
        }
        data["06_effects"].push_back({{"01_effect_id", std::to_string(sourceId)}, {"02_description", description}});
    }
    return dataToJson(data);
}

// Shows how the creature's activity so far bears on its next level. The general rows come first
// and do not need the tracker; the score, skill and resource lists follow only if the tracker has
// a record for the creature.
std::string HexWebServer::getCreatureTrainingJson(uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    const int32_t level = creature->getProperty(HexCreature::LEVEL, EFFECTIVE);
    JsonData data;
    const std::string info = "01_info";
    addInfoRow(data, info, "creature",
               makeLink(creatureInfoPage(creature->getId()), std::to_string(creature->getId())));
    addInfoRow(data, info, "name",
               HexStringLibrary::getInstance()->getString(
                   static_cast<uint64_t>(static_cast<uint32_t>(creature->getProperty(HexCreature::NAME, EFFECTIVE)))));
    addInfoRow(data, info, "level", std::to_string(level));
    addInfoRow(data, info, "experience", std::to_string(creature->getProperty(HexCreature::EXPERIENCE, EFFECTIVE)));
    // This is the total at which the next level begins, not the amount still missing. A creature
    // of level 4 shows the value for level 5: 30 * (5 + 25) = 900.
    addInfoRow(data, info, "experience for next level", std::to_string(experienceFromLevel(level + 1)));
    const HexExperienceStatTracker* tracker = world->getExperienceStatTracker();
    // Stays null both when there is no tracker and when the tracker has no entry for this
    // creature; the two cases are reported alike.
    const HexExperienceStatTracker::ExperienceStats* record = nullptr;
    if (tracker != nullptr) {
        const auto& records = tracker->getAllCreaturesStats();
        if (const auto found = records.find(creature->getId()); found != records.end()) {
            record = &found->second;
        }
    }
    // Ends the view with a "not tracked" row and without the lists "02_scores" to "04_resources".
    // Past this point the tracker is known to exist, since the record came from it, and it is used
    // without another test.
    if (record == nullptr) {
        addInfoRow(data, info, "training", "not tracked");
        return dataToJson(data);
    }
    const HexExperienceStatTracker::ExperienceStats& stats = *record;

    // Drawn from the shared generator, as every ranking is.
    const HexExperienceStatTracker::ScoredProperties scored = tracker->getScoredProperties(creature->getId());
    const HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager();
    // The position matters, so the order delivered by the tracker must be kept. The first two
    // entries are marked as raised if their score is above 0: scores of 9, 4, 4 mark positions 0
    // and 1, while 9, 0, 0 mark only position 0.
    for (std::size_t position = 0; position < scored.size(); ++position) {
        const auto [property, score] = scored[position];
        data["02_scores"].push_back(
            {{"00_", std::to_string(position)},
             {"01_stat", descriptions ? descriptions->getCreaturePropertyDescription(property) : std::string()},
             {"02_score", std::to_string(score)},
             {"03_current_value", std::to_string(creature->getProperty(property, BASE))},
             {"04_raised_next_level", position < 2 && score > 0 ? "yes" : ""}});
    }

    // Puts a skill's effective level next to the use counters kept for its kind of dice. The
    // caller has to pair the property with the matching counters, as nothing here checks that they
    // belong together.
    const auto addSkill = [&](const char* label, HexCreature::Property property,
                              const HexExperienceStatTracker::DiceStats& dice) {
        // The level is also the number of sides of the bonus die: level 3 shows "1d3". Level 0 or
        // below shows "-", because there is no such die.
        const int32_t skill = creature->getProperty(property, EFFECTIVE);
        data["03_skills"].push_back({{"01_skill", label},
                                     {"02_level", std::to_string(skill)},
                                     {"03_bonus", skill > 0 ? "1d" + std::to_string(skill) : "-"},
                                     {"04_weapon_hits", std::to_string(dice.weapon_hits)},
                                     {"05_weapon_misses", std::to_string(dice.weapon_misses)},
                                     {"06_ability_hits", std::to_string(dice.ability_hits)},
                                     {"07_ability_misses", std::to_string(dice.ability_misses)},
                                     {"08_uses", std::to_string(dice.uses)}});
    };
    addSkill("melee", HexCreature::MEELE_DICE_LEVEL, stats.meele_dice);
    addSkill("ranged", HexCreature::RANGED_DICE_LEVEL, stats.ranged_dice);
    addSkill("magic", HexCreature::SPELL_DICE_LEVEL, stats.spell_dice);

    // Captures only data; the amounts are passed in because health and stamina are single fields
    // while mana is held in arrays.
    const auto addResource = [&data](const char* label, int32_t spent, int32_t missing) {
        data["04_resources"].push_back(
            {{"01_resource", label}, {"02_spent", std::to_string(spent)}, {"03_missing", std::to_string(missing)}});
    };
    addResource("health", stats.health_spent, stats.health_missing);
    addResource("stamina", stats.stamina_spent, stats.stamina_missing);
    // Ties each label to its colour explicitly, so the rows keep this order whatever the numeric
    // values of ManaColor are.
    const std::pair<const char*, ManaColor> colours[] = {
        {"blue mana", BLUE}, {"red mana", RED}, {"brown mana", BROWN}, {"white mana", WHITE}, {"black mana", BLACK}};
    for (const auto& [label, colour] : colours) {
        // The mana arrays are indexed by the numeric value of the colour, so both must have an
        // element for each colour in the table above.
        addResource(label, stats.mana_spent[static_cast<std::size_t>(colour)],
                    stats.mana_missing[static_cast<std::size_t>(colour)]);
    }
    return dataToJson(data);
}

std::string HexWebServer::getCreatureBrainJson(uint64_t creatureId) {
    JsonData data;
    // A single counter for the whole tree. It is passed by reference through the recursion, which
    // keeps the record numbers unique across nested brains.
    int32_t index = 0;
    // An unknown creature has the placeholder brain: no behaviours, no records.
    addBrainData(world->getBrain(creatureId), 0, index, data);
    return dataToJson(data);
}
