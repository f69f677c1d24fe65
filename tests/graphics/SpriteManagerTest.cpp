#include "graphics/SpriteManager.h"
#include "../TemporaryFolder.h"
#include "HexDefinitionLibrary.h"
#include "HexFileLoader.h"
#include "TestPaths.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteWalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// The registry only lists files and reads configuration files, so the images
// of these tests need not be real PNG files.
class SpriteManagerTest : public testing::Test {
protected:
    std::string load() {
        testing::internal::CaptureStdout();
        sprites.loadImages(folder.path());
        return testing::internal::GetCapturedStdout();
    }
    std::string fullPath(const std::string& relative) const { return (folder.path() / relative).string(); }

    TemporaryFolder folder;
    SpriteManager sprites;
};

TEST_F(SpriteManagerTest, ImagesTakeIdsInByteOrderOfTheirFileNames) {
    for (const char* name : {"b.png", "a.png", "Z.png", "invalid.png", "a.png.txt", "C.PNG", "notes.md", "_x.png"})
        folder.write(name, "");
    EXPECT_EQ(load(), "");

    // Upper case before '_' before lower case, as bytes; peers rely on it.
    EXPECT_EQ(sprites.getImageId("Z.png"), 1u);
    EXPECT_EQ(sprites.getImageId("_x.png"), 2u);
    EXPECT_EQ(sprites.getImageId("a.png"), 3u);
    EXPECT_EQ(sprites.getImageId("b.png"), 4u);
    EXPECT_EQ(sprites.getImageId("invalid.png"), 5u);
    EXPECT_EQ(sprites.getImageName(3), "a.png");
    EXPECT_EQ(sprites.getImagePath(3), fullPath("a.png"));
    // Neither images nor in the table: wrong case, other extensions.
    for (const char* name : {"C.PNG", "a.png.txt", "notes.md", "A.png"})
        EXPECT_EQ(sprites.getImageId(name), 0u) << name;
    EXPECT_EQ(sprites.getImageName(0), "invalid");
    EXPECT_EQ(sprites.getImageName(6), "invalid");
    // Custom ids continue the same counter.
    EXPECT_EQ(sprites.getUniqueGraphicsId(), 6u);
    EXPECT_EQ(sprites.getUniqueGraphicsId(), 7u);
}

TEST_F(SpriteManagerTest, NamesBeyondAsciiSortAsUnsignedBytes) {
    // "\xc3\xa9" is e-acute in UTF-8; as unsigned bytes it comes after every
    // ASCII letter, whatever the signedness of char on the machine.
    for (const char* name : {"z.png", "\xc3\xa9.png", "A.png"}) folder.write(name, "");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(sprites.getImageId("A.png"), 1u);
    EXPECT_EQ(sprites.getImageId("z.png"), 2u);
    EXPECT_EQ(sprites.getImageId("\xc3\xa9.png"), 3u);
}

TEST_F(SpriteManagerTest, EmptyFolderGivesNoIdsAndCustomIdsStartAtOne) {
    EXPECT_EQ(load(), "");
    EXPECT_EQ(sprites.getImageId("invalid.png"), 0u);
    EXPECT_EQ(sprites.getUniqueGraphicsId(), 1u);
}

TEST_F(SpriteManagerTest, ConfigurationFilesSetWallMasksAndOutlines) {
    for (const char* name : {"wall.png", "wall_outline.png", "door.png"}) folder.write(name, "");
    folder.write("a_walls.txt", "wall.png\n{\n"
                                "    MASK_TOP: masks/top.png\n"
                                "    MASK_DIR_3: first.png\n"
                                "    MASK_DIR_3: side.png\n"
                                "    MASK_BOT: bottom.png\n"
                                "    mask_top: ignored.png\n"
                                "    COLOR: ignored\n"
                                "}\n"
                                "door.png\n{\n    OUTLINE: wall_outline.png\n}\n"
                                "gone.png\n{\n    MASK_DIR_1: gone_mask.png\n    OUTLINE: wall_outline.png\n}\n"
                                "wall_outline.png\n{\n    OUTLINE: nothing.png\n}\n");
    // Keys it does not know are named, and the rest of the block is read.
    const std::string where = " [SpriteManager, entry wall.png of " + fullPath("a_walls.txt") + "]\n";
    EXPECT_EQ(load(), "Error. Unknown property mask_top." + where + "Error. Unknown property COLOR." + where);

    using W = SpriteWalls;
    const auto& masks = sprites.getWallMasks();
    ASSERT_EQ(masks.count("wall.png"), 1u);
    EXPECT_EQ(masks.at("wall.png"), (W::WallMasks{{W::WALL_TOP, fullPath("masks/top.png")},
                                                  {W::WALL_DIR_3, fullPath("side.png")},
                                                  {W::WALL_BOTTOM, fullPath("bottom.png")}}));
    // Only an outline: no masks. Only masks: no outline.
    EXPECT_EQ(masks.count("door.png"), 0u);
    EXPECT_EQ(sprites.getImageOutline(sprites.getImageId("door.png")), sprites.getImageId("wall_outline.png"));
    EXPECT_EQ(sprites.getImageOutline(sprites.getImageId("wall.png")), 0u);
    // A block named after no image keeps its masks (they end up on the invalid
    // sprite) but sets no outline; an outline naming no image stores 0.
    EXPECT_EQ(masks.count("gone.png"), 1u);
    EXPECT_EQ(sprites.getImageOutline(0), 0u);
    EXPECT_EQ(sprites.getImageOutline(sprites.getImageId("wall_outline.png")), 0u);
}

