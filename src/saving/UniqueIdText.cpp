/*
 * Checks a text byte by byte against the fixed uid form, and masks a uid inside longer texts.
 */
#include "saving/UniqueIdText.h"

#include <stdexcept>
#include <string>

bool isUniqueIdText(std::string_view text) {
    if (text.size() != UNIQUE_ID_LENGTH) {
        return false;
    }
    for (char c : text) {
        if (c < 'a' || c > 'z') {
            return false;
        }
    }
    return true;
}

void requireUniqueIdText(std::string_view what, std::string_view text) {
    if (!isUniqueIdText(text)) {
        throw std::runtime_error("Error: invalid " + std::string(what) + ": it must be exactly " +
                                 std::to_string(UNIQUE_ID_LENGTH) + " letters a to z.");
    }
}

std::string withoutUniqueId(std::string text, std::string_view uid) {
    // An empty uid matches everywhere, and each insertion would lengthen the text as far as the
    // search advances, without end.
    if (uid.empty()) {
        return text;
    }
    static constexpr std::string_view standIn = "<profile>";
    // Searching on behind the inserted text keeps a uid such as "file" from matching inside it
    // forever.
    for (size_t at = text.find(uid); at != std::string::npos; at = text.find(uid, at + standIn.size())) {
        text.replace(at, uid.size(), standIn);
    }
    return text;
}
