// The console: word wrapping, the log's bound, the information messages' log
// form, the keys that open, close and send, and a hidden console that keeps
// no typing.
#include "HudFixture.h"

#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/interface/TextField.h"

#include <deque>
#include <string>

namespace hud_test {
namespace {

// Drives the console through the event queue: keys, typed characters and messages are queued as
// events and delivered before the result is checked. The fixture builds the whole interface and
// picks the console out of its menus. Opening the console gives its input line the keyboard; Enter
// sends the line as a chat request or hands it to the command runner, and Escape closes the
// console and returns the keyboard. Tests record chosen event types and compare what was sent with
// the log and the state of the input line.
class DebugConsoleMenuTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        controlPlayer();
        makeInterface();
        for (auto& menu : interface->getMenus()) {
            // The interface owns the menu; this is a plain pointer that holds only as long as the
            // interface does.
            if (auto* found = dynamic_cast<DebugConsoleMenu*>(menu.get())) console = found;
        }
        ASSERT_NE(console, nullptr);
    }
    void type(uint32_t codePoint) {
        EventHandler::addEvent(HexEvent::makeCharEvent(codePoint));
        drain();
    }
    DebugConsoleMenu* console = nullptr;
};

// Every byte is 10 px wide when drawn (20 font units, drawn at half).
TEST_F(DebugConsoleMenuTest, WrapsAtTheLastBlankBeforeTheCharacterThatDidNotFit) {
    struct Case {
        std::string text;
        int32_t width;
        std::vector<std::string> lines;
    };
    // A width of 50 holds five bytes. In "ab cd ef" the sixth, a blank, does not fit and is itself
    // the break, so the line is "ab cd". In "aaa   bbbbbbb" at 80 the ninth byte does not fit; the
    // break is the last of the three blanks and the two before it stay. A width of 0 turns
    // wrapping off.
    const std::vector<Case> cases{
        {"", 100, {""}},
        {"anything", 0, {"anything"}},
        {"short", 50, {"short"}},
        {"     ", 50, {"     "}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},  // a word cut at the last character that fits
        {"aaa   bbbbbbb", 80, {"aaa  ", "bbbbbbb"}}, // blanks before the break stay, the break's blank goes
        {"ab cd ef", 50, {"ab cd", "ef"}},
        {"ab      ", 20, {"ab"}},                                               // only blanks remain after the break
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 15, {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}}, // two-byte characters are never split
        {"x", 5, {"x"}}, // a character wider than the width stands alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DebugConsoleMenu::wrapMessage(c.text, c.width), c.lines) << "'" << c.text << "' at " << c.width;
    }
}

TEST_F(DebugConsoleMenuTest, KeepsTheNewestTwoHundredMessagesAndLogsInformationForThePlayerOnly) {
    // One message more than the log holds: m0 falls out and m1 becomes the oldest.
    for (int i = 0; i < 201; ++i) {
        std::string message = "m";
        message += std::to_string(i);
        console->addMessage(message);
    }
    ASSERT_EQ(console->getMessages().size(), DebugConsoleMenu::MAX_MESSAGES);
    EXPECT_EQ(console->getMessages().front(), "m1");
    EXPECT_EQ(console->getMessages().back(), "m200");

    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(PLAYER + 1, "Not for you", 1, 2, 3));
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(PLAYER, "Not enough stamina", 1, 2, 3));
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(PLAYER, "First\n  Second.  \n\n", 1, 2, 3));
    drain();
    // Two of the three information messages are for the player, so the log drops its two oldest
    // and m200 moves from place 199 to 197.
    EXPECT_EQ(console->getMessages()[197], "m200");
    EXPECT_EQ(console->getMessages()[198], "Not enough stamina.");
    // Each line is trimmed and closed with one full stop, and the lines are joined with a blank.
    // The empty line between the two final breaks therefore becomes a lone full stop.
    EXPECT_EQ(console->getMessages()[199], "First. Second. .");

    EXPECT_EQ(DebugConsoleMenu::formatInfoMessage(""), "");
    EXPECT_EQ(DebugConsoleMenu::formatInfoMessage("Done."), "Done.");
}

