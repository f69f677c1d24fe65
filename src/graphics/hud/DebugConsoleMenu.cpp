/*
 * Turns input, chat and information events into a log of strings and draws the part of it that the
 * scroll bar selects. Messages enter the deque through addMessage, which marks the wrapped lines
 * stale. updateScrollBar runs before each draw, and while the console is open before mouse moves
 * and wheel steps; it rewraps the log if needed and only then sets the scroll range. Positions are
 * worked out afresh from the borders, with y growing upward, so the newest line and the input
 * field stand at the bottom.
 */
#include "graphics/hud/DebugConsoleMenu.h"

#include "HexFileLoader.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/interface/TextField.h"
#include "graphics/text/DebugTextDrawer.h"

#include <algorithm>
#include <cmath>

namespace {

// One runner shared by all consoles, built at the first call and empty until setCommandRunner
// fills it.
DebugConsoleMenu::CommandRunner& commandRunner() {
    static DebugConsoleMenu::CommandRunner runner;
    return runner;
}

} // namespace

void DebugConsoleMenu::setCommandRunner(CommandRunner runner) { commandRunner() = std::move(runner); }

DebugConsoleMenu::DebugConsoleMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugResizableMenu(world, interface, false, true), mainCreatureId(creatureId),
      textField(std::make_unique<TextField>("", true)), scrollBar(interface) {
    textField->setDrawBorders(true);
    textField->setDrawBackground(false);
    // Closed windows cannot be dragged or resized.
    setLocked(true);
    // The callback captures this, so it must not outlive the console. The handle is kept in
    // subscriptions, the last member declared and therefore the first one destroyed.
    const auto subscribe = [this](HexEvent::EventType type, void (DebugConsoleMenu::*handler)(HexEvent*)) {
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, subscriptionLabel()));
    };
    subscribe(HexEvent::CREATURE_CONTROL_EVENT, &DebugConsoleMenu::processCreatureControlEvent);
    subscribe(HexEvent::MOUSE_MOVE_EVENT, &DebugConsoleMenu::processMouseMoveEvent);
    subscribe(HexEvent::INPUT_ACTION_EVENT, &DebugConsoleMenu::processInputActionEvent);
    subscribe(HexEvent::CHAT_MESSAGE_EVENT, &DebugConsoleMenu::processChatEvent);
    subscribe(HexEvent::INFO_MESSAGE_EVENT, &DebugConsoleMenu::processInfoEvent);
    subscribe(HexEvent::TEXT_INPUT_FOCUS_EVENT, &DebugConsoleMenu::processTextInputFocusEvent);
    subscribe(HexEvent::MOUSE_SCROLL_EVENT, &DebugConsoleMenu::processMouseScrollEvent);
}

// Defined here because the header only forward-declares TextField and EventSubscription, and
// unique_ptr needs the complete types to delete them.
DebugConsoleMenu::~DebugConsoleMenu() = default;

// Truncating each part before adding keeps the sums in whole pixels: a border of 4.8 and a texel
// of 1.6 count as 4 + 1 = 5, not 6.
DebugConsoleMenu::Frame DebugConsoleMenu::frame() const {
    const auto borders = getMenuSkinBorderSize();
    return {static_cast<int32_t>(borders[0]), static_cast<int32_t>(borders[1]), static_cast<int32_t>(borders[2]),
            static_cast<int32_t>(borders[3]), static_cast<int32_t>(getTexturePixelSize())};
}

// The base call comes first because placeTextField reads the stored borders, not the arguments.
void DebugConsoleMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugResizableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    placeTextField();
}

// The field is 30 px high and the text area starts 38 px above the same bottom line, which leaves
// a gap of 8 px. A change to one number needs the other checked.
void DebugConsoleMenu::placeTextField() {
    const Frame f = frame();
    const int32_t bottom = minY + f.bottom + f.texel;
    textField->setBorders(minX + f.left + 4, maxX - f.right - 4, bottom, bottom + 30);
}

