#include "saving/SavedReadPlace.h"

#include "saving/SavedNumber.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {

// The place of this thread's reader. The pointers refer to the text of the
// file being read while its scopes are open; a scope left by an exception
// copies its text, which is what an error message is built from.
struct Place {
    const std::string* section = nullptr;
    const std::string* key = nullptr;
    const std::string* value = nullptr;
    bool sectionKept = false; // sectionText holds the section an error left
    bool entryKept = false;   // keyText and valueText hold the entry an error left
    std::string sectionText;
    std::string keyText;
    std::string valueText;
};

thread_local Place place;

// A problem text fit for the one line: at most 200 bytes, unprintable bytes
// as \xNN.
std::string printable(std::string_view text) { return SavedNumber::printable(text, 200, false); }

// What went wrong, without the "Error: " and the full stop that the
// loaders' own texts carry, and with the conversion named.
std::string problemOf(const std::exception& error) {
    std::string_view text = error.what();
    if (dynamic_cast<const std::invalid_argument*>(&error) != nullptr) {
        return "not a number (" + printable(text) + ")";
    }
    if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) {
        return "a number out of range (" + printable(text) + ")";
    }
    for (std::string_view prefix : {std::string_view("Error: "), std::string_view("Error. ")}) {
        if (text.substr(0, prefix.size()) == prefix) {
            text.remove_prefix(prefix.size());
        }
    }
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return printable(text);
}

} // namespace

SavedReadPlace::Section::Section(const std::string& name) : exceptionsAtStart(std::uncaught_exceptions()) {
    place.section = &name;
    place.sectionKept = false;
    place.key = nullptr;
    place.entryKept = false;
}

SavedReadPlace::Section::~Section() {
    if (std::uncaught_exceptions() > exceptionsAtStart) {
        if (place.section != nullptr) {
            place.sectionText = *place.section;
            place.sectionKept = true;
        }
    } else {
        // An error the reader caught inside the section is done with.
        place.entryKept = false;
    }
    place.section = nullptr;
}

SavedReadPlace::Entry::Entry(const std::string& key, const std::string& value)
    : exceptionsAtStart(std::uncaught_exceptions()) {
    place.key = &key;
    place.value = &value;
    place.entryKept = false;
}

SavedReadPlace::Entry::~Entry() {
    if (std::uncaught_exceptions() > exceptionsAtStart && place.key != nullptr) {
        place.keyText = *place.key;
        place.valueText = *place.value;
        place.entryKept = true;
    }
    place.key = nullptr;
    place.value = nullptr;
}

void SavedReadPlace::clear() { place = Place{}; }

std::string SavedReadPlace::describe(const std::string& path, const std::exception& error) {
    // The system's own errors name their file: the file read, or another
    // one of the same save (the player's files, read as the world file sets
    // the world's uid).
    const std::string_view text = error.what();
    const std::string_view folder = std::string_view(path).substr(0, path.rfind('/') + 1);
    if (text.substr(0, 7) == "Error. " && !folder.empty() && text.find(folder) != std::string_view::npos) {
        return std::string(text);
    }
    std::string line = "Error. " + path + ": ";
    if (place.entryKept) {
        line += "key " + SavedNumber::quoted(place.keyText);
        if (place.sectionKept) {
            line += " of section " + SavedNumber::quoted(place.sectionText);
        }
        line += " holds " + SavedNumber::quoted(place.valueText) + ": ";
    } else if (place.sectionKept) {
        line += "section " + SavedNumber::quoted(place.sectionText) + ": ";
    }
    return line + problemOf(error) + ".";
}
