// The world's containers by id: files them, answers look-ups, keeps the
// WEIGHT of container-carrying items equal to their definition weight plus
// their contents, and removes containers with the items in them. Built by the
// world in both roles.
//
// Threads: the main thread makes every change. City crawler threads and the
// debug web server's request threads read containers too; they use
// getContainerSnapshot, which copies the container under the manager's lock.
// Containers are destroyed only under that lock, so a snapshot never reads a
// container that is going away. getContainer hands out a pointer that stays
// valid only until the main thread removes the container: main thread only.
#pragma once

#include "items/HexContainer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class HexWorld;

class HexContainerManager {
public:
    // A copy of one container, taken under the manager's lock.
    struct Snapshot {
        uint64_t id = 0;
        uint64_t ownerItem = 0;     // 0 none
        uint64_t ownerCreature = 0; // 0 none
        std::vector<uint64_t> slots; // item id per slot, 0 empty
        std::vector<HexContainer::ContainerSlotType> slotTypes;
    };

    explicit HexContainerManager(HexWorld* world);
    virtual ~HexContainerManager();
    HexContainerManager(const HexContainerManager&) = delete;
    HexContainerManager& operator=(const HexContainerManager&) = delete;

    // Takes ownership and files the container under its id; when the id is
    // already filed the new container is destroyed and the filed one stays.
    void addContainer(std::unique_ptr<HexContainer> container);
    // Files the container under its id in place of any container filed there
    // (a client taking the server's description of a container whose number
    // of slots changed). The old one goes without an announcement and its
    // items stay; main thread only, like every change.
    void replaceContainer(std::unique_ptr<HexContainer> container);
    // The filed container; for an id that is not filed a shared container
    // without slots (reads give 0, writes do nothing), after posting
    // CONTAINER_INVALID_EVENT for an id other than 0. Never null.
    HexContainer* getContainer(uint64_t containerId) const;
    bool isContainer(uint64_t containerId) const;
    // Any thread: a copy of the filed container; empty when not filed. Posts nothing.
    std::optional<Snapshot> getContainerSnapshot(uint64_t containerId) const;
    // Erases the items in its slots (through the item movement handler), then
    // drops the container and posts CONTAINER_DELETED_EVENT. Nothing for an
    // id that is not filed.
    void removeContainer(uint64_t containerId);
    // Sets the WEIGHT of the container's owner item to its definition weight
    // plus the weights in the slots, and so on outward through every carrier
    // up to one that lies on terrain or in a creature's container.
    void updateContainerWeight(uint64_t containerId);
    // Every filed container (read by the saved-game writer). Main thread.
    const std::unordered_map<uint64_t, std::unique_ptr<HexContainer>>& getAllContainers() const { return containers; }

private:
    // The filed container or null, under the lock; posts nothing.
    HexContainer* findContainer(uint64_t containerId) const;
    static HexContainer* emptyContainer();

    HexWorld* world;                                                        // not owned
    std::unordered_map<uint64_t, std::unique_ptr<HexContainer>> containers; // guarded by mutex
    mutable std::mutex mutex;
};
