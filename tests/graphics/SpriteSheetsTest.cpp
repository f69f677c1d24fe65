#include "graphics/SpriteSheets.h"
#include "TestPaths.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/SpriteManager.h"
#include "graphics/sprites/TileMask.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every test starts and ends with an empty bus; the registry and the sheets
// of a test end before the bus is emptied.
class SpriteSheetsTest : public testing::Test {
protected:
    void SetUp() override {
        bus->reset();
        bus->initialize();
    }
    void TearDown() override { bus->reset(); }
    // The shipped images, and the registry's own subscription that hands
    // custom definitions to the sheets.
    static void loadShipped(SpriteManager& registry) {
        registry.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        registry.subscribeToEvents();
    }

    EventHandler* bus = EventHandler::getInstance();
};

} // namespace

TEST_F(SpriteSheetsTest, EveryMissOfGetSpritePostsItsOwnInvalidEvent) {
    SpriteManager registry;
    SpriteSheets sprites(registry);
    std::vector<uint64_t> missing;
    auto watch = EventHandler::subscribeToEvent(
        HexEvent::GRAPHICS_INVALID_EVENT,
        [&](HexEvent* event) { missing.push_back(event->getValue<uint64_t>(HexEvent::GRAPHICS_ID)); }, "test");
    EXPECT_FALSE(sprites.hasSprite(0));
    // No sheets loaded yet: no invalid sprite to fall back to either.
    EXPECT_EQ(sprites.getSprite(12), nullptr);
    EXPECT_EQ(sprites.getSprite(12), nullptr);
    EXPECT_EQ(sprites.getSprite(0), nullptr);
    bus->processEvents();
    EXPECT_EQ(missing, (std::vector<uint64_t>{12, 12, 0}));
}

// The sheets of a registry with a window: every shipped image loads as a
// sheet, and the registry's own subscription hands custom definitions to them.
TEST_F(SpriteSheetsTest, EveryShippedImageLoadsAndCustomSpritesAreRecoloured) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager registry;
    loadShipped(registry);
    SpriteSheets sprites(registry);
    ASSERT_NO_THROW(sprites.initializeGraphics());
    EXPECT_TRUE(sprites.hasSprite(SpriteManager::INVALID_ID));
    const uint64_t skin = registry.getImageId("menu_skin.png");
    ASSERT_NE(skin, 0u);
    EXPECT_TRUE(sprites.hasSprite(skin));
    EXPECT_EQ(sprites.getSprite(skin)->getNumColumns(), 1);
    ASSERT_NE(TileMask::get(TileMask::TILE_MASK), nullptr);
    ASSERT_NE(TileMask::get(TileMask::TILE_TOP_MASK), nullptr);
    EXPECT_EQ(TileMask::get(TileMask::TILE_MASK)->getImgHeight(), 58);
    // An unknown id draws as the invalid sprite.
    EXPECT_EQ(sprites.getSprite(999999), sprites.getSprite(SpriteManager::INVALID_ID));

    // A human recoloured: its first palette colour becomes pure red.
    const uint64_t human = registry.getImageId("human.png");
    const uint64_t custom = registry.getUniqueGraphicsId();
    EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(custom, human, {Color{255, 0, 0, 255}}));
    bus->processEvents();
    ASSERT_TRUE(sprites.hasSprite(custom));
    EXPECT_TRUE(registry.hasSprite(custom)) << "the registry answers for the sheets attached to it";
    const DebugSpriteDrawer* plain = sprites.getSprite(human);
    const DebugSpriteDrawer* red = sprites.getSprite(custom);
    EXPECT_EQ(red->getCustomPaletteSize(), plain->getCustomPaletteSize());
    EXPECT_NE(red->getAverageColor(), plain->getAverageColor());
    auto frame = red->getSpritePixelData(0, 0);
    bool anyRed = false;
    for (size_t i = 0; i < frame.size(); i += 4)
        anyRed |= frame[i] == 255 && frame[i + 1] == 0 && frame[i + 2] == 0 && frame[i + 3] == 255;
    EXPECT_TRUE(anyRed);
}

// Sheets that are gone leave the registry as a server has it: no sheet
// loaded, custom definitions dropped without reading them.
TEST_F(SpriteSheetsTest, TheRegistryForgetsSheetsThatAreGone) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager registry;
    loadShipped(registry);
    const uint64_t human = registry.getImageId("human.png");
    {
        SpriteSheets sprites(registry);
        // Attached but not loaded yet: definitions are dropped.
        EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(9000, human, {Color{1, 2, 3, 4}}));
        bus->processEvents();
        EXPECT_FALSE(sprites.hasSprite(9000));
        sprites.initializeGraphics();
        EXPECT_TRUE(registry.hasSprite(human));
    }
    EXPECT_FALSE(registry.hasSprite(human));
    EXPECT_FALSE(registry.hasSprite(SpriteManager::INVALID_ID));
    // With no sheets attached, even a definition without fields raises nothing.
    EventHandler::addEvent(std::make_unique<HexEvent>(HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT));
    EXPECT_NO_THROW(bus->processEvents());
}

