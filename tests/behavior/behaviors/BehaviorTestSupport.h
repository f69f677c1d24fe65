// Shared pieces of the movement behaviour tests: the mover fixture's walker
// on the hand-drawn terrains, one behaviour under test bound to it with its
// score reports kept, other creatures to pursue or flee from, and a record of
// the path announcements the behaviours post.
#pragma once

#include "behavior/MoverTestSupport.h"

#include "behavior/HexBehavior.h"

#include <memory>
#include <vector>

namespace behavior_test {

using namespace mover_test;

class BehaviorTest : public MoverTest {
protected:
    void SetUp() override {
        MoverTest::SetUp();
        announcements = std::make_unique<EventRecorder>(
            std::vector<HexEvent::EventType>{E::PATH_FOUND_EVENT, E::PATH_TO_ITEM_NOT_FOUND_EVENT});
        walker->setProperty(HexCreature::MAX_HEALTH, 100, HexCreature::BASE_PROPERTIES);
        walker->setProperty(HexCreature::MAX_HEALTH, 100, HexCreature::EFFECTIVE_PROPERTIES);
        setHealth(100);
    }
    void TearDown() override {
        behavior.reset();
        MoverTest::TearDown();
    }

    // Binds the behaviour to the walker; its reports go to reports.
    template <typename B>
    B* adopt(std::unique_ptr<B> made) {
        B* raw = made.get();
        behavior = std::move(made);
        behavior->initialize(WALKER, [this](unsigned long long id, int score) {
            EXPECT_EQ(id, behavior->getId());
            reports.push_back(score);
        });
        return raw;
    }

    void setHealth(int32_t value) {
        walker->setProperty(HexCreature::CURRENT_HEALTH, value, HexCreature::BASE_PROPERTIES);
        walker->setProperty(HexCreature::CURRENT_HEALTH, value, HexCreature::EFFECTIVE_PROPERTIES);
        drain();
    }
    void setAttackRange(int32_t value) {
        walker->setProperty(HexCreature::ATTACK_RANGE, value, HexCreature::BASE_PROPERTIES);
        walker->setProperty(HexCreature::ATTACK_RANGE, value, HexCreature::EFFECTIVE_PROPERTIES);
        drain();
    }
    void setTarget(uint64_t target) {
        walker->setTarget(target);
        drain();
    }

    // Server ticks until the condition holds, at most limit of them; whether it held.
    template <typename Condition>
    bool tickUntil(Condition condition, int limit = 1500) {
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            serverTick();
        }
        return condition();
    }

    int lastReport() const { return reports.empty() ? 0 : reports.back(); }

    // (target, valid) of every PATH_FOUND_EVENT since the last call.
    std::vector<std::pair<uint64_t, bool>> pathFound() {
        std::vector<std::pair<uint64_t, bool>> found;
        for (const Recorded& entry : announcements->take()) {
            if (entry.type == E::PATH_FOUND_EVENT) {
                found.emplace_back(entry.event->getValue<uint64_t>(E::TARGET_ID), entry.event->getValue<bool>(E::VALID));
            } else {
                found.emplace_back(entry.event->getValue<uint64_t>(E::ITEM_ID), false);
            }
        }
        return found;
    }

    int distanceTo(const HexCreature* other) const { return walker->getPos().getDistance2d(other->getPos()); }

    std::unique_ptr<HexBehavior> behavior;
    std::vector<int> reports;
    std::unique_ptr<EventRecorder> announcements;
};

} // namespace behavior_test
