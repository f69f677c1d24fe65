/*
 * Saves and restores the set of creature ids that the remote creature handler lists as stored with
 * the save. Saving copies the handler's ids into one section; loading gathers them in a local set
 * and hands that over in a single call at the end. A world without the handler is accepted both
 * ways: its file is written without a section, or read and the ids dropped.
 */
#include "saving/HexOnlinePlayersLoader.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "control/RemoteCreatureHandler.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedNumber.h"
#include "saving/SavedReadPlace.h"

#include <cstdint>
#include <set>
#include <utility>

namespace {

const char* const SECTION = "online_players";
const char* const CREATURE = "creature";

} // namespace

HexOnlinePlayersLoader::HexOnlinePlayersLoader(HexWorld* world) : world(world) {}

bool HexOnlinePlayersLoader::saveOnlinePlayersToDisk(const std::string& path) {
    HexFileLoader::FileContents contents;
    // A world without the handler (a client's) has no players of its own.
    if (const RemoteCreatureHandler* remote = world->getRemoteCreatureHandler()) {
        for (uint64_t creatureId : remote->getStoredWithSave()) {
            contents[SECTION].emplace_back(CREATURE, std::to_string(creatureId));
        }
    }
    return HexFileLoader::saveFileContents(path, contents);
}

void HexOnlinePlayersLoader::loadOnlinePlayersFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    // Every id is read before the list changes: a damaged file changes nothing.
    std::set<uint64_t> ids;
    for (const auto& [section, entries] : contents) {
        const SavedReadPlace::Section place(section);
        if (section != SECTION) {
            continue;
        }
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == CREATURE) {
                // The set folds repeated ids: the values 7, 9 and 7 become 7 and 9.
                ids.insert(SavedNumber::readUnsigned64(path, section, key, value));
            }
        }
    }
    // The call is made for an empty set too, so a file that lists no one hands over an empty list.
    if (RemoteCreatureHandler* remote = world->getRemoteCreatureHandler()) {
        remote->setStoredWithSave(std::move(ids));
    }
}
