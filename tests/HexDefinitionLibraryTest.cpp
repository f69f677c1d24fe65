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
// without COUNT fails, one with COUNT "boom" throws a non-standard exception.
class CountLibrary : public HexDefinitionLibrary {
public:
    explicit CountLibrary(std::string failureFormat = "Error. Failed to parse count %s. %s\n")
        : HexDefinitionLibrary("../data/counts", "Error. Duplicate count %s.\n", std::move(failureFormat)) {}

    std::map<std::string, int> counts;  // name -> value
    std::vector<std::string> order;     // names in load order

protected:
    bool hasDefinition(const std::string& name) const override { return counts.contains(name); }
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override {
        std::string text = HexFileLoader::joinPropertyValues(entries, "COUNT");
        if (text == "boom") throw 42;
        int value = std::stoi(text);
        counts[name] = value;
        order.push_back(name);
    }
};

// Like CountLibrary, with the failure message that prints the error's text on a line of its own.
class ListStyleCountLibrary : public CountLibrary {
public:
    ListStyleCountLibrary() : CountLibrary("Error. Failed to parse count %s\n") {}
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
    EXPECT_EQ(output,
              "Error. Duplicate count B.\n"
              "Error. Failed to parse count BAD. stoi\n"
              "Error. Failed to parse count ODD. \n"
              "Error. Duplicate count B.\n"
              "Error. Duplicate count C.\n");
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

TEST(HexDefinitionLibraryTest, SingleNameFailureMessagePrintsTheErrorFirst) {
    TemporaryFolder folder;
    std::string path = folder.write("a.txt", "BAD\n{\nCOUNT: x\n}\nODD\n{\nCOUNT: boom\n}\n");
    ListStyleCountLibrary library;
    testing::internal::CaptureStdout();
    library.loadFile(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "stoi\nError. Failed to parse count BAD\n"
              "Error. Failed to parse count ODD\n");  // an error without text prints only the message
}
