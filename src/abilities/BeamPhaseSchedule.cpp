#include "abilities/BeamPhaseSchedule.h"

#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

BeamPhaseSchedule::BeamPhaseSchedule() = default;

BeamPhaseSchedule::~BeamPhaseSchedule() = default;

void BeamPhaseSchedule::cancel() { pending.clear(); }

void BeamPhaseSchedule::schedule(uint32_t firstTick, int32_t gap, Phase warning, Phase strike,
                                 const std::string &label) {
    const uint32_t secondTick = firstTick + static_cast<uint32_t>(gap);
    pending.push_back(EventHandler::subscribeToTickEvent(
        firstTick, [warning = std::move(warning)](HexEvent *) { warning(); }, label));
    pending.push_back(EventHandler::subscribeToTickEvent(
        secondTick, [strike = std::move(strike)](HexEvent *) { strike(); }, label));
}

uint32_t BeamPhaseSchedule::launchProjectile(const HexAbility &ability, uint64_t projectileEffect, const HexCoord &from,
                                             const HexCoord &to) {
    const uint32_t now = TickHandler::getInstance()->getTick();
    const uint32_t arrival = now + static_cast<uint32_t>(ability.getProjectileFlightTime(projectileEffect, from, to));
    EventHandler::addEvent(HexEvent::makeVisualEffectProjectileEvent(from, to, now, arrival, projectileEffect));
    return arrival;
}
