// The title screen without a window: its forms and their defaults, the load
// list and its scrolling, the requests its buttons post and the ones they
// refuse, the hidden state, the loading bar's fraction and the lettering of
// the title word.
#include "../interface/InterfaceFixture.h"

#include "GameRoot.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/menus/TitleMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// Drives a real TitleMenu with clicks and scroll events and records the requests it posts instead
// of starting a game. Each test saves worlds if it needs them, puts the menu in a state, edits
// fields and clicks a button by its key; it then reads the menu's state and the requests list.
// Posted requests are only copied, so no test here creates, loads or joins a world. The expected
// pixel values in the tests rest on the 1280 by 720 screen given in SetUp.
class TitleMenuTest : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        // argv[0] points into the buffer of program, so program is a member and must not change
        // while the menu exists. The null after it ends the array as for main, with an argument
        // count of 1.
        program = root.program();
        argv[0] = program.data();
        argv[1] = nullptr;
        title = std::make_unique<TitleMenu>(1, argv);
        title->setBorders(0, 1280, 0, 720);
        for (auto type : {HexEvent::NEW_GAME_REQUEST_EVENT, HexEvent::LOAD_GAME_REQUEST_EVENT,
                          HexEvent::JOIN_GAME_REQUEST_EVENT}) {
            // The fields read here differ by type: a join carries an address but no names, and
            // only a new game carries size and seed. What a request does not carry keeps the
            // defaults of Request, so a zero size on a load says nothing about the menu.
            capture(type, [this](HexEvent* event) {
                Request request;
                request.type = event->getType();
                if (request.type == HexEvent::JOIN_GAME_REQUEST_EVENT) {
                    request.ip = event->getValue<std::string>(HexEvent::IP);
                } else {
                    request.name = event->getValue<std::string>(HexEvent::NAME);
                    request.worldName = event->getValue<std::string>(HexEvent::WORLD_NAME);
                }
                if (request.type == HexEvent::NEW_GAME_REQUEST_EVENT) {
                    request.size = event->getValue<uint32_t>(HexEvent::SIZE);
                    request.seed = event->getValue<uint32_t>(HexEvent::SEED);
                }
                request.port = event->getValue<uint32_t>(HexEvent::PORT);
                requests.push_back(request);
            });
        }
    }
    void TearDown() override {
        // The menu goes first, while the base fixture is still set up and while root and program,
        // which are destroyed after TearDown, still exist.
        title.reset();
        InterfaceFixture::TearDown();
    }

    // An empty directory under the saves is enough for the menu to list the name as a world and to
    // treat it as taken. Saving the same name twice is harmless, since create_directories accepts
    // an existing directory.
    void saveWorld(const std::string& name) { std::filesystem::create_directories(root.saves() / name); }
    // A click on the button of the key, as the player gives it.
    void clickButton(const std::string& key) {
        // The key is looked up at each click because a state change replaces the buttons; a
        // pointer kept from an earlier form may be stale. A failed ASSERT_NE leaves only this
        // helper, not the calling test, which goes on to its next check.
        DebugButton* button = title->getButton(key);
        ASSERT_NE(button, nullptr) << key;
        click(static_cast<int32_t>(button->getPos().x), static_cast<int32_t>(button->getPos().y));
    }

    GameRoot root;
    std::string program;
    char* argv[2];
    std::unique_ptr<TitleMenu> title;
    struct Request {
        HexEvent::EventType type{};
        std::string name, worldName, ip;
        uint32_t size = 0, seed = 0, port = 0;
    };
    // Requests in the order they were posted. They pile up across clicks within a test, so a test
    // either clears the list before a click or counts on from the earlier ones.
    std::vector<Request> requests;
};

TEST_F(TitleMenuTest, TheScreenStartsHiddenTakesNoFocusAndRunsNoClick) {
    EXPECT_EQ(title->getState(), TitleMenu::HIDDEN);
    EXPECT_TRUE(title->getButtons().empty());
    EXPECT_FALSE(title->checkFocus({640, 360}));
    // The centre of the screen would be inside the menu if it were shown, so the unchanged state
    // comes from being hidden and not from missing it.
    click(640, 360);
    EXPECT_EQ(title->getState(), TitleMenu::HIDDEN);

    title->updateState(TitleMenu::TITLE);
    EXPECT_TRUE(title->checkFocus({640, 360})) << "shown, it covers the whole screen";
    EXPECT_FALSE(title->checkFocus({1280, 360})) << "the edge is outside";
}

