// The character creation window's parts without a window: the colour
// picker's honeycomb and its choice on release, the preview's turning, and
// the creation window's opening, closing and requests, including data that
// offers no body, hair or name.
#include "../interface/InterfaceFixture.h"

#include "HexStringListLibrary.h"
#include "graphics/ColorDefs.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/menus/ColorPaletteMenu.h"
#include "graphics/menus/DebugCreatureSetupMenu.h"
#include "graphics/menus/PlayerPreviewMenu.h"

#include <gtest/gtest.h>

namespace {

using CharacterCreationTest = InterfaceFixture;

std::vector<Color> colors(size_t count) {
    std::vector<Color> list;
    for (size_t i = 0; i < count; ++i) list.push_back(Color{static_cast<uint8_t>(i), 0, 0, 255});
    return list;
}

// The number of slots in each row, top down.
std::vector<int> rowLengths(const ColorPaletteMenu& palette) {
    std::vector<int> rows;
    double y = 1e9;
    for (const auto& [color, centre] : palette.getSlots()) {
        if (std::abs(centre.y - y) > 1e-6) {
            rows.push_back(0);
            y = centre.y;
        }
        ++rows.back();
    }
    return rows;
}

TEST_F(CharacterCreationTest, ThePickerLaysItsSlotsInAlternatingRowsThatFitItsArea) {
    struct Case {
        size_t colours;
        std::vector<int> rows;
        int fittedRows; // the rows the radius leaves room for
    };
    for (const Case& c : {Case{11, {4, 3, 4}, 4}, Case{14, {4, 3, 4, 3}, 4}, Case{17, {4, 3, 4, 3, 3}, 5},
                          Case{35, {4, 3, 4, 3, 4, 3, 4, 3, 4, 3}, 10}}) {
        ColorPaletteMenu palette("Hair Color", 40, 4, colors(c.colours));
        palette.setBorders(0, 4000, 0, 1000);
        EXPECT_EQ(rowLengths(palette), c.rows) << c.colours;
        const double r = palette.getSlotRadius();
        EXPECT_NEAR(r, 960 * 0.5773502691896258 / ((c.fittedRows - 1) * 0.5 + 1.0), 1e-9) << c.colours;
        // Long rows are centred: the first long row starts 1.5 r (a - 1) left of the centre.
        EXPECT_NEAR(palette.getSlots()[0].second.x, 2000 - 1.5 * r * 3, 1e-9);
        EXPECT_NEAR(palette.getSlots()[4].second.x, 2000 - 1.5 * r * 2, 1e-9) << "short rows too";
    }
    // 17 colours: the unfilled last row starts where a long row starts.
    ColorPaletteMenu seventeen("x", 40, 4, colors(17));
    seventeen.setBorders(0, 4000, 0, 1000);
    EXPECT_NEAR(seventeen.getSlots()[14].second.x, seventeen.getSlots()[0].second.x, 1e-9);

    // Too narrow for its height: the width decides, space stays below.
    ColorPaletteMenu narrow("x", 10, 4, colors(11));
    narrow.setBorders(0, 120, 0, 1000);
    EXPECT_EQ(narrow.getSlotRadius(), 10.0);
}

TEST_F(CharacterCreationTest, APickerChoosesTheSlotUnderThePointerWhenTheClickIsReleased) {
    ColorPaletteMenu palette("Skin Color", 40, 4, colors(11));
    palette.setBorders(0, 400, 0, 400);
    int called = 0;
    palette.setUpdateCallback([&] { ++called; });
    const HexDraw::vec2d second = palette.getSlots()[1].second;
    const HexDraw::vec2d third = palette.getSlots()[2].second;

    moveMouse(static_cast<int32_t>(second.x), static_cast<int32_t>(second.y));
    EXPECT_EQ(palette.getHoveredIndex(), 1);
    press();
    EXPECT_EQ(palette.getSelectedIndex(), 0) << "pressing alone selects nothing";
    moveMouse(static_cast<int32_t>(third.x), static_cast<int32_t>(third.y));
    release();
    EXPECT_EQ(palette.getSelectedIndex(), 2) << "the slot under the release";
    EXPECT_EQ(called, 1);

    // Between the rows' hexagons, outside all of them: no hover, no choice.
    moveMouse(0, 0);
    EXPECT_EQ(palette.getHoveredIndex(), -1);
    release();
    EXPECT_EQ(palette.getSelectedIndex(), 2);
    EXPECT_EQ(called, 1);

    palette.setSelectedIndex(5);
    EXPECT_EQ(palette.getSelectedIndex(), 5);
    EXPECT_EQ(called, 1) << "setting the index runs no callback";
    EXPECT_EQ(palette.getSelectedColor().r, 5);
}

TEST_F(CharacterCreationTest, ThePreviewTurnsOneFacingPerWheelStepOnlyWhileThePointerIsInside) {
    // An id no image has: the recolouring finds nothing to load.
    constexpr uint64_t BODY = 999999999;
    PlayerPreviewMenu preview(BODY);
    preview.setBorders(100, 200, 100, 300);
    EXPECT_EQ(preview.getShownBaseSprite(), BODY) << "its own colours until a palette is applied";
    auto scroll = [this](int32_t amount) {
        EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, amount));
        drain();
    };
    moveMouse(100, 200);
    scroll(1);
    EXPECT_EQ(preview.getDirection(), 0) << "the border is outside";
    moveMouse(150, 200);
    for (int i = 0; i < 5; ++i) scroll(3);
    EXPECT_EQ(preview.getDirection(), 5);
    scroll(1);
    EXPECT_EQ(preview.getDirection(), 0);
    scroll(-7);
    EXPECT_EQ(preview.getDirection(), 5);
    scroll(0);
    EXPECT_EQ(preview.getDirection(), 5);

    // The overlay takes the body's colours, whatever was given before.
    const std::vector<Color> body = colors(12);
    preview.setExtraColorPalette(colors(3));
    EXPECT_EQ(preview.getShownExtraSprite(), 0u) << "no overlay yet: only stored";
    preview.setColorPalette(body);
    preview.setExtraSprite(0);
    EXPECT_EQ(preview.getExtraPalette().size(), 12u);
    EXPECT_EQ(preview.getShownExtraSprite(), 0u);
}

