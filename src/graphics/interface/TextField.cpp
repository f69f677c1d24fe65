/*
 * An editable line of text: pointer, action and character events change the text, the caret and
 * the focus, and draw shows the slice that fits between the borders. The caret and firstVisible
 * count characters, not bytes, and are turned into byte offsets just before the string is edited.
 * updateCaret is the common step after caret moves: it scrolls the slice and sets the caretOffset
 * that drawCaret uses. setBorders supplies the character width and visible count that this relies
 * on, and a click places the caret at the hoverIndex left by the last mouse move.
 */
#include "graphics/interface/TextField.h"

#include "HexUtf8.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/text/DebugTextDrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <GL/gl.h>
#include <chrono>

namespace {

// A double truncated toward zero into an int32, saturating instead of
// overflowing; NaN gives 0.
int32_t truncToInt(double value) {
    if (!(value == value)) return 0;
    // Converting a double that does not fit the integer type is undefined behaviour, so both ends
    // are tested before the cast.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

constexpr double CHARACTER_WIDTH_PER_HEIGHT = 0.022433333333333333;

} // namespace

TextField::TextField(std::string initialText, bool editable)
    : DebugInterfaceMenuI(nullptr, false), text(std::move(initialText)), editable(editable) {
    // The callbacks capture this, so they are valid only while the field lives at this address.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::HEX_CHAR_EVENT, [this](HexEvent* event) { processCharEvent(event); }, subscriptionLabel()));
}

TextField::~TextField() {
    // The subscriptions go first because their callbacks use this object. A field that still has
    // the focus then gives it up, so listeners are not left believing that text input is active.
    subscriptions.clear();
    changeTextFocus(false);
}

void TextField::changeTextFocus(bool value) {
    // Every release outside the field asks for the focus to go, so without this test each of them
    // would queue an event even if nothing changed.
    if (textFocus == value) return;
    textFocus = value;
    if (announcesFocus) EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(id, value));
}

void TextField::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    minX = newMinX;
    maxX = newMaxX;
    minY = newMinY;
    maxY = newMaxY;
    center = {static_cast<double>(static_cast<float>(minX + maxX) * 0.5f),
              static_cast<double>(static_cast<float>(minY + maxY) * 0.5f)};
    size = {static_cast<double>(static_cast<float>(maxX - minX)), static_cast<double>(static_cast<float>(maxY - minY))};
    // The order matters: the visible count needs the character width, and updateCaret needs both.
    characterWidth = getCharacterSize();
    // 20 px of the width are left out of the count: a field 220 wide with characters of 10 shows
    // (220 - 20) / 10 = 20. While the font cannot be measured the width is 0 and so is the count,
    // so the borders have to be set again once it can.
    visibleCount = characterWidth > 0 ? std::max(0, truncToInt((maxX - minX - 20.0) / characterWidth)) : 0;
    updateCaret();
}

void TextField::setBorders(HexDraw::vec2d newCenter, HexDraw::vec2d newSize) {
    // The casts drop the fraction: a centre of 100.5 and a width of 50 give the borders 75 and
    // 125.
    setBorders(static_cast<int32_t>(newCenter.x - 0.5 * newSize.x), static_cast<int32_t>(newCenter.x + 0.5 * newSize.x),
               static_cast<int32_t>(newCenter.y - 0.5 * newSize.y),
               static_cast<int32_t>(newCenter.y + 0.5 * newSize.y));
}

double TextField::getCharacterSize() const {
    return (maxY - minY) * static_cast<double>(InterfaceMetrics::getReferenceTextWidth()) * CHARACTER_WIDTH_PER_HEIGHT;
}

void TextField::setText(std::string newText) {
    text = std::move(newText);
    // The caret goes to the end, so a text longer than the field shows its tail. Neither maxLength
    // nor numericOnly is applied here; insertCharacter enforces them for typed characters.
    caret = textLength();
    updateCaret();
}

void TextField::setFocused(bool value) {
    // The focus is given whether or not the field is editable; insertCharacter and the key actions
    // check editable themselves.
    changeTextFocus(value);
    if (value) {
        caret = textLength();
        updateCaret();
    }
}

int32_t TextField::textLength() const {
    return static_cast<int32_t>(std::min<size_t>(HexUtf8::length(text), std::numeric_limits<int32_t>::max()));
}

double TextField::getTextSize(const std::string& someText) const {
    return static_cast<double>(HexUtf8::length(someText)) * characterWidth;
}

