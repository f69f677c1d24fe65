/*
 * Checks the one-line message made from an error thrown while nested Section and Entry guards mark
 * the place being read. Each reader is a lambda that opens guards and throws; lineOf runs it and
 * returns the text describe builds. The recorded place is state shared between calls, so it is
 * cleared before each reader.
 */
#include "saving/SavedReadPlace.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The line an error of the reader gives, read as the save-file handler reads it.
std::string lineOf(const std::function<void()>& reader) {
    // A previous reader that threw may have left its place recorded; without this, the case that
    // fails before any section could report section "1004".
    SavedReadPlace::clear();
    try {
        reader();
    } catch (const std::exception& error) {
        // By now unwinding has destroyed the reader's guards, so the place has to outlive them to
        // appear in the line.
        return SavedReadPlace::describe("/s/w/spawns.txt", error);
    }
    // No expected line is empty, so a reader that fails to throw fails its comparison.
    return "";
}

} // namespace

TEST(SavedReadPlaceTest, AnErrorNamesTheFileTheSectionTheKeyAndTheValueWhereItLeftTheReader) {
    const std::string section = "1004";
    const std::string key = "spawn";
    const std::string value = "5";
    const std::string other = "pos";
    const std::string otherValue = "1,2,3";
    struct Case {
        const char* what;
        std::function<void()> reader;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a bare conversion error in an entry",
         [&] {
             const SavedReadPlace::Section place(section);
             const SavedReadPlace::Entry at(key, value);
             throw std::invalid_argument("stoul");
         },
         "Error. /s/w/spawns.txt: key \"spawn\" of section \"1004\" holds \"5\": not a number (stoul)."},
        {"a loader's own error",
         [&] {
             const SavedReadPlace::Section place(section);
             {
                 // This entry closes normally before the next opens, so the line must name "spawn"
                 // and not "pos".
                 const SavedReadPlace::Entry at(other, otherValue);
             }
             const SavedReadPlace::Entry at(key, value);
             throw std::runtime_error("Error: invalid spawn def: 5.");
         },
         "Error. /s/w/spawns.txt: key \"spawn\" of section \"1004\" holds \"5\": invalid spawn def: 5."},
        {"an error after the entries of a section",
         [&] {
             const SavedReadPlace::Section place(section);
             {
                 const SavedReadPlace::Entry at(key, value);
             }
             // With the entry closed and the section still open, only the section is named.
             throw std::out_of_range("stoull");
         },
         "Error. /s/w/spawns.txt: section \"1004\": a number out of range (stoull)."},
        {"an error before any section",
         [&] { throw std::runtime_error("Error: the file is damaged."); },
         "Error. /s/w/spawns.txt: the file is damaged."},
        {"an error that names the file already",
         [&] {
             const SavedReadPlace::Section place(section);
             // The message already holds the path, so it comes back unchanged, without section
             // "1004".
             throw std::runtime_error("Error. Could not open file /s/w/spawns.txt: not a regular file.");
         },
         "Error. Could not open file /s/w/spawns.txt: not a regular file."},
        {"a value that would break the line",
         [&] {
             // The quoted value is cut after 40 raw characters: "1", newline, "2", escape and 36
             // of the 100 x's. Control characters become \x0a and \x1b; the loader's message is
             // escaped too but keeps its full length.
             const std::string hostile = std::string("1\n2\x1b") + std::string(100, 'x');
             const SavedReadPlace::Section place(section);
             const SavedReadPlace::Entry at(key, hostile);
             throw std::runtime_error("Error: invalid spawn def: " + hostile + ".");
         },
         "Error. /s/w/spawns.txt: key \"spawn\" of section \"1004\" holds \"1\\x0a2\\x1b" + std::string(36, 'x') +
             "...\": invalid spawn def: 1\\x0a2\\x1b" + std::string(100, 'x') + "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineOf(c.reader), c.line) << c.what;
    }
}

TEST(SavedReadPlaceTest, AnErrorCaughtInsideTheReaderLeavesNoPlaceForTheNextOne) {
    const std::string section = "7";
    const std::string key = "colors";
    const std::string value = "x";
    const std::string line = lineOf([&] {
        {
            const SavedReadPlace::Section place(section);
            try {
                // The exception leaves this entry but is caught inside the section, which then
                // closes normally, so the later error must mention neither "colors" nor "7".
                const SavedReadPlace::Entry at(key, value);
                throw std::invalid_argument("stoi");
            } catch (const std::invalid_argument&) {
                // skipped, as a reader that reports and goes on does
            }
        }
        throw std::runtime_error("Error: later.");
    });
    EXPECT_EQ(line, "Error. /s/w/spawns.txt: later.");
}
