#include "saving/PlainPathComponent.h"

#include "HexUtf8.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Blanks that show nothing: a name that begins or ends with one looks like
// another name.
bool isBlank(uint32_t codePoint) {
    return codePoint == 0x20 || codePoint == 0xA0 || codePoint == 0x1680 || (codePoint >= 0x2000 && codePoint <= 0x200B) ||
           codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x202F || codePoint == 0x205F ||
           codePoint == 0x3000 || codePoint == 0xFEFF;
}

// Shows at most the first 64 bytes, printable ASCII as is and every other byte as \xNN.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (unsigned char c : text) {
        if (shown++ == PLAIN_PATH_COMPONENT_MAX_LENGTH) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02x", c);
            out += buffer;
        }
    }
    out += "\"";
    return out;
}

} // namespace

bool isPlainPathComponent(std::string_view text) {
    if (text.empty() || text.size() > PLAIN_PATH_COMPONENT_MAX_LENGTH || text == "." || text == ".." ||
        !HexUtf8::isValid(text)) {
        return false;
    }
    const std::vector<uint32_t> codePoints = HexUtf8::decode(text);
    if (isBlank(codePoints.front()) || isBlank(codePoints.back())) {
        return false;
    }
    for (uint32_t codePoint : codePoints) {
        // Control characters include NUL, tabs and line breaks.
        if (codePoint == '/' || codePoint == '\\' || !HexUtf8::isPrintable(codePoint)) {
            return false;
        }
    }
    return true;
}

void requirePlainPathComponent(std::string_view what, std::string_view text) {
    if (isPlainPathComponent(text)) {
        return;
    }
    throw std::runtime_error("Error. Invalid " + std::string(what) + " " + quoted(text) +
                             ": it must be 1 to 64 bytes of UTF-8 without '/', '\\' or control characters, not \".\" or \"..\", "
                             "and not begin or end with a blank.");
}
