// Writes and reads "items.txt": every item with its 25 properties, the
// definitions they name (by name, since definition ids follow the order the
// libraries were read in), the abilities it carries and its place: a slot of
// a container, or a cell and its index in that cell's stack. Items come back
// under their saved ids, after the containers and abilities they refer to;
// each gets its implicit ability anew.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <cstdint>
#include <set>
#include <string>

class HexItem;
class HexWorld;

class HexItemLoader {
public:
    // A terrain item's stack index must stay below the first item id: the
    // loader holds the places of items still to come with placeholder ids
    // equal to their index.
    static constexpr int32_t MAX_STACK_INDEX = 1000;

    explicit HexItemLoader(HexWorld* world);
    virtual ~HexItemLoader() = default;

    // Empty for a terrain item that its cell does not list.
    HexFileLoader::Entries createItemEntry(const HexItem* item);
    // Every item of the world's item table.
    bool saveItemsToDisk(const std::string& path);
    // The items in the creatures' inventories and stomachs, nested ones included.
    bool savePlayerItemsToDisk(const std::string& path, const std::set<uint64_t>& creatureIds);
    void saveItemsRecursive(uint64_t containerId, HexFileLoader::FileContents& sections);
    // Recreates the file's items in their places. Throws the reader's error,
    // "Error: invalid item properties: <text>." for other than 25 values,
    // "Error: invalid item pos_index: <text>." for an index beyond
    // MAX_STACK_INDEX, the "stoul" / "stoull" number errors and the
    // coordinate errors, and the errors of SavedReference for a cell off the
    // world, a negative id, a container that is not there, and "Error: slot
    // <n> is past ..." / "Error: item <id> would lie inside itself ..." for a
    // slot beyond the container's or containers that hold each other; items
    // of earlier sections stay.
    void loadItemsFromDisk(const std::string& path);
    // Gives the item a fresh instance of its type's implicit ability, if any.
    void addImplicitAbility(HexItem* item);

private:
    HexWorld* world; // not owned
};
