// Leaves a blood item where a creature takes damage: for every DAMAGE_EVENT
// marked as causing blood, an item of the victim's blood type (its BLOOD
// property; 0 does not bleed) is made, turned the way the victim faces, and
// placed on the victim's cell when the tile there is opaque. Existing blood
// is not looked at. Built only on the server; clients see an ordinary item.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexBloodManager {
public:
    // Subscribes to DAMAGE_EVENT.
    explicit HexBloodManager(HexWorld* world);
    virtual ~HexBloodManager();
    HexBloodManager(const HexBloodManager&) = delete;
    HexBloodManager& operator=(const HexBloodManager&) = delete;

    void processDamageEvent(HexEvent* event);

private:
    HexWorld* world; // the owning world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
