// The "Status" tab of the creature information window: one creature's name,
// its eight condition bars (values as read, so a negative health shows its
// number), its level, attack range, attack damage and defence, one labelled
// row under the other. No hover and no tooltips; it shows any creature, not
// only the controlled one, and reads everything from the world at every draw.
//
// The tab is a window part that the information window owns and hands its
// whole area: the window calls setBorders with its own four edges whenever it
// moves, draw when this tab is the one on show, and hasSelection to learn
// whether the pointer is on a control of the tab (never, here).
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/items/DebugCreatureInfoTab.h"

#include <cstdint>
#include <string>

class HexWorld;

class DebugCreatureStatusTab : public DebugCreatureInfoTab {
public:
    DebugCreatureStatusTab(const std::string& name, HexWorld* world, uint64_t creatureId);
    ~DebugCreatureStatusTab() override;

    void draw() override;

    // The y of row k (1 for the name) in a tab centred at centreY and height high.
    static double rowY(double centreY, double height, int row);

};