HexDraw::vec2d TextField::getTextPos() const {
    // The borders are integers, so the half height is rounded down: 10 and 35 give 10 + 12 = 22.
    const double y = minY + (maxY - minY) / 2;
    switch (alignment) {
    case LEFT: return {minX + TEXT_MARGIN, y};
    case CENTER: return {static_cast<double>((minX + maxX) / 2), y};
    }
    return {0, 0};
}

void TextField::eraseCharacter(int32_t index) {
    if (index < 0) return;
    // A character may take several bytes, so the range runs from its own offset to that of the
    // next one: in "aé" index 1 covers bytes 1 to 3.
    const size_t from = HexUtf8::byteOffset(text, static_cast<size_t>(index));
    const size_t to = HexUtf8::byteOffset(text, static_cast<size_t>(index) + 1);
    text.erase(from, to - from);
}

void TextField::updateCaret() {
    // Scrolls just far enough to bring the caret back into the slice. With 10 visible characters,
    // a caret at 15 moves firstVisible from 0 to 5.
    if (caret < firstVisible) {
        firstVisible = caret;
    } else if (caret - firstVisible > visibleCount) {
        firstVisible = caret - visibleCount;
    }
    const int32_t length = textLength();
    // After text was removed, the slice moves left to fill the field again: with 12 characters, 10
    // visible and firstVisible at 5, it goes back to 2.
    if (length - firstVisible < visibleCount) firstVisible = std::max(length - visibleCount, 0);
    firstVisible = std::clamp(firstVisible, 0, length);
    // The count assumes every character as wide as "_"; wider ones would
    // push the caret past the right margin, so the slice up to the caret
    // must also fit as drawn.
    if (InterfaceMetrics::getReferenceTextWidth() > 0) {
        // Characters leave the slice on the left one at a time until the rest fits. The loop ends
        // at the latest when firstVisible reaches the caret, so even a character wider than the
        // field cannot hold it up.
        const double room = getTextRoom();
        while (firstVisible < caret &&
               getDrawnWidth(HexUtf8::substr(text, static_cast<size_t>(firstVisible),
                                             static_cast<size_t>(caret - firstVisible))) > room) {
            ++firstVisible;
        }
    }
    // Tested before the cast, since a negative difference would become a huge size_t.
    const size_t shown = caret > firstVisible ? static_cast<size_t>(caret - firstVisible) : 0;
    caretOffset =
        static_cast<double>(HexUtf8::length(HexUtf8::substr(text, static_cast<size_t>(firstVisible), shown))) *
        characterWidth;
}

std::string TextField::getVisibleText() const {
    std::string shown = HexUtf8::substr(text, static_cast<size_t>(firstVisible), static_cast<size_t>(visibleCount));
    // Without a measured font the drawn width means nothing, so the slice by count is returned as
    // it is.
    if (InterfaceMetrics::getReferenceTextWidth() <= 0) return shown;
    const double room = getTextRoom();
    size_t count = HexUtf8::length(shown);
    // Trimmed from the right, because updateCaret has already chosen the left end so that the
    // caret stays in view.
    while (count > 0 && getDrawnWidth(shown) > room) {
        shown = HexUtf8::substr(shown, 0, --count);
    }
    return shown;
}

double TextField::getDrawnWidth(const std::string& someText) const {
    // The font measures at scale 1 and draws at half that; the field scales by its height.
    return static_cast<double>(InterfaceMetrics::getTextWidth(someText)) * 0.5 * (maxY - minY) / TEXT_HEIGHT;
}

void TextField::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    // Points on the border count as inside. Outside, hoverIndex keeps its old value, which does no
    // harm because a release is ignored for the caret unless mouseOver is set.
    if (x < minX || x > maxX || y < minY || y > maxY) {
        mouseOver = false;
        return;
    }
    mouseOver = true;
    // Measured from the left margin whatever the alignment.
    if (characterWidth > 0) {
        // A pointer 35 px right of the margin, with characters of 10 and firstVisible at 4, gives
        // 3.5 + 4 = 7.5 and so index 7. The result may be negative or past the end of the text; it
        // is clamped when a click uses it.
        hoverIndex = truncToInt(std::trunc(x - TEXT_MARGIN - minX) / characterWidth + firstVisible);
    } else {
        hoverIndex = firstVisible;
    }
}

