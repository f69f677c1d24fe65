// The inventory window and a chest's window drawn under a display and read
// back: empty slots show their kind's picture, mirrored on slot 4; slot
// outlines are near black, the hovered one grey; stacks show their counts in
// white at the slot's lower right; an empty chest slot shows the window's
// skin through it. Expected colours come from the shipped sheets themselves.
#include "graphics/items/DebugContainerMenu.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/items/DebugInventoryPanel.h"
#include "graphics/items/ItemSlotDrawing.h"

#include "ItemWindowFixture.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/text/DebugTextDrawer.h"

#include <cmath>
#include <filesystem>

namespace {

using item_windows::ItemWindowTest;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr uint8_t BG = 30; // the cleared screen, grey

std::string graphicsFolder() { return std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics"; }

bool near(const GlTestContext::Rgba& p, int r, int g, int b, int tolerance) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

std::string show(const GlTestContext::Rgba& p) {
    return "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
}

class ItemWindowRenderTest : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        // The real measures of text and sheets: this test draws.
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
        // The empty-slot pictures are looked up by name in the process-wide
        // registry; a registry of our own, read from the same folder, gives
        // the same ids, and its sheets hold the textures of this test's context.
        if (SpriteManager::getInstance()->getImageId("slot_head.png") == 0) {
            SpriteManager::getInstance()->loadImages(graphicsFolder());
        }
    }
    void TearDown() override {
        ItemSlotDrawing::setSheetSource({});
        InterfaceMetrics::setSheetSource({});
        ItemWindowTest::TearDown();
    }
    void useSheetsOf(SpriteManager& sprites, SpriteSheets& sheets) {
        ItemSlotDrawing::setSheetSource([&sheets](uint64_t id) { return sheets.getSprite(id); });
        InterfaceMetrics::setSheetSource(
            [&sprites, &sheets](const std::string& name) { return sheets.getSprite(sprites.getImageId(name)); });
    }
    // The pixel of frame (0, 0) nearest its centre on its middle column that
    // is not transparent (the empty-slot pictures are faint), with the screen point it lands on for a slot
    // centred at c: the frame's height spans the slot hexagon's flat-to-flat height.
    static std::optional<std::pair<Color, HexDraw::vec2d>>
    opaqueProbe(const std::string& name, const DebugSpriteDrawer& sheet, HexDraw::vec2d c) {
        const PngLoader::Image image = PngLoader::loadPng(graphicsFolder() + "/" + name);
        const int columns = sheet.getNumColumns();
        const int rows = sheet.getNumRows();
        const int fw = (sheet.getImgWidth() - columns - 1) / columns;
        const int fh = (sheet.getImgHeight() - rows - 1) / rows;
        const double scale = std::sqrt(3.0) * 30 / fh;
        const int x = fw / 2;
        for (int d = 0; d < fh / 2 - 1; ++d) {
            for (const int y : {fh / 2 - d, fh / 2 + d}) {
                const Color colour = image[1 + y][1 + x];
                if (colour.a == 0) continue;
                return std::make_pair(
                    colour, HexDraw::vec2d{c.x + (x + 0.5 - fw / 2.0) * scale, c.y + (fh / 2.0 - y - 0.5) * scale});
            }
        }
        return std::nullopt;
    }
};

