// Writes and reads "containers.txt": every slotted container (creature
// inventories and stomachs, the containers of bags and chests) with its owner
// and, slot by slot, the slot's kind and the item on it. Items and creatures
// have files of their own; this one links them by id. Containers come back
// under their saved ids, before the items that lie in them.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"

#include <cstdint>
#include <set>
#include <string>

class HexContainer;
class HexWorld;

class HexContainerLoader {
public:
    explicit HexContainerLoader(HexWorld* world);
    virtual ~HexContainerLoader() = default;

    // The owner line ("owner_item_id" when the owner item is set, else
    // "owner_creature_id"), then one line per slot: the slot type as the key,
    // the item id (0 when empty) as the value.
    static HexFileLoader::Entries createContainerEntry(const HexContainer* container);
    // Whether the container is on its way out of the world: the item that
    // owns it, or the item that owns a container it lies in, is erased, or
    // the creature that carries it (or the item it lies in) is destroyed; the
    // container follows a few ticks later. Neither is saved.
    static bool isLeavingWorld(HexWorld* world, uint64_t containerId);
    // Every container of the world's container manager but those leaving
    // the world. False when the file could not be written.
    bool saveContainersToDisk(const std::string& path);
    // The inventories and stomachs of the creatures with every container
    // nested in them, each once. Throws for a container nested in itself.
    bool savePlayerContainersToDisk(const std::string& path, const std::set<uint64_t>& creatureIds);
    // Adds the sections of one container and of those nested in it.
    void saveContainerRecursive(uint64_t containerId, HexFileLoader::FileContents& sections);
    // Files every container of the file with the container manager; a
    // container the manager already holds keeps its place. Throws the
    // reader's error and std::invalid_argument / std::out_of_range "stoull"
    // for a section name, key or value that is no number, "Error: negative
    // id: ...", "Error: no creature <id>." for an owner creature that is not
    // there (an owner item is checked once the items are read, see
    // DeferredReferenceChecks), and "Error: <n> lines, more than ..." for more slots than
    // MAX_CONTAINER_SLOTS, checked before the container is made. Empty slot
    // lines are not announced: a new container's slots are empty.
    void loadContainersFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
