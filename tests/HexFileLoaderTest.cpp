#include "HexFileLoader.h"

#include "RegularFile.h"
#include "TemporaryFolder.h"
#include "saving/SavedFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

using Entries = HexFileLoader::Entries;
using FileContents = HexFileLoader::FileContents;

namespace {

FileContents parse(const std::string& text) {
    return HexFileLoader::parseFileContents(text);
}

// The entries of the only block of a file made of one block around the given lines.
Entries entriesOf(const std::string& lines) {
    FileContents contents = parse("BLOCK\n{\n" + lines + "}\n");
    EXPECT_EQ(contents.size(), 1u);
    return contents["BLOCK"];
}

}  // namespace

TEST(HexFileLoaderTest, EmptyAndCommentOnlyFilesYieldNothing) {
    EXPECT_TRUE(parse("").empty());
    EXPECT_TRUE(parse("\n\n   \n# just a comment\n\t# another\r\n").empty());
}

TEST(HexFileLoaderTest, EntryLinesSplitAtTheFirstColon) {
    Entries entries = entriesOf(
        "  KEY: a:b\n"
        "  EMPTY:\n"
        "  : x\n"
        "  WORD\n"
        "  SPACED  :   padded value   \r\n");
    Entries expected = {{"KEY", "a:b"}, {"EMPTY", ""}, {"", "x"}, {"WORD", ""}, {"SPACED", "padded value"}};
    EXPECT_EQ(entries, expected);
}

TEST(HexFileLoaderTest, CommentsAndEscapes) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"KEY: 50 \\# of all # note", "50 # of all"},
        {"PATH: C:\\\\data\\n", "C:\\data\n"},
        {"KEY: a\\x", "a\\x"},
        {"KEY: a\\t", "a\\t"},
        {"KEY: ends\\", "ends\\"},
        {"KEY: \\\\#cut", "\\"},  // the backslash escapes a backslash, so the "#" is a comment
        {"KEY: caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
    };
    for (const Case& c : cases) {
        Entries entries = entriesOf(std::string(c.line) + "\n");
        ASSERT_EQ(entries.size(), 1u) << c.line;
        EXPECT_EQ(entries[0].second, c.value) << c.line;
    }
}

TEST(HexFileLoaderTest, RepeatedKeysStayInFileOrder) {
    Entries entries = entriesOf("LINE: one\nX: y\nLINE: two\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(HexFileLoader::joinPropertyValues(entries, "LINE"), "one\ntwo");
    EXPECT_EQ(HexFileLoader::joinPropertyValues(entries, "line"), "");
    EXPECT_EQ(HexFileLoader::joinPropertyValues(entries, "X"), "y");
}

TEST(HexFileLoaderTest, BlockStructure) {
    // Later block of one name replaces the earlier; blocks come back in name order.
    FileContents contents = parse("B\n{\nK: 1\n}\nA\n{\nK: 2\n}\nB\n{\nK: 3\n}\n");
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents.begin()->first, "A");
    EXPECT_EQ(contents["B"], (Entries{{"K", "3"}}));

    // The block-name line is taken whole, the blank before its comment included.
    EXPECT_TRUE(parse("ORC # big\n{\n}\n").contains("ORC "));

    // "{ # open" inside a block is an entry with key "{"; extra "{" lines are ignored.
    EXPECT_EQ(entriesOf("{ # open\n{\nK: v\n"), (Entries{{"{", ""}, {"K", "v"}}));

    // Braces while no block is open name a block.
    FileContents braces = parse("}\n{\nK: v\n}\n");
    EXPECT_EQ(braces["}"], (Entries{{"K", "v"}}));

    // A second bare line inside a block is an entry, not a nested block.
    EXPECT_EQ(entriesOf("INNER\n"), (Entries{{"INNER", ""}}));
}

