/*
 * Polls for a creature's behaviour and task texts through the event bus and shows the latest
 * answer as rows. A one-shot tick subscription posts each request and renews itself, while a
 * separate, lasting subscription receives the answers and stores their texts. Drawing never waits
 * for an answer: it formats whatever texts are stored, next to the id and position read directly
 * from the world.
 */
#include "graphics/status/DebugCreatureDebugTab.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/status/ConditionRows.h"

DebugCreatureDebugTab::DebugCreatureDebugTab(const std::string& name, HexWorld* world, uint64_t creatureId)
    : DebugCreatureInfoTab(name, world, creatureId) {
    // Filtered by creature id, so answers requested by a tab for another creature do not overwrite
    // these texts.
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::BEHAVIOR_INFO_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processBehaviorInfoEvent(event); }, subscriptionLabel()));
    scheduleRefresh();
}

DebugCreatureDebugTab::~DebugCreatureDebugTab() {
    // Both callbacks capture this, so their handles are released before the text members they
    // write are destroyed.
    refresh.reset();
    subscriptions.clear();
}

void DebugCreatureDebugTab::scheduleRefresh() {
    // The handle being replaced may be the one firing now; the bus keeps its
    // entry until the drain ends, so dropping it here is safe.
    refresh = EventHandler::subscribeToSteadyTickEvent(
        TickHandler::getInstance()->getSteadyTick() + REFRESH_STEADY_TICKS,
        [this](HexEvent* event) { processSteadyTickEvent(event); }, subscriptionLabel());
}

void DebugCreatureDebugTab::processSteadyTickEvent(HexEvent*) {
    EventHandler::addEvent(HexEvent::makeBehaviorInfoRequestEvent(creatureId));
    // The subscription fires once, so without this call the requests would stop after the first.
    scheduleRefresh();
}

// Replaces all four texts together, so a text that comes back empty removes its rows instead of
// leaving stale ones.
void DebugCreatureDebugTab::processBehaviorInfoEvent(HexEvent* event) {
    behaviorText = event->getValue<std::string>(HexEvent::BEHAVIOR_STR);
    taskText = event->getValue<std::string>(HexEvent::TASK_STR);
    taskTypeText = event->getValue<std::string>(HexEvent::TASK_TYPE_STR);
    taskClassText = event->getValue<std::string>(HexEvent::TASK_CLASS_STR);
}

std::string DebugCreatureDebugTab::positionText(int32_t q, int32_t r, int32_t level) {
    return std::to_string(q) + "," + std::to_string(r) + "," + std::to_string(level);
}

// Each behaviour line repeats its label, whereas only the first task line carries "Tasks" and the
// rest have a blank one. Of ten task lines the first eight are shown.
std::vector<std::pair<std::string, std::string>> DebugCreatureDebugTab::answerRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!behaviorText.empty()) {
        for (std::string& line : HexFileLoader::splitString(behaviorText, '\n')) rows.emplace_back("Behavior", line);
    }
    if (!taskTypeText.empty()) rows.emplace_back("Task type", taskTypeText);
    if (!taskClassText.empty()) rows.emplace_back("Task class", taskClassText);
    if (!taskText.empty()) {
        const auto lines = HexFileLoader::splitString(taskText, '\n');
        for (size_t i = 0; i < lines.size() && i < MAX_TASK_ROWS; ++i) {
            rows.emplace_back(i == 0 ? "Tasks" : "", lines[i]);
        }
    }
    return rows;
}

void DebugCreatureDebugTab::draw() {
    const HexCreature* creature = world->getCreature(creatureId);
    const double width = size.x;
    const auto top = static_cast<int32_t>(size.y / 2 - 45);
    // Rows step down from the top line as the status tab's do, so the first
    // one stands 70 px under the window's top edge, clear of the tab strip.
    double y = center.y + top;
    auto row = [&](const std::string& label, const std::string& value) {
        // Lowered before drawing, and captured by reference, so each call takes the next line. For
        // a height of 300, top is 105 and "Id" lands 80 px above the centre.
        y -= 25;
        ConditionRows::drawInfoEntry(label, value, {center.x, y}, width, ConditionRows::LABEL_GREY,
                                     ConditionRows::VALUE_WHITE);
    };
    row("Id", std::to_string(creature->getId()));
    const HexCoord pos = creature->getPos();
    row("Pos", positionText(pos.q, pos.r, pos.z));
    for (const auto& [label, value] : answerRows()) row(label, value);
}
