/*
 * Checks how recoloured sprites are saved as text and read back. A sprite is a base image with a
 * list of colours, known by a name made of both; a save keeps the ones that the world's creatures
 * and items or the stored players wear. The tests make definitions through a world's
 * CustomizedSpriteHandler, or feed text to the loader, and compare files, printed lines and new
 * definitions. Ids come from the one SpriteManager of the process, so they are compared with a
 * value read just before a load, not with fixed numbers.
 */
#include "saving/CustomizedSpriteLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "creatures/HexCreature.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/SpriteManager.h"
#include "items/HexItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace flat_world;
using Colors = std::vector<Color>;

class CustomizedSpriteLoaderTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        // The image registry outlives a single test, so the shipped images are read only if no
        // earlier test did so. Id 0 means that no image has the name.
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
        // The fixed name in.txt matters: the loader quotes the path in an error that one of the
        // tests compares in full.
        const std::string path = folder.write("in.txt", text);
        testing::internal::CaptureStdout();
        try {
            loader.loadCustomSpritesFromDisk(path);
        } catch (...) {
            // Googletest allows one capture of standard output at a time, so it has to end here
            // too, or the next load() would abort. The exception then goes on to the test.
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }
    // The definitions made after `after`, in id order.
    std::vector<CustomizedSpriteHandler::CustomSpriteDefinition> madeAfter(uint64_t after) {
        // Pass the value of getUniqueGraphicsId() read before the load: later definitions get
        // higher ids, so those of earlier tests and steps drop out.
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
    // With no definitions the file is empty, yet the save succeeds.
    EXPECT_EQ(save(), "");
    // The name is the base, an @ and each colour as eight hex digits joined by a dash:
    // 16,32,48,255 gives 102030ff, and 0,200,0,128 below gives 00c80080.
    const uint64_t red = handler()->getCustomGraphicsId(alpaca, {{255, 0, 0, 255}, {16, 32, 48, 255}});
    const uint64_t green = handler()->getCustomGraphicsId(goblin, {{0, 200, 0, 128}});
    // Only what something wears is saved: a creature wears both.
    world.addCreature(std::make_unique<HexCreature>(6001, HexCreature::Properties{}));
    HexCreature* wearer = world.getCreature(6001);
    wearer->setProperty(HexCreature::GRAPHICS_ID, static_cast<int32_t>(red), HexCreature::BASE_PROPERTIES);
    wearer->setProperty(HexCreature::EXTRA_GRAPHICS_ID, static_cast<int32_t>(green), HexCreature::BASE_PROPERTIES);
    drain();
    const std::string file = save();
    EXPECT_EQ(file, "alpaca.png@ff0000ff-102030ff\n{\n    parent_name: alpaca.png\n"
                    "    colors: 255,0,0,255,16,32,48,255\n}\n"
                    "goblin.png@00c80080\n{\n    parent_name: goblin.png\n    colors: 0,200,0,128\n}\n");

    // The second world shares the SpriteManager with the first, so both names are already taken by
    // the old ids when the file is loaded.
    HexWorld second{16, true, "second", 0, nullptr};
    testing::internal::CaptureStdout();
    ASSERT_TRUE(second.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    // The loader must hand out the next two ids in file order: before + 1 for the alpaca, before +
    // 2 for the goblin.
    const uint64_t before = sprites->getUniqueGraphicsId();
    CustomizedSpriteLoader(&second).loadCustomSpritesFromDisk(folder.write("again.txt", file));
    drain();
    const auto& loaded = second.getCustomizedSpriteHandler()->getAllCustomSprites();
    ASSERT_EQ(loaded.size(), 2u);
    // The loaded sprites have to be worn here as well, or the second save would leave them out and
    // the files could not match.
    second.addCreature(std::make_unique<HexCreature>(6001, HexCreature::Properties{}));
    for (auto property : {HexCreature::GRAPHICS_ID, HexCreature::EXTRA_GRAPHICS_ID}) {
        const uint64_t id = property == HexCreature::GRAPHICS_ID ? before + 1 : before + 2;
        second.getCreature(6001)->setProperty(property, static_cast<int32_t>(id), HexCreature::BASE_PROPERTIES);
    }
    EXPECT_EQ(loaded.begin()->first, before + 1);
    EXPECT_EQ(std::next(loaded.begin())->first, before + 2);
    EXPECT_EQ(loaded.at(before + 2).colors, (Colors{{0, 200, 0, 128}}));
    // The name leads to the new id, so creatures that name it find it again.
    EXPECT_EQ(sprites->getImageId("alpaca.png@ff0000ff-102030ff"), before + 1);
    // The old ids are not given out again; the sprite has moved to a new number under its old
    // name.
    EXPECT_NE(red, before + 1);
    EXPECT_NE(green, before + 2);
    const std::string againPath = (folder.path() / "again_out.txt").string();
    ASSERT_TRUE(CustomizedSpriteLoader(&second).saveCustomSpritesToDisk(againPath));
    EXPECT_EQ(TemporaryFolder::read(againPath), file);
}

// A definition is saved only while something of the saved game wears it: a
// creature of the world (either layer, base or effective value), an item of
// the world, or a creature or item stored in a player folder (a logged-out
// player, its slaves), which names it in its files. A look a player has
// replaced is worn by nothing and is left out, however many there were.
TEST_F(CustomizedSpriteLoaderTest, OnlyTheSpritesThatSomethingOfTheSavedGameWearsAreSaved) {
    // The world finds its save folder from the program's path, one level above bin. The stored
    // players written below under saves/w are therefore seen as its own.
    std::filesystem::create_directories(folder.path() / "bin");
    const std::string program = (folder.path() / "bin" / "quillmarsh").string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
    HexWorld saved{16, true, "w", 1, argv.data()};
    testing::internal::CaptureStdout();
    ASSERT_TRUE(saved.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    // Hides the fixture's member of the same name: here it is the handler of the saved world,
    // while the image registry is called names further down.
    CustomizedSpriteHandler* sprites = saved.getCustomizedSpriteHandler();
    auto look = [&](uint8_t red) { return sprites->getCustomGraphicsId(alpaca, {{red, 0, 0, 255}}); };
    const uint64_t body = look(1), hair = look(2), carried = look(3), away = look(4), awayBag = look(5);
    // Fifty more looks, red 10 to 59, that nothing wears. With the five above there are 55
    // definitions, of which five may be saved.
    for (uint8_t replaced = 10; replaced < 60; ++replaced) look(replaced);
    drain();

    auto creature = std::make_unique<HexCreature>(7001, HexCreature::Properties{});
    creature->setProperty(HexCreature::GRAPHICS_ID, static_cast<int32_t>(body), HexCreature::BASE_PROPERTIES);
    // Only the effective layer gets this one, as with a look that the base properties don't hold.
    creature->setProperty(HexCreature::EXTRA_GRAPHICS_ID, static_cast<int32_t>(hair),
                          HexCreature::EFFECTIVE_PROPERTIES);
    saved.addCreature(std::move(creature));
    auto item = std::make_unique<HexItem>(7002);
    item->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(carried));
    saved.addItem(std::move(item));
    const std::string player = "saves/w/players/" + std::string(100, 'p');
    SpriteManager* names = SpriteManager::getInstance();
    folder.write(player + "/creatures.txt", "8\n{\n    base_graphics: " + names->getImageName(away) + "\n}\n");
    // Items of the player's slaves lie one folder deeper and must be searched too.
    folder.write(player + "/slaves/items.txt", "9\n{\n    graphics: " + names->getImageName(awayBag) + "\n}\n");
    drain();

    const std::string path = (folder.path() / "saved.txt").string();
    ASSERT_TRUE(CustomizedSpriteLoader(&saved).saveCustomSpritesToDisk(path));
    const std::string file = TemporaryFolder::read(path);
    std::size_t sections = 0;
    // Each section has one parent_name line, so counting those counts the saved sprites.
    for (std::size_t at = file.find("parent_name"); at != std::string::npos; at = file.find("parent_name", at + 1)) {
        ++sections;
    }
    EXPECT_EQ(sections, 5u) << file;
    for (uint64_t worn : {body, hair, carried, away, awayBag}) {
        // The brace on the next line ties the match to a whole section name and not to the start
        // of a longer one.
        EXPECT_NE(file.find(names->getImageName(worn) + "\n{"), std::string::npos) << names->getImageName(worn);
    }

    // A stored player's file that cannot be read leaves what it wears
    // unknown: every definition is kept, and the uid is not printed.
    folder.write(player + "/items.txt", "9\n{\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(CustomizedSpriteLoader(&saved).saveCustomSpritesToDisk(path));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Error. A stored player's file could not be read; every recoloured sprite is kept.\n");
    // Look 59 is one of the fifty unworn ones; its presence shows that nothing was dropped.
    EXPECT_NE(TemporaryFolder::read(path).find(names->getImageName(look(59))), std::string::npos);
}

TEST_F(CustomizedSpriteLoaderTest, ColourPiecesAreTakenFourAtATimeAsBytes) {
    const uint64_t before = sprites->getUniqueGraphicsId();
    const std::string printed = load("a\n{\n    parent_name: alpaca.png\n    colors: 255,0,0\n}\n"
                                     "b\n{\n    parent_name: alpaca.png\n    colors: 255,0,0,255,9\n}\n"
                                     "c\n{\n    parent_name: alpaca.png\n    colors: 300,-1,1,2\n"
                                     "    colors: 3,4,5,6\n}\n"
                                     "f\n{\n    colors: 1,2,3,4\n    parent_name: goblin.png\n}\n");
    // Pieces that make no whole colour are dropped without a message.
    EXPECT_EQ(printed, "");
    const auto made = madeAfter(before);
    // Section a has three pieces and makes no sprite. Section b makes the first, its fifth piece
    // dropped.
    ASSERT_EQ(made.size(), 3u) << "a: no whole colour";
    EXPECT_EQ(made[0].colors, (Colors{{255, 0, 0, 255}}));
    // The two colour lines of c are read as one list of eight pieces. Each is cut to a byte: 300
    // becomes 300 - 256 = 44 and -1 becomes 255.
    EXPECT_EQ(made[1].colors, (Colors{{44, 255, 1, 2}, {3, 4, 5, 6}}));
    // In f the parent stands after the colours: the order of the keys makes no difference.
    EXPECT_EQ(made[2].baseId, goblin);
}

// A sprite without its parent would leave every creature and item drawn
// with it colourless for good at the next save: it stops the load.
TEST_F(CustomizedSpriteLoaderTest, ASpriteWithoutAParentThatExistsStopsTheLoad) {
    // The text to load and the whole error expected for it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"d\n{\n    parent_name: nobody.png\n    colors: 1,2,3,4\n}\n",
         "Error. Custom sprite d has no valid parent image."},
        {"d\n{\n    colors: 1,2,3,4\n}\n", "Error: key \"parent_name\" is missing."},
        {"d\n{\n}\n", "Error. " + folder.file("in.txt") + ": section \"d\" holds no keys; the file is damaged."},
    };
    for (const auto& [section, error] : cases) {
        const uint64_t before = sprites->getUniqueGraphicsId();
        EXPECT_EQ(errorText([&] { load(section); }), error) << section;
        // The load stops before it makes a definition, so no half-known sprite is left.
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
    // Only a was made: the load stopped within b and did not reach c.
    EXPECT_EQ(madeAfter(before).size(), 1u);
    // 9999999999 is a number but exceeds the largest int, 2147483647; it stops the load with the
    // same text as a piece that is no number.
    EXPECT_EQ(errorText([&] { load("a\n{\n    parent_name: alpaca.png\n    colors: 1,2,3,9999999999\n}\n"); }),
              "stoi");
}

} // namespace
