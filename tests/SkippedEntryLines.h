// The lines a definition library prints for its bad entries, made comparable
// across temporary folders: each names its file by full path, and a test that
// wrote the file into a folder of its own knows only the name.
#pragma once

#include <regex>
#include <string>

// The text with the folder of every "[<library>, entry <entry> of <path>]"
// dropped, so that the line ends "... of a.txt]".
inline std::string withFileNamesOnly(const std::string& text) {
    static const std::regex path("(, entry [^\n]* of )[^\n\\]]*/([^/\n\\]]+)\\]\n");
    return std::regex_replace(text, path, "$1$2]\n");
}

// The line of a bad entry of the file: the library's message, then where it
// stands.
inline std::string skippedLine(const std::string& library, const std::string& file, const std::string& entry,
                               const std::string& message) {
    return message + " [" + library + ", entry " + entry + " of " + file + "]\n";
}

// The explanation that follows the bare text of a number reader.
inline std::string notANumber(const std::string& reader) {
    return reader + ": a value is not a number, or out of range.";
}