TEST_F(CharacterCreationTest, TheWindowOpensForAPlayerWithoutACreatureAndAsksForItsLooksWhenControlArrives) {
    // No data: no bodies, hairs or names (the window must not divide by their counts).
    const HexStringListLibrary* lists = HexStringListLibrary::getInstance();
    if (lists->getStringListId("player_sprites") != 0 || lists->getStringListId("human_names") != 0) {
        GTEST_SKIP() << "the process's libraries already hold the shipped player data";
    }
    interface.reset(); // its own creation window would answer the same events
    DebugCreatureSetupMenu setup(0, nullptr, nullptr);
    setup.setBorders({960, 540}, {960, 810});
    EXPECT_FALSE(setup.isActive());
    EXPECT_FALSE(setup.checkFocus({960, 540}));

    EventHandler::addEvent(HexEvent::makeNewClientConnectionEvent(42));
    EventHandler::addEvent(HexEvent::makeCreatureSetupRequestEvent(42));
    drain();
    ASSERT_TRUE(setup.isActive()) << "no world, no creature: the window opens";
    EXPECT_EQ(setup.getConnectionId(), 42u) << "a client records its connection";
    EXPECT_TRUE(setup.checkFocus({960, 540}));
    EXPECT_EQ(setup.getButtons().size(), 5u);
    EXPECT_EQ(setup.getBodySprite(), 0u);
    EXPECT_EQ(setup.getHairSprite(), 0u);

    // The rows of the left half, top down, and "Create" centred at the bottom.
    const DebugButton* create = setup.getButton("create_character_button");
    EXPECT_EQ(create->getPos().x, 960);
    EXPECT_EQ(create->getPos().y, 135 + 810 / 12);
    const DebugButton* rightBody = setup.getButton("right_body_button");
    const DebugButton* rightHair = setup.getButton("right_hair_button");
    EXPECT_GT(rightHair->getPos().y, rightBody->getPos().y);
    EXPECT_EQ(setup.getPlayerPalette().size(), 12u);

    // A palette choice survives a resize; the arrows on empty lists change nothing.
    setup.getPalette("eye_color_palette")->setSelectedIndex(3);
    setup.executeAction("right_hair_button");
    setup.executeAction("left_body_button");
    setup.setBorders({640, 360}, {640, 540});
    EXPECT_EQ(setup.getPalette("eye_color_palette")->getSelectedIndex(), 3);
    EXPECT_EQ(setup.getHairIndex(), 0);

    std::vector<uint64_t> customised;
    capture(HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT,
            [&](HexEvent* event) { customised.push_back(event->getValue<uint64_t>(HexEvent::CREATURE_ID)); });
    capture(HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT,
            [&](HexEvent* event) { customised.push_back(event->getValue<uint64_t>(HexEvent::CREATURE_ID)); });
    // Control of creature 0 asks for looks of creature 0 and leaves the window open.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(42, 0));
    drain();
    EXPECT_EQ(customised, (std::vector<uint64_t>{0, 0}));
    EXPECT_TRUE(setup.isActive());
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(42, 1234));
    drain();
    EXPECT_EQ(customised, (std::vector<uint64_t>{0, 0, 1234, 1234}));
    EXPECT_FALSE(setup.isActive());
    EXPECT_TRUE(setup.getButtons().empty());
    // Closed, it asks for nothing more.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(42, 1234));
    drain();
    EXPECT_EQ(customised.size(), 4u);
}

} // namespace