TEST_F(TitleMenuTest, TheNewWorldFormProposesTheFirstFreeDefaultNameAndPostsTheRequest) {
    // The static function is checked on plain lists first: with nothing taken the number is 1,
    // with 1 and 2 taken it is 3. The form must then reach the same 3 from the directories on
    // disk.
    EXPECT_EQ(TitleMenu::defaultWorldName({}), "Quillmarsh World 1");
    EXPECT_EQ(TitleMenu::defaultWorldName({"Quillmarsh World 1", "Quillmarsh World 2"}), "Quillmarsh World 3");
    saveWorld("Quillmarsh World 1");
    saveWorld("Quillmarsh World 2");

    title->updateState(TitleMenu::TITLE);
    clickButton("New World");
    ASSERT_EQ(title->getState(), TitleMenu::CREATE_WORLD);
    EXPECT_EQ(title->getField("world_name_field")->getText(), "Quillmarsh World 3");
    EXPECT_EQ(title->getField("world_size_field")->getText(), "250");
    EXPECT_EQ(title->getField("port_field")->getText(), "6083");
    // The entry rows stand at their fractions of the screen.
    TextField* name = title->getField("world_name_field");
    // On the 1280 by 720 screen, 384 and 1152 are 0.3 and 0.9 of the width and 504 is 0.7 of the
    // height. The row reaches 20 pixels, a 36th of the height, to either side of that line.
    EXPECT_EQ(name->getMinX(), 384);
    EXPECT_EQ(name->getMaxX(), 1152);
    EXPECT_EQ(name->getMinY(), 504 - 20);
    EXPECT_EQ(name->getMaxY(), 504 + 20);

    // An existing name: nothing is posted and the form stays.
    name->setText("Quillmarsh World 2");
    clickButton("Create World");
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(title->getState(), TitleMenu::CREATE_WORLD);

    name->setText("fresh");
    title->getField("seed_field")->setText("42");
    title->getField("world_size_field")->setText("200");
    clickButton("Create World");
    ASSERT_EQ(requests.size(), 1u);
    const Request& request = requests[0];
    EXPECT_EQ(request.type, HexEvent::NEW_GAME_REQUEST_EVENT);
    EXPECT_EQ(request.name, "Player");
    EXPECT_EQ(request.worldName, "fresh");
    EXPECT_EQ(request.size, 200u);
    EXPECT_EQ(request.seed, 42u);
    // The port was never typed in, so 6083 shows that an untouched default is parsed and sent like
    // typed text.
    EXPECT_EQ(request.port, 6083u);
    EXPECT_EQ(title->getState(), TitleMenu::CREATING_WORLD);
    EXPECT_EQ(title->getField("status_field")->getText(), "Creating world...");
}

TEST_F(TitleMenuTest, AnEmptyPortFailsToParseInEveryFormAndTheFormSaysSo) {
    // Gives the load form its "load_world kept" button, which the second case clicks.
    saveWorld("kept");
    struct Case {
        TitleMenu::TitleMenuState form;
        std::string button;
    };
    const std::string port = "The port must be a whole number from 1 to 65535, not \"\".";
    const std::string reason = "Failed to parse world settings. " + port;
    for (const Case& c : {Case{TitleMenu::CREATE_WORLD, "Create World"}, Case{TitleMenu::LOAD_WORLD, "load_world kept"},
                          Case{TitleMenu::JOIN_WORLD, "join_world"}}) {
        title->updateState(c.form);
        // Only the join form has this field; getField gives null for the others. The address is
        // filled in so that the empty port is the one thing wrong with the form.
        if (TextField* address = title->getField("ip_field")) address->setText("127.0.0.1");
        title->getField("port_field")->setText("");
        // Every capture must be ended by GetCapturedStdout before the next one starts, as
        // googletest allows one at a time. Nothing between the two may return from the test.
        testing::internal::CaptureStdout();
        clickButton(c.button);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(title->getState(), c.form) << c.button;
        // The form says what failed: joining is no world's settings; the
        // printed line says the same after its fixed beginning.
        const std::string shown = c.form == TitleMenu::JOIN_WORLD ? "Failed to join the server. " + port : reason;
        EXPECT_EQ(title->getFormError(), shown) << c.button << ": the form shows why";
        const std::string line =
            c.form == TitleMenu::JOIN_WORLD ? "Failed to parse world settings. " + shown : reason;
        EXPECT_NE(printed.find(line + "\n"), std::string::npos) << c.button << printed;
        for (const auto& [key, field] : title->getFields()) {
            // rfind with position 0 matches only at the start of the key, so this tests a prefix.
            // A long message is spread over several fields that share it, and each row is checked.
            if (key.rfind(TitleMenu::FORM_ERROR_FIELD, 0) != 0) continue;
            EXPECT_LE(field->textLength(), field->getVisibleCount()) << key << " shows its whole row";
        }
        EXPECT_EQ(title->getField("port_field")->getText(), "") << "the form stays as typed";
    }
    EXPECT_TRUE(requests.empty());
}

