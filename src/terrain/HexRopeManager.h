// The rope links of the world. A rope anchor is a tile whose type has
// ROPE_ANCHOR and that a creature two levels tall can stand on (a buried tile
// of such a type links nothing); from an anchor a creature with a jump
// ability climbs to a ledge 2 to 6 levels up in a neighbouring column, and
// climbs back down where the ledge's own jump search lands on the anchor. The manager keeps every
// anchor's links current as tile types change and publishes them as one
// read-only snapshot; path searches take the current snapshot once and keep
// it for the whole search, so a later change never alters a running search.
// A tile change republishes only the cells whose links it changed: the new
// snapshot shares the rest with the one before (RopeLinkSnapshot).
// Server only.
//
// Threads: everything but getRopeLinks runs on the main thread; getRopeLinks
// copies the snapshot pointer under the manager's mutex and may be called
// from any thread. findRopeAbility looks creatures up: main thread.
#pragma once

#include "geometry/HexCoord.h"
#include "terrain/RopeLinkSnapshot.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexRopeManager {
public:
    using RopeLinks = RopeLinkSnapshot::RopeLinks; // from cell -> reachable cells

    // One rope move: from the cell where it starts to the cell where it ends.
    struct RopeLink {
        HexCoord from;
        HexCoord to;
        bool operator==(const RopeLink&) const = default;
    };

    // Collects the anchor tile types and subscribes to tile type changes; the
    // links stay empty until initialize.
    explicit HexRopeManager(HexWorld* world);
    virtual ~HexRopeManager();
    HexRopeManager(const HexRopeManager&) = delete;
    HexRopeManager& operator=(const HexRopeManager&) = delete;

    // Scans the whole terrain, computes every anchor's links and publishes
    // them. Called again, it rebuilds everything.
    void initialize();

    // The current snapshot; never null (empty until initialize).
    std::shared_ptr<const RopeLinkSnapshot> getRopeLinks() const;
    // Builds a snapshot from the stored anchor links and publishes it.
    void publishRopeLinks();
    // Publishes the given links as the snapshot; holders of the old one keep
    // it intact. The next tile change then publishes from the stored links in full.
    void publishRopeLinks(const RopeLinks& links);

    // Recomputes one anchor cell's links; true when its stored links changed.
    // The cells whose published links change with it wait for the next publication.
    bool updateAnchor(const HexCoord& anchor);
    // The links of one anchor cell, computed from the terrain alone.
    std::vector<RopeLink> findAnchorLinks(const HexCoord& anchor) const;
    // The stored links by anchor cell (anchors without links have no entry).
    const std::map<HexCoord, std::vector<RopeLink>>& getAnchorLinks() const { return anchorLinks; }

    // Re-evaluates the anchors within 9 levels of the changed cell in its
    // column and the six around it; publishes when something changed.
    void processTileTypeUpdateEvent(HexEvent* event);

    // The id of the creature's jump ability, 0 when it has none: its own
    // abilities first, then those of the items in its inventory that may be
    // used from there, depth first.
    static uint64_t findRopeAbility(HexWorld* world, uint64_t creatureId);

private:
    // The heights of the column that hold an anchor type, bit h for height h.
    uint64_t getAnchorHeights(const HexCoord2d& column) const;
    // Marks the start cells of the links as due for publication.
    void noteChanged(const std::vector<RopeLink>& changed);
    // Publishes the cells noted since the last publication, sharing the rest
    // of the current snapshot; in full when the snapshot did not come from
    // the stored links.
    void publishChangedCells();
    // The cells reached from the cell, as a full publication lists them: by
    // ascending anchor, in each anchor's order.
    std::vector<HexCoord> collectLinksFrom(const HexCoord& from) const;
    void setSnapshot(std::shared_ptr<const RopeLinkSnapshot> snapshot);

    HexWorld* world; // not owned
    bool initialized = false; // tile changes are ignored until the first scan
    std::vector<uint64_t> anchorTileTypes; // tile type ids with ROPE_ANCHOR, ascending
    std::array<bool, 256> anchorBytes{};   // per type byte: one of anchorTileTypes
    std::map<HexCoord, std::vector<RopeLink>> anchorLinks; // main thread only
    std::vector<HexCoord> changedCells; // start cells whose links changed since the last publication
    bool publishedFromAnchors = true;   // false after links were published from outside
    mutable std::mutex mutex; // guards the links pointer, not the snapshot it points to
    std::shared_ptr<const RopeLinkSnapshot> links;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
