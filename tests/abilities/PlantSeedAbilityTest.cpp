/*
 * Tries a PlantSeedAbility on different targets and checks both its answer and its result. The
 * target is the soil tile, and the plant's first stage appears one level above it. The ability
 * sits on an item lying beside the planter, and a successful use consumes that item, while a
 * refused one leaves it and sends a message.
 */
#include "abilities/PlantSeedAbility.h"

#include "../items/ShippedLootAndCrafting.h"
#include "AbilityWorldFixture.h"
#include "plants/HexPlantLibrary.h"

#include <gtest/gtest.h>

namespace {

using namespace ability_world;
using flat_world::tileId;

constexpr uint64_t PLANTER = 2621;
constexpr uint64_t BYSTANDER = 2622;

class PlantSeedAbilityTest : public AbilityWorldTest {
protected:
    void SetUp() override {
        // Loaded before the world is set up and before the plant is looked up by name below.
        shipped::loadLootAndCrafting(); // tile lists and plants
        AbilityWorldTest::SetUp();
        addCaster(PLANTER, HexCoord(8, 8, 1));
        const uint64_t wheat = HexPlantLibrary::getInstance()->getPlantId("wheat");
        // 0 is the answer for an unknown plant, and a seed without a plant would make the later
        // checks meaningless.
        ASSERT_NE(wheat, 0u);
        seed = static_cast<PlantSeedAbility*>(addAbility(std::make_unique<PlantSeedAbility>(
            &world, 1, HexAbility::TARGET_GROUND, HexAbility::NO_GROUP, 0, 0, wheat)));
        // The pouch that carries the ability lies beside the planter.
        std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, item_world::itemType("wheat"), false);
        item->addAbility(seed->getId());
        // The id is noted before the move, after which item is empty.
        pouch = item->getId();
        world.addItem(std::move(item));
        mover->addItemToPos(pouch, pouchPos);
        drain();
    }
    HexAbility::ExecuteCheckResult check(uint64_t executorId, const HexCoord& target) {
        return seed->canExecute(executorId, target, HexFace::FACE_TOP, 0);
    }

    PlantSeedAbility* seed = nullptr;
    uint64_t pouch = 0;
    const HexCoord pouchPos{7, 8, 1};
};

TEST_F(PlantSeedAbilityTest, PlantsOnReachableFreeSoilWithAirAbove) {
    // Each obstacle gets a tile of its own next to the planter at (8, 8), so a refused case has a
    // single cause. The wall is at height 2, above soil at height 1.
    terrain->setTile(HexCoord(9, 7, 2), tileId("stone_wall"));
    terrain->setTile(HexCoord(7, 9, 1), tileId("stone"));
    addCaster(BYSTANDER, HexCoord(8, 9, 1));
    struct Case {
        std::string name;
        HexCoord target;
        HexAbility::ExecuteCheckResult result;
    };
    const Case cases[] = {
        {"two columns away", HexCoord(10, 8, 1), HexAbility::CANNOT_REACH},
        {"a wall above the soil", HexCoord(9, 7, 1), HexAbility::CANNOT_PLANT_HERE},
        {"not soil", HexCoord(7, 9, 1), HexAbility::CANNOT_PLANT_HERE},
        {"a creature on it", HexCoord(8, 9, 1), HexAbility::CANNOT_PLANT_HERE},
        {"air is no soil", HexCoord(9, 8, 2), HexAbility::CANNOT_PLANT_HERE},
        {"grass beside the planter", HexCoord(9, 8, 1), HexAbility::CAN_EXECUTE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(PLANTER, c.target), c.result) << c.name;
    }
    // An item firing on its own has no reach to keep to.
    EXPECT_EQ(check(0, HexCoord(12, 12, 1)), HexAbility::CAN_EXECUTE);

    InfoMessages messages;
    // Called without asking canExecute first: execute() does its own checking and answers with a
    // message.
    seed->execute(PLANTER, HexCoord(9, 7, 1), HexFace::FACE_TOP, 0);
    drain();
    EXPECT_EQ(messages.take(), std::vector<Message>{refusal(PLANTER, "You can't plant here")});
    EXPECT_EQ(itemsAt(pouchPos).size(), 1u) << "a refused seed stays";

    seed->execute(PLANTER, HexCoord(9, 8, 1), HexFace::FACE_TOP, 0);
    drain();
    // The first entry of the plant's tiles is its youngest stage, the one that sowing must place.
    const auto& firstStage = HexPlantLibrary::getInstance()->getPlantDef(seed->getPlantId()).tiles.at(0);
    EXPECT_EQ(terrain->getTile(HexCoord(9, 8, 2)).getTypeId(), firstStage.tile_id) << "sown above the soil";
    // The item that carries the ability is the seed, so it has to vanish from the ground once the
    // plant stands.
    EXPECT_TRUE(itemsAt(pouchPos).empty()) << "the seed is used up";
}

} // namespace