TEST_F(ItemWindowRenderTest, TheInventoryAndAChestReadBack) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    SpriteManager sprites;
    sprites.loadImages(graphicsFolder());
    SpriteSheets sheets(sprites);
    sheets.initializeGraphics();
    useSheetsOf(sprites, sheets);
    const std::string font = std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
    const bool withFont = std::filesystem::exists(font);
    if (withFont) DebugTextDrawer::initializeFromFile(font);
    interface->setSize(WIDTH, HEIGHT, WIDTH, HEIGHT);

    HexCreature* me = addPlayer(700, ground);
    const uint64_t hatchetSprite = sprites.getImageId("copper_hatchet.png");
    for (const int32_t slot : {4, 5}) {
        HexItem* hatchet = makeIn("copper_hatchet", inventoryOf(me), slot);
        hatchet->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(hatchetSprite));
    }
    DebugInventoryMenu inventory(&world, interface.get(), me->getId());
    inventory.setBorders(100, 300, 200, 480);
    HexItem* chest = makeOn("wooden_chest", {6, 5, 1});
    HexItem* stones = makeIn("sharp_stone", chest->getContainerId(), 0, 3);
    stones->setProperty(HexItem::GRAPHICS, static_cast<int32_t>(sprites.getImageId("sharp_stone.png")));
    DebugContainerMenu chestWindow(&world, interface.get(), chest->getContainerId(), chest->getId());
    chestWindow.setBorders(600, 870, 200, 400);
    chestWindow.updateSlots();
    DebugInventoryPanel barePanel(&world, interface.get(), me->getId(), inventoryOf(me));
    barePanel.updateCenter({1100, 400});
    const auto panelSlots = inventory.getPanel().getSlotPositions();
    const auto chestSlots = chestWindow.getSlotCentres();
    ASSERT_EQ(panelSlots.size(), 10u);
    ASSERT_EQ(chestSlots.size(), 12u);
    // The pointer on the torso slot: its outline is drawn lighter.
    moveMouse(static_cast<int32_t>(panelSlots[3].x), static_cast<int32_t>(panelSlots[3].y));

    gl.clear(BG / 255.0f, BG / 255.0f, BG / 255.0f);
    interface->set2dMode();
    inventory.draw();
    chestWindow.draw();
    barePanel.draw();
    glFinish();
    if (const char* dump = std::getenv("ITEM_WINDOW_RENDER_DUMP")) {
        const auto all = gl.pixels();
        PngLoader::Image image(HEIGHT, std::vector<Color>(WIDTH));
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                const auto& p = all[static_cast<size_t>(HEIGHT - 1 - y) * WIDTH + x];
                image[y][x] = Color{p[0], p[1], p[2], 255};
            }
        }
        PngLoader::writePng(dump, image);
    }
    const auto at = [&](HexDraw::vec2d p) {
        return gl.pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    };

    // The empty head slot of the bare panel shows the head picture over the cleared screen.
    DebugSpriteDrawer* head = sheets.getSprite(sprites.getImageId("slot_head.png"));
    ASSERT_NE(head, nullptr);
    const auto probe = opaqueProbe("slot_head.png", *head, barePanel.getSlotPositions()[0]);
    ASSERT_TRUE(probe.has_value()) << "the head picture has visible pixels near its middle";
    {
        const auto [src, point] = *probe;
        const double a = src.a / 255.0;
        const auto blend = [a](uint8_t c) { return static_cast<int>(std::lround(a * c + (1 - a) * BG)); };
        const auto p = at(point);
        EXPECT_TRUE(near(p, blend(src.r), blend(src.g), blend(src.b), 12))
            << show(p) << " expected (" << blend(src.r) << "," << blend(src.g) << "," << blend(src.b) << ")";
    }

    // Slot 4 is the mirror image of slot 5, which holds the same item.
    int compared = 0;
    int mirrored = 0;
    for (int dy = -15; dy <= 15; dy += 5) {
        for (int dx = 3; dx <= 18; dx += 3) {
            const auto left = at({panelSlots[4].x + dx, panelSlots[4].y + dy});
            const auto right = at({panelSlots[5].x - dx, panelSlots[5].y + dy});
            ++compared;
            if (near(left, right[0], right[1], right[2], 16)) ++mirrored;
        }
    }
    EXPECT_GE(mirrored, compared * 8 / 10) << mirrored << " of " << compared << " mirrored pixels agree";

    // Outlines: the top edge of a slot lies 30 × √3 / 2 above its centre.
    const double edge = 15 * std::sqrt(3.0);
    const auto outline = at({panelSlots[9].x, panelSlots[9].y + edge});
    const auto hovered = at({panelSlots[3].x, panelSlots[3].y + edge});
    EXPECT_LT(outline[0], 40) << "a plain outline is near black: " << show(outline);
    EXPECT_GT(hovered[0], outline[0] + 25)
        << "the hovered outline is lighter: " << show(hovered) << " vs " << show(outline);
    EXPECT_TRUE(near(at({chestSlots[5].x, chestSlots[5].y + edge}), outline[0], outline[1], outline[2], 12))
        << "chest slots have the same outline";

    // An empty chest slot draws no picture: the skin inside it matches the
    // skin between the slots, and differs from the slot with the stones.
    const auto emptyInside = at(chestSlots[1]);
    const auto stonesInside = at(chestSlots[0]);
    EXPECT_FALSE(near(emptyInside, BG, BG, BG, 2)) << "the window's skin lies under the slots";
    EXPECT_FALSE(near(stonesInside, emptyInside[0], emptyInside[1], emptyInside[2], 6))
        << show(stonesInside) << " vs " << show(emptyInside);

    if (withFont) {
        // "3" in white at the stones' lower right, and nothing white at an empty slot's.
        const auto all = gl.pixels();
        const auto whiteNear = [&](HexDraw::vec2d c) {
            int white = 0;
            for (int y = static_cast<int>(c.y) - 20; y <= static_cast<int>(c.y); ++y) {
                for (int x = static_cast<int>(c.x); x <= static_cast<int>(c.x) + 16; ++x) {
                    const auto& p = all[static_cast<size_t>(y) * WIDTH + x];
                    if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++white;
                }
            }
            return white;
        };
        EXPECT_GT(whiteNear(chestSlots[0]), 5);
        EXPECT_EQ(whiteNear(chestSlots[2]), 0);
    }
}

} // namespace
