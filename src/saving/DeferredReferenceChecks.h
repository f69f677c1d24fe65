// The checks of references from one saved file to objects that a file read
// after it in the same load makes: the controlled creature (the control file
// is read before the creatures) and the item that owns a container (the
// containers are read before the items). A load order opens one for its
// run; a reader adds a check where it reads the reference, with the place it
// read it at, and the order runs the checks once its last file is read. A
// failed check stops the load with the same one "Error. " line as a check
// made on the spot: the file, the section, the key, the value.
//
// Orders may nest (the world file loads the player-local files while the
// world loads): each check goes to the innermost open one. A reader called
// outside any order checks nothing of the kind.
//
// Main thread, during a load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class DeferredReferenceChecks {
public:
    DeferredReferenceChecks();  // becomes the open one; the one open before waits
    ~DeferredReferenceChecks(); // the one open before is open again
    DeferredReferenceChecks(const DeferredReferenceChecks&) = delete;
    DeferredReferenceChecks& operator=(const DeferredReferenceChecks&) = delete;

    // Runs the checks in the order they were added and forgets them; throws
    // the first that fails.
    void run();

    // Adds a check to the open one: "no <what> <id>" unless exists() holds
    // once the order's files are read. Nothing happens when none is open.
    static void require(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value, const char* what, uint64_t id, std::function<bool()> exists);

private:
    // A file may add a check for each of its sections (every container
    // owned by an item): a check is kept small, its file named once in
    // files, and the checks kept in a deque, which grows without copying.
    struct Check {
        std::size_t file;    // the file that holds the reference, in files
        std::string section; // where in it
        std::string key;
        std::string value;
        const char* what;    // the kind of object named, for the message
        uint64_t id;         // the object named
        std::function<bool()> exists;
    };
    std::vector<std::string> files;     // the files of the checks, each once
    std::deque<Check> checks;           // in the order added
    DeferredReferenceChecks* previous;  // the one open before, or null
};