TEST_F(TitleMenuTest, EachFieldOfTheNewWorldFormTakesOnlyWhatTheWorldCanTakeAndTheFormNamesTheWrongOne) {
    struct Case {
        std::string field, text, named; // the field, its text, what the refusal names ("" accepted)
    };
    // The limits are tried from both sides: 159 and 1025 are refused where 160 and 1024 pass.
    // 65535 is the largest 16-bit number and 4294967295 the largest 32-bit one, so 4294967296 must
    // be refused and not wrap to 0. "12ab" shows that digits followed by letters do not count as
    // 12.
    const std::vector<Case> cases = {
        {"port_field", "99999", "The port must be a whole number from 1 to 65535, not \"99999\"."},
        {"port_field", "0", "The port"},
        {"port_field", "65535", ""},
        {"port_field", "1", ""},
        {"world_size_field", "159", "The world size must be a whole number from 160 to 1024, not \"159\"."},
        {"world_size_field", "1025", "The world size"},
        {"world_size_field", "160", ""},
        {"world_size_field", "1024", ""},
        {"seed_field", "4294967296", "The seed must be a whole number from 0 to 4294967295"},
        {"seed_field", "-1", "The seed"},
        {"seed_field", "12ab", "The seed"},
        {"seed_field", "4294967295", ""},
        {"seed_field", "0", ""},
    };
    for (const Case& c : cases) {
        requests.clear();
        // Entering the state again builds a fresh form, which also leads back from CREATING_WORLD
        // after an accepted case. The name "fresh" stays free through all cases because the
        // recorded requests create no directory.
        title->updateState(TitleMenu::CREATE_WORLD);
        title->getField("world_name_field")->setText("fresh");
        title->getField("world_size_field")->setText("200");
        title->getField("seed_field")->setText("7");
        // Set last, so that the case's text replaces the valid 200 or 7 written just above; the
        // other fields stay valid and only this one can cause a refusal.
        title->getField(c.field)->setText(c.text);
        testing::internal::CaptureStdout();
        clickButton("Create World");
        // The text is dropped, but the call is needed to end the capture before the next round
        // starts one.
        testing::internal::GetCapturedStdout();
        if (c.named.empty()) {
            EXPECT_EQ(requests.size(), 1u) << c.field << " " << c.text << " is taken";
            EXPECT_EQ(title->getState(), TitleMenu::CREATING_WORLD) << c.field << " " << c.text;
            continue;
        }
        EXPECT_TRUE(requests.empty()) << c.field << " " << c.text << " starts nothing";
        EXPECT_EQ(title->getState(), TitleMenu::CREATE_WORLD);
        EXPECT_NE(title->getFormError().find(c.named), std::string::npos) << title->getFormError();
        EXPECT_EQ(title->getField(c.field)->getText(), c.text) << "the form stays as typed";
    }
    // The numbers that were taken went out as typed.
    title->updateState(TitleMenu::CREATE_WORLD);
    title->getField("world_name_field")->setText("fresh");
    title->getField("seed_field")->setText("4294967295");
    title->getField("port_field")->setText("65535");
    requests.clear();
    clickButton("Create World");
    ASSERT_EQ(requests.size(), 1u);
    // The highest values must arrive whole: a seed passed through a signed 32-bit number on the
    // way would not compare equal here.
    EXPECT_EQ(requests[0].seed, 4294967295u);
    EXPECT_EQ(requests[0].port, 65535u);
}

