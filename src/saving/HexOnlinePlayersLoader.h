// Writes and reads "online_players.txt": the creatures of the remote players
// who were playing when the world was saved and whose groups that save also
// stored in their player folders (RemoteCreatureHandler::setStoredWithSave). Their copies
// in the world save are only the same group once more: after a load they
// leave the world, and each player finds its group in its folder at log-in,
// instead of a body without a player standing there for good.
//
// A save without the file (written before it existed) lists no one. The
// save-file handler makes one on the stack with the world for each save and
// load. Main thread only.
#pragma once

#include <string>

class HexWorld;

class HexOnlinePlayersLoader {
public:
    explicit HexOnlinePlayersLoader(HexWorld* world);
    virtual ~HexOnlinePlayersLoader() = default;

    // Section "online_players" with one pair ("creature", id) for each
    // creature of RemoteCreatureHandler::getStoredWithSave, ascending; no
    // section when it is empty. False after an "Error. " line.
    bool saveOnlinePlayersToDisk(const std::string& path);
    // Hands the ids of every "creature" pair of every "online_players"
    // section to RemoteCreatureHandler::setStoredWithSave. Other sections and keys
    // are ignored. Throws the reader's error, and an "Error. " runtime error
    // naming the file for a value that is not a decimal id; the list is left
    // as it was then.
    void loadOnlinePlayersFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
