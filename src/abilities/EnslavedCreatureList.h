// The creatures one control or raise ability instance has enslaved, in the
// order they were first enslaved, without duplicates. The ability releases
// them when its item leaves the creature carrying it; saved games keep the
// list with the ability and restore it as it was written.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class HexWorld;

class EnslavedCreatureList {
public:
    // Appends the creature unless it is already listed.
    void add(uint64_t creatureId);
    // Releases every listed creature whose master is still masterId, in list
    // order, then empties the list: a creature another master has taken over
    // stays with that master and leaves the list too.
    void releaseAll(HexWorld* world, uint64_t masterId);

    const std::vector<uint64_t>& get() const { return creatureIds; }
    // Taken as given, without any check.
    void set(const std::vector<uint64_t>& ids) { creatureIds = ids; }

private:
    std::vector<uint64_t> creatureIds;
};
