// The book window: the word wrap of a page, the pages of a shipped book and
// turning them with the buttons.
#include "graphics/items/DebugBookMenu.h"

#include "ItemWindowFixture.h"

namespace {

using item_windows::ItemWindowTest;

// Every byte 10 px wide as drawn.
float tenPerByte(const std::string& text) { return 10.0f * static_cast<float>(text.size()); }

TEST(DebugBookMenuWrapTest, FillsLinesGreedilyAtBlanksAndLineBreaks) {
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"aa bb cc", 50, {"aa bb", "cc"}},
        {"aa  bb   cc", 50, {"aa bb", "cc"}},                 // runs of blanks are one break
        {"  aa bb  ", 50, {"aa bb"}},                          // leading and trailing blanks
        {"a\n\nb", 100, {"a", "b"}},                           // no empty line between paragraphs
        {"abcdefghijkl x", 50, {"abcdefghijkl", "x"}},         // a long word stands alone, unbroken
        {"x abcdefghijkl", 50, {"x", "abcdefghijkl"}},
        {"aa\tbb cc", 50, {"aa\tbb", "cc"}},                   // a tab is part of a word
        {"", 50, {}},
        {"\n \n", 50, {}},
        {"aaaaa", 50, {"aaaaa"}},                              // exactly the width fits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DebugBookMenu::wrapPage(c.text, c.width, tenPerByte), c.lines) << '"' << c.text << '"';
    }
}

class DebugBookMenuTest : public ItemWindowTest {
protected:
    uint64_t manualAbility() {
        HexItem* manual = make("adventuring_manual");
        EXPECT_FALSE(manual->getAbilities().empty());
        return manual->getAbilities().empty() ? 0 : manual->getAbilities()[0];
    }
    static constexpr int32_t BUTTON_Y_ABOVE_BOTTOM = 18;
};

TEST_F(DebugBookMenuTest, ReadsTheBooksPagesAndTurnsThemWithTheButtons) {
    DebugBookMenu book(&world, interface.get(), manualAbility());
    ASSERT_EQ(book.getPages().size(), 3u);
    EXPECT_EQ(book.getPages()[0], "Keep your pack light and your blade sharp.");
    EXPECT_EQ(book.getCenter(), (HexDraw::vec2d{960, 540}));
    EXPECT_EQ(book.getSize(), (HexDraw::vec2d{300, 330}));
    const int32_t y = book.getMinY() + BUTTON_Y_ABOVE_BOTTOM;
    const int32_t prevX = book.getMinX() + 38;
    const int32_t nextX = book.getMaxX() - 38;

    click(prevX, y);
    EXPECT_EQ(book.getPageIndex(), 0) << "no page before the first";
    click(nextX, y);
    EXPECT_EQ(book.getPageIndex(), 1);
    EXPECT_TRUE(book.hasSelection());
    // Pressed on the button and released elsewhere: nothing.
    moveMouse(nextX, y);
    press();
    moveMouse(nextX, y + 40);
    release();
    EXPECT_EQ(book.getPageIndex(), 1);
    // Pressed elsewhere and released on it: the page turns.
    press();
    moveMouse(nextX, y);
    release();
    EXPECT_EQ(book.getPageIndex(), 2);
    click(nextX, y);
    EXPECT_EQ(book.getPageIndex(), 2) << "no page after the last";
    click(prevX, y);
    EXPECT_EQ(book.getPageIndex(), 1);
    // The page's lines wrap to the window's width (20 font units, 10 px, a byte here).
    for (const std::string& line : book.getPageLines()) {
        EXPECT_LE(10.0f * static_cast<float>(line.size()), book.getAvailableWidth()) << line;
    }
    EXPECT_GT(book.getPageLines().size(), 1u);
}

TEST_F(DebugBookMenuTest, AnAbilityThatIsNoBookGivesAWindowWithoutPages) {
    DebugBookMenu book(&world, interface.get(), 424242);
    EXPECT_TRUE(book.getPages().empty());
    click(book.getMaxX() - 38, book.getMinY() + BUTTON_Y_ABOVE_BOTTOM);
    EXPECT_EQ(book.getPageIndex(), 0);
    EXPECT_TRUE(book.getPageLines().empty());
}

} // namespace
