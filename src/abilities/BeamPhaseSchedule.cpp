/*
 * Turns a list of tile offsets into timed warning and strike calls. Tiles are placed around the
 * anchor and filtered by line of sight, and the survivors go through scheduleKept to schedule,
 * which makes two tick subscriptions per cell. Their handles gather in one list whose clearing
 * cancels whatever has not run. Scheduling only appends to that list, so a new use must call
 * cancel first to replace the old one.
 */
#include "abilities/BeamPhaseSchedule.h"

#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

#include <set>

BeamPhaseSchedule::BeamPhaseSchedule() = default;

BeamPhaseSchedule::~BeamPhaseSchedule() = default;

// Destroying the handles is what unsubscribes the phases.
void BeamPhaseSchedule::cancel() { pending.clear(); }

void BeamPhaseSchedule::schedule(uint32_t firstTick, int32_t gap, Phase warning, Phase strike,
                                 const std::string& label) {
    // With firstTick 100 and gap 30 the warning runs at tick 100 and the strike at 130.
    const uint32_t secondTick = firstTick + static_cast<uint32_t>(gap);
    // A phase due now has already run by the time its handle is stored, so the list also holds
    // handles of finished phases.
    pending.push_back(EventHandler::subscribeToTickEvent(
        firstTick, [warning = std::move(warning)](HexEvent*) { warning(); }, label));
    pending.push_back(EventHandler::subscribeToTickEvent(
        secondTick, [strike = std::move(strike)](HexEvent*) { strike(); }, label));
}

void BeamPhaseSchedule::scheduleBeam(HexTerrain* terrain, const HexCoord& anchor, int32_t facing,
                                     const std::vector<BeamTileDef>& tiles, SightExemptions exemptions,
                                     uint32_t baseTick, int32_t gap, const CellPhase& warning, const CellPhase& strike,
                                     const std::string& label) {
    const HexCoord up(0, 0, 1);
    // Every cell is tested before any is scheduled: a phase due now runs at once.
    std::vector<std::pair<HexCoord, int32_t>> kept; // cell, delay
    for (const BeamTileDef& tile : tiles) {
        const HexCoord cell = placeBeamTile(anchor, facing, tile.offset);
        // Exempted spaces are handed to the sight test as cells to ignore. Each tile needs a fresh
        // set, since it is moved away and its second entry depends on the cell.
        std::set<HexCoord> ignore;
        if (exemptions.anchor)
            ignore.insert(anchor + up);
        if (exemptions.cell)
            ignore.insert(cell + up);
        if (HexTerrainReachabilityCalculator::isReachable(anchor + up, cell + up, terrain, std::move(ignore))) {
            kept.emplace_back(cell, tile.delay);
        }
    }
    scheduleKept(kept, baseTick, gap, warning, strike, label);
}

void BeamPhaseSchedule::scheduleRaise(HexTerrain* terrain, const HexCoord& anchor, int32_t facing,
                                      const std::vector<RaiseTileDef>& tiles, RaiseSightEnd sightEnd,
                                      uint32_t baseTick, int32_t gap, const CellPhase& warning,
                                      const CellPhase& strike, const std::string& label) {
    const HexCoord up(0, 0, 1);
    // With no warning effect a raise due now happens at once, and its tile
    // could hide the cells behind it: every cell is tested first.
    std::vector<std::pair<HexCoord, int32_t>> kept; // cell, delay
    for (const RaiseTileDef& tile : tiles) {
        const HexCoord cell = placeRaiseTile(anchor, facing, tile.offset);
        // Ending the line in the cell itself means the test runs to the place where the plant will
        // stand, not to the space over it.
        const HexCoord end = sightEnd == RaiseSightEnd::ABOVE_CELL ? cell + up : cell;
        if (HexTerrainReachabilityCalculator::isReachable(anchor + up, end, terrain, {})) {
            kept.emplace_back(cell, tile.delay);
        }
    }
    scheduleKept(kept, baseTick, gap, warning, strike, label);
}

void BeamPhaseSchedule::scheduleKept(const std::vector<std::pair<HexCoord, int32_t>>& kept, uint32_t baseTick,
                                     int32_t gap, const CellPhase& warning, const CellPhase& strike,
                                     const std::string& label) {
    for (const auto& [cell, delay] : kept) {
        // The callbacks and the cell are copied into each phase, because phases may run long after
        // the caller's arguments and the kept list are gone. With baseTick 200, gap 10 and delays
        // 0 and 5, warnings fall on 200 and 205, strikes on 210 and 215.
        schedule(
            baseTick + static_cast<uint32_t>(delay), gap, [warning, cell = cell] { warning(cell); },
            [strike, cell = cell] { strike(cell); }, label);
    }
}

HexCoord BeamPhaseSchedule::getCastingCell(const HexCreature& user) {
    // Move state 1 marks a step under way, when getPos() does not yet give the cell being entered.
    return user.getProperty(HexCreature::MOVE_STATE, HexCreature::EFFECTIVE_PROPERTIES) == 1 ? user.getTargetPos()
                                                                                             : user.getPos();
}

uint32_t BeamPhaseSchedule::launchProjectile(const HexAbility& ability, uint64_t projectileEffect, const HexCoord& from,
                                             const HexCoord& to) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    // A flight time of 12 ticks launched at tick 500 arrives at 512. The event carries both ticks,
    // and the caller gets the same arrival tick, so what it schedules from it lines up with the
    // projectile.
    const uint32_t arrival = now + static_cast<uint32_t>(ability.getProjectileFlightTime(projectileEffect, from, to));
    EventHandler::addEvent(HexEvent::makeVisualEffectProjectileEvent(from, to, now, arrival, projectileEffect));
    return arrival;
}
