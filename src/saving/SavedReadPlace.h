// Where the reader of a saved file is: the section and the key with its value
// that it works on. The number conversions deep inside the loaders raise bare
// texts ("stoi", "Error: invalid coord: 1,2."); the save-file handler, which
// knows the file, turns such an error into one "Error. " line that names the
// file, the section, the key and the value, from the place that was current
// when the error left the loader.
//
// A loader marks its place with the two scopes below, a Section around the
// work on one section and an Entry around the work on one pair. A scope left
// normally clears its part of the place; a scope left by an exception keeps
// it (copied, as the file's text dies with the loader), so the handler finds
// it. One place per thread: the loaders run on the thread that loads.
#pragma once

#include <exception>
#include <string>

class SavedReadPlace {
public:
    SavedReadPlace() = delete;

    class Section {
    public:
        explicit Section(const std::string& name);
        ~Section();
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        int exceptionsAtStart; // std::uncaught_exceptions() when the scope began
    };

    class Entry {
    public:
        Entry(const std::string& key, const std::string& value);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        int exceptionsAtStart; // std::uncaught_exceptions() when the scope began
    };

    // Forgets the place: called before each file is read.
    static void clear();

    // The one-line error for an error that left the reader of the file at
    // path. An error that already names its file ("Error. " and a path in
    // the file's folder in its text) is kept as it is. Otherwise: "Error. <path>: key "<key>" of
    // section "<section>" holds "<value>": <problem>." (or "section
    // "<section>": <problem>.", or only the problem, as far as the place is
    // known). Texts are cut short and unprintable bytes escaped.
    static std::string describe(const std::string& path, const std::exception& error);
};
