// One tab of the creature information window: a named view of one creature
// drawn into the window's whole area. The window sets every tab's area with
// its own and draws only the selected tab; a tab reports a press on its own
// controls through hasSelection so that the window is not dragged. The
// status and debug tabs derive from it too; this base draws nothing.
//
// Main thread only.
#pragma once

#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <string>

class HexWorld;

class DebugCreatureInfoTab : public DebugInterfaceMenuI {
public:
    DebugCreatureInfoTab(std::string name, HexWorld* world, uint64_t creatureId);
    ~DebugCreatureInfoTab() override = default;

    void draw() override {}
    virtual bool hasSelection() const { return false; }

    std::string getName() const { return name; }
    uint64_t getCreatureId() const { return creatureId; }

protected:
    std::string name;    // the label of the tab's box
    uint64_t creatureId; // the creature shown
};
