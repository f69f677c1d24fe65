// The key binding library: the file written from the defaults, the files it
// reads (what binds, in which order, what is refused and what still loads),
// and the round trip of reading a file and writing the bindings back.
#include "client/HexInputLibrary.h"

#include "TemporaryFolder.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Actions = HexInputLibrary::Actions;

// The defaults as the file holds them: keys by code, then the buttons.
const std::string DEFAULT_FILE = "INPUT\n"
                                 "{\n"
                                 "    ABILITY_10: GLFW_KEY_0\n"
                                 "    ABILITY_1: GLFW_KEY_1\n"
                                 "    ABILITY_2: GLFW_KEY_2\n"
                                 "    ABILITY_3: GLFW_KEY_3\n"
                                 "    ABILITY_4: GLFW_KEY_4\n"
                                 "    ABILITY_5: GLFW_KEY_5\n"
                                 "    ABILITY_6: GLFW_KEY_6\n"
                                 "    ABILITY_7: GLFW_KEY_7\n"
                                 "    ABILITY_8: GLFW_KEY_8\n"
                                 "    ABILITY_9: GLFW_KEY_9\n"
                                 "    MOVE_SW: GLFW_KEY_A\n"
                                 "    MOVE_SE: GLFW_KEY_D\n"
                                 "    MOVE_NE: GLFW_KEY_E\n"
                                 "    PAUSE: GLFW_KEY_P\n"
                                 "    MOVE_NW: GLFW_KEY_Q\n"
                                 "    MOVE_S: GLFW_KEY_S\n"
                                 "    MOVE_N: GLFW_KEY_W\n"
                                 "    CANCEL: GLFW_KEY_ESCAPE\n"
                                 "    CHAT: GLFW_KEY_ENTER\n"
                                 "    CONSOLE: GLFW_KEY_TAB\n"
                                 "    TEXT_BACKSPACE: GLFW_KEY_BACKSPACE\n"
                                 "    TEXT_DELETE: GLFW_KEY_DELETE\n"
                                 "    ROTATE_RIGHT: GLFW_KEY_RIGHT\n"
                                 "    TEXT_RIGHT: GLFW_KEY_RIGHT\n"
                                 "    ROTATE_LEFT: GLFW_KEY_LEFT\n"
                                 "    TEXT_LEFT: GLFW_KEY_LEFT\n"
                                 "    TEXT_HOME: GLFW_KEY_HOME\n"
                                 "    TEXT_END: GLFW_KEY_END\n"
                                 "    FPS_TOGGLE: GLFW_KEY_F12\n"
                                 "    SELECT: GLFW_MOUSE_BUTTON_LEFT\n"
                                 "    ACTION: GLFW_MOUSE_BUTTON_RIGHT\n"
                                 "    PATH_MOVE: GLFW_MOUSE_BUTTON_MIDDLE\n"
                                 "}\n";

// Builds one block in the layout saveConfig writes, four spaces before each entry, so its result
// can serve both as input and as the text expected back. With no lines it gives "INPUT\n{\n}\n",
// which is what a library without bindings writes.
std::string block(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = name + "\n{\n";
    for (const std::string& line : lines) text += "    " + line + "\n";
    return text + "}\n";
}

// The library started beside a program in a folder of the test's own, so
// that its file is <folder>/input_config.txt.
class HexInputLibraryTest : public ::testing::Test {
protected:
    // The library is one instance shared by the tests in this process, so bindings left by an
    // earlier test are dropped here. The bin folder has to exist because the config path runs
    // through "bin/..", and some systems resolve that only if bin is there.
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "bin");
        library->clearBindings();
    }
    // The instance outlives the fixture, so it is handed on holding the defaults and not whatever
    // the last file of this test bound.
    void TearDown() override {
        library->clearBindings();
        library->loadDefaults();
    }

    // Starts the library on the file text (none: no file); returns what it printed.
    std::string start(const std::string* text) {
        // A null pointer and an empty string are different cases: null writes nothing and leaves
        // the folder as it is, while "" creates an empty file that the library then finds and
        // reads.
        if (text != nullptr) folder.write("input_config.txt", *text);
        // The library takes its folder from argv[0], so a path is enough and no program has to
        // exist there. The string is not const and is a local of its own because argv needs a
        // writable char pointer that stays valid during initialize.
        std::string program = (folder.path() / "bin" / "quillmarsh").string();
        char* argv[] = {program.data()};
        // The capture opens before initialize and is closed by GetCapturedStdout below. The two
        // must stay paired, since gtest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        library->initialize(1, argv);
        return testing::internal::GetCapturedStdout();
    }
    // The bindings as saveConfig writes them, into a file of their own.
    std::string saved(const std::string& name) {
        // The config path is state of the shared library, so it is remembered, pointed at another
        // file for the writing and put back. Without that, saving would overwrite
        // input_config.txt, and later checks that use getConfigPath would name the wrong file.
        const std::string kept = library->getConfigPath();
        library->setConfigPath(folder.file(name));
        // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
        // function returning a string, and it would also skip putting the path back.
        EXPECT_TRUE(library->saveConfig());
        library->setConfigPath(kept);
        return TemporaryFolder::read(folder.file(name));
    }

    TemporaryFolder folder;
    // Not owned: it points at the same instance that the name test at the end of the file uses.
    HexInputLibrary* library = HexInputLibrary::getInstance();
};

} // namespace

