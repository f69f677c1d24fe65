// The training scores last announced for the creature that this process's
// player controls (EXPERIENCE_STAT_SCORE_EVENT: the tracker's on a server,
// the server's on a client, which is sent those of its own creature only),
// so that a training window opened at any moment shows them at once instead
// of waiting until the creature trains again. When control passes to another
// creature the scores are forgotten until that creature's arrive.
//
// Every world, server or client, owns one, beside the player's other view
// state. Main thread only, from the event dispatch.
#pragma once

#include "events/HexEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EventSubscription;
class HexWorld;

class HexTrainingScoreManager {
public:
    explicit HexTrainingScoreManager(HexWorld* world);
    virtual ~HexTrainingScoreManager();
    HexTrainingScoreManager(const HexTrainingScoreManager&) = delete;
    HexTrainingScoreManager& operator=(const HexTrainingScoreManager&) = delete;

    // The scores last announced for the creature while it was the controlled
    // creature, in the announced order; null when it is not the controlled
    // creature or none have been announced since it became it.
    const HexEvent::ExperienceStatScores* getScores(uint64_t creatureId) const;

    // Follows this process's own player to its new creature (on a server,
    // events for remote connections are not its player's).
    void processCreatureControlEvent(HexEvent* event);
    // Keeps the scores; a short field throws and leaves the old ones.
    void processStatScoreEvent(HexEvent* event);

private:
    HexWorld* world;                                      // not owned
    uint64_t creatureId = 0;                              // the controlled creature; 0 none
    std::optional<HexEvent::ExperienceStatScores> scores; // its scores as last announced
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> scoreSubscription; // for the controlled creature only
};
