// The world's containers by id. Worker threads (city crawlers, path finding
// of item carriers) look containers up while the main thread adds them, so
// the table is guarded by a mutex. Only filing and look-up exist so far;
// removing containers comes with the items subsystem.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class HexContainer;
class HexWorld;

class HexContainerManager {
public:
    explicit HexContainerManager(HexWorld* world);
    virtual ~HexContainerManager();
    HexContainerManager(const HexContainerManager&) = delete;
    HexContainerManager& operator=(const HexContainerManager&) = delete;

    // Takes ownership and files the container under its id, replacing one of
    // the same id.
    void addContainer(std::unique_ptr<HexContainer> container);
    // The container; for an unknown id a shared container with no slots.
    HexContainer* getContainer(uint64_t containerId) const;
    bool isContainer(uint64_t containerId) const;

private:
    HexWorld* world;                                             // not owned
    std::unique_ptr<HexContainer> emptyContainer;                // answered for unknown ids
    std::map<uint64_t, std::unique_ptr<HexContainer>> containers; // guarded by mutex
    mutable std::mutex mutex;
};
