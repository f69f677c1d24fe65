// A short-lived drawable thing in the world (an animated sprite, a flying
// sprite, a standing or a rising text). Each effect knows the cell it is
// anchored to, draws itself and finishes by itself: on construction it books
// a one-shot tick callback at (now + duration) that marks it finished, so an
// effect of duration 0 is finished when its constructor returns. A game tick
// that passes the end tick without announcing it (a client catching up with
// its server) finishes it too. The visual
// effect manager owns the effects (shared ownership), files them by anchor
// cell, updates them every tick and drops the finished ones. Effects exist
// only where a window shows the world and never change the world.
//
// Threads: main thread only.
#pragma once

#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>
#include <optional>

class EventSubscription;
class HexEvent;
class VisualEffectPainter;

class HexVisualEffect {
public:
    // A negative duration would book a tick already gone, and the effect would
    // never finish: it counts as 0.
    explicit HexVisualEffect(int32_t duration);
    HexVisualEffect(const HexVisualEffect&) = delete;
    HexVisualEffect& operator=(const HexVisualEffect&) = delete;
    virtual ~HexVisualEffect();

    // Draws the effect unless it lies at or above the cut of the view
    // (drawHeight is the height limit of the current view).
    virtual void draw(VisualEffectPainter& painter, int32_t drawHeight) = 0;
    // The new anchor cell when the effect has moved into another cell since
    // the last call; nothing otherwise.
    virtual std::optional<HexCoord> update();
    virtual bool isFinished() const;

    void setAnchorCoord(const HexCoord& cell) { anchor = cell; }
    HexCoord getAnchorCoord() const { return anchor; }
    // The end callback: marks the effect finished.
    void processTickEvent(HexEvent* event);

private:
    HexCoord anchor;                                    // (0, 0, 0) until filed
    uint32_t endTick;                                   // game tick at which the effect has run its time
    bool finished = false;                              // set by the end callback
    std::unique_ptr<EventSubscription> endSubscription; // the one-shot at the end tick; dropped with the effect
};
