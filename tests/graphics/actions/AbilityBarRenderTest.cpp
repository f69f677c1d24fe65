// A frame of the ability bar drawn under a display and read back: the
// cooldown ring covers the left half of a slot whose ability has half its
// cooldown left, the hovered slot is outlined green, the armed slot yellow,
// an empty slot dark, the key labels are drawn grey at the slots' upper left,
// and nothing is drawn between the slots.
#include "graphics/actions/DebugAbilityMenu.h"

#include "ActionWorldFixture.h"
#include "graphics/GlTestContext.h"
#include "graphics/SpriteSheets.h"
#include "graphics/text/DebugTextDrawer.h"

#include <cmath>
#include <filesystem>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr uint8_t BG_R = 40, BG_G = 90, BG_B = 160; // the cleared screen

::testing::AssertionResult near(const GlTestContext::Rgba& p, int r, int g, int b, int tolerance = 12) {
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                         << ") expected (" << r << "," << g << "," << b << ")";
}

class AbilityBarRenderTest : public action_world::ActionWorldTest {};

TEST_F(AbilityBarRenderTest, ABarWithACooldownAHoverAnArmedSlotAndKeyLabelsReadsBack) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    SpriteSheets::getInstance()->initializeGraphics();
    const std::string font = std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
    const bool withFont = std::filesystem::exists(font);
    if (withFont) DebugTextDrawer::initializeFromFile(font);

    interface->setSize(WIDTH, HEIGHT, WIDTH, HEIGHT);
    HexCreature* player = addPlayer(PLAYER, HexCoord(5, 5, 1));
    HexAbility* heal = giveAbility(player, "minor_heal");
    giveAbility(player, "build_scaffolding");
    giveAbility(player, "stone_throw");
    DebugAbilityMenu bar(&world, PLAYER, interface.get());
    // The strip the layout gives the bar: 800 px wide, 10 to 100 px below the top.
    bar.setBorders(WIDTH / 2 - 400, WIDTH / 2 + 400, HEIGHT - 100, HEIGHT - 10);
    ASSERT_EQ(bar.getSlots().size(), 10u);

    heal->setLastUseTick(now() - 500); // half of its 1000 ticks left
    press(HexInputLibrary::ABILITY_3); // arms the creature ability of slot 2
    ASSERT_EQ(bar.getTargetSlot(), 2);
    const auto centre = [&](int slot) { return bar.getSlots()[static_cast<size_t>(slot)].center; };
    mouseTo(centre(1).x, centre(1).y);
    ASSERT_EQ(bar.getHoveredSlot(), 1);

    gl.clear(BG_R / 255.0f, BG_G / 255.0f, BG_B / 255.0f);
    interface->set2dMode();
    bar.draw();
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The middle of a slot's left and right sides, on the 3 px outline.
    const auto left = [&](int slot) {
        return gl.pixel(static_cast<int>(std::lround(centre(slot).x - 25.98)), static_cast<int>(centre(slot).y));
    };
    const auto right = [&](int slot) {
        return gl.pixel(static_cast<int>(std::lround(centre(slot).x + 25.98)), static_cast<int>(centre(slot).y));
    };
    // Half a cooldown: the grey ring runs from the top corner down the left side only.
    EXPECT_TRUE(near(left(0), 77, 77, 77)) << "cooldown ring on the left side";
    EXPECT_TRUE(near(right(0), 14, 14, 14)) << "plain dark outline on the right side";
    EXPECT_TRUE(near(right(1), 26, 153, 26)) << "the hovered slot";
    EXPECT_TRUE(near(right(2), 153, 153, 26)) << "the armed slot";
    EXPECT_TRUE(near(right(5), 14, 14, 14)) << "an empty slot";
    EXPECT_TRUE(near(gl.pixel(static_cast<int>(centre(3).x + 30), static_cast<int>(centre(3).y)), BG_R, BG_G, BG_B))
        << "between two slots";
    EXPECT_TRUE(near(gl.pixel(static_cast<int>(centre(0).x), static_cast<int>(centre(0).y - 40)), BG_R, BG_G, BG_B))
        << "below the bar";

    if (withFont) {
        // Each of the ten labels puts grey text left of and above its slot's centre.
        const auto all = gl.pixels();
        for (int slot : {0, 9}) {
            int grey = 0;
            for (int y = static_cast<int>(centre(slot).y); y < centre(slot).y + 22; ++y) {
                for (int x = static_cast<int>(centre(slot).x - 30); x < centre(slot).x - 12; ++x) {
                    const auto& p = all[static_cast<size_t>(y) * WIDTH + static_cast<size_t>(x)];
                    if (std::abs(p[0] - 153) < 20 && std::abs(p[1] - 153) < 20 && std::abs(p[2] - 153) < 20) ++grey;
                }
            }
            EXPECT_GT(grey, 5) << "key label of slot " << slot;
        }
    }
}

} // namespace
