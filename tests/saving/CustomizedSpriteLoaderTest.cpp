#include "saving/CustomizedSpriteLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

namespace {

using namespace flat_world;
using Colors = std::vector<Color>;

class CustomizedSpriteLoaderTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        if (sprites->getImageId("alpaca.png") == 0) {
            sprites->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        }
        alpaca = sprites->getImageId("alpaca.png");
        goblin = sprites->getImageId("goblin.png");
        ASSERT_NE(alpaca, 0u);
    }
    CustomizedSpriteHandler* handler() { return world.getCustomizedSpriteHandler(); }
    std::string save() {
        const std::string path = (folder.path() / "custom_sprites.txt").string();
        EXPECT_TRUE(loader.saveCustomSpritesToDisk(path));
        return TemporaryFolder::read(path);
    }
    // What the load printed.
    std::string load(const std::string& text) {
        const std::string path = folder.write("in.txt", text);
        testing::internal::CaptureStdout();
        try {
            loader.loadCustomSpritesFromDisk(path);
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }
    // The definitions made after `after`, in id order.
    std::vector<CustomizedSpriteHandler::CustomSpriteDefinition> madeAfter(uint64_t after) {
        std::vector<CustomizedSpriteHandler::CustomSpriteDefinition> made;
        for (const auto& [id, definition] : handler()->getAllCustomSprites()) {
            if (id > after) made.push_back(definition);
        }
        return made;
    }

    SpriteManager* sprites = SpriteManager::getInstance();
    TemporaryFolder folder;
    CustomizedSpriteLoader loader{&world};
    uint64_t alpaca = 0;
    uint64_t goblin = 0;
};

TEST_F(CustomizedSpriteLoaderTest, RecolouredSpritesRoundTripByNameUnderNewConsecutiveIds) {
    EXPECT_EQ(save(), "");
    const uint64_t red = handler()->getCustomGraphicsId(alpaca, {{255, 0, 0, 255}, {16, 32, 48, 255}});
    const uint64_t green = handler()->getCustomGraphicsId(goblin, {{0, 200, 0, 128}});
    drain();
    const std::string file = save();
    EXPECT_EQ(file, "alpaca.png@ff0000ff-102030ff\n{\n    parent_name: alpaca.png\n"
                    "    colors: 255,0,0,255,16,32,48,255\n}\n"
                    "goblin.png@00c80080\n{\n    parent_name: goblin.png\n    colors: 0,200,0,128\n}\n");

    HexWorld second{16, true, "second", 0, nullptr};
    testing::internal::CaptureStdout();
    ASSERT_TRUE(second.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    const uint64_t before = sprites->getUniqueGraphicsId();
    CustomizedSpriteLoader(&second).loadCustomSpritesFromDisk(folder.write("again.txt", file));
    drain();
    const auto& loaded = second.getCustomizedSpriteHandler()->getAllCustomSprites();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.begin()->first, before + 1);
    EXPECT_EQ(std::next(loaded.begin())->first, before + 2);
    EXPECT_EQ(loaded.at(before + 2).colors, (Colors{{0, 200, 0, 128}}));
    // The name leads to the new id, so creatures that name it find it again.
    EXPECT_EQ(sprites->getImageId("alpaca.png@ff0000ff-102030ff"), before + 1);
    EXPECT_NE(red, before + 1);
    EXPECT_NE(green, before + 2);
    const std::string againPath = (folder.path() / "again_out.txt").string();
    ASSERT_TRUE(CustomizedSpriteLoader(&second).saveCustomSpritesToDisk(againPath));
    EXPECT_EQ(TemporaryFolder::read(againPath), file);
}

TEST_F(CustomizedSpriteLoaderTest, ColourPiecesAreTakenFourAtATimeAsBytes) {
    const uint64_t before = sprites->getUniqueGraphicsId();
    const std::string printed = load("a\n{\n    parent_name: alpaca.png\n    colors: 255,0,0\n}\n"
                                     "b\n{\n    parent_name: alpaca.png\n    colors: 255,0,0,255,9\n}\n"
                                     "c\n{\n    parent_name: alpaca.png\n    colors: 300,-1,1,2\n"
                                     "    colors: 3,4,5,6\n}\n"
                                     "f\n{\n    colors: 1,2,3,4\n    parent_name: goblin.png\n}\n");
    EXPECT_EQ(printed, "");
    const auto made = madeAfter(before);
    ASSERT_EQ(made.size(), 3u) << "a: no whole colour";
    EXPECT_EQ(made[0].colors, (Colors{{255, 0, 0, 255}}));
    EXPECT_EQ(made[1].colors, (Colors{{44, 255, 1, 2}, {3, 4, 5, 6}}));
    EXPECT_EQ(made[2].baseId, goblin);
}

// A sprite without its parent would leave every creature and item drawn
// with it colourless for good at the next save: it stops the load.
TEST_F(CustomizedSpriteLoaderTest, ASpriteWithoutAParentThatExistsStopsTheLoad) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"d\n{\n    parent_name: nobody.png\n    colors: 1,2,3,4\n}\n",
         "Error. Custom sprite d has no valid parent image."},
        {"d\n{\n    colors: 1,2,3,4\n}\n", "Error: key \"parent_name\" is missing."},
        {"d\n{\n}\n", "Error. " + folder.file("in.txt") + ": section \"d\" holds no keys; the file is damaged."},
    };
    for (const auto& [section, error] : cases) {
        const uint64_t before = sprites->getUniqueGraphicsId();
        EXPECT_EQ(errorText([&] { load(section); }), error) << section;
        EXPECT_TRUE(madeAfter(before).empty()) << section;
    }
    // The writer's own word for a base the registry cannot name is passed over quietly.
    const uint64_t before = sprites->getUniqueGraphicsId();
    EXPECT_EQ(load("e\n{\n    parent_name: invalid\n    colors: 1,2,3,4\n}\n"), "");
    EXPECT_TRUE(madeAfter(before).empty());
}

TEST_F(CustomizedSpriteLoaderTest, AColourPieceThatIsNoNumberStopsTheLoadAndKeepsTheEarlierSprites) {
    const uint64_t before = sprites->getUniqueGraphicsId();
    EXPECT_EQ(errorText([&] {
                  load("a\n{\n    parent_name: alpaca.png\n    colors: 1,2,3,4\n}\n"
                       "b\n{\n    parent_name: alpaca.png\n    colors: 1,2,x,4\n}\n"
                       "c\n{\n    parent_name: alpaca.png\n    colors: 5,6,7,8\n}\n");
              }),
              "stoi");
    EXPECT_EQ(madeAfter(before).size(), 1u);
    EXPECT_EQ(errorText([&] { load("a\n{\n    parent_name: alpaca.png\n    colors: 1,2,3,9999999999\n}\n"); }),
              "stoi");
}

} // namespace
