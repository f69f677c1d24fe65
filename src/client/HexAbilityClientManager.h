// The client's side of ability use: abilities are executed on the server
// only, and each ABILITY_USE_EVENT that comes back is copied into the
// client's copy of the ability, so that the cooldown shown counts from the
// server's use tick. Uses by creatures that do not list the ability (item
// self-use, unequipped items, creatures the client does not hold) change
// nothing.
//
// The world manager makes one for a client world. Main thread only.
#pragma once

#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexAbilityClientManager {
public:
    explicit HexAbilityClientManager(HexWorld* world);
    virtual ~HexAbilityClientManager();
    HexAbilityClientManager(const HexAbilityClientManager&) = delete;
    HexAbilityClientManager& operator=(const HexAbilityClientManager&) = delete;

    void processAbilityUseEvent(HexEvent* event);

private:
    HexWorld* world; // the client's world (not owned)
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
