// Keeps the ruler window for the controlled creature: the creature's ruler
// ability posts OPEN_RULER_EVENT, which opens the window when none is open and
// closes it otherwise. The levels of the last closed window are kept for the
// next opening (3 at first). The handler sits in the interface manager's list
// for good and stands for its one window there (focus and drawing); a window
// closed with its close button is destroyed at the handler's next draw.
//
// Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <memory>
#include <vector>

class DebugInterface;
class DebugRulerMenu;
class EventSubscription;
class HexEvent;

class DebugRulerMenuHandler : public DebugInterfaceMenuI {
public:
    static constexpr int32_t INITIAL_LEVELS = 3;

    DebugRulerMenuHandler(HexWorld* world, DebugInterface* interface, uint64_t creatureId);
    ~DebugRulerMenuHandler() override;

    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override;
    void removeFocus() override;

    // Destroys the open window, keeping its levels.
    void closeMenu();
    DebugRulerMenu* getRuler() const { return ruler.get(); }
    int32_t getRememberedLevels() const { return rememberedLevels; }
    uint64_t getCreatureId() const { return creatureId; }

    void processCreatureControlEvent(HexEvent* event);
    void processOpenRulerEvent(HexEvent* event);

private:
    void subscribeToCreatureEvents();

    DebugInterface* interface;
    uint64_t creatureId;   // the controlled creature; 0 none
    int32_t rememberedLevels = INITIAL_LEVELS;
    std::vector<std::unique_ptr<EventSubscription>> creatureSubscriptions;
    std::vector<std::unique_ptr<EventSubscription>> controlSubscriptions;
    std::unique_ptr<DebugRulerMenu> ruler; // the open window, if any
};
