/*
 * Drives a text field through simulated clicks, keys, typing and pastes, and checks its text,
 * caret, scroll position and keyboard focus. The helpers build a field at a fixed size and turn a
 * character index into a click, so the expected numbers follow from that size. Tests mostly focus
 * a field first, since characters reach it only while it holds the keyboard, and then read back
 * the state that an edit leaves. Positions and lengths count code points while the stored text is
 * UTF-8 bytes, and the multi-byte cases keep the two apart. Events that the field posts are seen
 * only after drain().
 */
#include "graphics/interface/TextField.h"

#include "graphics/interface/InterfaceFixture.h"

#include <cmath>

namespace {

// With 20 font units per character a field 30 px high has a character width
// of 13.46 px; one 100 px wide (80 px inside the margins) shows 5 characters.
class TextFieldTest : public InterfaceFixture {
protected:
    // Hands the field out by pointer so that a test can destroy it early and watch what its end
    // posts. Each field starts on the same rectangle, so a test with two of them has to move one
    // away.
    std::unique_ptr<TextField> field(std::string text, bool editable = true) {
        auto made = std::make_unique<TextField>(std::move(text), editable);
        // The order is minX, maxX, minY, maxY, so this field spans x 0..100 and y 0..30.
        made->setBorders(0, 100, 0, 30);
        return made;
    }
    // Clicks the field at the x of the given character index (inside it).
    void clickAt(const TextField& f, int index) {
        // The 10 is the left margin. The extra pixel keeps the cut to whole pixels from landing in
        // the character before: two characters along, 10 + 26.92 would become 36, which maps back
        // to 1, whereas 37 maps back to 2.
        click(static_cast<int32_t>(10 + (index - f.getFirstVisible()) * f.getCharacterWidth() + 1), 15);
    }
    // A press without its release is enough here, because the edit happens on the press and a
    // release edits nothing.
    void key(HexInputLibrary::Action a) { action(a, HexInputLibrary::KEY_PRESS); }