int32_t DebugConsoleMenu::getTextAreaMinX() const { return minX + frame().left + 5; }

int32_t DebugConsoleMenu::getTextAreaMaxX() const {
    return static_cast<int32_t>(getDrawnMenuMax().x - scrollBar.getWidth()) - 5;
}

int32_t DebugConsoleMenu::getTextAreaMinY() const {
    const Frame f = frame();
    return minY + f.bottom + f.texel + 38;
}

int32_t DebugConsoleMenu::getTextAreaMaxY() const {
    const Frame f = frame();
    return maxY - f.top - f.texel;
}

// The height is getTextAreaMaxY() minus getTextAreaMinY(). Without skin borders, y 10..160 gives
// 160 - 48 = 112 px, so 5 lines of 20 px. Below 40 px, and for a negative height, the answer is 1,
// so callers never get zero rows.
int32_t DebugConsoleMenu::getMaxShownLines() const {
    const Frame f = frame();
    const int32_t h = maxY - (f.top + f.texel + minY + f.bottom + f.texel + 38);
    return h >= 2 * LINE_HEIGHT ? h / LINE_HEIGHT : 1;
}

// The test is strict, so a point exactly on the edge is outside. The result is also stored, and
// updateScrollBar hands it on to the scroll bar.
bool DebugConsoleMenu::checkFocus(HexDraw::vec2d point) {
    if (!open) {
        focused = false;
        return false;
    }
    focused = std::abs(point.x - center.x) < size.x / 2 && std::abs(point.y - center.y) < size.y / 2;
    return focused;
}

bool DebugConsoleMenu::hasSelection() const { return scrollBar.hasSelection() || DebugResizableMenu::hasSelection(); }

// Changes the state only and posts no event. Callers acting on the player's wish announce the
// focus change themselves; processTextInputFocusEvent does not, because another requester holds
// the focus by then.
void DebugConsoleMenu::setOpen(bool value) {
    open = value;
    setLocked(!value);
    textField->setFocused(value);
}

void DebugConsoleMenu::setCloseRequest() {
    // A console that is already hidden must not announce that the keyboard is free, since another
    // field may be using it.
    if (!open) return;
    setOpen(false);
    EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(id, false));
}

void DebugConsoleMenu::addMessage(const std::string& message) {
    messages.push_back(message);
    if (messages.size() > MAX_MESSAGES) messages.pop_front();
    // The whole log is wrapped again at the next update, because dropping the oldest message also
    // removes lines from the front.
    linesDirty = true;
}

// Grows the line one character at a time and breaks it when it gets too wide. With 10 px per drawn
// character and a width of 70, "hello world" overflows at the "o" of "world"; the scan finds the
// blank at index 5 and gives "hello" and "world".
std::vector<std::string> DebugConsoleMenu::wrapMessage(const std::string& text, int32_t width) {
    // An empty message still takes one row in the log.
    if (text.empty()) return {""};
    // Without usable room the text stays whole instead of falling apart into one line per
    // character.
    if (width <= 0) return {text};
    // Steps over a whole UTF-8 character, so a cut never lands inside a multi-byte one.
    const auto nextBoundary = [&text](size_t at) {
        size_t next = at + 1;
        while (next < text.size() && HexUtf8::isContinuationByte(static_cast<unsigned char>(text[next]))) ++next;
        return std::min(next, text.size());
    };
    std::vector<std::string> result;
    size_t start = 0;
    size_t cur = 0;
    while (cur < text.size()) {
        const size_t next = nextBoundary(cur);
        const float drawnWidth = InterfaceMetrics::getTextWidth(text.substr(start, next - start)) / 2;
        // Requiring cur > start puts at least one character on each line, so the loop advances
        // even when a single character is wider than the window.
        if (drawnWidth > static_cast<float>(width) && cur > start) {
            size_t end = cur;
            // The first blank scanning back from cur decides the break.
            size_t blank = std::string::npos;
            // The scan includes cur itself: when the overflowing character is a blank, the word
            // before it fits and stays whole. Decrementing inside the test lets the unsigned index
            // reach start, even 0, without wrapping round.
            for (size_t i = cur + 1; i-- > start;) {
                if (text[i] == ' ') {
                    blank = i;
                    break;
                }
            }
            // A blank at start would give an empty line, so then, as with no blank at all, the
            // word is cut at cur.
            if (blank != std::string::npos && blank > start) end = blank;
            result.push_back(text.substr(start, end - start));
            size_t resume = end;
            while (resume < text.size() && text[resume] == ' ') ++resume;
            // Only blanks were left, and they must not add an empty last line.
            if (resume >= text.size()) return result;
            start = resume;
            cur = resume;
            continue;
        }
        cur = next;
    }
    result.push_back(text.substr(start));
    return result;
}

