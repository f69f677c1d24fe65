// A process-wide count of the changes that may end a creature's life as a
// world look-up sees it: a write of an effective ALIVE, a whole effective
// property array of a registered creature replaced (a peer's update), a
// creature destroyed. While the count stands still, every creature found
// alive and registered earlier still is, so a holder of many creature ids
// (BehaviorSetTarget's target sets) need not look them all up again.
//
// The latest changes are also kept with the creature each one concerns: a
// holder that saw the count at some point looks up again only the creatures
// changed since, as long as the record reaches back that far. In a large
// fight some creature dies on most ticks, and every holder walking all of
// its ids on each of those ticks was a large part of the tick.
//
// Whoever makes such a change calls noteCreatureLifeChange with the
// creature's id; HexCreature and HexWorld do. Written on the main thread;
// the count is read on any, the record under its lock.
#pragma once

#include <cstdint>
#include <vector>

uint64_t getCreatureLifeChanges();
void noteCreatureLifeChange(uint64_t creatureId);
// Appends to `changed` the creature of every change after the count
// `since`, oldest first (a creature changed twice appears twice). Returns
// false, appending nothing, when the record no longer holds them all.
bool getCreatureLifeChangesSince(uint64_t since, std::vector<uint64_t>& changed);
