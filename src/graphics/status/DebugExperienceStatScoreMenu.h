// The "Training" window: a pie chart of how the controlled creature's
// training is divided among the ten trainable statistics, as the experience
// statistics tracker last reported in EXPERIENCE_STAT_SCORE_EVENT (highest
// first; on a client the server forwards the event of the creature it
// controls). The first two sectors, the statistics that rise at the next
// level-up, are drawn slightly larger. The sector under the pointer is
// outlined and its statistic named beside the pointer. A window opened
// during play starts with the scores last announced for its creature, which
// the world keeps (HexTrainingScoreManager). A change of the controlled
// creature empties the chart until that creature's scores arrive.
//
// The interface layout builds it for the controlled creature (default size
// 200 × 200); the window selector opens and closes it (key T).
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "creatures/HexCreature.h"
#include "events/HexEvent.h"
#include "graphics/interface/DebugMovableMenu.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexWorld;

class DebugExperienceStatScoreMenu : public DebugMovableMenu {
public:
    static constexpr int NUM_SCORES = 10;

    // One sector of the chart: angles in radians clockwise from straight up.
    struct Sector {
        float start = 0;
        float end = 0;
        float radius = 0;
    };

    DebugExperienceStatScoreMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugExperienceStatScoreMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    HexDraw::vec2d getDefaultSize() override { return {200, 200}; }
    void drawMenuContent() override;
    std::string getName() override { return "Training"; }
    std::string getDescription() override {
        return "Shows the progress of each trainable stat.\n"
               "The two stats with the most progress increase as you level up.";
    }

    void processMouseMoveEvent(HexEvent* event);
    void processCreatureControlEvent(HexEvent* event);
    void processStatScoreEvent(HexEvent* event);

    // The sectors of the scores for a chart of base radius r (the first two
    // get 0.42 r, the others 0.4 r); empty when the scores sum to 0 or less.
    static std::vector<Sector> computeSectors(const HexEvent::ExperienceStatScores& scores, float r);
    // The last sector that holds the pointer at offset (dx, dy) from the
    // chart's centre, or -1.
    static int hoveredSector(const std::vector<Sector>& sectors, double dx, double dy);
    // The statistic's name, empty for a property without one.
    static std::string statName(HexCreature::Property property);

    uint64_t getCreatureId() const { return creatureId; }
    bool hasScores() const { return scoresReceived; }
    const HexEvent::ExperienceStatScores& getScores() const { return scores; }
    // The chart's centre: 7.5 px under the window's centre.
    HexDraw::vec2d getChartCenter() const { return {center.x, center.y - 7.5}; }
    // The chart's base radius.
    float getChartRadius() const;

private:
    void subscribeToScores();
    // The scores the world holds for the creature (HexTrainingScoreManager), if any.
    void takeHeldScores();

    uint64_t creatureId;                     // whose scores are shown
    bool scoresReceived = false;             // a score event for the current creature has arrived
    HexEvent::ExperienceStatScores scores{}; // as last received, in the received order
    HexDraw::vec2d mouse{0, 0};              // last pointer position
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<EventSubscription> scoreSubscription; // for the current creature only
};
