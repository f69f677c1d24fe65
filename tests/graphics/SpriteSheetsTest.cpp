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

#include <memory>
#include <string>
#include <vector>

TEST(SpriteSheetsTest, EveryMissOfGetSpritePostsItsOwnInvalidEvent) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    {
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
    bus->reset();
}

// The sheets of a registry with a window: every shipped image loads as a
// sheet, and the registry's own subscription hands custom definitions to them.
TEST(SpriteSheetsTest, EveryShippedImageLoadsAndCustomSpritesAreRecoloured) {
    GL_TEST_CONTEXT(gl, 32, 32);
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    {
        SpriteManager registry;
        registry.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        registry.subscribeToEvents();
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
    bus->reset();
}

// Sheets that are gone leave the registry as a server has it: no sheet
// loaded, custom definitions dropped without reading them.
TEST(SpriteSheetsTest, TheRegistryForgetsSheetsThatAreGone) {
    GL_TEST_CONTEXT(gl, 32, 32);
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    {
        SpriteManager registry;
        registry.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        registry.subscribeToEvents();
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
    bus->reset();
}

// A sheet whose texture name has come to stand for a texture of another size
// (the sheets outlive a window's context: a later window of the same process
// hands the names out again) reads back nothing rather than writing that
// texture's bytes past the sheet's buffer.
TEST(SpriteSheetsTest, AStaleTextureIsNotReadBackPastTheSheetsBuffer) {
    GL_TEST_CONTEXT(gl, 32, 32);
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    {
        SpriteManager registry;
        registry.loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        registry.subscribeToEvents();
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
    bus->reset();
}
