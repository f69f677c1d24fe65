// Item routines of the task system that move items on a creature's behalf by
// posting item requests; the item movement handler carries them out or
// refuses them. So far only clearing a column of the items in a creature's
// way, which the local path mover uses for its item-pushing steps.
//
// Main thread only (the requests go onto the event bus).
#pragma once

#include "geometry/HexCoord.h"

class HexCreature;
class HexWorld;

class ItemGrabber {
public:
    ItemGrabber() = delete;

    // Clears the items standing for tiles (TILE_ID not 0) from the position
    // and the levels above it up to the creature's clearance. With drag set,
    // each is dragged onto a free walkable tile near the creature that a clear
    // line reaches (never the creature's own cell nor the cleared column); an
    // item without such a tile after 10 attempts stays. Taking the items into
    // the inventory (grab) comes with the task system's container searches and
    // is not done yet.
    static void removeTileItemsFromPos(HexCreature* creature, HexCoord pos, bool grab, bool drag, HexWorld* world);
};