TEST_F(TitleMenuTest, JoinRefusesAnEmptyAddressAtOnceAndLoadRefusesABadPort) {
    // Blanks alone count as empty. This is only a test for refusal: an address with other
    // characters keeps its blanks, as " example.org" does in the next test.
    for (const char* address : {"", "   "}) {
        title->updateState(TitleMenu::JOIN_WORLD);
        title->getField("ip_field")->setText(address);
        testing::internal::CaptureStdout();
        clickButton("join_world");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(requests.empty()) << "'" << address << "' joins nothing";
        EXPECT_EQ(title->getState(), TitleMenu::JOIN_WORLD);
        EXPECT_EQ(title->getFormError(),
                  "Failed to join the server. The address is empty: type the address of the server to join.");
        EXPECT_NE(printed.find("Failed to parse world settings. Failed to join the server. The address is empty: type "
                               "the address of the server to join.\n"),
                  std::string::npos)
            << printed;
    }
    saveWorld("kept");
    title->updateState(TitleMenu::LOAD_WORLD);
    // 70000 is a well-formed number above 65535, so the range is what refuses it, not the parsing.
    title->getField("port_field")->setText("70000");
    testing::internal::CaptureStdout();
    clickButton("load_world kept");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(title->getState(), TitleMenu::LOAD_WORLD);
    EXPECT_NE(title->getFormError().find("The port"), std::string::npos) << title->getFormError();
}

TEST_F(TitleMenuTest, LoadAndJoinPostTheirRequests) {
    saveWorld("old world");
    title->updateState(TitleMenu::LOAD_WORLD);
    testing::internal::CaptureStdout();
    // The key is "load_world ", then the directory name as it stands, blanks included.
    clickButton("load_world old world");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("world_name: old world"), std::string::npos) << printed;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].worldName, "old world");
    EXPECT_EQ(title->getState(), TitleMenu::LOADING_WORLD);

    // The address goes out as typed.
    title->updateState(TitleMenu::JOIN_WORLD);
    title->getField("ip_field")->setText(" example.org");
    clickButton("join_world");
    // The load request is still in the list, so the join is the second entry.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].type, HexEvent::JOIN_GAME_REQUEST_EVENT);
    EXPECT_EQ(requests[1].ip, " example.org");
    EXPECT_EQ(title->getState(), TitleMenu::JOINING_WORLD);
    EXPECT_EQ(title->getField("status_field")->getText(), "Joining world...");

    // The absent key gives null, and the empty button list confirms that no other button takes its
    // place.
    EXPECT_EQ(title->getButton("cancel_world_start_failed"), nullptr) << "joining shows no button";
    EXPECT_TRUE(title->getButtons().empty());
}

TEST_F(TitleMenuTest, TheLoadListShowsTenWorldsAndScrollsWithinThem) {
    std::set<std::string> all;
    // Twelve worlds against ten rows leave two to scroll to, so the offset can run from 0 to 2.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "world" + std::to_string(i);
        saveWorld(name);
        all.insert(name);
    }
    title->updateState(TitleMenu::LOAD_WORLD);
    auto listed = [this] {
        int count = 0;
        // The comparison adds 1 for a key that starts with the prefix and 0 otherwise, which
        // leaves out the form's other buttons.
        for (const auto& [key, button] : title->getButtons()) count += key.rfind("load_world ", 0) == 0;
        return count;
    };
    EXPECT_EQ(listed(), 10);
    auto scroll = [this](int32_t amount) {
        EventHandler::addEvent(HexEvent::makeMouseScrollEvent(0, amount));
        drain();
    };
    // A negative amount moves down the list. Two steps reach offset 2, where worlds 3 to 12 fill
    // the ten rows, and the third has nowhere to go.
    scroll(-1);
    scroll(-1);
    EXPECT_EQ(title->getListOffset(), 2);
    EXPECT_EQ(listed(), 10);
    scroll(-1);
    EXPECT_EQ(title->getListOffset(), 2) << "past the end, the rebuild keeps the last position";
    scroll(1);
    scroll(1);
    // From offset 2 two steps up reach 0; this third one must stop there and not go below.
    scroll(1);
    EXPECT_EQ(title->getListOffset(), 0);

    // Scrolling outside the load form does nothing.
    title->updateState(TitleMenu::TITLE);
    // The offset is already 0, so only a scroll down could show a wrong reaction; a scroll up
    // would leave 0 in either case.
    scroll(-1);
    EXPECT_EQ(title->getListOffset(), 0);
}