TEST_F(HexInputLibraryTest, AMissingFileIsWrittenFromTheDefaultsInTheirOrder) {
    EXPECT_EQ(start(nullptr), "");
    // The path is compared as text, so it is built here with the same unresolved "bin/..". A
    // normalized path would name the same file and still fail.
    EXPECT_EQ(library->getConfigPath(), (folder.path() / "bin" / ".." / "input_config.txt").string());
    EXPECT_EQ(TemporaryFolder::read(folder.file("input_config.txt")), DEFAULT_FILE);

    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_W), Actions{HexInputLibrary::MOVE_N});
    // A key can hold several actions, and their order is part of the comparison. The extra
    // parentheses are needed because the preprocessor would split the braces at their comma into
    // separate macro arguments.
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_LEFT),
              (Actions{HexInputLibrary::ROTATE_LEFT, HexInputLibrary::TEXT_LEFT}));
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_0), Actions{HexInputLibrary::ABILITY_10});
    EXPECT_EQ(library->getActionsForMouseButton(GLFW_MOUSE_BUTTON_MIDDLE), Actions{HexInputLibrary::PATH_MOVE});
    // Keys without a binding, or without a name at all.
    EXPECT_TRUE(library->getActionsForKey(GLFW_KEY_F1).empty());
    // GLFW_KEY_UNKNOWN is -1, so the lookup has to take a negative code and answer with an empty
    // list.
    EXPECT_TRUE(library->getActionsForKey(GLFW_KEY_UNKNOWN).empty());
    EXPECT_TRUE(library->getActionsForMouseButton(GLFW_MOUSE_BUTTON_8).empty());

    // The written file reads back as the same bindings.
    const std::string again = DEFAULT_FILE;
    // No clearBindings comes before this second start. The bindings of the first are still there,
    // and the saved text equals the defaults without doubled lines only because reading a file
    // replaces what was bound.
    EXPECT_EQ(start(&again), "");
    EXPECT_EQ(saved("again.txt"), DEFAULT_FILE);
}

