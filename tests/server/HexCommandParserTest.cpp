/*
 * Checks the parser without a world: how it cuts lines and reads numbers, which process-wide flags
 * its commands set, and how its reader thread hands lines over. Lines take one of two paths. A
 * test either calls processCommand directly, or lets the reader queue lines from a stream and then
 * dispatches a tick event that runs them. The flags and the event bus are shared by the whole
 * process, so the fixture sets them before a test and puts them back after it.
 */
#include "server/HexCommandParser.h"

#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugDrawFlags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ext/stdio_filebuf.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Pieces = std::vector<std::string>;

// A parser on a stream of its own; commands are run by calling
// processCommand directly or by draining the queue as a tick would.
class HexCommandParserTest : public ::testing::Test {
protected:
    // The bus is made ready here because a parser subscribes to it when constructed, which happens
    // later in the test body. hex_running starts as true, so that "stop" has something to change.
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        hex_running = true;
        speed_fast = false;
        force_save = false;
        debug_draw_order = false;
        debug_global_waypoints = false;
    }
    void TearDown() override {
        hex_running = false;
        speed_fast = false;
        force_save = false;
        debug_draw_order = false;
        debug_global_waypoints = false;
        // Parsers are locals of the test bodies, so they are gone by the time the bus is reset.
        EventHandler::getInstance()->reset();
    }

    // Both pointers are null, which suits commands that touch flags alone; "goto" has to refuse.
    // The reader starts on the text at once, so lines may be queued before this returns to the
    // test.
    static std::unique_ptr<HexCommandParser> parserReading(const std::string& text) {
        return std::make_unique<HexCommandParser>(nullptr, nullptr, std::make_shared<std::istringstream>(text));
    }

    // Polls every millisecond, since the reader fills the queue on its own thread. Gives up after
    // five seconds and returns false, so a stuck reader fails the test instead of hanging it. The
    // steady clock keeps the limit unaffected by changes to the system time.
    static bool waitForQueued(const HexCommandParser& parser, size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (parser.getQueuedLineCount() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

} // namespace

TEST(HexCommandParserSplitTest, CutsAtEverySeparatorKeepingEmptyPieces) {
    // A separator ends a piece, and nothing follows the last one unless text does. So "save "
    // gives one piece, "a  " gives "a" and one empty piece, and " " gives a single empty piece.
    // Tabs are ordinary characters.
    const std::vector<std::pair<std::string, Pieces>> cases = {
        {"", {}},
        {"stop", {"stop"}},
        {"goto 3,4,0", {"goto", "3,4,0"}},
        {"goto  3,4,0", {"goto", "", "3,4,0"}},
        {" pos", {"", "pos"}},
        {"save ", {"save"}},
        {"a  ", {"a", ""}},
        {" ", {""}},
        {"tab\there x", {"tab\there", "x"}},
    };
    for (const auto& [text, pieces] : cases) {
        EXPECT_EQ(HexCommandParser::splitString(text, ' '), pieces) << "'" << text << "'";
    }
    EXPECT_EQ(HexCommandParser::splitString("3,4,0,", ','), (Pieces{"3", "4", "0"}));
    // Spaces around another separator are kept as part of the piece.
    EXPECT_EQ(HexCommandParser::splitString("3, 4", ','), (Pieces{"3", " 4"}));
}

TEST(HexCommandParserNumberTest, ReadsSigned32BitNumbersFromTheStartOfAWord) {
    // Leading spaces and one sign are accepted, and reading stops at the first character that is
    // not a digit: "12abc" gives 12. A value outside the range gives no number and is not clamped,
    // so 2147483647 is read and 2147483648 is not.
    const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"  12", 12},
        {"12abc", 12},
        {"3,4", 3},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"x1", std::nullopt},
        {"-", std::nullopt},
        {" -x", std::nullopt},
    };
    for (const auto& [word, value] : cases) {
        EXPECT_EQ(HexCommandParser::readInt32(word), value) << "'" << word << "'";
    }
}

TEST(HexCommandParserNumberTest, ReadsUnsigned64BitIdsWithWrappingMinus) {
    // A minus wraps modulo 2^64, so "-1" becomes the largest id and not an error. A caller that
    // wants to refuse negative ids has to look at the sign itself.
    const std::vector<std::pair<std::string, std::optional<uint64_t>>> cases = {
        {"1001", 1001},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"-1", UINT64_MAX},
        {"7th", 7},
        {"goblin", std::nullopt},
    };
    for (const auto& [word, value] : cases) {
        EXPECT_EQ(HexCommandParser::readUint64(word), value) << "'" << word << "'";
    }
}

