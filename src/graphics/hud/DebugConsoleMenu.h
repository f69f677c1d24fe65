// The chat console: a resizable window that logs the chat of every creature
// ("Name: text", named as the line's announcement names its speaker, so that
// a speaker whose record has not reached this world yet is named too) and the
// information messages addressed to the player's own creature (lines joined,
// each ending in a full stop), shows the log wrapped
// to its width with a scroll bar, and sends the line typed in its input field
// as a chat request on CHAT (Enter); an empty line sends nothing. While it is
// shown its input line keeps the keyboard, after a line is sent too, so that
// no key typed into it reaches the game; Enter gives the caret back to a line
// that a click elsewhere took it from. CONSOLE (Tab) shows and hides it,
// CANCEL (Escape) and the close button hide it and give the keyboard back to
// the game; it keeps logging while hidden.
//
// The log keeps the newest MAX_MESSAGES messages. A hidden console never
// keeps the keyboard: a click on the place of its input line does not give
// the hidden field the typing, so keys meant for the game are not swallowed.
// A line that begins with COMMAND_PREFIX ("/") is a command: it goes,
// without the prefix, to the command runner (set by whoever owns the world)
// instead of the chat, and the runner's answer lines are logged here, where
// the player typed the line. Without a runner every line is chat.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugResizableMenu.h"
#include "graphics/interface/DebugScrollBar.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class TextField;

class DebugConsoleMenu : public DebugResizableMenu {
public:
    static constexpr size_t MAX_MESSAGES = 200;
    static constexpr int32_t LINE_HEIGHT = 20; // px
    static constexpr char COMMAND_PREFIX = '/';

    // Runs one command line and gives the lines to log as its answer;
    // empty: no commands, every line is chat.
    using CommandRunner = std::function<std::vector<std::string>(const std::string& line)>;
    static void setCommandRunner(CommandRunner runner);

    DebugConsoleMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugConsoleMenu() override;

    using DebugResizableMenu::setBorders;
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    bool checkFocus(HexDraw::vec2d point) override;
    bool isDrawEnabled() const override { return open; }
    std::string getName() override { return "Console"; }
    std::string getDescription() override { return "Chat and command console."; }
    // Hides an open console; never asks the manager to remove it.
    void setCloseRequest() override;
    bool hasSelection() const override;
    void drawMenuContent() override;

    void addMessage(const std::string& message);
    // The lines of one message wrapped to width px (drawn text width is half the font's measure).
    static std::vector<std::string> wrapMessage(const std::string& text, int32_t width);
    // The information message's log form: pieces trimmed, joined by blanks, each ending in a full stop.
    static std::string formatInfoMessage(const std::string& text);
    void updateChatLines();
    void updateScrollBar();
    int32_t getMaxShownLines() const;
    int32_t getTextAreaMinX() const;
    int32_t getTextAreaMaxX() const;
    int32_t getTextAreaMinY() const;
    int32_t getTextAreaMaxY() const;

    bool isOpen() const { return open; }
    uint64_t getMainCreatureId() const { return mainCreatureId; }
    const std::deque<std::string>& getMessages() const { return messages; }
    const std::vector<std::string>& getLines() const { return lines; }
    TextField& getTextField() { return *textField; }
    DebugScrollBar& getScrollBar() { return scrollBar; }

    void processCreatureControlEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processChatEvent(HexEvent* event);
    void processInfoEvent(HexEvent* event);
    void processTextInputFocusEvent(HexEvent* event);
    void processMouseScrollEvent(HexEvent* event);

private:
    void setOpen(bool value);
    void placeTextField();
    void drawTextMessages();
    // The skin borders and texel, each truncated to whole pixels.
    struct Frame {
        int32_t left, right, top, bottom, texel;
    };
    Frame frame() const;

    uint64_t mainCreatureId;         // the creature this client controls
    bool open = false;
    std::unique_ptr<TextField> textField; // the input line
    std::deque<std::string> messages;     // oldest first, at most MAX_MESSAGES
    std::vector<std::string> lines;       // the log wrapped to the current width
    int32_t cachedWrapWidth = 0;          // px the lines were wrapped to
    bool linesDirty = true;               // a message came since the last wrap
    DebugScrollBar scrollBar;             // its offset is the first shown line
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