// A sheet whose texture name has come to stand for a texture of another size
// (the sheets outlive a window's context: a later window of the same process
// hands the names out again) reads back nothing rather than writing that
// texture's bytes past the sheet's buffer.
TEST_F(SpriteSheetsTest, AStaleTextureIsNotReadBackPastTheSheetsBuffer) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager registry;
    loadShipped(registry);
    SpriteSheets sprites(registry);
    ASSERT_NO_THROW(sprites.initializeGraphics());
    const uint64_t human = registry.getImageId("human.png");
    ASSERT_TRUE(sprites.hasSprite(human));
    ASSERT_FALSE(sprites.getSprite(human)->getSpritePixelData(0, 0).empty());

    // The sheet's texture is deleted and its name handed out again for a 1 x 1 texture.
    DebugSpriteDrawer* sheet = sprites.getSprite(human);
    GLuint name = sheet->getTextureId();
    glDeleteTextures(1, &name);
    GLuint reused = 0;
    glGenTextures(1, &reused);
    glBindTexture(GL_TEXTURE_2D, reused);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_TRUE(sheet->getSpritePixelData(0, 0).empty()) << "texture " << name << ", new name " << reused;
    glDeleteTextures(1, &reused);
}

// A server answers every request for a custom graphic with its definition, so
// a client hears the same definition many times: the sheet is built once and
// keeps its texture, while a changed definition replaces the sheet and
// deletes the texture it had.
TEST_F(SpriteSheetsTest, RepeatedDefinitionsKeepOneSheetAndReplacedSheetsDeleteTheirTextures) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager registry;
    loadShipped(registry);
    SpriteSheets sprites(registry);
    ASSERT_NO_THROW(sprites.initializeGraphics());
    const uint64_t human = registry.getImageId("human.png");
    const uint64_t custom = registry.getUniqueGraphicsId();
    const std::vector<Color> red{Color{255, 0, 0, 255}, Color{0, 0, 255, 255}};
    const std::size_t loaded = sprites.getSheetCount();

    for (int i = 0; i < 100; ++i) EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(custom, human, red));
    bus->processEvents();
    ASSERT_TRUE(sprites.hasSprite(custom));
    EXPECT_EQ(sprites.getSheetCount(), loaded + 1);
    const DebugSpriteDrawer* first = sprites.getSprite(custom);
    const GLuint firstTexture = first->getTextureId();
    EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(custom, human, red));
    bus->processEvents();
    EXPECT_EQ(sprites.getSprite(custom), first) << "the same definition builds no new sheet";
    EXPECT_EQ(glIsTexture(firstTexture), GL_TRUE);

    // Other colours, then another base: each replaces the sheet and deletes the texture before.
    const std::vector<Color> green{Color{0, 255, 0, 255}};
    const uint64_t goblin = registry.getImageId("goblin.png");
    ASSERT_NE(goblin, 0u);
    GLuint previous = firstTexture;
    for (auto [base, colors] : {std::pair{human, green}, std::pair{goblin, green}}) {
        sprites.createCustomizedSpriteId(custom, base, colors);
        const GLuint now = sprites.getSprite(custom)->getTextureId();
        EXPECT_NE(now, previous);
        EXPECT_EQ(glIsTexture(now), GL_TRUE);
        EXPECT_EQ(glIsTexture(previous), GL_FALSE) << "the replaced sheet's texture " << previous << " is deleted";
        previous = now;
    }
    EXPECT_EQ(sprites.getSheetCount(), loaded + 1);

    // A base without an image file changes nothing, not even the texture.
    sprites.createCustomizedSpriteId(custom, custom, green);
    EXPECT_EQ(sprites.getSprite(custom)->getTextureId(), previous);
    EXPECT_EQ(glIsTexture(previous), GL_TRUE);
}

