// The kinds that act on a tile, an item or a creature next to the user:
// looting and transforming tiles, breaking and destroying items, pulling the
// top item of a column over, pushing a creature. A caster stands on the grass
// of the flat world at (4, 4, 1) with a clearance height of 2.
#include "../items/ShippedLootAndCrafting.h"
#include "AbilityWorldFixture.h"
#include "HexStringLibrary.h"
#include "abilities/DestroyItemAbility.h"
#include "abilities/HexTransformTileAbility.h"
#include "abilities/LootItemsAbility.h"
#include "abilities/LootTilesAbility.h"
#include "abilities/PushCreatureAbility.h"
#include "abilities/RopePullAbility.h"
#include "items/HexLootLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ability_world;
using flat_world::EventRecorder;
using flat_world::tileId;
using item_world::itemType;
using A = HexAbility;
using F = HexFace;

constexpr uint64_t USER = 2701;
constexpr uint64_t TARGET = 2702;
constexpr uint64_t BYSTANDER = 2703;

class TileItemPushAbilitiesTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        shipped::loadLootAndCrafting();
        static const bool mapped = [] {
            // The loot names of tiles and items are resolved once the loot
            // tables are loaded, as at start-up.
            HexTileLibrary::getInstance()->initialize_loot_map();
            HexItemLibrary::getInstance()->initialize_loot_map();
            return true;
        }();
        (void)mapped;
        AbilityWorldTest::SetUp();
        user = addCaster(USER, userPos);
    }
    template <typename Kind, typename... Args>
    Kind* add(Args&&... args) {
        auto made = std::make_unique<Kind>(&world, 1, A::TARGET_GROUND, A::NO_GROUP, 0, 0, std::forward<Args>(args)...);
        Kind* raw = made.get();
        world.addAbility(std::move(made));
        return raw;
    }
    uint64_t typeAt(const HexCoord& pos) { return terrain->getTile(pos).getTypeId(); }
    static bool valid(const HexItem* item) { return item->getProperty(HexItem::VALID) == 1; }

    const HexCoord userPos{4, 4, 1};
    const HexCoord east{5, 4, 1}; // the neighbouring column in direction 1, at the user's height
    HexCreature* user = nullptr;
};

TEST_F(TileItemPushAbilitiesTest, LootTilesTakesTheListedTileAtOrAboveTheAimAndLootsIt) {
    const uint64_t crops = HexTileListLibrary::getInstance()->getTileListId("ripe_harvest");
    ASSERT_NE(crops, 0u);
    LootTilesAbility* pick = add<LootTilesAbility>(crops);
    const uint64_t wheat = tileId("wheat_ripe");
    terrain->setTile(east + HexCoord(0, 0, 1), wheat);
    drain();
    EventRecorder looted({HexEvent::TILE_LOOTED_EVENT});

    // Grass with air above, in reach but not listed; two columns away, out of reach.
    EXPECT_EQ(pick->checkTargetConditions(USER, HexCoord(4, 5, 1), F::FACE_TOP, 0), A::INVALID_TARGET_TILE);
    EXPECT_EQ(pick->checkTargetConditions(USER, HexCoord(6, 4, 1), F::FACE_TOP, 0), A::CANNOT_REACH);

    // Aimed at the grass under the wheat: the wheat is looted.
    pick->execute(USER, east, F::FACE_TOP, 0);
    drain();
    EXPECT_EQ(typeAt(east + HexCoord(0, 0, 1)), tileId("air"));
    const auto events = looted.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event->getValue<HexCoord>(HexEvent::POS), east + HexCoord(0, 0, 1));
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::TILE_TYPE_ID), wheat);
    EXPECT_FALSE(itemsAt(east).empty()) << "the harvest lies on the ground below the plant";

    // Three levels up the wheat is beyond the clearance height, but the cell
    // under it is not: that counts for looting, not for transforming.
    const HexCoord high = east + HexCoord(0, 0, 3);
    terrain->setTile(high, wheat);
    auto* transform = add<HexTransformTileAbility>(HexTransformTileAbility::TransformMap{{wheat, tileId("dirt")}});
    EXPECT_EQ(pick->checkTargetConditions(USER, high, F::FACE_TOP, 0), A::CAN_EXECUTE);
    EXPECT_EQ(transform->checkTargetConditions(USER, high, F::FACE_TOP, 0), A::CANNOT_REACH);
}