TEST_F(TitleMenuTest, TheLoadingBarStartsEmptyAfterEachStateChangeAndKeepsItsFraction) {
    title->updateState(TitleMenu::CREATING_WORLD);
    // Fractions outside 0 to 1 are clamped to the nearer end. The state is entered first because
    // each state change resets both the fraction and its text.
    title->setLoadingProgress(-0.5, "Generating");
    EXPECT_EQ(title->getLoadingProgress(), 0.0);
    title->setLoadingProgress(1.5, "Generating");
    EXPECT_EQ(title->getLoadingProgress(), 1.0);
    title->setLoadingProgress(0.5, "Loading world");
    title->setBorders(0, 1024, 0, 768);
    EXPECT_EQ(title->getLoadingProgress(), 0.5) << "a resize keeps the progress";
    EXPECT_EQ(title->getLoadingText(), "Loading world");
    title->updateState(TitleMenu::LOADING_WORLD);
    EXPECT_EQ(title->getLoadingProgress(), 0.0);
    EXPECT_EQ(title->getLoadingText(), "");
}

TEST_F(TitleMenuTest, TheFailureScreenShowsTheMessageAndTheLinesUnderIt) {
    // The message is set before the state is entered, so that the failure screen is built from it.
    // Its first row goes to "status_field" and the later ones to "status_field_1",
    // "status_field_2" and so on.
    title->setFailureMessage("Failed to start the world server.\nfirst line\nlast line");
    title->updateState(TitleMenu::WORLD_START_FAILED);
    EXPECT_EQ(title->getField("status_field")->getText(), "Failed to start the world server.");
    ASSERT_NE(title->getField("status_field_2"), nullptr);
    EXPECT_EQ(title->getField("status_field_1")->getText(), "first line");
    EXPECT_EQ(title->getField("status_field_2")->getText(), "last line");
    // Y grows upward, so a lower row has smaller values. In whole pixels, less than the minimum
    // plus 1 means that the two rows may touch but not overlap.
    EXPECT_LT(title->getField("status_field_2")->getMaxY(), title->getField("status_field_1")->getMinY() + 1);
    clickButton("cancel_world_start_failed");
    EXPECT_EQ(title->getState(), TitleMenu::TITLE);
}

