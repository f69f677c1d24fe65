/*
 * Keeps, per track id, the event subscriptions that carry one attack to its outcome. followTrack
 * fills a map entry with handles filtered on the id, attach and endWhenRemoved add more to it, and
 * erasing the entry ends them together. The outcome events go through finish, which runs the
 * caller's callback before the erase.
 */
#include "abilities/AbilityAttackTracker.h"

#include "HexIdMaker.h"
#include "combat/HexCombatHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"

#include <utility>

AbilityAttackTracker::AbilityAttackTracker() = default;

AbilityAttackTracker::~AbilityAttackTracker() = default;

uint64_t AbilityAttackTracker::newTrackId() {
    return HexIdMaker::getInstance()->getUniqueId(HexCombatHandler::TRACK_ID_CLASS);
}

uint64_t AbilityAttackTracker::follow(Callbacks callbacks, const std::string& label) {
    const uint64_t trackId = newTrackId();
    followTrack(trackId, std::move(callbacks), label);
    return trackId;
}

// The map lookup creates the entry, so a track counts as followed from here on. Following the same
// id again adds handles to the existing entry instead of replacing them.
void AbilityAttackTracker::followTrack(uint64_t trackId, Callbacks callbacks, const std::string& label) {
    std::vector<std::unique_ptr<EventSubscription>>& handles = tracks[trackId];
    const auto on = [&](HexEvent::EventType type, std::function<void(HexEvent*)> function) {
        handles.push_back(
            EventHandler::subscribeToFilteredEvent<uint64_t>(type, HexEvent::TRACK_ID, trackId, std::move(function), label));
    };
    if (callbacks.onStart) {
        on(HexEvent::ATTACK_START_EVENT, [start = callbacks.onStart](HexEvent* event) { start(event); });
    }
    // The three outcomes are subscribed even when their callbacks are empty, because finish must
    // still erase the track.
    on(HexEvent::DEFENSE_EVENT, [this, trackId, callback = callbacks.onDefense](HexEvent* event) {
        finish(trackId, callback, event);
    });
    on(HexEvent::DAMAGE_EVENT, [this, trackId, callback = callbacks.onDamage](HexEvent* event) {
        finish(trackId, callback, event);
    });
    on(HexEvent::ATTACK_UNREACHABLE_EVENT, [this, trackId, callback = callbacks.onUnreachable](HexEvent* event) {
        finish(trackId, callback, event);
    });
}

// The handle is taken by value, so for an unknown id it is destroyed on return, and find, unlike
// operator[], creates no entry.
void AbilityAttackTracker::attach(uint64_t trackId, std::unique_ptr<EventSubscription> handle) {
    if (auto found = tracks.find(trackId); found != tracks.end()) {
        found->second.push_back(std::move(handle));
    }
}

void AbilityAttackTracker::endWhenRemoved(uint64_t trackId, uint64_t creatureId, const std::string& label) {
    if (tracks.count(trackId) == 0) {
        return;
    }
    attach(trackId, EventHandler::subscribeToFilteredEvent<uint64_t>(
                        HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID, creatureId,
                        [this, trackId](HexEvent*) { tracks.erase(trackId); }, label));
}

void AbilityAttackTracker::drop(uint64_t trackId) { tracks.erase(trackId); }

// During the callback the track still counts as followed. The id is passed by value, so it stays
// valid for the erase even if the callback dropped the track, and erasing an absent id does
// nothing.
void AbilityAttackTracker::finish(uint64_t trackId, const Callback& callback, HexEvent* event) {
    // The callback may drop or follow tracks itself; a copy keeps it alive
    // while this track's handles go.
    Callback run = callback;
    if (run) run(event);
    // A handle dropped inside its own dispatch is removed once the dispatch is over.
    tracks.erase(trackId);
}
