// The one-line text input that windows embed: the title screen's forms and
// labels, the character creation window, the console's input line and the
// rename window. It keeps its own rectangle, shows the slice of its UTF-8
// text that fits and a blinking caret, takes the keyboard from a click on it
// (SELECT released over it) and edits its text from character events and the
// six text-editing actions (on the press and on its repeats).
//
// The text is counted in code points everywhere: the caret, the visible
// slice and the length limit never split a character. Every character,
// typed or pasted (a paste arrives as a run of character events), passes the
// same tests: numeric-only, the length limit, printable. A field of zero or
// negative size shows no text and maps every click to its first visible
// character instead of dividing by a zero character width.
//
// A field that is not editable is a label: it never takes the keyboard from
// the pointer and never changes from input. The field is a window for its
// owner only, never in the interface manager's list. It posts no events,
// unless its owner has it announce its keyboard focus: then, while it holds
// the keyboard, the keys typed into it drive no game actions (a name with a W
// in it walks no creature).
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;

class TextField : public DebugInterfaceMenuI {
public:
    enum TextAlignment : int32_t {
        LEFT = 0,
        CENTER = 1,
    };

    TextField(std::string text, bool editable);
    ~TextField() override;

    // Places the field and recomputes the character width and how many characters fit.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    void draw() override;

    // Replaces the text unchecked (no length or numeric test) and puts the caret at its end.
    void setText(std::string newText);
    const std::string& getText() const { return text; }
    // The keyboard flag; true also puts the caret at the end.
    void setFocused(bool value);
    bool hasTextFocus() const { return textFocus; }
    // The field announces taking and giving up the keyboard (as the text
    // input focus of its own id), for owners that have no focus rule of their own.
    void setAnnouncesFocus(bool value) { announcesFocus = value; }
    bool isEditable() const { return editable; }
    void setNumericOnly(bool value) { numericOnly = value; }
    void setDrawBorders(bool value) { showBorders = value; }
    void setDrawBackground(bool value) { showBackground = value; }
    // Most code points typing may produce; 0 no limit.
    void setMaxLength(uint64_t value) { maxLength = value; }
    void setAlignment(TextAlignment value) { alignment = value; }

    // Length in code points.
    int32_t textLength() const;
    // Length of a text in code points times the character width.
    double getTextSize(const std::string& someText) const;
    // The text anchor: left margin or centre, vertically in the middle; (0, 0) for an unknown alignment.
    HexDraw::vec2d getTextPos() const;
    // Field height × the width of "_" × 0.022433333333333333: pixels per code point.
    double getCharacterSize() const;
    // Removes code point i whole.
    void eraseCharacter(int32_t index);
    // Scrolls the visible slice so that the caret stays in it and a short text or the end of a long one fills it.
    void updateCaret();
    // The code points shown: visibleCount of them from firstVisible, fewer
    // when their drawn width would run past the field's right margin.
    std::string getVisibleText() const;
    // Width in pixels of the text as the field draws it.
    double getDrawnWidth(const std::string& someText) const;
    // Pixels between the margins, where the text is drawn.
    double getTextRoom() const { return maxX - minX - 2 * TEXT_MARGIN; }

    int32_t getCaret() const { return caret; }
    double getCaretOffset() const { return caretOffset; }
    int32_t getFirstVisible() const { return firstVisible; }
    int32_t getVisibleCount() const { return visibleCount; }
    double getCharacterWidth() const { return characterWidth; }
    bool isMouseOver() const { return mouseOver; }
    int32_t getHoverIndex() const { return hoverIndex; }

    void drawText();
    void drawCaret();
    void drawBorder();
    void drawBackground();

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processCharEvent(HexEvent* event);

    // Height of the font's drawn text at scale 1; the text is scaled by field height / this.
    static constexpr double TEXT_HEIGHT = 30.0;
    static constexpr double TEXT_MARGIN = 10.0; // left margin of the text and of click positions

private:
    // Inserts one code point at the caret when it passes the tests typed characters pass.
    void insertCharacter(uint32_t codePoint);
    // Sets the keyboard flag, announcing a change when the owner asked for it.
    void changeTextFocus(bool value);

    std::string text;                // the content, UTF-8
    TextAlignment alignment = LEFT;
    int32_t caret = 0;               // in code points, 0..length
    double caretOffset = 0;          // pixels from the text anchor to the caret
    bool numericOnly = false;        // only '0' to '9' may be typed
    uint64_t maxLength = 0;          // most code points typing may produce; 0 no limit
    double characterWidth = 1.0;     // pixels per code point
    int32_t visibleCount = 0;        // code points that fit
    int32_t firstVisible = 0;        // code-point index of the first shown code point
    bool textFocus = false;          // the field has the keyboard (the base's focused is the pointer's)
    bool editable;
    bool announcesFocus = false;     // textFocus changes are posted as text input focus
    bool mouseOver = false;          // the pointer was inside at the last move
    int32_t hoverIndex = 0;          // code-point index under the pointer at the last move inside
    bool showBorders = true;
    bool showBackground = true;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