TEST(HexFileLoaderTest, UnclosedLastBlockIsDropped) {
    FileContents contents = parse("DONE\n{\nK: v\n}\nOPEN\n{\nK: lost");
    EXPECT_EQ(contents.size(), 1u);
    EXPECT_TRUE(contents.contains("DONE"));
    // The last line needs no line feed when it closes the block.
    EXPECT_EQ(parse("A\n{\nK: v\n}").size(), 1u);
}

TEST(HexFileLoaderTest, WriterLayout) {
    FileContents contents;
    contents["B"] = {{"NAME", "first line\nsecond line"}, {"# a remark", "__COMMENT__"}};
    contents["A"] = {{"COUNT", "3"}};
    EXPECT_EQ(HexFileLoader::formatFileContents(contents),
              "A\n{\n    COUNT: 3\n}\n"
              "B\n{\n    NAME: first line\\nsecond line\n    # a remark\n}\n");
}

TEST(HexFileLoaderTest, WriteThenReadGivesTheSameContents) {
    TemporaryFolder folder;
    FileContents contents;
    contents["EXAMPLE"] = {{"NAME", "line\nback\\slash # hash"}, {"EMPTY", ""}, {"NAME", "again"}};
    contents["\xc3\x84PFEL"] = {{"K", "\xe2\x82\xac 5"}};
    std::string path = folder.file("out.txt");
    ASSERT_TRUE(HexFileLoader::saveFileContents(path, contents));
    EXPECT_EQ(HexFileLoader::loadFileContents(path), contents);

    // A comment entry comes back as nothing.
    FileContents withComment;
    withComment["A"] = {{"# note", "__COMMENT__"}, {"K", "v"}};
    ASSERT_TRUE(HexFileLoader::saveFileContents(path, withComment));
    EXPECT_EQ(HexFileLoader::loadFileContents(path)["A"], (Entries{{"K", "v"}}));
}

TEST(HexFileLoaderTest, FailuresAreReported) {
    TemporaryFolder folder;
    std::string missing = folder.file("missing.txt");
    try {
        HexFileLoader::loadFileContents(missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Error. Could not open file " + missing + ".");
    }
    EXPECT_THROW(HexFileLoader::loadFileContents(folder.path().string()), std::runtime_error);

    testing::internal::CaptureStdout();
    bool saved = HexFileLoader::saveFileContents(folder.file("no_such_folder/out.txt"), {{"A", {}}});
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved);
    EXPECT_EQ(output.rfind("Error. ", 0), 0u) << output;
}

