// UTF-8 helpers for the places that must respect character boundaries: menu
// text fields (length, caret, erasing, visible part, typed characters), the
// server's cleaning of creature names, console message wrapping and the
// cutting of event strings to their byte limit. Text is held as UTF-8 bytes;
// code points are unsigned 32-bit. No state: any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HexUtf8 {
public:
    HexUtf8() = delete;

    // A byte 10xxxxxx (128 to 191).
    static bool isContinuationByte(unsigned char byte);

    // One to four bytes by size of the value; the empty text above 0x10FFFF.
    // Surrogate values are encoded like any other three-byte value.
    static std::string encode(uint32_t codePoint);

    // The code points up to the first malformed sequence; the rest is ignored.
    static std::vector<uint32_t> decode(std::string_view text);

    // True when the whole text decodes; the empty text is valid.
    static bool isValid(std::string_view text);

    // False for control characters (below 32, 127 to 159), surrogates and values above 0x10FFFF.
    static bool isPrintable(uint32_t codePoint);
    // Printable, no direction control (U+061C, U+200E, U+200F, U+202A to
    // U+202E, U+2066 to U+2069), no line or paragraph separator (U+2028,
    // U+2029) and none of the characters that draw nothing (U+200B, U+2060,
    // U+FEFF): a text of such code points, shown in a window or printed on a
    // terminal, cannot move the cursor, ring, clear a line, break a line,
    // turn the text around it or look empty while it is not.
    static bool isShown(uint32_t codePoint);
    // The text with every code point that isShown refuses dropped, and every
    // byte that starts no well-formed sequence dropped too. For text a peer
    // sends (chat) before it is shown or printed.
    static std::string keepShown(std::string_view text);

    // The following do not validate: every byte that is not a continuation
    // byte starts a character.

    // The number of characters.
    static size_t length(std::string_view text);

    // The byte where character characterIndex (from 0) starts; the text's byte
    // length when there is no such character.
    static size_t byteOffset(std::string_view text, size_t characterIndex);

    // count characters from character first, cut at the end of the text.
    static std::string substr(std::string_view text, size_t first, size_t count);

private:
    // Decodes one sequence at position; false when it is malformed.
    static bool decodeOne(std::string_view text, size_t& position, uint32_t& codePoint);
};
