/*
 * Converts between UTF-8 bytes and code points and cuts text at character boundaries. Strict
 * reading goes through decodeOne, which moves the position only on success: decode stops at the
 * first failure, isValid reports it and keepShown steps past it. The counting methods look only
 * for bytes that are not continuation bytes, so on malformed text their counts can differ from the
 * number of code points decode returns.
 */
#include "HexUtf8.h"

#include <limits>

bool HexUtf8::isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

std::string HexUtf8::encode(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC, for example: the top bits are 2, giving E2; the middle six are 0x02, giving 82;
        // the low six are 0x2C, giving AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The position must lie inside the text, because the lead byte is read unchecked. On failure both
// position and codePoint keep their values.
bool HexUtf8::decodeOne(std::string_view text, size_t& position, uint32_t& codePoint) {
    auto lead = static_cast<unsigned char>(text[position]);
    size_t length;
    uint32_t value;
    uint32_t smallest;
    if (lead < 0x80) {
        codePoint = lead;
        ++position;
        return true;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return false; // a stray continuation byte, or 248 and above
    }
    // Refuses a sequence cut off by the end of the text before the loop reads its bytes.
    if (text.size() - position < length) return false;
    for (size_t i = 1; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[position + i]);
        if (!isContinuationByte(byte)) return false;
        value = (value << 6) | (byte & 0x3F);
    }
    // C0 80, for example, gives 0, which is below 0x80 and belongs in one byte.
    if (value < smallest) return false; // over-long form
    // Two bytes reach at most 0x7FF, so only longer forms need this test; F4 90 80 80 gives
    // 0x110000 and is refused.
    if (length >= 3 && (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))) return false;
    codePoint = value;
    position += length;
    return true;
}

std::vector<uint32_t> HexUtf8::decode(std::string_view text) {
    std::vector<uint32_t> codePoints;
    size_t position = 0;
    uint32_t cp = 0;
    while (position < text.size() && decodeOne(text, position, cp)) codePoints.push_back(cp);
    return codePoints;
}

bool HexUtf8::isValid(std::string_view text) {
    size_t position = 0;
    uint32_t cp = 0;
    while (position < text.size()) {
        if (!decodeOne(text, position, cp)) return false;
    }
    return true;
}

bool HexUtf8::isPrintable(uint32_t cp) {
    if (cp < 32) return false;
    if (cp >= 127 && cp <= 159) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    return cp <= 0x10FFFF;
}

bool HexUtf8::isShown(uint32_t cp) {
    if (!isPrintable(cp)) return false;
    const bool directionControl = cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                                  (cp >= 0x2066 && cp <= 0x2069);
    // Line and paragraph separators break a line where the reader expects
    // none; the zero-width space, the word joiner and the byte order mark
    // draw nothing, so a name made of them looks empty or like another's.
    const bool unseen = cp == 0x2028 || cp == 0x2029 || cp == 0x200B || cp == 0x2060 || cp == 0xFEFF;
    return !directionControl && !unseen;
}

std::string HexUtf8::keepShown(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = position;
        uint32_t codePoint = 0;
        if (!decodeOne(text, position, codePoint)) {
            // Without this step the loop would never end. One byte is enough: in C3 41 the C3 goes
            // and the letter A after it stays.
            position = start + 1;
            continue;
        }
        if (isShown(codePoint)) {
            kept.append(text.substr(start, position - start));
        }
    }
    return kept;
}

size_t HexUtf8::length(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        if (!isContinuationByte(static_cast<unsigned char>(c))) ++count;
    }
    return count;
}

size_t HexUtf8::byteOffset(std::string_view text, size_t characterIndex) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(static_cast<unsigned char>(text[i]))) continue;
        if (seen == characterIndex) return i;
        ++seen;
    }
    return text.size();
}

std::string HexUtf8::substr(std::string_view text, size_t first, size_t count) {
    // first + count could wrap around, so it is capped; a huge count then means up to the end of
    // the text.
    size_t end = count > std::numeric_limits<size_t>::max() - first ? std::numeric_limits<size_t>::max()
                                                                    : first + count;
    size_t from = byteOffset(text, first);
    // end is at least first, so to is at least from; when first lies beyond the last character
    // both are the text's size and the result is empty.
    size_t to = byteOffset(text, end);
    return std::string(text.substr(from, to - from));
}