TEST_F(TileItemPushAbilitiesTest, TransformTilesChangesTheMappedTileAtOrAboveTheAim) {
    auto* till = add<HexTransformTileAbility>(HexTransformTileAbility::TransformMap{{tileId("grass"), tileId("stone")}});
    // Aimed at the dirt under the grass: dirt has no transform, the grass above does.
    ASSERT_EQ(till->checkTargetConditions(USER, east - HexCoord(0, 0, 1), F::FACE_TOP, 0), A::CAN_EXECUTE);
    till->execute(USER, east - HexCoord(0, 0, 1), F::FACE_TOP, 0);
    drain();
    EXPECT_EQ(typeAt(east), tileId("stone"));
    EXPECT_EQ(typeAt(east - HexCoord(0, 0, 1)), tileId("dirt"));
    EXPECT_EQ(till->checkTargetConditions(USER, HexCoord(4, 5, 2), F::FACE_TOP, 0), A::INVALID_TARGET_TILE);
}

TEST_F(TileItemPushAbilitiesTest, LootItemsBreaksAReachableItemIntoItsLootOfTheType) {
    const uint64_t breakType = HexStringLibrary::getInstance()->addString("break");
    LootItemsAbility* breaker = add<LootItemsAbility>(breakType);
    LootItemsAbility* harvester = add<LootItemsAbility>(HexStringLibrary::getInstance()->addString("harvest"));
    HexItem* chest = makeOn("wooden_chest", east);
    HexItem* apple = makeOn("apple", userPos + HexCoord(0, 1, 0));
    HexItem* farChest = makeOn("wooden_chest", HexCoord(9, 9, 1));

    EXPECT_EQ(breaker->checkTargetConditions(USER, east, F::FACE_TOP, farChest->getId()), A::CANNOT_REACH);
    EXPECT_EQ(breaker->checkTargetConditions(USER, east, F::FACE_TOP, apple->getId()), A::INVALID_TARGET);
    EXPECT_EQ(harvester->checkTargetConditions(USER, east, F::FACE_TOP, chest->getId()), A::INVALID_TARGET);

    breaker->execute(USER, east, F::FACE_TOP, chest->getId());
    drain();
    EXPECT_FALSE(valid(chest));
    bool logs = false;
    for (uint64_t id : terrain->getColumn(HexCoord2d(east)).getItems()) {
        logs = logs || world.getItem(id)->getProperty(HexItem::TYPE) == static_cast<int32_t>(itemType("wood_log"));
    }
    EXPECT_TRUE(logs) << "the chest breaks into planks where it stood";
}

TEST_F(TileItemPushAbilitiesTest, DestroyItemErasesAnItemOnTheTerrainWithinItsRange) {
    const uint64_t puff = HexVisualEffectLibrary::getInstance()->getVisualEffectId("dust_puff");
    auto* smash = add<DestroyItemAbility>(1, puff);
    HexItem* near = makeOn("apple", east);
    HexItem* upThere = makeOn("apple", east + HexCoord(0, 0, 1)); // distance 1 + 1
    const uint64_t box = addContainer(2);
    HexItem* boxed = makeIn("apple", box, 0);

    EXPECT_EQ(smash->checkTargetConditions(USER, east, F::FACE_TOP, upThere->getId()), A::CANNOT_REACH);
    EXPECT_EQ(smash->checkTargetConditions(USER, east, F::FACE_TOP, boxed->getId()), A::INVALID_TARGET);
    EventRecorder effects({HexEvent::TRIGGER_EFFECT_EVENT});
    ASSERT_EQ(smash->checkTargetConditions(USER, east, F::FACE_TOP, near->getId()), A::CAN_EXECUTE);
    smash->execute(USER, east, F::FACE_TOP, near->getId());
    drain();
    EXPECT_FALSE(valid(near));
    EXPECT_TRUE(itemsAt(east).empty());
    const auto played = effects.take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].event->getValue<HexCoord>(HexEvent::POS), east);
    EXPECT_EQ(played[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), USER);
    EXPECT_EQ(played[0].event->getValue<uint64_t>(HexEvent::EFFECT_ID), puff);
    EXPECT_EQ(smash->checkTargetConditions(USER, east, F::FACE_TOP, near->getId()), A::INVALID_TARGET)
        << "an erased item is no target";
}

