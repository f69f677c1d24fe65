#include "saving/PlainPathComponent.h"

#include <cstdio>
#include <stdexcept>

namespace {

bool isAllowedByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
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
    if (text.empty() || text.size() > PLAIN_PATH_COMPONENT_MAX_LENGTH || text.front() == '.') {
        return false;
    }
    for (unsigned char c : text) {
        if (!isAllowedByte(c)) {
            return false;
        }
    }
    return true;
}

void requirePlainPathComponent(std::string_view what, std::string_view text) {
    if (isPlainPathComponent(text)) {
        return;
    }
    throw std::runtime_error("Error: invalid " + std::string(what) + " " + quoted(text) +
                             ": it must be 1 to 64 letters, digits, '_', '-' or '.', not beginning with '.'.");
}
