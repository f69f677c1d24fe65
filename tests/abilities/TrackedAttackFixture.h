// A flat server world for the abilities that follow their own attacks: an
// attacker and victims that are alive and fed, fixed dice rolls by id, the
// shipped effects with known timings, and counts of the subscriptions that
// follow an attack - by track, and by the creature whose leaving ends it -
// so a test can show that nothing is left behind.
#pragma once

#include "../creatures/ShippedCreatureTypes.h"
#include "AbilityWorldFixture.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventSingleFilterHandler.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <any>
#include <initializer_list>
#include <string>
#include <vector>

namespace tracked_attack {

using namespace ability_world;
using E = HexEvent;
using C = HexCreature;
using H = HexCombatHandler;
using flat_world::EventRecorder;
using flat_world::Recorded;

// Single-filter subscriptions of the type on the key: of one value, or of all.
inline std::size_t filteredSubscriptions(E::EventType type, E::DataType key) {
    return EventHandler::getInstance()->getSingleFilterHandler()->getSubscriptionCount(type, key);
}
inline std::size_t filteredSubscriptions(E::EventType type, E::DataType key, uint64_t value) {
    return EventHandler::getInstance()->getSingleFilterHandler()->getSubscriptionCount(type, key, value);
}
// Every subscription that follows some attack by its track id.
inline std::size_t trackSubscriptions() {
    std::size_t count = 0;
    for (E::EventType type : {E::ATTACK_START_EVENT, E::DEFENSE_EVENT, E::DAMAGE_EVENT, E::ATTACK_UNREACHABLE_EVENT}) {
        count += filteredSubscriptions(type, E::TRACK_ID);
    }
    return count;
}
// Watches on a creature's leaving.
inline std::size_t removalWatches(uint64_t creatureId) {
    return filteredSubscriptions(E::CREATURE_REMOVED_EVENT, E::CREATURE_ID, creatureId);
}

inline uint64_t effect(const std::string& name) {
    const uint64_t id = HexVisualEffectLibrary::getInstance()->getVisualEffectId(name);
    EXPECT_NE(id, 0u) << "no shipped effect " << name;
    return id;
}

// The process-wide creature list of the shipped types, made once under the name.
inline uint64_t creatureList(const std::string& name, std::initializer_list<const char*> types) {
    loadShippedCreatureTypes();
    HexCreatureListLibrary* lists = HexCreatureListLibrary::getInstance();
    if (lists->getCreatureListId(name) == 0) {
        HexFileLoader::Entries entries;
        for (const char* type : types) entries.emplace_back(type, "");
        lists->loadCreatureListEntry(name, entries);
    }
    return lists->getCreatureListId(name);
}
inline int32_t creatureType(const std::string& name) {
    loadShippedCreatureTypes();
    return static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId(name));
}

class TrackedAttackTest : public AbilityWorldTest {
protected:
    static constexpr uint64_t ATTACKER = 2501;
    static constexpr uint64_t VICTIM = 2502;
    static constexpr uint64_t ATTACK_ROLL = 7501;
    static constexpr uint64_t GAIN_ROLL = 7503;

    void SetUp() override {
        AbilityWorldTest::SetUp();
        attacker = addCaster(ATTACKER, HexCoord(8, 8, 1));
        victim = addCaster(VICTIM, HexCoord(9, 8, 1));
        defendWith(victim, "0");
        setRoll(ATTACK_ROLL, "5");
        runTick(START_TICK + 500); // past the first cooldown of fresh abilities
    }
    void setRoll(uint64_t rollId, const std::string& text) {
        world.getDiceRollManager()->registerRoll(rollId, HexDiceRoll::parse(text));
    }
    // The creature's defence rolls the text. The server rebuilds a
    // creature's attack and defence roll ids from its type, so the creature
    // becomes a skeleton and the skeletons' defence roll changes: every
    // creature defending in a test defends alike.
    void defendWith(HexCreature* creature, const std::string& text) {
        const int32_t skeleton = creatureType("skeleton");
        setRoll(HexCreatureLibrary::getInstance()->getCreatureDefenseRollId(static_cast<uint64_t>(skeleton)), text);
        setBoth(creature, C::TYPE, skeleton);
    }
    // The creature's weapon attack rolls the text; it becomes a human.
    void attackWith(HexCreature* creature, const std::string& text) {
        const int32_t human = creatureType("human");
        setRoll(HexCreatureLibrary::getInstance()->getCreatureAttackRollId(static_cast<uint64_t>(human)), text);
        setBoth(creature, C::TYPE, human);
    }
    // Base and effective: the server rebuilds the effective values from the
    // base whenever a stat effect comes or goes.
    static void setBoth(HexCreature* creature, C::Property property, int32_t value) {
        creature->setProperty(property, value, C::BASE_PROPERTIES);
        creature->setProperty(property, value, EFFECTIVE);
        drain();
    }
    void use(HexAbility* ability, uint64_t executorId, uint64_t targetId) {
        ability->execute(executorId, HexCoord(0, 0, 0), HexFace::Face(6), targetId);
        drain();
    }
    // Removes the creature from the world as a death or a log-off does.
    void removeFromWorld(uint64_t creatureId) {
        world.removeCreature(creatureId);
        drain();
    }
    static std::vector<uint64_t> effectIds(const std::vector<Recorded>& recorded) {
        std::vector<uint64_t> ids;
        for (const Recorded& entry : recorded) {
            if (entry.type == E::TRIGGER_EFFECT_EVENT) ids.push_back(entry.event->getValue<uint64_t>(E::EFFECT_ID));
        }
        return ids;
    }

    HexCreature* attacker = nullptr;
    HexCreature* victim = nullptr;
};

} // namespace tracked_attack