TEST_F(TitleMenuTest, ALongFailureShowsEveryWordWrappedToTheScreenAboveTheBackButton) {
    // "one two" fills the width of 7 exactly, and the blank at the break is dropped. A word longer
    // than the row is cut into pieces of the full width. Width counts characters, not bytes: each
    // one in the third case takes two bytes, so a width of 2 holds four bytes. A width of 0 leaves
    // the text in one piece.
    EXPECT_EQ(TitleMenu::wrapText("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(TitleMenu::wrapText("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(TitleMenu::wrapText("\xc3\xa9\xc3\xa9\xc3\xa9", 2), (std::vector<std::string>{"\xc3\xa9\xc3\xa9", "\xc3\xa9"}))
        << "a character is never cut";
    EXPECT_EQ(TitleMenu::wrapText("short", 0), (std::vector<std::string>{"short"}));

    // The world name's rule, far wider than one row, and a server's long last lines.
    std::string longLine = "Error.";
    for (int i = 0; i < 40; ++i) longLine += " word" + std::to_string(i);
    const std::string message = "Error. Invalid world name \"a/b\": a world name is 1 to 64 bytes of UTF-8 without "
                                "/, \\ or control characters, not . or .., with no blank at either end.\n" +
                                longLine + "\nlast line";
    title->setFailureMessage(message);
    title->updateState(TitleMenu::WORLD_START_FAILED);
    std::string shown;
    // The bounds start at the opposite ends of the screen, so the first row found replaces both.
    int32_t lowest = 720;
    int32_t highest = 0;
    for (const auto& [key, field] : title->getFields()) {
        if (key.rfind("status_field", 0) != 0) continue;
        EXPECT_LE(field->textLength(), field->getVisibleCount()) << key << " shows its whole row: " << field->getText();
        lowest = std::min(lowest, field->getMinY());
        highest = std::max(highest, field->getMaxY());
    }
    // The rows in order, top to bottom, hold every word of the message.
    std::vector<std::pair<int32_t, std::string>> rows;
    for (const auto& [key, field] : title->getFields()) {
        // Sorting by the negated top edge puts the highest row first. The keys would not do for
        // this, since as text "status_field_10" comes before "status_field_2".
        if (key.rfind("status_field", 0) == 0) rows.emplace_back(-field->getMaxY(), field->getText());
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& [y, text] : rows) shown += text + " ";
    std::string expected = message;
    // Each row was joined with one blank after it, so line ends must become blanks and the
    // expected text needs one more at its end. A word lost, repeated or cut in two by the wrapping
    // would break the match.
    std::replace(expected.begin(), expected.end(), '\n', ' ');
    EXPECT_EQ(shown, expected + " ");
    EXPECT_EQ(title->getField("status_field")->getText().rfind("Error. Invalid world name", 0), 0u);
    DebugButton* back = title->getButton("cancel_world_start_failed");
    ASSERT_NE(back, nullptr);
    EXPECT_GT(lowest, back->getPos().y + 720 / 36) << "no row under the Back button";
    EXPECT_LE(highest, 720);
}

TEST_F(TitleMenuTest, TheTitleWordIsCentredAndOutlinedAlongEachLetterOnly) {
    title->updateState(TitleMenu::TITLE);
    const auto& letters = title->getLetters();
    // Letters are keyed by their origin, x before y, and the checks below take the first entry as
    // the leftmost letter.
    ASSERT_EQ(letters.size(), 10u) << "QUILLMARSH";
    // W = 1280: cells of 10 pixels, columns 15 apart, the first letter at 250.
    EXPECT_FLOAT_EQ(letters.begin()->first.first, 250.0f);
    EXPECT_FLOAT_EQ(letters.begin()->first.second, 480.0f);
    double lowest = 1e9;
    double highest = -1e9;
    size_t cells = 0;
    for (const auto& [key, button] : title->getButtons()) {
        if (key.rfind(TitleMenu::TITLE_CELL_PREFIX, 0) != 0) continue;
        ++cells;
        lowest = std::min(lowest, button->getPos().x);
        highest = std::max(highest, button->getPos().x);
        EXPECT_EQ(button->getShape(), DebugButton::CIRCLE);
    }
    // 52 steps of 15 pixels make 780. From 250 the last column is then at 1030, which leaves the
    // same 250 pixels to the right edge at 1280.
    EXPECT_NEAR(highest - lowest, 780.0, 1e-3) << "52 column steps";
    size_t listed = 0;
    for (const auto& [origin, letter] : letters) listed += letter.size();
    // Every cell listed for a letter has exactly one button, so none is dropped or drawn twice.
    EXPECT_EQ(cells, listed);

    // The I is one column of six: inner edges between its cells stay open.
    const auto i = std::next(letters.begin(), 2);
    ASSERT_EQ(i->second.size(), 6u);
    const HexDraw::vec2d origin{i->first.first, i->first.second};
    // The end cell has one neighbour and leaves out edge 2. The cell at (0, 2) has one on both
    // sides and leaves out edge 5 as well, the opposite side.
    EXPECT_EQ(title->outlineEdges(HexCoord2d(0, 0), origin), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(title->outlineEdges(HexCoord2d(0, 2), origin), (std::vector<int>{0, 1, 3, 4}));
    // A cell of no letter (an unknown origin) shows all six.
    EXPECT_EQ(title->outlineEdges(HexCoord2d(0, 0), {1, 1}).size(), 6u);

    // A click on a cell runs nothing; hovering between two cells can light both.
    const HexDraw::vec2d first = title->getButton("title_text_0")->getPos();
    click(static_cast<int32_t>(first.x), static_cast<int32_t>(first.y));
    EXPECT_EQ(title->getState(), TitleMenu::TITLE);
}

} // namespace