std::string DebugConsoleMenu::formatInfoMessage(const std::string& text) {
    std::string message;
    const std::vector<std::string> pieces = HexFileLoader::splitString(text, '\n');
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = i == 0 ? pieces[i] : " " + pieces[i];
        if (!piece.empty() && piece.back() != '.') piece += '.';
        message += piece;
    }
    return message;
}

void DebugConsoleMenu::updateChatLines() {
    const int32_t wrapWidth = getTextAreaMaxX() + 5 - getTextAreaMinX() - 5;
    // Only a new message or another width calls for wrapping; a change of height alone keeps the
    // lines.
    if (!linesDirty && wrapWidth == cachedWrapWidth) return;
    lines.clear();
    for (const std::string& message : messages) {
        for (std::string& line : wrapMessage(message, wrapWidth)) lines.push_back(std::move(line));
    }
    linesDirty = false;
    cachedWrapWidth = wrapWidth;
}

void DebugConsoleMenu::updateScrollBar() {
    // Both values are read before setRange changes them. With offset 15 and old maximum 15, a new
    // maximum of 16 moves the view to 16; an offset of 9 was not at the end and is not moved to
    // it.
    const int32_t oldOffset = scrollBar.getOffset();
    const int32_t oldMax = scrollBar.getMaxOffset();
    updateChatLines();
    // The lower of the two edges is taken, which keeps the bar below the close button.
    const double top = std::min(static_cast<double>(getTextAreaMaxY()), getCloseButtonBotY());
    scrollBar.setBorders(getDrawnMenuMax().x, top, getTextAreaMinY());
    scrollBar.setRange(static_cast<int32_t>(lines.size()), getMaxShownLines());
    scrollBar.setFocused(focused);
    // A view that showed the newest lines keeps following them.
    if (oldOffset >= oldMax) scrollBar.setOffset(scrollBar.getMaxOffset());
}

void DebugConsoleMenu::drawMenuContent() {
    // Must come first: drawTextMessages reads the lines and the offset that this call brings up to
    // date.
    updateScrollBar();
    drawTextMessages();
    textField->draw();
    scrollBar.draw();
}

void DebugConsoleMenu::drawTextMessages() {
    const int32_t offset = scrollBar.getOffset();
    const int32_t n = std::min(getMaxShownLines(), static_cast<int32_t>(lines.size()) - offset);
    if (n <= 0) return;
    for (int32_t i = 0; i < n; ++i) {
        // Rows count up from the bottom. With 3 lines shown, the first is drawn 50 px above the
        // area's bottom and the last 10 px above it, so a short log rests on the input field.
        const float y = static_cast<float>(getTextAreaMinY() + 10 + LINE_HEIGHT * (n - 1 - i));
        DebugTextDrawer::drawOutlinedText2dLeftAligned(lines[static_cast<size_t>(offset + i)],
                                                       {static_cast<float>(getTextAreaMinX()), y}, 0, {1, 1, 1});
    }
}

void DebugConsoleMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    // The field takes the keyboard from a click on its place even while the
    // console is hidden; a hidden console must not keep the typing.
    if (!open) textField->setFocused(false);
    if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_PRESS) {
        if (open) scrollBar.processMousePress();
    } else if (action == HexInputLibrary::SELECT && keyAction == HexInputLibrary::KEY_RELEASE) {
        // Passed on even while hidden, so that a press the bar took before the console was hidden
        // still gets its release.
        scrollBar.processMouseRelease();
    } else if (action == HexInputLibrary::CHAT && keyAction == HexInputLibrary::KEY_RELEASE) {
        if (!open) return;
        const std::string line = textField->getText();
        // A shown console keeps the keyboard until Escape or Tab hides it:
        // keys typed after a line must not walk or cast. A click elsewhere
        // may have taken the caret from the line; Enter gives it back.
        textField->setFocused(true);
        // An empty line says nothing to anyone.
        if (line.empty()) return;
        // The line is not empty here, so front() is valid. "/help" reaches the runner as "help",
        // and a lone "/" as an empty string.
        if (commandRunner() && line.front() == COMMAND_PREFIX) {
            for (const std::string& answer : commandRunner()(line.substr(1))) addMessage(answer);
        } else {
            EventHandler::addEvent(HexEvent::makeChatMessageRequestEvent(mainCreatureId, line));
        }
        textField->setText("");
    } else if (action == HexInputLibrary::CONSOLE && keyAction == HexInputLibrary::KEY_RELEASE) {
        setOpen(!open);
        // Sent after the switch, so it carries the new state: true takes the keyboard, false gives
        // it back. The console ignores its own event by comparing the requester with id.
        EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(id, open));
    } else if (action == HexInputLibrary::CANCEL && keyAction == HexInputLibrary::KEY_RELEASE) {
        setCloseRequest();
    }
}

void DebugConsoleMenu::processTextInputFocusEvent(HexEvent* event) {
    const auto requester = event->getValue<uint64_t>(HexEvent::REQUESTER_ID);
    const auto taken = event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS);
    // Another window releasing the focus changes nothing here; the console is not shown again.
    if (taken && requester != id) setOpen(false);
}

void DebugConsoleMenu::processCreatureControlEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    // From here on chat is sent in this creature's name, and processInfoEvent accepts only
    // messages addressed to it.
    mainCreatureId = creatureId;
}

void DebugConsoleMenu::processChatEvent(HexEvent* event) {
    // The speaker's name comes with the line: this world may not hold the
    // speaker's record, or the text of its name, when the line arrives.
    const auto text = event->getValue<std::string>(HexEvent::TEXT);
    const auto name = event->getValue<std::string>(HexEvent::NAME);
    addMessage(name + ": " + text);
}

void DebugConsoleMenu::processInfoEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) != mainCreatureId) return;
    addMessage(formatInfoMessage(event->getValue<std::string>(HexEvent::TEXT)));
}

void DebugConsoleMenu::processMouseMoveEvent(HexEvent* event) {
    if (!open) return;
    // A message or a resize since the last draw may have changed the bar's place and range, so
    // both are renewed before it gets the pointer.
    updateScrollBar();
    scrollBar.processMouseMove(event->getValue<int32_t>(HexEvent::POS_X), event->getValue<int32_t>(HexEvent::POS_Y));
}

void DebugConsoleMenu::processMouseScrollEvent(HexEvent* event) {
    if (!open || !isMouseOnWindow()) return;
    updateScrollBar();
    const auto amount = event->getValue<int32_t>(HexEvent::POS_Y);
    // Only the sign counts: an amount of -3 moves one line toward the newest, just as -1 does.
    if (amount < 0) scrollBar.setOffset(scrollBar.getOffset() + 1);
    if (amount > 0) scrollBar.setOffset(scrollBar.getOffset() - 1);
}
