// The condition windows drawn under a display and read back at a few pixels:
// the status window's bars (a bar without maximum drawn empty, black mana's
// grey frame), its effect icon with the remaining-time ring and its tooltip;
// the status tab's rows; the debug tab's answer rows; the experience bar
// half full; the training pie's sectors in their statistics' colours.
#include "StatusFixture.h"

#include "graphics/GlTestContext.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/status/DebugCreatureDebugTab.h"
#include "graphics/status/DebugCreatureStatusTab.h"
#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
#include "graphics/status/DebugStatusMenu.h"
#include "graphics/text/DebugTextDrawer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace status_test {
namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 1024;

::testing::AssertionResult near(const GlTestContext::Rgba& p, int r, int g, int b, int tolerance = 4) {
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                         << ") expected (" << r << "," << g << "," << b << ")";
}

// Pixels in the box at least as bright as level in every channel.
int brightPixels(const GlTestContext& gl, int x0, int x1, int y0, int y1, int level) {
    const auto all = gl.pixels();
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto& p = all[static_cast<size_t>(y) * gl.width + x];
            if (p[0] >= level && p[1] >= level && p[2] >= level) ++count;
        }
    }
    return count;
}

// Pixels in the box close to the colour.
int pixelsNear(const GlTestContext& gl, int x0, int x1, int y0, int y1, int r, int g, int b) {
    const auto all = gl.pixels();
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (near(all[static_cast<size_t>(y) * gl.width + x], r, g, b, 6)) ++count;
        }
    }
    return count;
}

class ConditionWindowsRenderTest : public StatusFixture {
protected:
    void SetUp() override {
        StatusFixture::SetUp();
        if (HasFatalFailure()) return;
        // The real measures: the shipped skin and font.
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
        interface->setSize(WIDTH, HEIGHT, WIDTH, HEIGHT);
    }
    void TearDown() override {
        InterfaceMetrics::setSheetSource({});
        StatusFixture::TearDown();
    }
    // Loads the skin sheets of a registry of the test and the font; false without a font.
    bool loadArt() {
        sprites = std::make_unique<SpriteManager>();
        sprites->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        sheets = std::make_unique<SpriteSheets>(*sprites);
        sheets->initializeGraphics();
        SpriteManager* registry = sprites.get();
        SpriteSheets* loaded = sheets.get();
        InterfaceMetrics::setSheetSource(
            [registry, loaded](const std::string& name) { return loaded->getSprite(registry->getImageId(name)); });
        const std::string font = std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
        if (!std::filesystem::exists(font)) return false;
        DebugTextDrawer::initializeFromFile(font);
        return DebugTextDrawer::isReady();
    }
    void setBar(HexCreature::Property max, HexCreature::Property blocked, HexCreature::Property current, int32_t m,
                int32_t b, int32_t c) {
        set(max, m);
        set(blocked, b);
        set(current, c);
    }

    std::unique_ptr<SpriteManager> sprites;
    std::unique_ptr<SpriteSheets> sheets; // after the registry: destroyed first
};