TEST_F(HexCommandParserTest, MainLoopCommandsSetTheirFlags) {
    auto parser = parserReading("");
    parser->processCommand("speed_fast");
    EXPECT_TRUE(speed_fast);
    parser->processCommand("save");
    EXPECT_TRUE(force_save);
    parser->processCommand("speed_normal");
    EXPECT_FALSE(speed_fast);
    // Straight after the restart no tick is due yet.
    EXPECT_FALSE(TickHandler::getInstance()->shouldTick()) << "speed_normal restarts the due marks now";
    parser->processCommand("debug_global_waypoints");
    EXPECT_TRUE(debug_global_waypoints);
    parser->processCommand("debug_global_waypoints extra words");
    EXPECT_FALSE(debug_global_waypoints);
    EXPECT_TRUE(hex_running);
    parser->processCommand("stop");
    EXPECT_FALSE(hex_running);

    // A speed command takes no number: one is refused with a line, and the
    // speed stays as it was.
    for (const char* line : {"speed_fast 1 2 3", "speed_fast 2", "speed_normal 1"}) {
        const bool before = speed_fast;
        testing::internal::CaptureStdout();
        parser->processCommand(line);
        const std::string answer = testing::internal::GetCapturedStdout();
        EXPECT_EQ(speed_fast, before) << line;
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1) << line << ": " << answer;
        // Searching backwards from position 0 can match at the very start alone, so this tests for
        // a prefix.
        EXPECT_EQ(answer.rfind("usage: speed_", 0), 0u) << line << ": " << answer;
    }
}

TEST_F(HexCommandParserTest, DrawOrderTogglesAndSaysWhichWay) {
    auto parser = parserReading("");
    testing::internal::CaptureStdout();
    parser->processCommand("draw_order");
    // The second toggle brings the flag back to off, and both states are announced.
    parser->processCommand("draw_order");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "draw_order tracing on\ndraw_order tracing off\n");
    EXPECT_FALSE(debug_draw_order);
}

