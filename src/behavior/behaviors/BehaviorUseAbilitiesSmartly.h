// Offers the creature's abilities to the smart ability handlers at random
// moments (brain keyword useAbilitiesSmartly: maximum delay n), with the
// timer and score cycle of useRandomAbilities. Started, it gathers the
// creature's own abilities and those of items in its inventory tree that work
// from there (each once), shuffles them, and offers them in that order to the
// handler of each ability's kind, skipping kinds without a handler and
// abilities whose delay group is cooling down for the creature; the first
// handler that judges its ability worth using sends the request itself. The
// handlers see the creatures (never the creature itself) and items within 10
// columns, as the proximity detector reports them.
//
// Main thread only.
#pragma once

#include "behavior/behaviors/BehaviorUseRandomAbilities.h"
#include "proximity/SortedIdSet.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class BehaviorUseAbilitiesSmartly : public BehaviorUseRandomAbilities {
public:
    static constexpr int32_t NEARBY_RANGE = 10; // columns

    BehaviorUseAbilitiesSmartly(HexWorld* world, int maxDelay);

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    std::string getName() const override { return "BehaviorUseAbilitiesSmartly"; }
    std::string getDebugDetail() const override;

    void processCreatureProximityEvent(HexEvent* event);
    void processItemProximityEvent(HexEvent* event);
    // The creature's abilities, then the usable-from-inventory abilities of
    // its carried items not yet listed, in inventory search order.
    std::vector<uint64_t> getAvailableAbilities() const;
    void useSmartAbility();

    uint64_t getLastUsedType() const { return lastUsedType; }
    std::set<uint64_t> getNearbyCreatures() const { return {nearbyCreatures.begin(), nearbyCreatures.end()}; }
    std::set<uint64_t> getNearbyItems() const { return {nearbyItems.begin(), nearbyItems.end()}; }

protected:
    void useAbility() override { useSmartAbility(); }

private:
    // getAvailableAbilities into abilities, which it empties first.
    void collectAvailableAbilities(std::vector<uint64_t>& abilities) const;

    uint64_t lastUsedType = 0;         // ability type of the last use a handler made; 0 none
    std::vector<uint64_t> offered;     // the abilities of the running offer, kept for its storage
    SortedIdSet nearbyCreatures; // within 10 columns, never the creature itself; ascending
    SortedIdSet nearbyItems;     // within 10 columns; ascending
};