void TextField::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_RELEASE) {
        // Every field sees every release: the one under the pointer takes
        // the keyboard, all others let it go.
        if (!mouseOver) {
            changeTextFocus(false);
            return;
        }
        // A click on a field that is not editable takes the focus away from it instead of giving
        // it.
        changeTextFocus(editable);
        if (editable) {
            // A click in the empty space behind the text puts the caret at its end.
            caret = std::clamp(hoverIndex, 0, textLength());
            updateCaret();
        }
        return;
    }
    if (!textFocus || !editable) return;
    // Repeats count like presses, so a held key goes on moving or erasing; releases do nothing
    // here.
    if (keyAction != HexInputLibrary::KEY_PRESS && keyAction != HexInputLibrary::KEY_REPEAT) return;
    switch (action) {
    case HexInputLibrary::TEXT_LEFT:
        if (caret > 0) {
            --caret;
            updateCaret();
        }
        break;
    case HexInputLibrary::TEXT_RIGHT:
        if (caret < textLength()) {
            ++caret;
            updateCaret();
        }
        break;
    case HexInputLibrary::TEXT_BACKSPACE:
        if (caret > 0) {
            // Erases the character before the caret, so the index is taken before the caret steps
            // back. updateCaret comes last because it needs the new length and the new caret
            // together.
            eraseCharacter(caret - 1);
            --caret;
            updateCaret();
        }
        break;
    case HexInputLibrary::TEXT_DELETE:
        // The visible slice is refilled at the next caret move, not now.
        if (caret < textLength()) eraseCharacter(caret);
        break;
    case HexInputLibrary::TEXT_HOME:
        caret = 0;
        updateCaret();
        break;
    case HexInputLibrary::TEXT_END:
        caret = textLength();
        updateCaret();
        break;
    default: break;
    }
}

// Each field receives each typed character; insertCharacter drops those meant for another by
// checking the focus.
void TextField::processCharEvent(HexEvent* event) { insertCharacter(event->getValue<uint32_t>(HexEvent::CHAR_CODE)); }

void TextField::insertCharacter(uint32_t codePoint) {
    if (numericOnly && (codePoint < '0' || codePoint > '9')) return;
    if (!textFocus || !editable) return;
    // A maxLength of 0 means no limit. The limit counts characters, so an accented letter uses up
    // one place however many bytes it takes.
    if (maxLength != 0 && HexUtf8::length(text) >= maxLength) return;
    if (!HexUtf8::isPrintable(codePoint)) return;
    // The caret is converted to a byte position so that the insertion cannot split a character. It
    // then advances by one, even when the encoded character is several bytes long.
    text.insert(HexUtf8::byteOffset(text, static_cast<size_t>(caret)), HexUtf8::encode(codePoint));
    ++caret;
    updateCaret();
}

void TextField::draw() {
    // Drawn from back to front: the translucent background must come before the text and the
    // caret, or it would darken them.
    drawBorder();
    drawBackground();
    drawText();
    drawCaret();
}

void TextField::drawBorder() {
    if (!showBorders) return;
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINE_LOOP);
    glVertex3d(minX, minY, 0);
    glVertex3d(maxX, minY, 0);
    glVertex3d(maxX, maxY, 0);
    glVertex3d(minX, maxY, 0);
    glEnd();
}

void TextField::drawBackground() {
    if (!showBackground) return;
    glColor4f(0, 0, 0, 0.3f);
    glBegin(GL_QUADS);
    glVertex3d(minX, minY, 0);
    glVertex3d(maxX, minY, 0);
    glVertex3d(maxX, maxY, 0);
    glVertex3d(minX, maxY, 0);
    glEnd();
}

void TextField::drawText() {
    if (alignment != LEFT && alignment != CENTER) return;
    const auto anchor = getTextPos();
    // The text is drawn at the origin and scaled with the field's height. The translation is
    // issued before the scaling so that the anchor stays in interface pixels.
    const double scale = (maxY - minY) / TEXT_HEIGHT;
    glPushMatrix();
    glTranslated(anchor.x, anchor.y, 0);
    glScaled(scale, scale, 1);
    static constexpr DebugTextDrawer::Color3 text_color{1, 1, 1};
    if (alignment == LEFT) {
        DebugTextDrawer::drawOutlinedText2dLeftAligned(getVisibleText(), {0, 0}, 0, text_color);
    } else {
        DebugTextDrawer::drawOutlinedText2d(getVisibleText(), {0, 0}, 0, text_color);
    }
    glPopMatrix();
}

void TextField::drawCaret() {
    if (!textFocus) return;
    // Shown for the first half of every second of the wall clock.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000;
    if (milliseconds > 499) return;
    const auto anchor = getTextPos();
    const double h = maxY - minY;
    glColor4f(1, 1, 1, 0.8f);
    glBegin(GL_LINES);
    // The line reaches 0.4 of the height up and down from the middle: in a field 30 high it is 24
    // long.
    glVertex3d(anchor.x + caretOffset, anchor.y + 0.4 * h, 0);
    glVertex3d(anchor.x + caretOffset, anchor.y - 0.4 * h, 0);
    glEnd();
}