TEST_F(DebugConsoleMenuTest, TabOpensEnterSendsAndTheLineKeepsTheKeyboardUntilEscapeCloses) {
    record({HexEvent::CHAT_MESSAGE_REQUEST_EVENT, HexEvent::TEXT_INPUT_FOCUS_EVENT});
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    EXPECT_TRUE(take().empty()) << "a hidden console sends nothing";

    action(HexInputLibrary::CONSOLE, HexInputLibrary::KEY_PRESS);
    EXPECT_FALSE(console->isOpen()) << "keys act on the release";
    action(HexInputLibrary::CONSOLE, HexInputLibrary::KEY_RELEASE);
    ASSERT_TRUE(console->isOpen());
    EXPECT_TRUE(console->getTextField().hasTextFocus());
    type('h');
    type('i');
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    EXPECT_TRUE(console->isOpen()) << "the console stays shown after sending";
    EXPECT_TRUE(console->getTextField().hasTextFocus()) << "the line keeps the keyboard for the next one";
    type('o');
    type('k');
    // Sending emptied the line, otherwise the text would now be "hiok".
    EXPECT_EQ(console->getTextField().getText(), "ok");
    console->getTextField().setText("");

    // An empty line sends nothing, focused or not; a click elsewhere takes
    // the caret from the line and Enter gives it back.
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    click(640, 400);
    EXPECT_FALSE(console->getTextField().hasTextFocus());
    EXPECT_TRUE(console->isOpen());
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    EXPECT_TRUE(console->getTextField().hasTextFocus());
    action(HexInputLibrary::CANCEL, HexInputLibrary::KEY_RELEASE);
    EXPECT_FALSE(console->isOpen());
    EXPECT_TRUE(console->isLocked()) << "a hidden console cannot be dragged";

    const auto events = take();
    // Three events for the whole sequence: the keyboard taken on opening, the line sent, the
    // keyboard given back on closing. The click that took the caret and the Enter that returned it
    // announced nothing.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS), true);
    EXPECT_EQ(events[0].event->getValue<uint64_t>(HexEvent::REQUESTER_ID), console->getId());
    EXPECT_EQ(events[1].event->getValue<std::string>(HexEvent::TEXT), "hi");
    EXPECT_EQ(events[1].event->getValue<uint64_t>(HexEvent::CREATURE_ID), PLAYER);
    EXPECT_EQ(events[2].event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS), false) << "Escape gives the keyboard back";
    EXPECT_EQ(events[2].event->getValue<uint64_t>(HexEvent::REQUESTER_ID), console->getId());
}

TEST_F(DebugConsoleMenuTest, AHiddenConsoleKeepsNoTypingEvenAfterAClickOnItsInputLine) {
    const TextField& field = console->getTextField();
    click(static_cast<int32_t>(field.getCenter().x), static_cast<int32_t>(field.getCenter().y));
    type('w');
    type('a');
    EXPECT_FALSE(console->getTextField().hasTextFocus());
    EXPECT_EQ(console->getTextField().getText(), "");
    action(HexInputLibrary::CONSOLE, HexInputLibrary::KEY_RELEASE);
    EXPECT_EQ(console->getTextField().getText(), "") << "nothing typed for the game shows up in the console";

    // Another text field taking the keyboard hides the console silently.
    record({HexEvent::TEXT_INPUT_FOCUS_EVENT});
    // The id only has to differ from the console's own for the event to count as another field's.
    EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(console->getId() + 1000, true));
    drain();
    EXPECT_FALSE(console->isOpen());
    EXPECT_EQ(take().size(), 1u) << "only the other field's own event";
}

// The name comes with the line: a speaker this world does not hold (yet) is
// named all the same.
TEST_F(DebugConsoleMenuTest, ChatIsLoggedWithTheSendersName) {
    EventHandler::addEvent(HexEvent::makeChatMessageEvent(PLAYER, "hello there", "Ann"));
    EventHandler::addEvent(HexEvent::makeChatMessageEvent(987654321, "hello, is anyone around?", "Sam"));
    drain();
    // The log equals these two lines exactly, so building the interface must have logged nothing
    // before.
    EXPECT_EQ(console->getMessages(), (std::deque<std::string>{"Ann: hello there", "Sam: hello, is anyone around?"}));
}

} // namespace
} // namespace hud_test

namespace hud_test {
namespace {

TEST_F(DebugConsoleMenuTest, ALineBeginningWithASlashGoesToTheCommandRunnerAndItsAnswerIsLogged) {
    std::vector<std::string> commands;
    // The runner belongs to the class and not to one console, and it holds a reference to the
    // local vector, so it has to be taken out again before that vector goes.
    DebugConsoleMenu::setCommandRunner([&commands](const std::string& line) {
        commands.push_back(line);
        return line == "pos" ? std::vector<std::string>{"pos = (1,2,3)", "second line"} : std::vector<std::string>{};
    });
    record({HexEvent::CHAT_MESSAGE_REQUEST_EVENT});
    action(HexInputLibrary::CONSOLE, HexInputLibrary::KEY_RELEASE);
    // The slash is cut off before the runner is called: "/pos" arrives as "pos" and "/" as an
    // empty command. The line without a slash goes out as chat.
    for (const char* line : {"/pos", "plain chat", "/"}) {
        console->getTextField().setText(line);
        action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    }
    ASSERT_GE(console->getMessages().size(), 2u);
    EXPECT_EQ(console->getMessages()[0], "pos = (1,2,3)") << "the answer stands in the log, where the line was typed";
    EXPECT_EQ(console->getMessages()[1], "second line");
    DebugConsoleMenu::setCommandRunner({});
    console->getTextField().setText("/pos");
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    // The second "/pos" was entered after the runner was removed, so it shows up among the chats
    // below and not here.
    EXPECT_EQ(commands, (std::vector<std::string>{"pos", ""}));
    const auto chats = take();
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].event->getValue<std::string>(HexEvent::TEXT), "plain chat");
    EXPECT_EQ(chats[1].event->getValue<std::string>(HexEvent::TEXT), "/pos") << "without a runner a slash is chat";
}

} // namespace
} // namespace hud_test