    const std::string E_ACUTE = "\xC3\xA9";      // é, two bytes
    const std::string CLEF = "\xF0\x9D\x84\x9E"; // 𝄞, four bytes
};

// 80 px of room over 13.46 px is 5.94, and the part character is not counted, which leaves 5.
// Left-aligned text starts at the 10 px margin; centring moves only x, to the middle of 0..100.
TEST_F(TextFieldTest, MetricsFollowTheFieldHeight) {
    auto f = field("");
    EXPECT_NEAR(f->getCharacterWidth(), 30 * 20 * 0.022433333333333333, 1e-12);
    EXPECT_EQ(f->getVisibleCount(), 5);
    EXPECT_DOUBLE_EQ(f->getTextPos().x, 10);
    EXPECT_DOUBLE_EQ(f->getTextPos().y, 15);
    f->setAlignment(TextField::CENTER);
    EXPECT_DOUBLE_EQ(f->getTextPos().x, 50);
}

// Runs the keys first on an empty text, where both ends coincide, then at either end of a
// two-character text.
TEST_F(TextFieldTest, EditingKeysStopAtTheEndsOfTheText) {
    auto f = field("");
    f->setFocused(true);
    for (auto a : {HexInputLibrary::TEXT_LEFT, HexInputLibrary::TEXT_BACKSPACE, HexInputLibrary::TEXT_DELETE,
                   HexInputLibrary::TEXT_HOME, HexInputLibrary::TEXT_END, HexInputLibrary::TEXT_RIGHT}) {
        key(a);
        EXPECT_EQ(f->getText(), "");
        EXPECT_EQ(f->getCaret(), 0);
    }
    // RIGHT has to leave the caret at 2 and not pass it; with the caret any earlier, the DELETE
    // after it would remove a character.
    f->setText("ab");
    key(HexInputLibrary::TEXT_RIGHT);
    key(HexInputLibrary::TEXT_DELETE);
    EXPECT_EQ(f->getText(), "ab");
    EXPECT_EQ(f->getCaret(), 2);
    key(HexInputLibrary::TEXT_HOME);
    key(HexInputLibrary::TEXT_LEFT);
    key(HexInputLibrary::TEXT_BACKSPACE);
    EXPECT_EQ(f->getText(), "ab");
    EXPECT_EQ(f->getCaret(), 0);
}

// The caret goes 4, 3, 2 as LEFT passes b and BACKSPACE removes the four-byte clef, then to 1
// before DELETE takes the two-byte é. A caret counted in bytes would stop inside a character and
// leave invalid UTF-8.
TEST_F(TextFieldTest, MultiByteCharactersAreOneCaretStepAndGoWhole) {
    auto f = field("a" + E_ACUTE + CLEF + "b");
    f->setFocused(true);
    EXPECT_EQ(f->textLength(), 4);
    EXPECT_EQ(f->getCaret(), 4);
    key(HexInputLibrary::TEXT_LEFT); // before b
    key(HexInputLibrary::TEXT_BACKSPACE);
    EXPECT_EQ(f->getText(), "a" + E_ACUTE + "b");
    EXPECT_EQ(f->getCaret(), 2);
    EXPECT_NEAR(f->getCaretOffset(), 2 * f->getCharacterWidth(), 1e-9);
    key(HexInputLibrary::TEXT_LEFT);
    key(HexInputLibrary::TEXT_DELETE);
    EXPECT_EQ(f->getText(), "ab");
    type(0x1F600); // 😀 typed between a and b
    // The literal is split because a hex escape takes in all hex digits that follow, and b is one:
    // joined, the last escape would read as \x80b.
    EXPECT_EQ(f->getText(), "a\xF0\x9F\x98\x80"
                            "b");
    EXPECT_EQ(f->getCaret(), 2);
    EXPECT_TRUE(HexUtf8::isValid(f->getText()));
}

// One press and two repeats remove d, c and b; if the release edited too, the text would end up
// empty.
TEST_F(TextFieldTest, TheRepeatOfAHeldKeyEditsAndItsReleaseDoesNot) {
    auto f = field("abcd");
    f->setFocused(true);
    action(HexInputLibrary::TEXT_BACKSPACE, HexInputLibrary::KEY_PRESS);
    action(HexInputLibrary::TEXT_BACKSPACE, HexInputLibrary::KEY_REPEAT);
    action(HexInputLibrary::TEXT_BACKSPACE, HexInputLibrary::KEY_REPEAT);
    action(HexInputLibrary::TEXT_BACKSPACE, HexInputLibrary::KEY_RELEASE);
    EXPECT_EQ(f->getText(), "a");
}

// Ten two-byte characters fill the limit with 20 bytes, so a limit on bytes would have stopped at
// five.
TEST_F(TextFieldTest, LengthLimitCountsCodePointsAndHoldsForPastedText) {
    auto f = field("");
    f->setMaxLength(10);
    f->setFocused(true);
    for (int i = 0; i < 11; ++i) type(0xE9); // é
    EXPECT_EQ(f->textLength(), 10) << "the eleventh character is dropped";
    EXPECT_EQ(f->getText().size(), 20u);
    // Empties the field so that the paste has the whole limit to fill: of its 12 characters the
    // first ten stay.
    f->setText("");
    f->setFocused(true);
    paste({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    EXPECT_EQ(f->getText(), "hello worl");
    f->setText("this text is longer than ten");
    EXPECT_EQ(f->getText(), "this text is longer than ten") << "setText is not limited";
}

// Rejected characters use up no room. After the 7, the paste adds 1, 2 and 3, skipping x and the
// blank, and the limit of four then drops 4 and 5.
TEST_F(TextFieldTest, NumericOnlyHoldsForTypedAndPastedText) {
    auto f = field("");
    f->setNumericOnly(true);
    f->setMaxLength(4);
    f->setFocused(true);
    type('a');
    EXPECT_EQ(f->getText(), "");
    type('7');
    EXPECT_EQ(f->getText(), "7");
    paste({'1', 'x', '2', ' ', '3', '4', '5'});
    EXPECT_EQ(f->getText(), "7123");
    f->setText("abc");
    EXPECT_EQ(f->getText(), "abc") << "setText is not filtered";
}

TEST_F(TextFieldTest, PastedBytesThatAreNoCharactersAreDropped) {
    auto f = field("");
    f->setFocused(true);
    // Values that are no code points (the bytes of a UTF-8 sequence widened
    // from signed chars, past the Unicode range, controls) are dropped
    // whatever sends them, so nothing splits a character.
    paste({'a', 0xFFFFFFC3u, 0xFFFFFFA9u, 'b', 10, 0x110000});
    EXPECT_EQ(f->getText(), "ab");
    EXPECT_TRUE(HexUtf8::isValid(f->getText()));
}

TEST_F(TextFieldTest, OnlyAFocusedEditableFieldTakesCharacters) {
    auto first = field("");
    auto second = field("");
    // Moves the second field clear of the first, as a click would otherwise land on both.
    second->setBorders(0, 100, 100, 130);
    // No field has been clicked yet, so the character goes nowhere.
    type('x');
    EXPECT_EQ(first->getText(), "");
    clickAt(*first, 0);
    EXPECT_TRUE(first->hasTextFocus());
    type('x');
    EXPECT_EQ(first->getText(), "x");
    EXPECT_EQ(second->getText(), "");
    click(50, 115); // on the second: the first lets the keyboard go
    EXPECT_FALSE(first->hasTextFocus());
    EXPECT_TRUE(second->hasTextFocus());
}

// A field whose owner has no focus rule of its own (the character creation
// window's name) announces the keyboard as its own, so that the letters of a
// name drive no game actions; a plain field announces nothing.
TEST_F(TextFieldTest, AnAnnouncingFieldPostsItsKeyboardFocusAndGivesItUpWhenItGoes) {
    std::vector<std::pair<uint64_t, bool>> announced;
    // Copies the id and the flag out as plain values, so that the whole history can be compared in
    // order at the end.
    capture(HexEvent::TEXT_INPUT_FOCUS_EVENT, [&](HexEvent* event) {
        announced.emplace_back(event->getValue<uint64_t>(HexEvent::REQUESTER_ID),
                               event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS));
    });
    auto plain = field("");
    plain->setBorders(0, 100, 100, 130);
    auto name = field("");
    name->setAnnouncesFocus(true);
    // Read now because the last comparison needs the id after the field is gone.
    const uint64_t id = name->getId();
    click(50, 115);
    drain();
    EXPECT_TRUE(announced.empty()) << "a plain field posts nothing";
    clickAt(*name, 0);
    click(50, 15); // a second click inside keeps the keyboard: nothing new
    drain();
    EXPECT_EQ(announced, (std::vector<std::pair<uint64_t, bool>>{{id, true}}));
    click(50, 115);
    drain();
    EXPECT_EQ(announced.back(), std::make_pair(id, false)) << "a click elsewhere gives it up";
    // Focus set from code is announced just like focus from a click, which gives the third entry
    // of the final list; destroying the field gives the fourth.
    name->setFocused(true);
    name.reset(); // a window closed while its field holds the keyboard hands it back
    drain();
    EXPECT_EQ(announced, (std::vector<std::pair<uint64_t, bool>>{{id, true}, {id, false}, {id, true}, {id, false}}));
}

// Focus and caret change on the release, not on the press. The caret index is the distance from
// the left margin over the character width, held within the text: at x 95 that is 85 / 13.46,
// about 6, cut back to 4.
TEST_F(TextFieldTest, AReleaseFocusesAndPutsTheCaretUnderThePointer) {
    auto f = field("abcd");
    moveMouse(50, 15);
    press();
    EXPECT_FALSE(f->hasTextFocus()) << "a press does nothing";
    release();
    EXPECT_TRUE(f->hasTextFocus());
    EXPECT_EQ(f->getCaret(), 2); // trunc(40 / 13.46)
    click(95, 15);
    EXPECT_EQ(f->getCaret(), 4) << "beyond the text: at the end";
    click(2, 15);
    EXPECT_EQ(f->getCaret(), 0) << "in the left margin the index is negative: at 0";
    click(100, 30);
    EXPECT_TRUE(f->hasTextFocus()) << "the border belongs to the field";
    click(101, 15);
    EXPECT_FALSE(f->hasTextFocus());
}

// A click does not focus a label, yet code can. Focus alone must therefore not allow edits; the
// editable flag is checked as well.
TEST_F(TextFieldTest, ALabelNeverTakesTheKeyboardOrChanges) {
    auto f = field("label", false);
    click(50, 15);
    EXPECT_FALSE(f->hasTextFocus());
    f->setFocused(true);
    EXPECT_TRUE(f->hasTextFocus());
    type('x');
    key(HexInputLibrary::TEXT_BACKSPACE);
    EXPECT_EQ(f->getText(), "label");
}

// With five characters visible and the caret at 10, the view starts at 10 - 5 = 5. After HOME, six
// steps right push the caret one past the view, which scrolls by one to start at 1.
TEST_F(TextFieldTest, LongTextScrollsSoThatTheCaretStaysVisible) {
    auto f = field("abcdefghij");
    f->setFocused(true);
    EXPECT_EQ(f->getFirstVisible(), 5);
    EXPECT_EQ(f->getVisibleText(), "fghij");
    EXPECT_NEAR(f->getCaretOffset(), 5 * f->getCharacterWidth(), 1e-9);
    key(HexInputLibrary::TEXT_HOME);
    EXPECT_EQ(f->getVisibleText(), "abcde");
    for (int i = 0; i < 6; ++i) key(HexInputLibrary::TEXT_RIGHT);
    EXPECT_EQ(f->getCaret(), 6);
    EXPECT_EQ(f->getFirstVisible(), 1);
    EXPECT_LE(f->getCaret() - f->getFirstVisible(), f->getVisibleCount());
    // A click maps to the scrolled text.
    clickAt(*f, 3);
    EXPECT_EQ(f->getCaret(), 3);
}

TEST_F(TextFieldTest, ALineOfWideCharactersScrollsInsideTheFieldAsDrawn) {
    // "W" three times as wide as the other characters: 30 px each as drawn.
    InterfaceMetrics::setTextWidthSource([](const std::string& text) {
        float units = 0;
        for (const char c : text) units += c == 'W' ? 60.0f : 20.0f;
        return units;
    });
    auto f = field("");
    f->setFocused(true);
    for (int i = 0; i < 12; ++i) type('W');
    // Measures the drawn text instead of counting characters: five would pass by count, but five W
    // are 150 px in a room of 80.
    const auto fits = [&f](const std::string& shown) { return f->getDrawnWidth(shown) <= f->getTextRoom(); };
    // Two W take 60 px and a third would make 90, so the view starts at 12 - 2 = 10.
    EXPECT_EQ(f->getVisibleText(), "WW") << "the end of the line, as much as fits";
    EXPECT_TRUE(fits(f->getVisibleText()));
    EXPECT_EQ(f->getFirstVisible(), 10);
    key(HexInputLibrary::TEXT_HOME);
    EXPECT_EQ(f->getFirstVisible(), 0);
    EXPECT_EQ(f->getVisibleText(), "WW");
    // Narrow characters after wide ones: the caret's slice still fits.
    key(HexInputLibrary::TEXT_END);
    // The last five characters, WWiii, would take 90 px, so a view sized by count alone would
    // overflow and push the caret's end out.
    for (int i = 0; i < 3; ++i) type('i');
    EXPECT_TRUE(fits(f->getVisibleText())) << f->getVisibleText();
    EXPECT_EQ(f->getVisibleText().back(), 'i') << "the caret's end of the line shows";
}

// The view starts at code point 3, a clef, which lies at byte 8 (2 + 4 + 2). Taking the index as a
// byte offset would cut through a character.
TEST_F(TextFieldTest, ScrolledMultiByteTextShowsWholeCharacters) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += E_ACUTE + CLEF;
    auto f = field(text); // 8 code points, 24 bytes
    f->setFocused(true);
    EXPECT_EQ(f->getFirstVisible(), 3);
    EXPECT_EQ(f->getVisibleText(), CLEF + E_ACUTE + CLEF + E_ACUTE + CLEF);
    key(HexInputLibrary::TEXT_HOME);
    EXPECT_EQ(f->getVisibleText(), E_ACUTE + CLEF + E_ACUTE + CLEF + E_ACUTE);
}

// DELETE at caret 8 removes i and leaves the view starting at 5, so one place stays empty. The
// next LEFT fits the view to the nine remaining characters, and it starts at 9 - 5 = 4.
TEST_F(TextFieldTest, DeleteNearTheEndDoesNotRefillUntilTheNextCaretMove) {
    auto f = field("abcdefghij");
    f->setFocused(true);
    key(HexInputLibrary::TEXT_LEFT);
    key(HexInputLibrary::TEXT_LEFT); // caret 8, showing fghij
    key(HexInputLibrary::TEXT_DELETE);
    EXPECT_EQ(f->getText(), "abcdefghj");
    EXPECT_EQ(f->getVisibleText(), "fghj");
    key(HexInputLibrary::TEXT_LEFT);
    EXPECT_EQ(f->getVisibleText(), "efghj");
}

TEST_F(TextFieldTest, NarrowAndEmptyFieldsShowNothingAndDivideByNothing) {
    auto f = field("abc");
    f->setBorders(0, 33, 0, 30); // 13 px inside: less than one character
    EXPECT_EQ(f->getVisibleCount(), 0);
    EXPECT_EQ(f->getVisibleText(), "");
    f->setBorders(0, 34, 0, 30);
    EXPECT_EQ(f->getVisibleCount(), 1);
    // The sizes cover no width, no height, neither, and negative ones. With no height the
    // character width is zero too, so dividing by it would give infinity or NaN. The same field
    // goes through them all, so its text and focus carry over from one size to the next.
    for (auto [maxX, maxY] : {std::pair{0, 30}, std::pair{100, 0}, std::pair{0, 0}, std::pair{-50, -30}}) {
        f->setBorders(0, maxX, 0, maxY);
        EXPECT_EQ(f->getVisibleCount(), 0);
        click(0, 0);
        EXPECT_EQ(f->getCaret(), f->getFirstVisible()) << "a click maps to the first visible character";
        type('z');
        key(HexInputLibrary::TEXT_END);
        EXPECT_EQ(f->getVisibleText(), "");
        EXPECT_FALSE(std::isnan(f->getCaretOffset()));
    }
}

// The values sit on the borders of the refused ranges: 0x9F is the last C1 control, 0xD800 the
// first surrogate and 0x110000 the first value past Unicode.
TEST_F(TextFieldTest, ControlCharactersAndValuesBeyondUnicodeAreDropped) {
    auto f = field("");
    f->setFocused(true);
    for (uint32_t c : {10u, 27u, 127u, 0x9Fu, 0xD800u, 0x110000u}) type(c);
    EXPECT_EQ(f->getText(), "");
    type(0xA0); // the first printable after the C1 controls
    EXPECT_EQ(f->getText(), "\xC2\xA0");
}

} // namespace
