// One frame of the window framework drawn under a display and read back: a
// movable window on the skin with its close button, a sprite button in each
// of its four looks, a tooltip asked for beyond the screen's right and bottom
// edges, and a text field with its backdrop. The expected colours come from
// the shipped sprite sheets themselves, so the test pins where things land
// and which frame shows, not the artwork.
#include "TestPaths.h"
#include "events/EventHandler.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/GlTestContext.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/interface/MenuSpriteButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/interface/TooltipDrawer.h"
#include "graphics/text/DebugTextDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr uint8_t BG_R = 40, BG_G = 90, BG_B = 160; // the cleared screen

std::string graphicsFolder() { return std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics"; }

// The colour of pixel (x, y) of frame (column, row) of a sheet's image, y
// counted from the frame's top; frames start after the marker row and column
// and are separated by one-pixel lines.
Color framePixel(const std::string& imageName, const DebugSpriteDrawer& sheet, int column, int row, int x, int y) {
    const PngLoader::Image image = PngLoader::loadPng(graphicsFolder() + "/" + imageName);
    const int columns = sheet.getNumColumns();
    const int rows = sheet.getNumRows();
    const int fw = (sheet.getImgWidth() - columns - 1) / columns;
    const int fh = (sheet.getImgHeight() - rows - 1) / rows;
    return image[1 + row * (fh + 1) + y][1 + column * (fw + 1) + x];
}

bool near(const GlTestContext::Rgba& p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

::testing::AssertionResult looksLike(const GlTestContext::Rgba& p, const Color& c) {
    if (near(p, c.r, c.g, c.b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                         << ") expected (" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class InterfaceRenderTest : public ::testing::Test {
protected:
    void TearDown() override {
        InterfaceMetrics::setSheetSource({});
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->terminate();
    }
};

TEST_F(InterfaceRenderTest, AFrameOfWindowsButtonsTooltipAndTextFieldReadsBack) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    SpriteManager sprites;
    sprites.loadImages(graphicsFolder());
    SpriteSheets sheets(sprites);
    sheets.initializeGraphics();
    InterfaceMetrics::setSheetSource(
        [&sprites, &sheets](const std::string& name) { return sheets.getSprite(sprites.getImageId(name)); });
    const std::string font = std::string(QUILLMARSH_SOURCE_DIR) + "/data/fonts/" + DebugTextDrawer::FONT_FILE;
    const bool withFont = std::filesystem::exists(font);
    if (withFont) DebugTextDrawer::initializeFromFile(font);

    DebugInterface interface(0, nullptr, nullptr);
    interface.setSize(WIDTH, HEIGHT, WIDTH, HEIGHT);
    const double texel = WIDTH * InterfaceMetrics::TEXEL_PER_WIDTH;
    DebugSpriteDrawer* skin = sheets.getSprite(sprites.getImageId(InterfaceMetrics::MENU_SKIN_IMAGE_NAME));
    DebugSpriteDrawer* x = sheets.getSprite(sprites.getImageId(DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME));
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(x, nullptr);
    const HexDraw::vec2d frame = InterfaceMetrics::getFrameSize(DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME);
    const HexDraw::vec2d skinFrame = InterfaceMetrics::getFrameSize(InterfaceMetrics::MENU_SKIN_IMAGE_NAME);
    ASSERT_GT(frame.x, 0);

    gl.clear(BG_R / 255.0f, BG_G / 255.0f, BG_B / 255.0f);
    interface.set2dMode();

    // A movable window.
    DebugMovableMenu window(nullptr, &interface, true, true);
    window.setBorders(100, 400, 300, 600);
    window.draw();

    // The close button's image in its four looks, side by side.
    MenuSpriteButton looks[4] = {{DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME, &interface},
                                 {DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME, &interface},
                                 {DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME, &interface},
                                 {DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME, &interface}};
    looks[1].setFocused(true);
    looks[2].setHovered(true);
    looks[3].setHovered(true);
    looks[3].setPressed(true);
    for (int i = 0; i < 4; ++i) {
        looks[i].setTopRight({520.0 + 60 * i, 600});
        looks[i].draw();
    }

    // A tooltip asked for beyond the right and bottom edges.
    const std::vector<TooltipDrawer::Line> lines{{"Tooltip", {1, 1, 1}, 1},
                                                 {"near the edge", {0.75f, 0.75f, 0.75f}, 1}};
    const auto box = TooltipDrawer::placeBox(lines, WIDTH - 10, 20, interface.getSize());
    TooltipDrawer::draw(lines, WIDTH - 10, 20, interface.getSize(), true);

    // A text field with its frame and backdrop.
    TextField field("typed text", true);
    field.setBorders(500, 800, 100, 140);
    field.draw();
    glFinish();

    // The window's middle shows the skin's centre piece; its corner outside
    // the drawn rectangle stays background.
    const Color skinCentre = framePixel(InterfaceMetrics::MENU_SKIN_IMAGE_NAME, *skin, 0, 0,
                                        static_cast<int>(skinFrame.x) / 2, static_cast<int>(skinFrame.y) / 2);
    EXPECT_TRUE(looksLike(gl.pixel(250, 450), skinCentre));
    EXPECT_TRUE(near(gl.pixel(90, 450), BG_R, BG_G, BG_B));

    // Each look shows its own frame. The probe is the sprite pixel in column 2
    // of the frame's middle row, on the button's face beside its symbol,
    // where the four frames differ; one sprite pixel is half a texel.
    const double spritePixel = texel / 2;
    const int probeColumn = 2;
    const int middleRow = static_cast<int>(frame.y) / 2;
    const auto probe = [&](HexDraw::vec2d centre) {
        return gl.pixel(static_cast<int>(centre.x + (probeColumn + 0.5 - frame.x / 2) * spritePixel),
                        static_cast<int>(centre.y + (frame.y / 2 - middleRow - 0.5) * spritePixel));
    };
    for (int i = 0; i < 4; ++i) {
        const Color expected = framePixel(DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME, *x, i, 0, probeColumn, middleRow);
        EXPECT_TRUE(looksLike(probe(looks[i].getCenter()), expected)) << "look " << i;
    }
    // The window's own close button, unfocused, at its drawn top-right corner.
    const Color normal = framePixel(DebugMovableMenu::CLOSE_BUTTON_IMAGE_NAME, *x, 0, 0, probeColumn, middleRow);
    const auto corner = window.getDrawnMenuMax();
    const double half = frame.x * texel / 4;
    EXPECT_TRUE(looksLike(probe({corner.x - half, corner.y - half}), normal));

    // The tooltip ends at the screen's right edge and rests on its bottom.
    EXPECT_FLOAT_EQ(box.left, static_cast<float>(WIDTH - box.width));
    EXPECT_FLOAT_EQ(box.top, static_cast<float>(box.height));
    // Line i is drawn around top - 15 - 30 i: top - 30 lies between the two lines.
    EXPECT_TRUE(looksLike(gl.pixel(WIDTH - box.width / 2, static_cast<int>(box.top) - 30), skinCentre))
        << "inside the box, between its lines";
    EXPECT_TRUE(near(gl.pixel(WIDTH - box.width - 4, box.height / 2), BG_R, BG_G, BG_B)) << "left of the box";
    EXPECT_TRUE(near(gl.pixel(WIDTH - box.width / 2, box.height + 4), BG_R, BG_G, BG_B)) << "above the box";

    // The text field's backdrop darkens the background by 30 % right of its text.
    EXPECT_TRUE(near(gl.pixel(790, 105), BG_R * 7 / 10, BG_G * 7 / 10, BG_B * 7 / 10));
    EXPECT_TRUE(near(gl.pixel(810, 120), BG_R, BG_G, BG_B)) << "outside the field";
    if (withFont) {
        // The white text starts inside the left margin of the field.
        const auto all = gl.pixels();
        int white = 0;
        for (int py = 105; py < 136; ++py) {
            for (int px = 505; px < 700; ++px) {
                const auto& p = all[static_cast<size_t>(py) * WIDTH + px];
                if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++white;
            }
        }
        EXPECT_GT(white, 20);
    }
}

// A window that fills its area with one colour.
class SolidWindow : public DebugInterfaceMenuI {
public:
    SolidWindow(float r, float g, float b) : DebugInterfaceMenuI(nullptr, true), r(r), g(g), b(b) {}
    void draw() override {
        glColor4f(r, g, b, 1);
        glBegin(GL_QUADS);
        glVertex2i(minX, minY);
        glVertex2i(maxX, minY);
        glVertex2i(maxX, maxY);
        glVertex2i(minX, maxY);
        glEnd();
    }
    float r, g, b;
};

TEST_F(InterfaceRenderTest, TheListIsDrawnBackToFrontOnceACreatureIsControlled) {
    GL_TEST_CONTEXT(gl, WIDTH, HEIGHT);
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    DebugInterface interface(0, nullptr, nullptr);
    interface.setSize(WIDTH, HEIGHT, WIDTH, HEIGHT);
    auto front = std::make_unique<SolidWindow>(1, 0, 0);
    front->setBorders(100, 300, 100, 300);
    auto back = std::make_unique<SolidWindow>(0, 1, 0);
    back->setBorders(200, 400, 200, 400);
    interface.getMenus().push_back(std::move(front));
    interface.getMenus().push_back(std::move(back));

    gl.clear(0, 0, 0);
    interface.draw();
    glFinish();
    EXPECT_TRUE(near(gl.pixel(250, 250), 0, 0, 0)) << "no window is drawn before a creature is controlled";

    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 1234));
    EventHandler::getInstance()->processEvents();
    gl.clear(0, 0, 0);
    interface.draw();
    glFinish();
    EXPECT_TRUE(near(gl.pixel(250, 250), 255, 0, 0)) << "the front window is drawn last, on top";
    EXPECT_TRUE(near(gl.pixel(350, 350), 0, 255, 0));
    EXPECT_TRUE(near(gl.pixel(150, 150), 255, 0, 0));
}

} // namespace
