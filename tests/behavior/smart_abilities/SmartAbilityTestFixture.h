// A flat world with the shipped abilities for the smart handler tests: an
// acting creature, helpers to add creatures of a given type (creatures of
// the same type are friends), and a recorder of the use requests posted.
#pragma once

#include "../../abilities/AbilityWorldFixture.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHandler.h"
#include "events/SubscriptionLabel.h"

#include <set>
#include <vector>

namespace smart_world {

using namespace ability_world;

constexpr uint64_t USER = 2901;
constexpr int32_t OWN_TYPE = 1;
constexpr int32_t FOE_TYPE = 2;

// One ABILITY_USE_REQUEST_EVENT: position, target and ability.
struct Request {
    HexCoord pos;
    uint64_t targetId;
    uint64_t abilityId;
    bool operator==(const Request&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Request& r) {
    return out << r.pos.toStr() << " target " << r.targetId << " ability " << r.abilityId;
}

class SmartAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        AbilityWorldTest::SetUp();
        user = addCaster(USER, HexCoord(6, 6, 1));
        setType(user, OWN_TYPE);
        runTick(START_TICK + 2000); // past the first cooldown of fresh abilities
        subscription = EventHandler::subscribeToEvent(
            HexEvent::ABILITY_USE_REQUEST_EVENT,
            [this](HexEvent* event) {
                requests.push_back({event->getValue<HexCoord>(HexEvent::TARGET_POS),
                                    event->getValue<uint64_t>(HexEvent::TARGET_ID),
                                    event->getValue<uint64_t>(HexEvent::ABILITY_ID)});
                EXPECT_EQ(event->getValue<uint64_t>(HexEvent::CREATURE_ID), USER);
                EXPECT_EQ(event->getValue<int32_t>(HexEvent::TILE_FACE), 6);
            },
            subscriptionLabel());
    }
    void TearDown() override {
        subscription.reset();
        AbilityWorldTest::TearDown();
    }
    static void setType(HexCreature* creature, int32_t type) {
        creature->setProperty(HexCreature::TYPE, type, HexCreature::BASE_PROPERTIES);
        creature->setProperty(HexCreature::TYPE, type, EFFECTIVE);
    }
    HexCreature* addOf(uint64_t id, const HexCoord& pos, int32_t type, bool nearby = true) {
        HexCreature* creature = addCreature(id, pos);
        setType(creature, type);
        if (nearby) nearbyCreatures.insert(id);
        return creature;
    }
    // The handler's answer, with the requests dispatched.
    bool decide(SmartAbilityHandler& handler, HexAbility* ability) {
        const bool used = handler.tryUse(&world, USER, ability, context());
        drain();
        return used;
    }
    SmartAbilityContext context() const { return {nearbyCreatures, nearbyItems}; }
    std::vector<Request> takeRequests() { return std::exchange(requests, {}); }
    static void setRatio(HexCreature* creature, HexCreature::Property current, int32_t now, int32_t max) {
        creature->setProperty(HexCreature::getTickingProperties(current).max, max, EFFECTIVE);
        creature->setProperty(current, now, EFFECTIVE);
    }

    HexCreature* user = nullptr;
    SortedIdSet nearbyCreatures;
    SortedIdSet nearbyItems;
    std::vector<Request> requests;
    std::unique_ptr<EventSubscription> subscription;
};

} // namespace smart_world
