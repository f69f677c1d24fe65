// The phases a beam or raise ability has scheduled for the cells of its
// latest use. Every cell gets two one-shot tick subscriptions: the warning
// phase at its own tick and the strike (or raise) phase a warning effect's
// duration later. A new use cancels what is left of the previous one, and the
// schedule cancels everything when its ability is destroyed, so no phase ever
// runs for a replaced use or a destroyed ability. A phase whose tick is the
// current tick runs at once, inside the call that schedules it.
//
// Main thread only.
#pragma once

#include "abilities/BeamTileDef.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EventSubscription;
class HexAbility;
class HexCreature;
class HexTerrain;

class BeamPhaseSchedule {
public:
    using Phase = std::function<void()>;

    BeamPhaseSchedule();
    ~BeamPhaseSchedule();
    BeamPhaseSchedule(const BeamPhaseSchedule&) = delete;
    BeamPhaseSchedule& operator=(const BeamPhaseSchedule&) = delete;

    // Unsubscribes every phase that has not run yet and forgets them all.
    void cancel();
    // The warning phase at firstTick, then the second phase `gap` ticks later.
    void schedule(uint32_t firstTick, int32_t gap, Phase warning, Phase strike, const std::string& label);
    // Which ends of a beam cell's line of sight may be blocked: the line
    // runs from one above the anchor to one above the cell.
    struct SightExemptions {
        bool anchor = false; // the space above the anchor
        bool cell = false;   // the space above the cell
    };
    using CellPhase = std::function<void(const HexCoord&)>;
    // Places every beam tile around the anchor for the facing, keeps those
    // with a clear line at this moment, and schedules both phases of each
    // kept cell from baseTick + its delay, in list order.
    void scheduleBeam(HexTerrain* terrain, const HexCoord& anchor, int32_t facing,
                      const std::vector<BeamTileDef>& tiles, SightExemptions exemptions, uint32_t baseTick,
                      int32_t gap, const CellPhase& warning, const CellPhase& strike, const std::string& label);
    // Where a raise cell's line of sight ends: the space above the cell (the
    // raised tile's top) or the cell itself (a plant grows in it).
    enum class RaiseSightEnd { ABOVE_CELL, CELL };
    // Places every raise tile around the anchor for the facing, keeps those
    // whose line from one above the anchor is clear at this moment, and
    // schedules both phases of each kept cell from baseTick + its delay, in
    // list order. Like a beam, no cell is raised before every cell is tested.
    void scheduleRaise(HexTerrain* terrain, const HexCoord& anchor, int32_t facing,
                       const std::vector<RaiseTileDef>& tiles, RaiseSightEnd sightEnd, uint32_t baseTick,
                       int32_t gap, const CellPhase& warning, const CellPhase& strike, const std::string& label);
    // Handles held, run or not (two per scheduled cell).
    std::size_t size() const { return pending.size(); }

    // The cell a beam cast around its user starts from: the cell the user is
    // stepping into while a step is under way, else its position.
    static HexCoord getCastingCell(const HexCreature& user);
    // Posts the projectile of a throw (also for effect 0) from `from` to `to`
    // and returns its arrival tick: now plus the travel time of the effect.
    static uint32_t launchProjectile(const HexAbility& ability, uint64_t projectileEffect, const HexCoord& from,
                                     const HexCoord& to);

private:
    // Schedules both phases of every kept cell (cell, delay), in order.
    void scheduleKept(const std::vector<std::pair<HexCoord, int32_t>>& kept, uint32_t baseTick, int32_t gap,
                      const CellPhase& warning, const CellPhase& strike, const std::string& label);

    std::vector<std::unique_ptr<EventSubscription>> pending; // in scheduling order
};
