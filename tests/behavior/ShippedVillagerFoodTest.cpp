// The shipped villager brain leaves food alone until the villager is hungry:
// bread lying beside a well-fed villager stays where it is (a city's stocked
// bread would otherwise go straight back into a passer-by's bag), while a
// villager down to a few per cent of its nutrition picks the bread beside it
// up and eats it.
#include "HexWorld.h"
#include "behavior/HexBrainLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "geometry/HexCoord.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"

#include "ShippedFlatServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

TEST(ShippedVillagerFoodTest, OnlyAHungryVillagerTakesAndEatsTheBreadBesideIt) {
    testing::internal::CaptureStdout();
    ShippedFlatServer server(13, 80, "villager_food");
    HexWorld* world = server.world();
    const HexCoord centre = world->getGlobalCenter();
    const uint64_t human = HexCreatureLibrary::getInstance()->getCreatureId("human");
    const uint64_t villager = HexBrainLibrary::getInstance()->getBrainId("villager");
    ASSERT_NE(villager, 0u);
    HexItemLibrary* items = HexItemLibrary::getInstance();

    // Two villagers far apart, each with a loaf on the next column.
    auto settle = [&](int dq, uint64_t& creatureId, uint64_t& breadId) {
        creatureId = world->createCreature(human, world->getTopWalkableCoord(HexCoord2d(centre.q + dq, centre.r)));
        world->changeCreatureBrain(creatureId, villager);
        std::unique_ptr<HexItem> bread = items->makeItem(world, items->getItemId("bread"), false);
        breadId = bread->getId();
        world->addItem(std::move(bread));
        world->getItemMovementHandler()->addItemToPos(
            breadId, world->getTopWalkableCoord(HexCoord2d(centre.q + dq + 1, centre.r)));
    };
    uint64_t fed = 0, fedBread = 0, hungry = 0, hungryBread = 0;
    settle(-20, fed, fedBread);
    settle(20, hungry, hungryBread);
    HexCreature* hungryCreature = world->getCreature(hungry);
    const int maxNutrition = hungryCreature->getProperty(HexCreature::MAX_NUTRITION, EFFECTIVE);
    const int low = maxNutrition * 3 / 100;
    hungryCreature->setProperty(HexCreature::CURRENT_NUTRITION, low, EFFECTIVE);

    for (int tick = 0; tick < 3000; ++tick) {
        server.tick();
    }
    const std::string out = testing::internal::GetCapturedStdout();

    const HexItem* left = world->getItem(fedBread);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getLocationType(), HexItem::ON_TERRAIN) << "a well-fed villager leaves the bread lying";
    const HexItem* eaten = world->getItem(hungryBread);
    EXPECT_TRUE(eaten == nullptr || eaten->getLocationType() != HexItem::ON_TERRAIN)
        << "the hungry villager took the bread";
    EXPECT_GT(hungryCreature->getProperty(HexCreature::CURRENT_NUTRITION, EFFECTIVE), low)
        << "and ate it: the bread outweighs 3000 ticks of hunger";
    EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 4000);

    server.stop();
    EventHandler::getInstance()->reset();
}

} // namespace
