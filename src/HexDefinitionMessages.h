// The messages a definition library prints for its bad entries, by library
// class name: the text for a name defined twice ("Error. Duplicate item name
// %s.") and the text for a definition that failed ("Error. Failed to parse
// creature %s"), "%s" standing for the entry's name, the error's text following
// the failure text. A library registers its own in its constructor; a library
// that registered none gets plain ones. Whether a name defined twice stops
// loading is registered with them.
// Any thread may call these functions.
#pragma once

#include <string>
#include <string_view>

class HexDefinitionMessages {
public:
    struct Messages {
        std::string duplicate;       // for a name defined twice, "%s" the name
        std::string failure;         // for a failed definition, "%s" the name
        bool duplicateStops = false; // a name defined twice stops loading
    };

    HexDefinitionMessages() = delete;

    // Registers the messages of the library; a later call replaces them.
    static void set(const std::string& libraryName, Messages messages);
    // The messages of the library.
    static Messages of(const std::string& libraryName);

    // message, then ". " and the error's text made one sentence (one line, a
    // bare number reader's "stoi" explained, a full stop at the end); message
    // alone when the error carries no text.
    static std::string withReason(std::string_view message, std::string_view errorText);
    // The error's text as one sentence: one line, "stoi" explained, a full stop.
    static std::string reasonOf(std::string_view errorText);
    // The text on one line: line breaks become blanks, blanks at the end go.
    static std::string oneLine(std::string_view text);
};
