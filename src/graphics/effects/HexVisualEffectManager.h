// The running visual effects of the world a window shows, filed by the cell
// each is anchored to. It makes effects from the effect definitions, stacks
// rising texts of one cell so that they do not overlap, advances and
// re-files the effects on every tick and drops them once they have run their
// time. It also turns attacks, defences, damage, experience, chat and
// triggered effects of the game into effects (GameEventEffects). The renderer asks it for the effects of each cell it draws and for
// the cells that hold any; the draw list casts its rays through those cells.
//
// Invariants after construction, after every addEffect and after every tick
// pass: each effect stands in exactly one list, the list of the cell its own
// anchor names, and no cell has an empty list.
//
// One exists per world that has graphics; it never changes the world and
// posts no events. Threads: main thread only (tick handlers and the frame).
#pragma once

#include "geometry/HexCoord.h"
#include "graphics/HexVisualEffectLibrary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EventSubscription;
class GameEventEffects;
class HexEvent;
class HexVisualEffect;
class HexWorld;

class HexVisualEffectManager {
public:
    using EffectList = std::vector<std::shared_ptr<HexVisualEffect>>; // in the order added; drawn in that order
    using EffectMap = std::map<HexCoord, EffectList>;
    using CellFactory = std::function<std::shared_ptr<HexVisualEffect>(HexCoord)>;
    using TravelFactory = std::function<std::shared_ptr<HexVisualEffect>(HexCoord, HexCoord)>;

    // Texts are stacked this many font heights apart: one single-precision
    // step below 1.75, so that two texts exactly 1.75 heights apart count as
    // apart.
    static constexpr float STACKING_FACTOR = 1.7499999f;

    explicit HexVisualEffectManager(HexWorld* world);
    HexVisualEffectManager(const HexVisualEffectManager&) = delete;
    HexVisualEffectManager& operator=(const HexVisualEffectManager&) = delete;
    // Unsubscribes before any effect is released.
    virtual ~HexVisualEffectManager();

    // A copy of the cell's list (empty when it has none); adds no cell.
    EffectList getEffects(const HexCoord& cell) const;
    const EffectMap& getAllEffects() const { return effects; }

    // A new effect from a definition at a cell, not yet filed: on the
    // creature when creatureId is not 0 (following it for a CREATURE image
    // animation), else at the cell. Throws "unknown visual effect type" for a
    // type that is none of the three.
    std::shared_ptr<HexVisualEffect> makeEffect(const HexVisualEffectLibrary::EffectProperties& definition,
                                                const HexCoord& cell, uint64_t creatureId,
                                                const std::optional<std::string>& text) const;
    // Plays a library effect at a cell; an effect id of 0 plays nothing.
    void startEffect(uint64_t effectId, const HexCoord& cell, uint64_t creatureId,
                     const std::optional<std::string>& text);
    // Makes an effect with the factory, anchors it at the cell, stacks it
    // among the rising texts there and files it.
    void addEffect(const CellFactory& factory, const HexCoord& cell);
    // Makes an effect travelling from one cell towards another and files it
    // under the first; no stacking.
    void addEffect(const TravelFactory& factory, const HexCoord& from, const HexCoord& to);
    // Raises the rising texts of the cell so that each stands at least one
    // stacking gap above the new text and the text below it.
    void pushOverlappingSlidingText(const HexVisualEffect* effect, const HexCoord& cell);

    // The per-tick pass: update every effect once, re-file the moved ones,
    // drop the finished ones and the cells left empty.
    void processTickEvent(HexEvent* event);

    // The height of one line of world text, measured by the text drawer;
    // the stacking gap is STACKING_FACTOR times it.
    void setTextLineHeight(float height) { textLineHeight = height; }
    float getStackingGap() const { return STACKING_FACTOR * textLineHeight; }

    // The handlers of the seven game events that make effects.
    GameEventEffects& getEventEffects() { return *eventEffects; }

private:
    HexWorld* world;                                             // not owned
    EffectMap effects;                                           // anchor cell -> its effects
    // Until the renderer measures its font: about the height of a line of
    // the world text at its usual size.
    float textLineHeight = 0.15f;
    std::unique_ptr<GameEventEffects> eventEffects;              // the game-event handlers
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // owned bus subscriptions
};
