/*
 * Binary search over the sorted flat link vector, with at() built on find() and turning a miss
 * into an exception.
 */
#include "pathfinding/WaypointLinkList.h"

#include <algorithm>
#include <stdexcept>

WaypointLinkList::const_iterator WaypointLinkList::find(const HexCoord& waypoint) const {
    const auto found = std::lower_bound(links.begin(), links.end(), waypoint,
                                        [](const Link& link, const HexCoord& key) { return link.first < key; });
    // lower_bound stops at the first link not below the key, which may be a larger waypoint.
    return found != links.end() && found->first == waypoint ? found : links.end();
}

int WaypointLinkList::at(const HexCoord& waypoint) const {
    const auto found = find(waypoint);
    if (found == links.end()) {
        throw std::out_of_range("WaypointLinkList::at: the waypoint is not linked");
    }
    return found->second;
}