// The sheets outlive a window: a sheet loaded for an earlier window holds a
// texture name of a context that has gone, which the next window may have
// handed out to another texture. Its replacement builds a sheet for the new
// window and leaves that name alone; the same definition is built again,
// since the old sheet's texture no longer shows in this window.
TEST_F(SpriteSheetsTest, ASheetOfAnEarlierWindowIsRebuiltWithoutDeletingItsTextureName) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager registry;
    registry.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
    SpriteSheets sprites(registry);
    ASSERT_NO_THROW(sprites.initializeGraphics());
    const uint64_t human = registry.getImageId("human.png");
    const uint64_t custom = registry.getUniqueGraphicsId();
    const std::vector<Color> red{Color{255, 0, 0, 255}};
    sprites.createCustomizedSpriteId(custom, human, red);
    const GLuint earlier = sprites.getSprite(custom)->getTextureId();
    const GLuint earlierHuman = sprites.getSprite(human)->getTextureId();

    // The next window of the process (here the same context stands in for it).
    ASSERT_NO_THROW(sprites.initializeGraphics());
    sprites.createCustomizedSpriteId(custom, human, red);
    const GLuint rebuilt = sprites.getSprite(custom)->getTextureId();
    EXPECT_NE(rebuilt, earlier);
    EXPECT_EQ(glIsTexture(earlier), GL_TRUE) << "a name of an earlier window is never deleted";
    sprites.createCustomizedSpriteId(custom, human, red);
    EXPECT_EQ(sprites.getSprite(custom)->getTextureId(), rebuilt) << "built for this window: kept";
    // A custom definition under a file image's id is refused: the file's sheet stays.
    sprites.createCustomizedSpriteId(human, human, red);
    EXPECT_EQ(sprites.getSprite(human)->getTextureId(), earlierHuman);
    EXPECT_EQ(glIsTexture(earlierHuman), GL_TRUE);
    // Once rebuilt, a sheet is this window's: replacing it deletes its texture.
    sprites.createCustomizedSpriteId(custom, human, {Color{0, 0, 255, 255}});
    EXPECT_EQ(glIsTexture(rebuilt), GL_FALSE);
}

// A custom id is a number of one world's server. When the player leaves the
// world, the recoloured sheets go with their textures, so that the next
// world's sprites under the same numbers are asked for and built anew; the
// file images' sheets stay as they are. Definitions under the invalid
// sprite's or a file image's id never replace those sheets.
TEST_F(SpriteSheetsTest, LeavingAWorldForgetsTheRecolouredSheetsAndKeepsTheFileImages) {
    GL_TEST_CONTEXT(gl, 32, 32);
    SpriteManager registry;
    loadShipped(registry);
    SpriteSheets sprites(registry);
    ASSERT_NO_THROW(sprites.initializeGraphics());
    const uint64_t human = registry.getImageId("human.png");
    const uint64_t wall = registry.getImageId("red_brick_wall.png");
    ASSERT_NE(wall, 0u);
    const GLuint wallTexture = sprites.getSprite(wall)->getTextureId();
    const GLuint invalidTexture = sprites.getSprite(SpriteManager::INVALID_ID)->getTextureId();
    const std::size_t files = sprites.getSheetCount();

    // Hostile definitions under the invalid sprite's and a wall's id change nothing.
    for (uint64_t id : {SpriteManager::INVALID_ID, wall}) {
        EventHandler::addEvent(HexEvent::makeCustomGraphicsDefinitionEvent(id, human, {Color{255, 0, 0, 255}}));
    }
    bus->processEvents();
    EXPECT_EQ(sprites.getSprite(wall)->getTextureId(), wallTexture);
    EXPECT_EQ(sprites.getSprite(SpriteManager::INVALID_ID)->getTextureId(), invalidTexture);
    EXPECT_EQ(sprites.getSheetCount(), files);

    const uint64_t body = registry.getUniqueGraphicsId();
    const uint64_t hair = registry.getUniqueGraphicsId();
    sprites.createCustomizedSpriteId(body, human, {Color{255, 0, 0, 255}});
    sprites.createCustomizedSpriteId(hair, human, {Color{0, 255, 0, 255}});
    const GLuint bodyTexture = sprites.getSprite(body)->getTextureId();
    const GLuint hairTexture = sprites.getSprite(hair)->getTextureId();

    sprites.forgetCustomSheets();
    EXPECT_FALSE(sprites.hasSprite(body));
    EXPECT_FALSE(sprites.hasSprite(hair));
    EXPECT_EQ(glIsTexture(bodyTexture), GL_FALSE);
    EXPECT_EQ(glIsTexture(hairTexture), GL_FALSE);
    EXPECT_EQ(sprites.getSheetCount(), files);
    EXPECT_EQ(sprites.getSprite(wall)->getTextureId(), wallTexture);
    EXPECT_EQ(glIsTexture(wallTexture), GL_TRUE);

    // The same number in the next world: the definition it gets there is built,
    // even when it equals the one before.
    sprites.createCustomizedSpriteId(body, human, {Color{255, 0, 0, 255}});
    ASSERT_TRUE(sprites.hasSprite(body));
    EXPECT_EQ(glIsTexture(sprites.getSprite(body)->getTextureId()), GL_TRUE);
}