// Nothing but a regular file of sane size is read: a FIFO would block for
// ever, a device or a huge file would be read without end.
TEST(HexFileLoaderTest, OnlyRegularFilesUpToTheCapAreRead) {
    TemporaryFolder folder;
    const std::string fifo = folder.file("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = folder.file("zero.txt");
    std::filesystem::create_symlink("/dev/zero", device);
    const std::string huge = folder.file("huge.txt");
    {
        std::ofstream(huge) << "A\n{\n}\n";
        std::filesystem::resize_file(huge, MAX_READ_FILE_BYTES + 1); // sparse: costs no disk
    }
    const std::string inside = folder.file("sub");
    std::filesystem::create_directory(inside);
    struct Case {
        std::string path;
        std::string error;
    };
    for (const Case& c : {Case{fifo, "Error. Could not open file " + fifo + ": not a regular file."},
                          Case{device, "Error. Could not open file " + device + ": not a regular file."},
                          Case{inside, "Error. Could not open file " + inside + ": not a regular file."},
                          Case{huge, "Error. Could not open file " + huge + ": larger than 268435456 bytes."}}) {
        try {
            HexFileLoader::loadFileContents(c.path);
            ADD_FAILURE() << "read " << c.path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

TEST(HexFileLoaderTest, ASavedFileEndsWithItsLastSection) {
    TemporaryFolder folder;
    const std::string whole = folder.write("whole.txt", "A\n{\n    K: 1\n}\n\n# done\n");
    EXPECT_EQ(loadSavedFileContents(whole).at("A"), (Entries{{"K", "1"}}));
    for (const char* tail : {"stray\n", "B\n{\n    K: 2\n", "}\n"}) {
        const std::string path = folder.write("tail.txt", std::string("A\n{\n    K: 1\n}\n") + tail);
        EXPECT_THROW(loadSavedFileContents(path), std::runtime_error) << tail;
        // A definition file keeps the lenient reading.
        EXPECT_NO_THROW(HexFileLoader::loadFileContents(path)) << tail;
    }
}

TEST(HexFileLoaderTest, ASavedFileHoldsEachSectionOnce) {
    TemporaryFolder folder;
    // A second section of the same name would replace the first, and the
    // creature or city it held would be lost without a word.
    const std::string path = folder.write("twice.txt", "7\n{\n    K: 1\n}\n8\n{\n}\n7\n{\n    K: 2\n}\n");
    try {
        loadSavedFileContents(path);
        ADD_FAILURE() << "a section listed twice was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Error. " + path + ": section \"7\" is listed twice; the file is damaged.");
    }
    // A definition file keeps the lenient reading: the last one wins.
    EXPECT_EQ(HexFileLoader::loadFileContents(path).at("7"), (Entries{{"K", "2"}}));
}

// The section by section reader of saved files reads what the whole reader
// reads, hands the sections over in file order one at a time, and finds the
// same damage before it hands over any.
TEST(HexFileLoaderTest, SavedSectionsOneAtATimeReadAsTheWholeFileAndStopBeforeTheFirstOnDamage) {
    TemporaryFolder folder;
    const std::string text = "9\n{\n    K: 1 # note\n    bare\n  spaced  :  a\\#b  \n}\n\n# between\n"
                             "10\n{\n    K: \n}\nx.png@1\n{\n    L: 2:3\n}\n";
    const std::string path = folder.write("good.txt", text);
    std::vector<std::string> order;
    HexFileLoader::FileContents visited;
    forEachSavedSection(path, [&](const std::string& name, const Entries& entries) {
        order.push_back(name);
        visited[name] = entries;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"9", "10", "x.png@1"}));
    EXPECT_EQ(visited, loadSavedFileContents(path));

    for (const std::string& damaged : {text + "stray\n", text + "11\n{\n    K: 2\n", text + "10\n{\n    K: 3\n}\n"}) {
        const std::string bad = folder.write("bad.txt", damaged);
        std::string whole;
        try {
            loadSavedFileContents(bad);
        } catch (const std::runtime_error& error) {
            whole = error.what();
        }
        std::size_t handed = 0;
        try {
            forEachSavedSection(bad, [&handed](const std::string&, const Entries&) { ++handed; });
            ADD_FAILURE() << damaged;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), whole);
        }
        EXPECT_EQ(handed, 0u) << damaged;
    }
}

TEST(HexFileLoaderTest, SplitAndTrim) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(HexFileLoader::splitString("a, b,,c,", ','), (Pieces{"a", "b", "", "c"}));
    EXPECT_EQ(HexFileLoader::splitString("", ','), Pieces{});
    EXPECT_EQ(HexFileLoader::splitString(" , ", ','), (Pieces{"", ""}));
    EXPECT_EQ(HexFileLoader::splitString(",x", ','), (Pieces{"", "x"}));
    EXPECT_EQ(HexFileLoader::trim(" \t\v\f\r\n"), "");
    EXPECT_EQ(HexFileLoader::trim("\xa0x\xa0"), "\xa0x\xa0");  // bytes above 127 are never white space
}

TEST(HexFileLoaderTest, HostileBytesNeverCrash) {
    // Every byte value, NULs and lone braces included: the reader returns something.
    std::string noise;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b) noise += static_cast<char>((b * 37 + round * 11) & 0xff);
    noise += "\nX\n{\n\\";
    EXPECT_NO_THROW(parse(noise));
}
