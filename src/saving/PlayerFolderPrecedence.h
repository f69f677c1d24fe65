// Where a loaded world and the player folders disagree about an item, the
// folder is right. A folder is written at its player's log-out and, while the
// player plays, at every world save, so it is never older than the world
// save's view of the player, and it is newer when the player logged out after
// the last save and the server was then killed: the world save still lists
// the player as online ("online_players.txt"), with what it carried at that
// save, while the folder holds what it carried when it left. One state per
// player, the later one: it left the world then.
//
// So, after a world load: an item that a folder holds leaves the world (the
// player picked it up after the save); what the save's copy of a listed
// player carried in its inventory and no folder holds any more stays in the
// world, on the cell where that copy stood at the save (the player let go of
// it after the save, and where it went was lost with the rest of the world's
// later changes); then the listed players leave the world, slaves included,
// as at a log-out. What a leaving item holds that no folder holds stays in the
// world too, on the cell of whatever carried the item. What the copy's stomach
// held that no folder holds was digested since, and goes with the copy.
//
// The save-file handler calls it after the world load and before it reads a
// player folder in at log-in. Free functions of a class without state; main
// thread only.
#pragma once

#include <cstdint>
#include <set>

class HexWorld;

class PlayerFolderPrecedence {
public:
    PlayerFolderPrecedence() = delete;

    // After a world load, with the ids of every item of every player folder:
    // the listed players (RemoteCreatureHandler::getStoredWithSave, emptied
    // here) and every item a folder holds leave the world, each leaving the
    // rest behind as described above. A listed creature that runs a brain is
    // no player's (a damaged list) and stays, with one "Error. " line.
    static void settleLoadedWorld(HexWorld& world, const std::set<uint64_t>& storedItems);

    // Before a folder's items are read in at log-in: each that the world
    // still holds is taken out of its place, leaving behind on its cell what
    // it holds that the folder does not, so that the folder's copy, read in
    // next under the same id, is the only one. A folder stored before the
    // player's last log-in can still hold an item the world holds.
    static void makeRoomFor(HexWorld& world, const std::set<uint64_t>& folderItems);
};