TEST_F(SpriteManagerTest, MaskPathsThatLeaveTheSpriteFolderAreRefused) {
    folder.write("wall.png", "");
    folder.write("walls.txt", "wall.png\n{\n"
                              "    MASK_TOP: ../secret.png\n"
                              "    MASK_DIR_1: /etc/passwd\n"
                              "    MASK_DIR_2: masks/../../x.png\n"
                              "    MASK_DIR_3:\n"
                              "    MASK_DIR_4: masks/side.png\n"
                              "}\n"
                              "other.png\n{\n    MASK_TOP: ../other.png\n}\n");
    std::string printed = load();

    const auto& masks = sprites.getWallMasks();
    ASSERT_EQ(masks.count("wall.png"), 1u);
    EXPECT_EQ(masks.at("wall.png"), (SpriteWalls::WallMasks{{SpriteWalls::WALL_DIR_4, fullPath("masks/side.png")}}));
    // A block whose every mask was refused sets no masks at all.
    EXPECT_EQ(masks.count("other.png"), 0u);
    // One "Error. " line per refused mask, naming it.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(printed.substr(start, end - start));
    ASSERT_EQ(lines.size(), 5u) << printed;
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("Error. ", 0), 0u) << line;
    // Blocks in name order: other.png first.
    EXPECT_NE(lines[0].find("other.png"), std::string::npos);
    EXPECT_NE(lines[1].find("../secret.png"), std::string::npos);
    EXPECT_NE(lines[2].find("/etc/passwd"), std::string::npos);
}

TEST_F(SpriteManagerTest, CustomSpriteNamesFollowTheBaseImage) {
    folder.write("a.png", "");
    load();
    const Color red{255, 0, 0, 255};
    const Color green{0, 255, 0, 255};
    const Color odd{0x0a, 0xb0, 0x01, 0x00};
    EXPECT_EQ(sprites.makeCustomizedSpriteName(1, {red}), "a.png@ff0000ff");
    EXPECT_EQ(sprites.makeCustomizedSpriteName(1, {red, green}), "a.png@ff0000ff-00ff00ff");
    EXPECT_EQ(sprites.makeCustomizedSpriteName(1, {odd, red, odd}), "a.png@0ab00100-ff0000ff-0ab00100");
    EXPECT_EQ(sprites.makeCustomizedSpriteName(1, {}), "a.png");
    EXPECT_EQ(sprites.makeCustomizedSpriteName(42, {red}), "invalid@ff0000ff");

    uint64_t custom = sprites.getUniqueGraphicsId();
    EXPECT_EQ(custom, 2u);
    sprites.registerCustomizedSpriteName(custom, 1, {red, green});
    EXPECT_EQ(sprites.getImageId("a.png@ff0000ff-00ff00ff"), custom);
    EXPECT_EQ(sprites.getImageName(custom), "a.png@ff0000ff-00ff00ff");
    // Only a name: no image file and no sheet of its own.
    EXPECT_EQ(sprites.getImagePath(custom), "");
    EXPECT_FALSE(sprites.hasSprite(custom));
    // A later custom id of the same recolouring takes the name over.
    uint64_t again = sprites.getUniqueGraphicsId();
    sprites.registerCustomizedSpriteName(again, 1, {red, green});
    EXPECT_EQ(sprites.getImageId("a.png@ff0000ff-00ff00ff"), again);
    EXPECT_EQ(sprites.getImageId("a.png"), 1u);
}

// The registry as the process uses it: the bus, initialize and the shipped data.
class SpriteManagerBusTest : public testing::Test {
protected:
    void SetUp() override {
        bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
    }
    void TearDown() override { bus->reset(); }

