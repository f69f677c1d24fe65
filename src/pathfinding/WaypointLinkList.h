// The links of one waypoint of the global waypoint graph: the waypoints its
// linking search reached and the cost to each, in coordinate order. Held
// flat, sixteen bytes a link: a generated world's waypoints hold millions of
// links, and a tree node per link cost five times that. Built once by the
// linking thread, then only read (under the graph's lock).
#pragma once

#include "geometry/HexCoord.h"

#include <cstddef>
#include <utility>
#include <vector>

class WaypointLinkList {
public:
    using Link = std::pair<HexCoord, int>; // reached waypoint, path cost
    using const_iterator = std::vector<Link>::const_iterator;

    WaypointLinkList() = default;
    // From links in ascending coordinate order, each waypoint once.
    explicit WaypointLinkList(std::vector<Link> sortedLinks) : links(std::move(sortedLinks)) {}

    const_iterator begin() const { return links.begin(); }
    const_iterator end() const { return links.end(); }
    std::size_t size() const { return links.size(); }
    bool empty() const { return links.empty(); }
    // The link to the waypoint, or end().
    const_iterator find(const HexCoord& waypoint) const;
    std::size_t count(const HexCoord& waypoint) const { return contains(waypoint) ? 1 : 0; }
    bool contains(const HexCoord& waypoint) const { return find(waypoint) != end(); }
    // The cost to the waypoint; std::out_of_range when it is not linked.
    int at(const HexCoord& waypoint) const;

private:
    std::vector<Link> links; // ascending by waypoint
};
