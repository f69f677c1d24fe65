// The lines a definition library prints for the entries it leaves out, made
// comparable across temporary folders: each names its file by full path, and
// a test that wrote the file into a folder of its own knows only the name.
#pragma once

#include <regex>
#include <string>

// The text with the folder of every "skipped entry <entry> of <path>:" dropped,
// so that the line reads "... of a.txt: ...".
inline std::string withFileNamesOnly(const std::string& text) {
    static const std::regex path("( skipped entry [^\n]* of )[^\n:]*/([^/\n:]+): ");
    return std::regex_replace(text, path, "$1$2: ");
}

// The line of an entry of the file left out for the reason, as withFileNamesOnly shows it.
inline std::string skippedLine(const std::string& library, const std::string& file, const std::string& entry,
                               const std::string& reason) {
    return "Error. " + library + " skipped entry " + entry + " of " + file + ": " + reason + ".\n";
}

// The reasons of a duplicate name and of a number the standard readers refuse.
inline const std::string DEFINED_ALREADY = "the name is defined already; the first definition stays";
inline std::string notANumber(const std::string& reader) {
    return "a value is not a number in range (" + reader + ")";
}
