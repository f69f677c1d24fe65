// Shared pieces of the target behaviour tests: the flat server world with its
// proximity detector worked off after every change (so the behaviours hear
// who comes near on the next tick, as on a server), creatures that look like
// goblins, grazers or humans, creature lists of those looks, one behaviour
// under test bound to the creature SELF with its score reports kept, and the
// target requests it posts.
#pragma once

#include "FlatWorldFixture.h"
#include "TestPaths.h"
#include "behavior/HexBehavior.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "graphics/SpriteManager.h"
#include "proximity/HexProximityDetector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace target_test {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;

// The three looks of the tests and the lists made of them: goblins, grazers
// and the two together. Made once per process, from the shipped sprites.
struct Looks {
    int32_t goblin = 0;
    int32_t grazer = 0;
    int32_t human = 0;
    uint64_t goblins = 0;  // list of the goblin look
    uint64_t grazers = 0;  // list of the grazer look
};

inline const Looks& looks() {
    static const Looks made = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data(), nullptr};
        testing::internal::CaptureStdout();
        SpriteManager::getInstance()->initialize(1, argv);
        HexCreatureLibrary* types = HexCreatureLibrary::getInstance();
        const auto defineType = [types](const std::string& name, const std::string& sprite) {
            if (types->getCreatureId(name) == 0) {
                types->loadCreatureEntry(name, {{"NAME", name}, {"GRAPHICS", sprite}});
            }
        };
        defineType("target_test_goblin", "goblin.png");
        defineType("target_test_grazer", "alpaca.png");
        HexCreatureListLibrary* lists = HexCreatureListLibrary::getInstance();
        const auto defineList = [lists](const std::string& name, const std::string& type) {
            if (lists->getCreatureListId(name) == 0) {
                lists->loadCreatureListEntry(name, {{type, ""}});
            }
            return lists->getCreatureListId(name);
        };
        Looks result;
        result.goblin = static_cast<int32_t>(SpriteManager::getInstance()->getImageId("goblin.png"));
        result.grazer = static_cast<int32_t>(SpriteManager::getInstance()->getImageId("alpaca.png"));
        result.human = static_cast<int32_t>(SpriteManager::getInstance()->getImageId("human.png"));
        result.goblins = defineList("target_test_goblins", "target_test_goblin");
        result.grazers = defineList("target_test_grazers", "target_test_grazer");
        testing::internal::GetCapturedStdout();
        return result;
    }();
    return made;
}

class TargetBehaviorTest : public FlatWorldTest {
protected:
    static constexpr uint64_t SELF = 3001;

    void SetUp() override {
        FlatWorldTest::SetUp();
        ASSERT_NE(looks().goblin, 0);
        ASSERT_NE(looks().grazer, 0);
        ASSERT_NE(looks().goblins, 0u);
        self = addLooking(SELF, HexCoord(8, 8, 1), looks().goblin);
        requests = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::TARGET_REQUEST_EVENT});
    }
    void TearDown() override {
        behavior.reset();
        requests.reset();
        FlatWorldTest::TearDown();
    }

    // Lets the proximity workers finish what the last changes queued, as the end of a server tick does.
    void settle() {
        drain();
        world.getProximityDetector()->waitEmptyQueue();
    }
    void serverTick() {
        runTick(now() + 1);
        settle();
    }
    void serverTicks(int count) {
        for (int i = 0; i < count; ++i) serverTick();
    }

    HexCreature* addLooking(uint64_t id, const HexCoord& pos, int32_t look) {
        HexCreature* creature = addCreature(id, pos);
        setBoth(creature, C::GRAPHICS_ID, look);
        settle();
        return creature;
    }
    static void setBoth(HexCreature* creature, C::Property property, int32_t value) {
        creature->setProperty(property, value, C::BASE_PROPERTIES);
        creature->setProperty(property, value, C::EFFECTIVE_PROPERTIES);
        drain();
    }
    void moveTo(HexCreature* creature, const HexCoord& pos) {
        world.setCreature(creature, pos);
        settle();
    }

    // Binds the behaviour to SELF; its reports go to reports. The proximity
    // detector reports the creatures already near two ticks later.
    template <typename B>
    B* adopt(std::unique_ptr<B> made) {
        B* raw = made.get();
        behavior = std::move(made);
        behavior->initialize(SELF, [this](unsigned long long id, int score) {
            EXPECT_EQ(id, behavior->getId());
            reports.push_back(score);
        });
        settle();
        return raw;
    }
    std::vector<int> takeReports() { return std::exchange(reports, {}); }

    // The targets SELF asked for since the last call, in order.
    std::vector<uint64_t> takeRequests() {
        std::vector<uint64_t> targets;
        for (const Recorded& entry : requests->take()) {
            if (entry.event->getValue<uint64_t>(E::CREATURE_ID) == SELF) {
                targets.push_back(entry.event->getValue<uint64_t>(E::TARGET_ID));
            }
        }
        return targets;
    }

    // An attack start that never resolves (it ends at a tick long past).
    static void attackStart(uint64_t attacker, uint64_t victim) {
        EventHandler::addEvent(E::makeAttackStartEvent(attacker, victim, attacker, 0, 1, 0,
                                                       HexCombatHandler::MEELE_ATTACK_TYPE, HexCombatHandler::MEELE_DICE,
                                                       HexCombatHandler::WEAPON_ATTACK_SOURCE, 0, 0, 0, 0, 0, 0));
        drain();
    }
    static void pathFound(uint64_t target, bool valid) {
        EventHandler::addEvent(E::makePathFoundEvent(SELF, target, valid));
        drain();
    }
    void enslave(uint64_t master, uint64_t follower) {
        world.getControlCreatureManager()->restoreEnslavement(master, follower, 0, {}, 0);
        drain();
    }
    uint64_t targetOf(uint64_t creatureId) const { return world.getCreature(creatureId)->getTarget(); }

    HexCreature* self = nullptr;
    std::unique_ptr<HexBehavior> behavior;
    std::vector<int> reports;
    std::unique_ptr<EventRecorder> requests;
};

} // namespace target_test