// Each file is read, its bindings written back by saveConfig, and the
// written file read and written once more: the second writing must equal the
// first, and both the expected text. The error lines name the file by its path.
TEST_F(HexInputLibraryTest, FilesReadAndWrittenBack) {
    struct Case {
        const char* what;
        std::string file;
        std::string written;             // saveConfig's text of the bindings read
        std::vector<std::string> errors; // printed lines, "%" for the path
    };
    // The written order follows the codes, not the file: GLFW_KEY_W is 87 and GLFW_KEY_UP is 265,
    // so W comes first although the file names UP first. In the same way SPACE (32) precedes
    // RIGHT_SUPER (347) and MENU (348). Only actions sharing one key keep the order in which they
    // were read.
    const std::vector<Case> cases = {
        {"an empty file binds nothing", "", "INPUT\n{\n}\n", {}},
        {"an empty block binds nothing", block("INPUT", {}), "INPUT\n{\n}\n", {}},
        {"two keys for one action",
         block("INPUT", {"MOVE_N: GLFW_KEY_UP", "MOVE_N: GLFW_KEY_W"}),
         block("INPUT", {"MOVE_N: GLFW_KEY_W", "MOVE_N: GLFW_KEY_UP"}),
         {}},
        {"a repeated line binds twice",
         block("INPUT", {"PAUSE: GLFW_KEY_P", "PAUSE: GLFW_KEY_P"}),
         block("INPUT", {"PAUSE: GLFW_KEY_P", "PAUSE: GLFW_KEY_P"}),
         {}},
        {"one key's actions keep the file's order",
         block("INPUT", {"TEXT_LEFT: GLFW_KEY_LEFT", "ROTATE_LEFT: GLFW_KEY_LEFT"}),
         block("INPUT", {"TEXT_LEFT: GLFW_KEY_LEFT", "ROTATE_LEFT: GLFW_KEY_LEFT"}),
         {}},
        {"a button's number name is its usual name",
         block("INPUT", {"SELECT: GLFW_MOUSE_BUTTON_1", "ACTION: GLFW_MOUSE_BUTTON_4"}),
         block("INPUT", {"SELECT: GLFW_MOUSE_BUTTON_LEFT", "ACTION: GLFW_MOUSE_BUTTON_4"}),
         {}},
        {"blocks of any name, in name order",
         block("B", {"CHAT: GLFW_KEY_ENTER"}) + block("A", {"CONSOLE: GLFW_KEY_ENTER"}) + "# a comment\n",
         block("INPUT", {"CONSOLE: GLFW_KEY_ENTER", "CHAT: GLFW_KEY_ENTER"}),
         {}},
        {"modifier keys bind like any other",
         block("INPUT", {"FPS_TOGGLE: GLFW_KEY_RIGHT_SUPER", "CANCEL: GLFW_KEY_MENU", "CHAT: GLFW_KEY_SPACE"}),
         block("INPUT", {"CHAT: GLFW_KEY_SPACE", "FPS_TOGGLE: GLFW_KEY_RIGHT_SUPER", "CANCEL: GLFW_KEY_MENU"}),
         {}},
        {"a lower-case action is no action; the other lines still bind",
         block("INPUT", {"MOVE_N: GLFW_KEY_W", "move_s: GLFW_KEY_S", "MOVE_S: GLFW_KEY_X"}),
         block("INPUT", {"MOVE_N: GLFW_KEY_W", "MOVE_S: GLFW_KEY_X"}),
         {"Error. Invalid action name \"move_s\" found on %."}},
        {"a key without its prefix is no key",
         block("INPUT", {"MOVE_N: W", "PAUSE: GLFW_KEY_P"}),
         block("INPUT", {"PAUSE: GLFW_KEY_P"}),
         {"Error. Invalid key name \"W\" found on %."}},
        {"every bad line gets its own line",
         block("INPUT", {"JUMP: GLFW_KEY_J", "CHAT: GLFW_KEY_UNKNOWN", "CHAT: GLFW_KEY_LAST", "CHAT: "}),
         "INPUT\n{\n}\n",
         {"Error. Invalid action name \"JUMP\" found on %.", "Error. Invalid key name \"GLFW_KEY_UNKNOWN\" found on %.",
          "Error. Invalid key name \"GLFW_KEY_LAST\" found on %.", "Error. Invalid key name \"\" found on %."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no bindings, so the result cannot owe anything to the case before
        // it.
        library->clearBindings();
        const std::string printed = start(&c.file);
        std::string expected;
        for (std::string line : c.errors) {
            // Puts the real path in place of the first "%". Each expected line must contain one:
            // without it find returns npos and replace throws std::out_of_range. The line is taken
            // by value because the case itself is const.
            line.replace(line.find('%'), 1, library->getConfigPath());
            expected += line + "\n";
        }
        EXPECT_EQ(printed, expected);
        const std::string first = saved("first.txt");
        EXPECT_EQ(first, c.written);
        // Reading must not tidy the file. In the case with MOVE_N on two keys the saved copy has
        // the lines swapped, while input_config.txt still has them as they were given.
        EXPECT_EQ(TemporaryFolder::read(folder.file("input_config.txt")), c.file) << "a file that exists is only read";

        // Cleared again so that the second text comes from reading the first one back and not from
        // bindings still in memory.
        library->clearBindings();
        // Nothing may be printed even for the cases with bad lines, because those lines bound
        // nothing and so never reached the written text.
        EXPECT_EQ(start(&first), "");
        EXPECT_EQ(saved("second.txt"), first);
    }
}

TEST_F(HexInputLibraryTest, AFileReplacesEveryDefaultAndBindsInItsOrder) {
    const std::string file = block("INPUT", {"MOVE_N: GLFW_KEY_W", "MOVE_N: GLFW_KEY_UP", "SELECT: GLFW_MOUSE_BUTTON_1",
                                             "ROTATE_LEFT: GLFW_KEY_LEFT", "TEXT_LEFT: GLFW_KEY_LEFT",
                                             "PAUSE: GLFW_KEY_P", "PAUSE: GLFW_KEY_P"});
    start(&file);
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_W), Actions{HexInputLibrary::MOVE_N});
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_UP), Actions{HexInputLibrary::MOVE_N});
    // GLFW_MOUSE_BUTTON_1 and GLFW_MOUSE_BUTTON_LEFT are both code 0, so the line written with the
    // number is found under the usual name.
    EXPECT_EQ(library->getActionsForMouseButton(GLFW_MOUSE_BUTTON_LEFT), Actions{HexInputLibrary::SELECT});
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_LEFT),
              (Actions{HexInputLibrary::ROTATE_LEFT, HexInputLibrary::TEXT_LEFT}));
    // A repeated line is not merged: the key holds the action twice, and saving writes both lines
    // again.
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_P), (Actions{HexInputLibrary::PAUSE, HexInputLibrary::PAUSE}));
    // The file does not mention them: nothing binds them any more.
    EXPECT_TRUE(library->getActionsForKey(GLFW_KEY_Q).empty());
    // The right button has ACTION among the defaults, so an empty list shows that leaving a button
    // out of the file unbinds it, just as for keys.
    EXPECT_TRUE(library->getActionsForMouseButton(GLFW_MOUSE_BUTTON_RIGHT).empty());
}

