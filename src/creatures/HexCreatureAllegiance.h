// Whether two creatures are on the same side, from their top masters, their
// cities and their creature types. The smart ability handlers use it to pick
// allies and enemies. Main thread.
#pragma once

class HexCreature;
class HexWorld;

class HexCreatureAllegiance {
public:
    HexCreatureAllegiance() = delete;

    // Friends when both have the same top master; else, when a's top master
    // lives in a city, exactly when b's lives in the same city; else exactly
    // when both top masters are of the same creature type. Not symmetric: only
    // the first creature's city is asked about. A top master chain that runs
    // in a circle counts as the creature itself.
    static bool isFriend(HexWorld* world, const HexCreature* a, const HexCreature* b);
};
