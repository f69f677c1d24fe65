// Interned strings: one process-wide two-way table between texts and 64-bit
// string ids. Names, descriptions and list words are stored once here, and
// objects, events and saved files carry the id. Ids are handed out from 1 in
// the order new texts are added; 0 is never handed out and means none. No
// text is ever removed; the table outlives worlds.
//
// A reader-writer lock guards the table: definitions load on the main thread,
// but worker threads (path finders, city crawlers) read names while the main
// thread interns the texts that arrive from the server.
#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

class HexStringLibrary {
public:
    // The process-wide table, made empty on first use.
    static HexStringLibrary* getInstance();

    // A table of its own; the process uses getInstance, tests make their own.
    HexStringLibrary() = default;
    virtual ~HexStringLibrary() = default;
    HexStringLibrary(const HexStringLibrary&) = delete;
    HexStringLibrary& operator=(const HexStringLibrary&) = delete;

    // Start-up hook called by the world manager; only records that it ran.
    void initialize(int argc, char** argv);

    // Id of the text, adding it under the next free id when the table lacks it.
    // An id already taken by the explicit form below is skipped, so no id ever
    // names two texts through this call.
    uint64_t addString(const std::string& text);
    // Stores the text under the given id (replacing that id's text) and maps
    // the text to it (replacing the text's id); the next free id is kept. The
    // network layer applies with it the texts that the server sends.
    uint64_t addString(const std::string& text, uint64_t id);

    // Text of the id. For an id the table does not hold: the empty text, and
    // the id is reported as missing (one report per call), which on a client
    // asks the server for the text.
    std::string getString(uint64_t id);
    // Id of the text; 0 when it is not in the table. Adds nothing.
    uint64_t getId(const std::string& text) const;

private:
    // Queues a STRING_INVALID_EVENT for an id the table does not hold;
    // called outside the lock.
    void reportMissingString(uint64_t id);

    mutable std::shared_mutex mutex;       // guards the three fields below
    uint64_t nextFreeId = 1;               // candidate for the next added text
    std::map<uint64_t, std::string> texts; // id -> text
    std::map<std::string, uint64_t> ids;   // text -> id (byte order)
    bool initialized = false;              // initialize ran
};