    EventHandler* bus = nullptr;
};

TEST_F(SpriteManagerBusTest, InitializeRunsOnceAndSubscribesOnce) {
    TemporaryFolder root;
    root.write("data/graphics/b.png", "");
    root.write("data/graphics/a.png", "");
    std::filesystem::create_directories(root.path() / "bin");
    std::string executable = root.file("bin/quillmarsh");
    char* argv[] = {executable.data()};

    SpriteManager sprites;
    sprites.initialize(1, argv);
    EXPECT_EQ(sprites.getImageId("a.png"), 1u);
    EXPECT_EQ(sprites.getImageId("b.png"), 2u);
    root.write("data/graphics/0.png", "");
    sprites.initialize(1, argv);
    EXPECT_EQ(sprites.getImageId("0.png"), 0u);
    EXPECT_EQ(sprites.getImageId("a.png"), 1u);
    EXPECT_EQ(sprites.getUniqueGraphicsId(), 3u);

    // Subscribing again replaces the subscription rather than adding one.
    sprites.subscribeToEvents();
    bus->processEvents();
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT), 1u);
    // Before the sheets are loaded definitions are dropped: nothing is read,
    // nothing is built, nothing raised.
    EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(9, 1, {Color{1, 2, 3, 4}}));
    TickHandler::getInstance()->setTick(777); // a tick of its own: a fresh profiler slot
    bus->getProfiler()->start();
    testing::internal::CaptureStdout();
    bus->processEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    bus->getProfiler()->stop();
    EXPECT_FALSE(sprites.hasSprite(9));
    // The handler reports to the profiler under the label of its subscription.
    auto& slot = bus->getProfiler()->getProfileData()[static_cast<size_t>(bus->getProfiler()->getCurrentIndex())];
    const auto reported = std::count_if(slot.perCallback.begin(), slot.perCallback.end(), [](const auto& entry) {
        return std::regex_match(entry.first, std::regex("SpriteManager:[0-9]+"));
    });
    EXPECT_EQ(reported, 1);
}

TEST_F(SpriteManagerBusTest, MissingSpriteFolderRaises) {
    TemporaryFolder root;
    std::string executable = root.file("bin/quillmarsh");
    char* argv[] = {executable.data()};
    SpriteManager sprites;
    EXPECT_THROW(sprites.initialize(1, argv), std::filesystem::filesystem_error);
}

TEST(SpriteManagerDataTest, ShippedSpriteFolderLoadsCleanly) {
    SpriteManager sprites;
    testing::internal::CaptureStdout();
    sprites.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const char* name : {"invalid.png", "tile_mask.png", "tile_top_mask.png"})
        EXPECT_NE(sprites.getImageId(name), 0u) << name;
    // Every outline the configuration names is an image of the folder.
    for (const char* name : {"wall.png", "door_closed.png", "door_open.png", "scaffolding.png"}) {
        uint64_t id = sprites.getImageId(name);
        ASSERT_NE(id, 0u) << name;
        EXPECT_NE(sprites.getImageOutline(id), 0u) << name;
    }
}

// The tile definitions name their images by sprite name; each must be an
// image of the sprite folder, or the tile silently draws as the invalid sprite.
TEST(SpriteManagerDataTest, ShippedTileImagesAreInTheSpriteFolder) {
    SpriteManager sprites;
    sprites.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
    int count = 0;
    for (const std::string& path :
         HexDefinitionLibrary::listRegularFilesSorted(std::string(QUILLMARSH_SOURCE_DIR) + "/data/tiles")) {
        for (const auto& [tile, entries] : HexFileLoader::loadFileContents(path)) {
            for (const auto& [key, value] : entries) {
                if (key != "GRAPHICS" && key != "BACK_GRAPHICS") continue;
                ++count;
                EXPECT_NE(sprites.getImageId(value), 0u) << tile << " " << key << ": " << value;
            }
        }
    }
    EXPECT_GT(count, 0);
}

// Every PNG the game ships reads without an "Error. " line.
TEST(SpriteManagerDataTest, EveryShippedPngLoads) {
    int count = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(QUILLMARSH_SOURCE_DIR) + "/data")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
        ++count;
        testing::internal::CaptureStdout();
        PngLoader::Image image = PngLoader::loadPng(entry.path().string());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "") << entry.path();
        EXPECT_FALSE(image.empty()) << entry.path();
        if (!image.empty()) {
            EXPECT_FALSE(image.front().empty()) << entry.path();
        }
    }
    EXPECT_GT(count, 0);
}

} // namespace
