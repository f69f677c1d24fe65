// The rope links of the world: for each cell, the cells a rope anchored there
// lets a creature reach. The links are published as one read-only snapshot;
// path searches take the current snapshot once and keep it for the whole
// search, so a later change of the ropes never changes a running search.
//
// Threads: publishRopeLinks runs on the main thread; getRopeLinks copies the
// snapshot pointer under the manager's mutex and may be called from any
// thread. findRopeAbility looks creatures up and runs on the main thread.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class HexWorld;

class HexRopeManager {
public:
    using RopeLinks = std::unordered_map<HexCoord, std::vector<HexCoord>>; // from cell -> reachable cells

    explicit HexRopeManager(HexWorld* world);
    virtual ~HexRopeManager();
    HexRopeManager(const HexRopeManager&) = delete;
    HexRopeManager& operator=(const HexRopeManager&) = delete;

    // The current snapshot; never null (empty while no rope is anchored).
    std::shared_ptr<const RopeLinks> getRopeLinks() const;
    // Replaces the snapshot; holders of the old one keep it intact.
    void publishRopeLinks(RopeLinks links);

    // The id of the creature's jump ability, 0 when it has none. No ability
    // kind lets a creature follow ropes yet, so every creature answers 0.
    static uint64_t findRopeAbility(HexWorld* world, uint64_t creatureId);

private:
    HexWorld* world; // not owned
    mutable std::mutex mutex; // guards links
    std::shared_ptr<const RopeLinks> links;
};
