// The "Debug" tab of the creature information window: what a creature's
// brain is doing, as id, position, the behaviour it runs and the tasks it
// works on. Brains and tasks live with the world that runs the simulation,
// so the tab asks: every 5 steady ticks it posts BEHAVIOR_INFO_REQUEST_EVENT
// for its creature (a client's network carries it to the server) and keeps
// the texts of the last BEHAVIOR_INFO_EVENT that comes back for that
// creature. It asks for as long as it exists, shown or not; destroying it
// stops the requests at once. Requests go out on steady ticks, so a paused
// game still refreshes the tab.
//
// Like the status tab, it is owned by the information window, which hands it
// its whole area through setBorders and calls draw while it is on show.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/items/DebugCreatureInfoTab.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class DebugCreatureDebugTab : public DebugCreatureInfoTab {
public:
    static constexpr uint32_t REFRESH_STEADY_TICKS = 5;
    static constexpr size_t MAX_TASK_ROWS = 8;

    DebugCreatureDebugTab(const std::string& name, HexWorld* world, uint64_t creatureId);
    ~DebugCreatureDebugTab() override;

    void draw() override;

    void processSteadyTickEvent(HexEvent* event);
    void processBehaviorInfoEvent(HexEvent* event);

    // The (label, value) rows of the tab after "Id" and "Pos", top to bottom.
    std::vector<std::pair<std::string, std::string>> answerRows() const;
    // The position text "q,r,level".
    static std::string positionText(int32_t q, int32_t r, int32_t level);

    const std::string& getBehaviorText() const { return behaviorText; }
    const std::string& getTaskText() const { return taskText; }
    const std::string& getTaskTypeText() const { return taskTypeText; }
    const std::string& getTaskClassText() const { return taskClassText; }

private:
    void scheduleRefresh();

    std::string behaviorText;  // last BEHAVIOR_STR; empty until the first answer
    std::string taskText;      // last TASK_STR, one task a line
    std::string taskTypeText;  // last TASK_TYPE_STR
    std::string taskClassText; // last TASK_CLASS_STR
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // the answer subscription
    std::unique_ptr<EventSubscription> refresh; // one-shot of the next request, renewed at each firing
};
