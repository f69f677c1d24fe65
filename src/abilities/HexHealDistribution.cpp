/*
 * Splits a heal in rounds over a working list of properties that still have room, and writes to
 * the creature only once the split is settled. Each round divides what is left evenly among the
 * entries, drops those that became full and carries the rest over. The sums per property are then
 * added to the effective values in one pass.
 */
#include "abilities/HexHealDistribution.h"

#include <limits>
#include <map>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

struct Share {
    HexCreature::Property property;
    int64_t room; // what the property can still take
};

} // namespace

int HexHealDistribution::distributeHeal(HexCreature* creature, const std::vector<HexCreature::Property>& properties,
                                        int amount) {
    std::vector<Share> work;
    for (HexCreature::Property property : properties) {
        // A property that is not a ticking one has no maximum to measure against, so its room is
        // the largest int32 and the amount is the real limit.
        int64_t room = std::numeric_limits<int32_t>::max();
        if (HexCreature::isTickingProperty(property)) {
            const HexCreature::TickingProperties& group = HexCreature::getTickingProperties(property);
            room = static_cast<int64_t>(creature->getProperty(group.max, EFFECTIVE)) -
                   creature->getProperty(group.blocked, EFFECTIVE) - creature->getProperty(property, EFFECTIVE);
        }
        // Room is zero or negative when the blocked part and the current value use up the maximum;
        // such a property never enters the split.
        if (room >= 1) {
            work.push_back({property, room});
        }
    }
    if (amount < 1) {
        return 0;
    }
    std::map<HexCreature::Property, int64_t> totals; // applied in ascending property order
    // Healing 10 into rooms 2, 5 and 9 offers 4, 3, 3 and places 2, 3, 3; the remaining 2 go as 1
    // and 1 to the last two, giving 2, 4, 4. The first entry is always offered at least 1 and has
    // room for it, so every round shrinks the amount and the loop ends.
    while (!work.empty() && amount >= 1) {
        const int n = static_cast<int>(work.size());
        const int share = amount / n;
        const int extra = amount % n;
        std::vector<Share> next;
        for (int i = 0; i < n; ++i) {
            Share entry = work[i];
            const int64_t offer = share + (i < extra ? 1 : 0);
            // With less left than there are entries, the later ones are offered nothing this round
            // but stay in the list.
            if (offer == 0) {
                next.push_back(entry);
                continue;
            }
            const int64_t taken = std::min(offer, entry.room);
            totals[entry.property] += taken;
            amount -= static_cast<int>(taken);
            entry.room -= taken;
            if (entry.room > 0) {
                next.push_back(entry);
            }
        }
        work = std::move(next);
    }
    int64_t given = 0;
    for (const auto& [property, total] : totals) {
        const int64_t raised = creature->getProperty(property, EFFECTIVE) + total;
        // The sum is formed in 64 bits and capped, since a property without a maximum could
        // otherwise overflow int32.
        creature->setProperty(property, static_cast<int32_t>(std::min<int64_t>(raised, std::numeric_limits<int32_t>::max())),
                              EFFECTIVE);
        given += total;
    }
    return static_cast<int>(given);
}
