// Reads the decimal numbers of saved text files ("tick.txt", "world.txt",
// the colour map) and words their errors. A saved file is written by this
// program, so a value that is not a plain decimal number, or lies outside its
// type, means the file is damaged: the load stops with one "Error. " line
// that names the file, the section and the key, and shows the value (cut
// short and with unprintable bytes escaped, so any file can be named safely).
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

class SavedNumber {
public:
    SavedNumber() = delete;

    // Blanks around the digits are allowed; nothing else (no '+').
    // Throws std::runtime_error for anything else, and for a value above 2^64 - 1.
    static uint64_t readUnsigned64(const std::string& file, const std::string& section, const std::string& key,
                                   std::string_view value);
    // As above with an optional '-', within the signed 32-bit range.
    static int32_t readSigned32(const std::string& file, const std::string& section, const std::string& key,
                                std::string_view value);

    // "Error. <file>: key "<key>" of section "<section>" <problem>."
    [[noreturn]] static void fail(const std::string& file, const std::string& section, const std::string& key,
                                  const std::string& problem);
    // The error for a key that a complete file always holds.
    [[noreturn]] static void missing(const std::string& file, const std::string& section, const std::string& key);
    // Text as it may be shown in a message: at most 40 bytes, unprintable
    // bytes as \xNN, in double quotes.
    static std::string quoted(std::string_view text);
    // Text as it may be shown in a message: at most limit bytes (then "..."),
    // unprintable bytes as \xNN, and double quotes and backslashes too when
    // escapeQuotes is set (the text then stands between quotes).
    static std::string printable(std::string_view text, std::size_t limit, bool escapeQuotes);
};
