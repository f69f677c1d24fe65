// The heads-up layout of a running game: which windows the interface manager
// holds, in which order (index 0 in front) and where each one stands, for a
// screen of W x H interface pixels. Windows are made through
// DebugHudWindowKinds; a kind without a maker is left out and the rows after
// it keep their own places, except in the right-hand column, which stacks
// the windows it has.
//
//  0 information messages   point (W/2, H/2)
//  1 action menu            point (W/2, H/2)
//  2 frame rate             x W-205..W-5, y 5..30
//  3 window selector        default size, centre (W-105, H-5-sy/2)
//  4 ability bar            x W/2-400..W/2+400, y H-100..H-10
//  5 status                 right column, under the selector
//  6 inventory              right column
//  7 battle list            right column
//  8 experience             right column
//
// The right column stacks its windows downward, 10 px apart, from 10 px under
// the selector, or from 10 px under the ability bar where the two meet (a
// screen narrower than 1210 px). A window that would reach within 5 px of the
// bottom edge starts a further column 10 px to the left, so that every
// window opens whole on the screen: at 1200 x 675 status and inventory stand
// at x 995..1195, battle list and experience at x 785..985. A screen too
// small for another column right of the left-hand windows gets the window
// where a window opened during play would go (DebugInterface::findNewMenuPosition).
//
//  9 training               x 5..205, y 10..210
// 10 minimap                x 5..205, y H-205..H-5
// 11 container handler      point
// 12 creature info handler  point
// 13 craft handler          point
// 14 book handler           point
// 15 ruler handler          point
// 16 rename handler         point
// 17 console                x 300..1300, y 10..160, its right end kept left of
//                           the right column (W-215) so it stays on screen
//
// Main thread only.
#pragma once

#include "graphics/drawing/HexDraw.h"

#include <cstdint>
#include <utility>

class DebugInterface;

class DebugHudLayout {
public:
    DebugHudLayout() = delete;

    // The console's x range on a screen W pixels wide: 300..1300, ended left
    // of the right-hand column; a screen too narrow for that gets a band
    // from a quarter of its width to 5 pixels inside its right edge.
    static std::pair<int32_t, int32_t> consoleRange(int32_t screenWidth);

    // Appends the heads-up windows to the interface's (emptied) list; nothing
    // without a world. A kind the interface kept across a resize
    // (DebugInterface::takeKeptWindow) is that window, placed anew; a kind it
    // did not keep stays closed at a resize (DebugInterface::isLayingOutAgain).
    static void buildHeadsUpWindows(DebugInterface& interface);
};
