// A generated world of the default size runs as a server does: its cities,
// citizens, spawners and wild creatures live for a few thousand ticks, the
// world is saved in the middle and loaded by a fresh server, and nothing
// prints an error. Every creature and item alive at the save comes back
// under its id and type.
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "items/HexItem.h"

#include "GameRoot.h"
#include "ShippedFlatServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr uint32_t TICKS_EACH_HALF = 1500;

// Who and what a world holds: ids with their type ids.
struct Census {
    std::map<uint64_t, uint64_t> creatures;
    std::map<uint64_t, uint64_t> items;

    static Census of(const HexWorld& world) {
        Census census;
        for (const auto& [id, creature] : world.getAllCreatures()) {
            census.creatures[id] = static_cast<uint64_t>(
                creature->getProperty(HexCreature::TYPE, HexCreature::BASE_PROPERTIES));
        }
        for (const auto& [id, item] : world.getAllItems()) {
            census.items[id] = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
        }
        return census;
    }
};

TEST(GeneratedWorldSoakTest, AGeneratedWorldLivesAndComesBackWholeFromASaveInTheMiddle) {
    auto root = std::make_shared<GameRoot>();
    testing::internal::CaptureStdout();
    Census atSave;
    Census atLoad;
    std::size_t creaturesAtStart = 0;
    {
        ShippedFlatServer first(root, 7, 250, "soak", GENERATED_TERRAIN);
        creaturesAtStart = first.world()->getAllCreatures().size();
        for (uint32_t i = 0; i < TICKS_EACH_HALF; ++i) first.tick();
        atSave = Census::of(*first.world());
        first.save();
    }
    {
        ShippedFlatServer second(root, 7, 250, "soak", GENERATED_TERRAIN);
        atLoad = Census::of(*second.world());
        for (uint32_t i = 0; i < TICKS_EACH_HALF; ++i) second.tick();
    }
    const std::string out = testing::internal::GetCapturedStdout();

    // The generated world is inhabited: cities' citizens, spawned and wild creatures.
    EXPECT_GT(creaturesAtStart, 20u);
    EXPECT_FALSE(atSave.items.empty());
    EXPECT_EQ(atSave.creatures.size(), atLoad.creatures.size());
    EXPECT_EQ(atSave.items.size(), atLoad.items.size());
    for (const auto& [id, type] : atSave.creatures) {
        ASSERT_EQ(atLoad.creatures.count(id), 1u) << "creature " << id;
        EXPECT_EQ(atLoad.creatures.at(id), type) << "creature " << id;
    }
    for (const auto& [id, type] : atSave.items) {
        ASSERT_EQ(atLoad.items.count(id), 1u) << "item " << id;
        EXPECT_EQ(atLoad.items.at(id), type) << "item " << id;
    }
    EXPECT_TRUE(std::filesystem::exists(root->saves() / "soak" / "world.txt"));
    EXPECT_NE(out.find("Loading terrain"), std::string::npos) << "the second server loads the save";
    EXPECT_NE(out.find("Saving world"), std::string::npos) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    const std::size_t error = out.find("Error");
    EXPECT_EQ(error, std::string::npos) << out.substr(error == std::string::npos ? 0 : (error > 2000 ? error - 2000 : 0), 4000);
}

} // namespace
