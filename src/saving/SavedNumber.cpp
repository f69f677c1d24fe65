/*
 * Turns the text of a saved value into a number, or throws one line that says where the value
 * stood. Both readers let splitDigits strip the blanks and the sign and check the digits, then
 * build the number digit by digit with their own range check. Failures go through fail, and quoted
 * keeps the names and values shown there short and printable.
 */
#include "saving/SavedNumber.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The digits of value between its blanks, after one optional sign; false
// when anything else is there. negative tells whether the sign was '-'.
bool splitDigits(std::string_view value, bool allowMinus, std::string_view& digits, bool& negative) {
    std::size_t begin = 0;
    std::size_t end = value.size();
    while (begin < end && isBlank(value[begin])) ++begin;
    while (end > begin && isBlank(value[end - 1])) --end;
    // The writer never puts a '+': a plain decimal number, '-' only for a signed one.
    negative = allowMinus && begin < end && value[begin] == '-';
    // The sign is stepped over only when it is allowed. Otherwise it stays among the digits and
    // fails the test below, as a '+' does, and so does the blank in "- 5".
    if (negative) {
        ++begin;
    }
    digits = value.substr(begin, end - begin);
    // Reached by an empty or blank value, and by a lone "-".
    if (digits.empty()) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

} // namespace

std::string SavedNumber::printable(std::string_view text, std::size_t limit, bool escapeQuotes) {
    std::string out;
    // The limit counts bytes of the input, not of the output: one escaped byte becomes four
    // characters, as a newline becomes \x0a.
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        // Through unsigned char, a byte from 0x80 up prints as two hex digits; a negative char
        // would be widened to eight.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool quote = escapeQuotes && (c == '"' || c == '\\');
        if (c >= 0x20 && c < 0x7f && !quote) {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02x", c);
            out += buffer;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::string SavedNumber::quoted(std::string_view text) { return '"' + printable(text, 40, true) + '"'; }

void SavedNumber::fail(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& problem) {
    throw std::runtime_error("Error. " + file + ": key " + quoted(key) + " of section " + quoted(section) + " " +
                             problem + ".");
}

void SavedNumber::missing(const std::string& file, const std::string& section, const std::string& key) {
    fail(file, section, key, "is missing; the file is not a complete save");
}

uint64_t SavedNumber::readUnsigned64(const std::string& file, const std::string& section, const std::string& key,
                                     std::string_view value) {
    std::string_view digits;
    bool negative = false;
    if (!splitDigits(value, false, digits, negative)) {
        fail(file, section, key, "holds " + quoted(value) + ", not a whole number from 0");
    }
    uint64_t result = 0;
    for (char c : digits) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since the unsigned product would wrap unnoticed. After
        // 1844674407370955161 a last digit 5 passes, as (max - 5) / 10 is that same number; with 6
        // the bound is one lower and the value is refused.
        if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            fail(file, section, key, "holds " + quoted(value) + ", more than 18446744073709551615");
        }
        result = result * 10 + digit;
    }
    return result;
}

int32_t SavedNumber::readSigned32(const std::string& file, const std::string& section, const std::string& key,
                                  std::string_view value) {
    std::string_view digits;
    bool negative = false;
    if (!splitDigits(value, true, digits, negative)) {
        fail(file, section, key, "holds " + quoted(value) + ", not a whole number");
    }
    int64_t result = 0;
    for (char c : digits) {
        result = result * 10 + (c - '0');
        // Checked after each digit, so the 64-bit sum stays small however long the text is. The
        // extra 1 admits -2147483648, whose magnitude is one above the largest positive value.
        if (result > int64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0)) {
            fail(file, section, key, "holds " + quoted(value) + ", outside -2147483648 to 2147483647");
        }
    }
    // Negated while still 64 bits wide, because 2147483648 does not fit in int32_t.
    return static_cast<int32_t>(negative ? -result : result);
}
