#include "HexDefinitionLibrary.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    CountLibrary() : HexDefinitionLibrary("../data/counts", "CountLibrary") {}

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
    folder.write("sub/e.txt", "E\n{\nCOUNT: 5\n}\n");  // sub-folders are not read
    std::filesystem::create_symlink(folder.file("a"), folder.file("link_to_a"));  // links are followed

    CountLibrary library;
    testing::internal::CaptureStdout();
    library.loadFolder(folder.path().string());
    std::string output = testing::internal::GetCapturedStdout();

    // Files a, b.txt, c.txt, link_to_a; blocks of a file in name order; the first B wins.
    EXPECT_EQ(library.order, (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(library.counts["B"], 99);
    const std::string again = ": the name is defined already; the first definition stays.\n";
    EXPECT_EQ(output,
              "Error. CountLibrary skipped entry B of " + folder.file("b.txt") + again +
              "Error. CountLibrary skipped entry BAD of " + folder.file("c.txt") +
              ": a value is not a number in range (stoi).\n"
              "Error. CountLibrary skipped entry ODD of " + folder.file("c.txt") + ": unknown error.\n"
              "Error. CountLibrary skipped entry B of " + folder.file("link_to_a") + again +
              "Error. CountLibrary skipped entry C of " + folder.file("link_to_a") + again);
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

// Each skipped entry is one line that names the library, the file and the
// entry, whatever the error's text looks like.
TEST(HexDefinitionLibraryTest, ASkippedEntryIsOneLineNamingLibraryFileAndEntry) {
    TemporaryFolder folder;
    std::string path = folder.write("a.txt", "TWO\n{\nCOUNT: lines\n}\n");
    CountLibrary library;
    testing::internal::CaptureStdout();
    library.loadFile(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error. CountLibrary skipped entry TWO of " + path + ": First line; Second line.\n");

    const std::vector<std::pair<std::string, std::string>> reasons = {
        {"Error. Unknown room x.", "Unknown room x"}, {"Error: invalid coord: 1,2.", "invalid coord: 1,2"},
        {"stoul", "a value is not a number in range (stoul)"}, {"", "unknown error"}, {"plain", "plain"},
    };
    for (const auto& [text, reason] : reasons) {
        EXPECT_EQ(HexDefinitionLibrary::reasonOf(text), reason) << text;
    }
    EXPECT_EQ(HexDefinitionLibrary::describeSkippedEntry("L", "f.txt", "e", "Error. Bad."),
              "Error. L skipped entry e of f.txt: Bad.\n");
}