TEST_F(TileItemPushAbilitiesTest, RopePullNamesASideFaceAndPullsTheTopStackToTheUser) {
    auto* pull = add<RopePullAbility>();
    user->setProperty(HexCreature::ORIENTATION, 3, EFFECTIVE);
    makeOn("apple", east);
    HexItem* stones = makeOn("sharp_stone", east + HexCoord(0, 0, 1), 3);
    makeOn("workbench", HexCoord(4, 5, 1));

    struct Case {
        HexCoord aim;
        int32_t face;
        A::ExecuteCheckResult result;
    };
    const Case cases[] = {
        {userPos, 6, A::INVALID_TARGET_TILE},             // the top face leads nowhere
        {userPos, 7, A::INVALID_TARGET_TILE},             // nor the bottom one
        {userPos, 8, A::INVALID_TARGET_TILE},             // no face at all, as a request may carry
        {userPos, -1, A::INVALID_TARGET_TILE},
        {HexCoord(15, 4, 1), 1, A::INVALID_TARGET_TILE},  // beyond the edge of the terrain
        {HexCoord(8, 8, 1), 1, A::CANNOT_REACH},          // a column out of reach
        {userPos, 4, A::INVALID_TARGET},                  // (3, 4) holds nothing
        {userPos, 2, A::CANNOT_MOVE_ITEM},                // (4, 5) holds a workbench
        {userPos, 1, A::CAN_EXECUTE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pull->checkTargetConditions(USER, c.aim, static_cast<F::Face>(c.face), 0), c.result)
            << c.aim << " face " << c.face;
    }
    pull->execute(USER, userPos, F::FACE_1, 0);
    drain();
    EXPECT_TRUE(itemsAt(east + HexCoord(0, 0, 1)).empty());
    EXPECT_EQ(itemsAt(east).size(), 1u) << "only the top item moves";
    ASSERT_EQ(itemsAt(userPos).size(), 1u);
    HexItem* pulled = world.getItem(itemsAt(userPos)[0]);
    EXPECT_EQ(pulled->getProperty(HexItem::CURRENT_STACK_SIZE), 3);
    EXPECT_EQ(pulled->getProperty(HexItem::TYPE), stones->getProperty(HexItem::TYPE));
    EXPECT_EQ(pulled->getProperty(HexItem::ORIENTATION), 3);
}

TEST_F(TileItemPushAbilitiesTest, PushCreatureShovesAwayOrToTheSideButNeverUpOrDown) {
    const uint64_t puff = HexVisualEffectLibrary::getInstance()->getVisualEffectId("dust_puff");
    auto* shove = add<PushCreatureAbility>(puff);
    HexCreature* target = addCaster(TARGET, east);
    EXPECT_EQ(shove->checkTargetConditions(USER, east, F::FACE_TOP, TARGET), A::CAN_EXECUTE);

    EventRecorder requests({HexEvent::CREATURE_PHASE_MOVE_REQUEST_EVENT, HexEvent::TRIGGER_EFFECT_EVENT});
    // One push: the direction requested, and the cell the target then steps to.
    auto push = [&]() -> std::pair<int32_t, HexCoord> {
        shove->execute(USER, east, F::FACE_TOP, TARGET);
        drain();
        const auto events = requests.take();
        EXPECT_EQ(events.size(), 2u);
        if (events.size() != 2u) return {-1, HexCoord()};
        EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::CREATURE_ID), TARGET);
        EXPECT_EQ(events[0].event->getValue<int32_t>(HexEvent::DISTANCE), 1);
        EXPECT_EQ(events[1].event->getValue<HexCoord>(HexEvent::POS), east);
        EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::CREATURE_ID), TARGET);
        EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::EFFECT_ID), puff);
        const HexCoord to = target->getTargetPos();
        // Let the step end, then put the target back for the next push.
        runUntil(now() + 400);
        target->setPos(east);
        drain();
        return {events[0].event->getValue<int32_t>(HexEvent::DIRECTION), to};
    };

    EXPECT_EQ(push(), std::make_pair(1, HexCoord(6, 4, 1))) << "straight away from the user";
    // (6, 4) raised by one level: a push never climbs, so it goes along d + 1.
    terrain->setTile(HexCoord(6, 4, 2), tileId("dirt"));
    drain();
    EXPECT_EQ(push(), std::make_pair(2, HexCoord(5, 5, 1)));
    // (5, 5) taken as well: d - 1.
    addCaster(BYSTANDER, HexCoord(5, 5, 1));
    EXPECT_EQ(push(), std::make_pair(0, HexCoord(6, 3, 1)));

    target->setPos(HexCoord(7, 4, 1));
    drain();
    EXPECT_EQ(shove->checkTargetConditions(USER, east, F::FACE_TOP, TARGET), A::CANNOT_REACH);
}

} // namespace