TEST_F(HexCommandParserTest, UnknownWordsAreAnsweredAndBlankLinesDoNothing) {
    auto parser = parserReading("");
    testing::internal::CaptureStdout();
    // Lines made of nothing but spaces print nothing, unlike " stop" below, whose command word is
    // the empty piece before the space.
    for (const char* line : {"", " ", "   "}) {
        parser->processCommand(line);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // (line, the command word the answer names)
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {" stop", ""},        {"Stop", "Stop"},     {"STOP", "STOP"}, {"stopp", "stopp"},
        {"stop\t", "stop\t"}, {"\tstop", "\tstop"}, {"x stop", "x"},
    };
    // The word is compared exactly: case counts, and a tab stays part of it.
    for (const auto& [line, word] : unknown) {
        testing::internal::CaptureStdout();
        parser->processCommand(line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown command '" + word + "'\n") << line;
    }
    EXPECT_TRUE(hex_running);
    parser->processCommand("stop now please");
    EXPECT_FALSE(hex_running) << "extra arguments are ignored";
}

TEST_F(HexCommandParserTest, ThreadsReaderQueuesLinesThatTheTickRunsInOrder) {
    auto parser = parserReading("speed_fast\n\nunknown\nspeed_normal\nsave\n");
    // The blank line is queued too, which makes five. Without this wait the tick could run before
    // the reader has delivered all of them.
    ASSERT_TRUE(waitForQueued(*parser, 5));
    EXPECT_FALSE(force_save) << "nothing runs before the tick";

    EventHandler::addEvent(HexEvent::makeTickEvent(1));
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(parser->getQueuedLineCount(), 0u);
    EXPECT_TRUE(force_save);
    // Had the two speed lines run the other way round, the flag would still be set.
    EXPECT_FALSE(speed_fast) << "speed_normal ran after speed_fast";
}

TEST_F(HexCommandParserTest, ThreadsReaderOutlivingTheParserTouchesNothing) {
    // A pipe keeps the reader blocked until the test writes, which a string stream cannot do.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The buffer takes over the read end and closes it when destroyed, so the test closes just the
    // write end.
    auto buffer = std::make_shared<__gnu_cxx::stdio_filebuf<char>>(fds[0], std::ios::in);
    // A std::istream does not own its buffer. The deleter holds a share of it, so the buffer lives
    // as long as the stream, whichever thread lets go of the stream last.
    auto stream =
        std::shared_ptr<std::istream>(new std::istream(buffer.get()), [buffer](std::istream* s) { delete s; });
    auto parser = std::make_unique<HexCommandParser>(nullptr, nullptr, stream);
    // Gives up the test's own share, so the stream's life no longer depends on this function.
    stream.reset();
    // The reader is blocked in its read now; the parser goes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    parser.reset();
    // Wakes the reader with a full line after its parser is gone. The close that follows lets it
    // reach the end of input.
    ASSERT_EQ(::write(fds[1], "stop\n", 5), 5);
    ::close(fds[1]);
    // Gives the reader time to take the line, so that the tick below would run it if it had been
    // queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EventHandler::addEvent(HexEvent::makeTickEvent(2));
    EventHandler::getInstance()->processEvents();
    EXPECT_TRUE(hex_running) << "a line read after the parser died must not run";
}

TEST_F(HexCommandParserTest, GotoWithoutAWorldIsRefusedWithOneLine) {
    // Declared before the subscription, so it outlives the handler that writes to it by reference.
    std::vector<std::pair<uint64_t, HexCoord>> requests;
    auto subscription = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_PATH_MOVE_REQUEST,
        [&requests](HexEvent* event) {
            requests.emplace_back(event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                                  event->getValue<HexCoord>(HexEvent::POS));
        },
        subscriptionLabel());
    // Without a world there is nowhere to go: even a well-formed cell is
    // refused (the world's own cases are in the world's tests).
    auto parser = parserReading("");

    // The first cell is well formed; the others have a missing, extra, unreadable or oversized
    // number, stray spaces or no cell.
    const std::vector<std::string> cases = {
        "goto 3,4,0",  "goto 3,4,0,",  "goto 3,4", "goto 3,4,0,1",         "goto 3,x,0",
        "goto  3,4,0", "goto 3, 4, 0", "goto",     "goto 3,4,99999999999",
    };
    for (const std::string& line : cases) {
        testing::internal::CaptureStdout();
        parser->processCommand(line);
        // A request would reach the handler during this dispatch, so the check for none has to
        // come after it.
        EventHandler::getInstance()->processEvents();
        const std::string answer = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(requests.empty()) << line;
        // A refusal says why, in one line.
        EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 1) << line << ": " << answer;
        EXPECT_NE(answer.find("goto"), std::string::npos) << line << ": " << answer;
    }
    testing::internal::CaptureStdout();
    // The form of the cell is reported even though there is no world to go to.
    parser->processCommand("goto a,b,c");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "goto: 'a,b,c' is not a cell q,r,z\n");
}

// A line without a newline would otherwise grow the reader's buffer without
// bound: a line longer than the cap is read through, refused with one line,
// and the lines after it run as usual.
TEST_F(HexCommandParserTest, ALineLongerThanTheCapIsRefusedAndTheNextOnesRun) {
    const size_t cap = HexCommandParser::MAX_LINE_BYTES;
    // "speed_fast" has 10 characters, so the padding brings the line to exactly the cap. The
    // trailing spaces do not count as an argument, and the command still runs.
    const std::string atCap = "speed_fast" + std::string(cap - 10, ' ');
    ASSERT_EQ(atCap.size(), cap);
    // Five lines: one byte over the cap, exactly the cap, twenty times the cap, "save", and three
    // times the cap ended by the end of input instead of a newline.
    auto parser = parserReading(std::string(cap + 1, 'x') + "\n" + atCap + "\n" + std::string(20 * cap, 'y') +
                                "\nsave\n" + std::string(3 * cap, 'z'));
    // A refused line keeps its place in the queue, so all five are counted.
    ASSERT_TRUE(waitForQueued(*parser, 5));
    testing::internal::CaptureStdout();
    EventHandler::addEvent(HexEvent::makeTickEvent(1));
    EventHandler::getInstance()->processEvents();
    const std::string refused = "line refused: longer than " + std::to_string(cap) + " bytes\n";
    // The refusals are printed when the tick runs the queue, one for each of the x, y and z lines,
    // however long they were.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), refused + refused + refused);
    EXPECT_TRUE(speed_fast) << "a line of exactly the cap runs";
    EXPECT_TRUE(force_save);
}