TEST_F(HexInputLibraryTest, AFileThatCannotBeReadKeepsTheDefaultsAndIsNotReplaced) {
    // A folder with the file's name is a path that exists but cannot be read as a file, and making
    // one needs no change of permissions.
    std::filesystem::create_directories(folder.path() / "input_config.txt");
    const std::string printed = start(nullptr);
    EXPECT_EQ(printed, "Error. Could not open file " + library->getConfigPath() + ": not a regular file.\n");
    // SetUp cleared the bindings, so MOVE_N on W can only come from the defaults that initialize
    // itself put in place.
    EXPECT_EQ(library->getActionsForKey(GLFW_KEY_W), Actions{HexInputLibrary::MOVE_N});
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "input_config.txt"));
}

// A plain TEST without the fixture: it only asks for names and codes and leaves the bindings of
// the shared library alone.
TEST(HexInputLibraryNamesTest, NamesAreGlfwTokensWithGlfwCodes) {
    const HexInputLibrary* library = HexInputLibrary::getInstance();
    struct Case {
        const char* name;
        int32_t key;    // -1: no key name
        int32_t button; // -1: no button name
    };
    // Button names count from 1 and codes from 0, so GLFW_MOUSE_BUTTON_8 is 7. The LAST names are
    // GLFW constants that repeat another code and are refused as names, and a lower-case letter
    // does not match.
    const std::vector<Case> cases = {
        {"GLFW_KEY_SPACE", GLFW_KEY_SPACE, -1},
        {"GLFW_KEY_MENU", GLFW_KEY_MENU, -1},
        {"GLFW_KEY_F25", GLFW_KEY_F25, -1},
        {"GLFW_KEY_KP_EQUAL", GLFW_KEY_KP_EQUAL, -1},
        {"GLFW_KEY_WORLD_2", GLFW_KEY_WORLD_2, -1},
        {"GLFW_KEY_GRAVE_ACCENT", GLFW_KEY_GRAVE_ACCENT, -1},
        {"GLFW_KEY_UNKNOWN", -1, -1},
        {"GLFW_KEY_LAST", -1, -1},
        {"GLFW_KEY_w", -1, -1},
        {"GLFW_MOUSE_BUTTON_8", -1, 7},
        {"GLFW_MOUSE_BUTTON_LAST", -1, -1},
        {"GLFW_MOUSE_BUTTON_MIDDLE", -1, 2},
    };
    // Each name goes through both lookups, so a key name must also be refused as a button and a
    // button name as a key.
    for (const Case& c : cases) {
        EXPECT_EQ(library->getKeyCode(c.name), c.key) << c.name;
        EXPECT_EQ(library->getMouseButtonCode(c.name), c.button) << c.name;
    }
    // Walks the values from 0 up to ACTION_COUNT, so an action added in that range without a name
    // fails here with its number.
    for (int32_t value = 0; value < HexInputLibrary::ACTION_COUNT; ++value) {
        EXPECT_FALSE(library->getActionName(static_cast<HexInputLibrary::Action>(value)).empty()) << value;
    }
    EXPECT_EQ(library->getActionName(HexInputLibrary::ABILITY_10), "ABILITY_10");
}
