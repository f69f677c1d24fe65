#include "HexDefinitionLibrary.h"

#include "HexDefinitionMessages.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A library whose definitions are the value of their COUNT entry; a block
// without COUNT fails, one with COUNT "boom" throws a non-standard exception,
// one with COUNT "lines" an error of two lines.
class CountLibrary : public HexDefinitionLibrary {
public:
    CountLibrary() : HexDefinitionLibrary("../data/counts", "CountLibrary") {
        HexDefinitionMessages::set("CountLibrary", {"Error. Duplicate count name %s.", "Error. Failed to parse count %s"});
    }

    std::map<std::string, int> counts;  // name -> value
    std::vector<std::string> order;     // names in load order

protected:
    bool hasDefinition(const std::string& name) const override { return counts.contains(name); }
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override {
        std::string text = HexFileLoader::joinPropertyValues(entries, "COUNT");
        if (text == "boom") throw 42;
        if (text == "lines") throw std::runtime_error("Error. First line.\nSecond line.");
        int value = std::stoi(text);
        counts[name] = value;
        order.push_back(name);
    }
};

// Like CountLibrary, but a failure stops loading.
class StrictCountLibrary : public CountLibrary {
protected:
    void reportFailure(const std::string&, const std::exception*) override { throw; }
};

}  // namespace