TEST_F(ConditionWindowsRenderTest, TheStatusWindowDrawsItsBarsIconRingAndTooltip) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    const bool withFont = loadArt();
    setBar(HexCreature::MAX_HEALTH, HexCreature::BLOCKED_HEALTH, HexCreature::CURRENT_HEALTH, 40, 10, 30);
    setBar(HexCreature::MAX_STAMINA, HexCreature::BLOCKED_STAMINA, HexCreature::CURRENT_STAMINA, 0, 0, 0);
    HexCreature::StatEffect effect;
    effect.type = HexCreature::STAT_ICON;
    effect.iconId = 4242;
    effect.startTick = now() - 100;
    effect.endTick = now() + 100;
    creature->addStatEffect(77, effect);
    world.getStatusEffectDescriptionManager()->addDescription(77, "Soaked to the bone");

    ASSERT_EQ(creature->getEffects().size(), 1u);
    DebugStatusMenu menu(&world, interface.get(), CREATURE);
    menu.setBorders(100, 300, 400, 660);
    gl.clear(0.2f, 0.4f, 0.6f);
    interface->set2dMode();
    menu.draw();
    glFinish();

    // Health 30 of 40, 10 blocked: the bar runs 160..280 at y 633; its
    // inside 161..279 is filled to 249.5 and blocked beyond.
    EXPECT_TRUE(near(gl.pixel(200, 633), 0, 178, 0)) << "fill";
    EXPECT_TRUE(near(gl.pixel(270, 633), 0, 89, 0)) << "blocked: the fill colour halved";
    EXPECT_TRUE(near(gl.pixel(160, 633), 0, 0, 0)) << "black frame";
    EXPECT_TRUE(near(gl.pixel(220, 608), 38, 38, 38)) << "stamina without maximum: empty";
    EXPECT_TRUE(near(gl.pixel(220, 478), 77, 77, 77)) << "black mana's frame is grey";
    if (withFont) {
        EXPECT_GT(pixelsNear(gl, 110, 150, 622, 645, 0, 178, 0), 5) << "the number 30 in the fill colour";
    }

    // The icon at (200, 427), radius 12: half its time left, the ring runs
    // from the top corner down the left side; the right side keeps its black outline.
    EXPECT_TRUE(near(gl.pixel(189, 427), 77, 77, 77)) << "ring on the left side";
    EXPECT_TRUE(near(gl.pixel(210, 427), 0, 0, 0)) << "outline on the right side";
    EXPECT_EQ(menu.getMaxY() - menu.getMinY(), 260) << "one row of icons adds no height";

    // The tooltip of the health bar, after the hover delay, covers the stamina bar.
    moveMouse(200, 640);
    for (int i = 0; i < 41; ++i) step();
    gl.clear(0.2f, 0.4f, 0.6f);
    menu.draw();
    glFinish();
    EXPECT_FALSE(near(gl.pixel(260, 608), 38, 38, 38)) << "the tooltip lies over the stamina bar";
    if (withFont) {
        EXPECT_GT(brightPixels(gl, 200, 400, 520, 640, 225), 20) << "light grey tooltip text";
    }

    // Over the icon, its description.
    moveMouse(200, 427);
    for (int i = 0; i < 41; ++i) step();
    EXPECT_EQ(menu.currentTooltipTexts(), std::vector<std::string>{"Soaked to the bone"});
    gl.clear(0.2f, 0.4f, 0.6f);
    menu.draw();
    glFinish();
    if (withFont) {
        EXPECT_GT(brightPixels(gl, 200, 500, 380, 427, 225), 20) << "the description";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConditionWindowsRenderTest, TheTabsDrawTheirRowsIntoTheGivenArea) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    const bool withFont = loadArt();
    setBar(HexCreature::MAX_HEALTH, HexCreature::BLOCKED_HEALTH, HexCreature::CURRENT_HEALTH, 40, 10, 30);
    setBar(HexCreature::MAX_STAMINA, HexCreature::BLOCKED_STAMINA, HexCreature::CURRENT_STAMINA, 0, 0, 0);

    DebugCreatureStatusTab status("Status", &world, CREATURE);
    status.setBorders(400, 800, 100, 500);
    gl.clear(0.2f, 0.4f, 0.6f);
    interface->set2dMode();
    status.draw();
    glFinish();
    // Row k at 455 - 25 k; the 200 px bar ends 20 px inside the right edge: 580..780.
    EXPECT_TRUE(near(gl.pixel(650, 405), 0, 255, 0)) << "health fill";
    EXPECT_TRUE(near(gl.pixel(760, 405), 0, 128, 0)) << "health blocked";
    EXPECT_TRUE(near(gl.pixel(680, 380), 0, 0, 0)) << "stamina without maximum shows the black frame";
    EXPECT_TRUE(near(gl.pixel(680, 395), 51, 102, 153)) << "between the rows: background";
    if (withFont) {
        EXPECT_GT(brightPixels(gl, 420, 500, 122, 140, 120), 5) << "the grey \"Defense\" label, 30 px above the bottom";
    }

    DebugCreatureDebugTab debug("Debug", &world, CREATURE);
    debug.setBorders(400, 800, 100, 500);
    gl.clear(0.2f, 0.4f, 0.6f);
    debug.draw();
    glFinish();
    if (withFont) {
        EXPECT_GT(brightPixels(gl, 700, 781, 421, 439, 250), 5) << "the id, white, 70 px under the top edge";
        EXPECT_EQ(brightPixels(gl, 600, 781, 371, 389, 250), 0) << "no third row before an answer";
    }
    EventHandler::addEvent(HexEvent::makeBehaviorInfoEvent(CREATURE, "Wander", "", "", ""));
    drain();
    gl.clear(0.2f, 0.4f, 0.6f);
    debug.draw();
    glFinish();
    if (withFont) {
        EXPECT_GT(brightPixels(gl, 600, 781, 371, 389, 250), 5) << "the behaviour row";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConditionWindowsRenderTest, TheExperienceBarAndTheTrainingPieShowWhatTheCreatureHolds) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    loadArt();
    set(HexCreature::LEVEL, 0);
    set(HexCreature::EXPERIENCE, 30);
    DebugExperienceMenu experience(&world, interface.get(), CREATURE);
    experience.setBorders(500, 700, 500, 700);
    DebugExperienceStatScoreMenu training(&world, interface.get(), CREATURE);
    training.setBorders(500, 700, 100, 300);
    HexEvent::ExperienceStatScores scores{};
    const HexCreature::Property order[10] = {HexCreature::MAX_HEALTH,        HexCreature::MAX_STAMINA,
                                             HexCreature::MAX_BLUE_MANA,     HexCreature::MAX_RED_MANA,
                                             HexCreature::MAX_BROWN_MANA,    HexCreature::MAX_WHITE_MANA,
                                             HexCreature::MAX_BLACK_MANA,    HexCreature::MEELE_DICE_LEVEL,
                                             HexCreature::RANGED_DICE_LEVEL, HexCreature::SPELL_DICE_LEVEL};
    const int32_t values[10] = {5, 3, 2, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) scores[i] = {order[i], values[i]};
    EventHandler::addEvent(HexEvent::makeExperienceStatScoreEvent(CREATURE, scores));
    drain();

    gl.clear(0.2f, 0.4f, 0.6f);
    interface->set2dMode();
    experience.draw();
    training.draw();
    glFinish();
    // Level 0 with 30 experience: half of the 160 px bar at y 655 is white.
    EXPECT_TRUE(near(gl.pixel(560, 655), 255, 255, 255));
    EXPECT_TRUE(near(gl.pixel(640, 655), 0, 0, 0));
    // The pie around (600, 192.5): health on the right half, stamina on the
    // left, blue mana in the last fifth.
    EXPECT_TRUE(near(gl.pixel(650, 192), 0, 128, 0));
    EXPECT_TRUE(near(gl.pixel(550, 192), 128, 128, 0));
    EXPECT_TRUE(near(gl.pixel(580, 242), 0, 0, 153));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
} // namespace status_test
