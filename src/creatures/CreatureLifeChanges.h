// A process-wide count of the changes that may end a creature's life as a
// world look-up sees it: a write of an effective ALIVE, a whole effective
// property array of a registered creature replaced (a peer's update), a
// creature destroyed. While the count stands still, every creature found
// alive and registered earlier still is, so a holder of many creature ids
// (BehaviorSetTarget's target sets) need not look them all up again.
//
// Whoever makes such a change calls noteCreatureLifeChange; HexCreature and
// HexWorld do. Written on the main thread; read on any.
#pragma once

#include <cstdint>

uint64_t getCreatureLifeChanges();
void noteCreatureLifeChange();