TEST(HexDefinitionLibraryTest, PathBesideProgram) {
    struct Case {
        const char* program;
        const char* expected;
    } cases[] = {
        {"/opt/game/bin/quillmarsh", "/opt/game/bin/../data/x"},
        {"bin/quillmarsh", "bin/../data/x"},
        {"quillmarsh", "../data/x"},
        {"", "../data/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(HexDefinitionLibrary::pathBesideProgram(c.program, "../data/x"), c.expected);
}

TEST(HexDefinitionLibraryTest, FormatMessage) {
    EXPECT_EQ(HexDefinitionLibrary::formatMessage("Error. Duplicate %s.\n", "A"), "Error. Duplicate A.\n");
    EXPECT_EQ(HexDefinitionLibrary::formatMessage("%s. %s", "A", "B"), "A. B");
    EXPECT_EQ(HexDefinitionLibrary::formatMessage("%s %s %s", "%s", "B"), "%s B %s");  // names are not formats
}

TEST(HexDefinitionLibraryTest, LoadsFilesInSortedOrderAndReportsBadBlocks) {
    TemporaryFolder folder;
    folder.write("b.txt", "B\n{\nCOUNT: 2\n}\nA\n{\nCOUNT: 1\n}\n");
    folder.write("a", "C\n{\nCOUNT: 3\n}\nB\n{\nCOUNT: 99\n}\n");  // no extension; B is a duplicate there
    folder.write("c.txt", "BAD\n{\nCOUNT: x\n}\nODD\n{\nCOUNT: boom\n}\nD\n{\nCOUNT: 4\n}\n");
    std::filesystem::create_symlink(folder.file("a"), folder.file("link_to_a"));  // links are followed

    CountLibrary library;
    testing::internal::CaptureStdout();
    library.loadFolder(folder.path().string());
    std::string output = testing::internal::GetCapturedStdout();

    // Files a, b.txt, c.txt, link_to_a; blocks of a file in name order; the first B wins.
    EXPECT_EQ(library.order, (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(library.counts["B"], 99);
    const auto line = [&](const std::string& message, const std::string& entry, const std::string& file) {
        return message + " [CountLibrary, entry " + entry + " of " + folder.file(file) + "]\n";
    };
    EXPECT_EQ(output, line("Error. Duplicate count name B.", "B", "b.txt") +
                          line("Error. Failed to parse count BAD. stoi: a value is not a number, or out of range.",
                               "BAD", "c.txt") +
                          line("Error. Failed to parse count ODD", "ODD", "c.txt") +
                          line("Error. Duplicate count name B.", "B", "link_to_a") +
                          line("Error. Duplicate count name C.", "C", "link_to_a"));
}

TEST(HexDefinitionLibraryTest, InitializeRunsOnceAndErrorsReachTheCaller) {
    TemporaryFolder folder;
    folder.write("bin/placeholder", "");
    folder.write("data/counts/one.txt", "ONE\n{\nCOUNT: 1\n}\n");
    std::string program = folder.file("bin/quillmarsh");
    char* argv[] = {program.data(), nullptr};

    CountLibrary library;
    library.initialize(1, argv);
    EXPECT_EQ(library.order, (std::vector<std::string>{"ONE"}));
    folder.write("data/counts/two.txt", "TWO\n{\nCOUNT: 2\n}\n");
    library.initialize(1, argv);
    EXPECT_EQ(library.order.size(), 1u);

    CountLibrary missingFolder;
    EXPECT_THROW(missingFolder.loadFolder(folder.file("nowhere")), std::filesystem::filesystem_error);

    StrictCountLibrary strict;
    folder.write("strict/a.txt", "A\n{\nCOUNT: 1\n}\nB\n{\nCOUNT: x\n}\nC\n{\nCOUNT: 3\n}\n");
    EXPECT_THROW(strict.loadFolder(folder.file("strict")), std::invalid_argument);
    EXPECT_EQ(strict.order, (std::vector<std::string>{"A"}));
}

// Each bad entry is one line: the library's own message first (the error's
// text after it, made one sentence), then the library, the entry and the file.
TEST(HexDefinitionLibraryTest, ABadEntryIsOneLineWithTheMessageFirst) {
    TemporaryFolder folder;
    std::string path = folder.write("a.txt", "TWO\n{\nCOUNT: lines\n}\n");
    CountLibrary library;
    testing::internal::CaptureStdout();
    library.loadFile(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. Failed to parse count TWO. Error. First line. Second line. [CountLibrary, entry TWO of " + path +
                  "]\n");

    const std::vector<std::pair<std::string, std::string>> reasons = {
        {"Error. Unknown room x.", "M. Error. Unknown room x."},
        {"Error: invalid coord: 1,2", "M. Error: invalid coord: 1,2."},
        {"stoul", "M. stoul: a value is not a number, or out of range."},
        {"", "M"},
    };
    for (const auto& [text, line] : reasons) {
        EXPECT_EQ(HexDefinitionMessages::withReason("M", text), line) << text;
    }
    EXPECT_EQ(HexDefinitionLibrary::describeSkippedEntry("L", "f.txt", "e", "Error. Bad\nthing."),
              "Error. Bad thing. [L, entry e of f.txt]\n");
}

// A name given twice in one file keeps its first block and is reported like
// a name that an earlier file defined.
TEST(HexDefinitionLibraryTest, ANameTwiceInOneFileKeepsTheFirstAndIsReported) {
    TemporaryFolder folder;
    std::string path = folder.write("a.txt", "A\n{\nCOUNT: 1\n}\nB\n{\nCOUNT: 2\n}\nA\n{\nCOUNT: 3\n}\n"
                                             "A\n{\nCOUNT: x\n}\n");
    CountLibrary library;
    testing::internal::CaptureStdout();
    library.loadFile(path);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(library.counts, (std::map<std::string, int>{{"A", 1}, {"B", 2}}));
    const std::string line = "Error. Duplicate count name A. [CountLibrary, entry A of " + path + "]\n";
    EXPECT_EQ(output, line + line);
}

// A folder entry that is not a regular file stops loading with a line that
// names it, before any file is read; nothing waits on a FIFO and nothing
// reads a device without end.
TEST(HexDefinitionLibraryTest, AnEntryThatIsNoRegularFileStopsLoadingAndIsNamed) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"fifo.txt", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"zero.txt", [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); }},
        {"folder.txt", [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }},
        {"broken.txt", [](const std::filesystem::path& at) { std::filesystem::create_symlink("nowhere", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.write("a.txt", "A\n{\nCOUNT: 1\n}\n");
        c.make(folder.path() / c.name);
        CountLibrary library;
        try {
            library.loadFolder(folder.path().string());
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Error. Could not open file " + folder.file(c.name) + ": not a regular file.");
        }
        EXPECT_TRUE(library.order.empty());
        // Read on its own, the reader refuses it as well.
        EXPECT_THROW(library.loadFile(folder.file(c.name)), std::runtime_error);
    }
}
