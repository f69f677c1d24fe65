/*
 * Keeps one table of message texts per library name and turns raw error texts into readable
 * sentences. set and of share the table under one mutex, and of returns a copy, so no caller reads
 * the table after the lock is released. withReason relies on reasonOf and that on oneLine; these
 * three touch no shared state.
 */
#include "HexDefinitionMessages.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, HexDefinitionMessages::Messages, std::less<>>& registry() {
    static std::map<std::string, HexDefinitionMessages::Messages, std::less<>> messages;
    return messages;
}

} // namespace

void HexDefinitionMessages::set(const std::string& libraryName, Messages messages) {
    std::lock_guard lock(registryMutex());
    registry()[libraryName] = std::move(messages);
}

HexDefinitionMessages::Messages HexDefinitionMessages::of(const std::string& libraryName) {
    std::lock_guard lock(registryMutex());
    auto found = registry().find(libraryName);
    if (found != registry().end()) return found->second;
    return {"Error. Duplicate name %s.", "Error. Failed to parse %s", false};
}

std::string HexDefinitionMessages::withReason(std::string_view message, std::string_view errorText) {
    const std::string reason = reasonOf(errorText);
    if (reason.empty()) return std::string(message);
    return std::string(message) + ". " + reason;
}

std::string HexDefinitionMessages::reasonOf(std::string_view errorText) {
    // Flattened first, so that "stoi" followed by a line break still equals the bare reader name
    // below.
    std::string text = oneLine(errorText);
    // The standard number readers name only themselves, also at the end of
    // a message that passes their text on.
    for (std::string_view reader : {"stoi", "stol", "stoll", "stoul", "stoull", "stof", "stod"}) {
        // "Bad entry. stoi" matches, "Bad stoi" does not.
        if (text == reader || text.ends_with(". " + std::string(reader))) {
            return text + ": a value is not a number, or out of range.";
        }
    }
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

std::string HexDefinitionMessages::oneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // "A\r\nB" becomes "A B": the second break finds the blank already there. Breaks
            // before any text add nothing.
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}
