// The "Experience" window: the controlled creature's level, its experience
// with a bar that fills from the experience of the current level to that of
// the next, and its attack and defence rolls, each as the expected value and
// the dice formula wrapped to the window's width. It reads the creature at
// every frame and follows the controlled creature through
// CREATURE_CONTROL_EVENT.
//
// The interface layout builds it for the controlled creature (default size
// 200 × 200); the window selector opens and closes it (key X).
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/status/ConditionRows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexDiceRoll;
class HexEvent;
class HexWorld;

class DebugExperienceMenu : public DebugMovableMenu {
public:
    DebugExperienceMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugExperienceMenu() override;

    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    HexDraw::vec2d getDefaultSize() override { return {200, 200}; }
    void drawMenuContent() override;
    std::string getName() override { return "Experience"; }
    std::string getDescription() override { return "Shows your experience points and skills."; }

    void processCreatureControlEvent(HexEvent* event);

    // Progress within the current level, 0 to 1.
    static float progressFraction(int32_t level, int32_t experience);
    // The roll's terms (split at each "+" but a leading one) packed into lines
    // whose half measured width stays within limit; a lone wide term keeps a line.
    static std::vector<std::string> wrapFormula(const std::string& formula, float limit,
                                                const std::function<float(const std::string&)>& measure);

    uint64_t getCreatureId() const { return creatureId; }
    HexDraw::vec2d getExactCenter() const { return exactCenter; }
    HexDraw::vec2d getExactSize() const { return exactSize; }

private:
    void drawInfoEntry(const std::string& label, const std::string& value, HexDraw::vec2d position,
                       const ConditionRows::Color3& labelColor, const ConditionRows::Color3& valueColor);
    void drawOutlinedBar(HexDraw::vec2d centre, double width, double fraction, const ConditionRows::Color3& color);
    int drawStatEntry(const std::string& label, const HexDiceRoll& roll, HexDraw::vec2d position,
                      const ConditionRows::Color3& labelColor, const ConditionRows::Color3& valueColor);

    uint64_t creatureId; // the creature shown
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    // Exact centre and size of the area; the base keeps them rounded through float.
    HexDraw::vec2d exactCenter{0, 0};
    HexDraw::vec2d exactSize{0, 0};
};
