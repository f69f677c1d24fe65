// Follows the attacks an ability launches through the combat handler, for the
// kinds that act on the outcome of their own hits. Each attack gets a track
// id from the attack id class of the id maker, the class the combat handler
// numbers weapon attacks from, so ability and weapon tracks never collide;
// the ability posts CUSTOM_ATTACK_REQUEST_EVENT with it, and the tracker
// subscribes to ATTACK_START_EVENT, DEFENSE_EVENT, DAMAGE_EVENT and
// ATTACK_UNREACHABLE_EVENT filtered on that TRACK_ID. The subscriptions of a
// track end when its outcome (defence, damage or unreachable) arrives, when
// the track is dropped, or with the tracker (and so with its ability).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;

class AbilityAttackTracker {
public:
    using Callback = std::function<void(HexEvent*)>;
    // What to do on each event of one attack; an empty callback ignores it.
    struct Callbacks {
        Callback onStart;
        Callback onDefense;
        Callback onDamage;
        Callback onUnreachable;
    };

    AbilityAttackTracker();
    ~AbilityAttackTracker();
    AbilityAttackTracker(const AbilityAttackTracker&) = delete;
    AbilityAttackTracker& operator=(const AbilityAttackTracker&) = delete;

    // A fresh track id from the attack id class.
    static uint64_t newTrackId();
    // Draws a track id, subscribes to the attack's events under the label
    // (the subscribing source file and line) and returns the id.
    uint64_t follow(Callbacks callbacks, const std::string& label);
    // Follows an attack numbered elsewhere (a weapon attack, another
    // ability's) from its start on: without onStart no start is heard.
    void followTrack(uint64_t trackId, Callbacks callbacks, const std::string& label);
    // A further subscription that serves the track (a timer of its flight)
    // and ends with it; dropped at once for a track not followed.
    void attach(uint64_t trackId, std::unique_ptr<EventSubscription> handle);
    // The track also ends, silently, when the creature leaves the world: the
    // combat handler reports no outcome for a target it no longer holds, and
    // the track would otherwise wait for the ability's end.
    void endWhenRemoved(uint64_t trackId, uint64_t creatureId, const std::string& label);
    // Ends the subscriptions of one track; nothing for a track not followed.
    void drop(uint64_t trackId);
    bool isFollowing(uint64_t trackId) const { return tracks.count(trackId) != 0; }
    std::size_t size() const { return tracks.size(); }

private:
    // Runs the outcome's callback, then ends the track.
    void finish(uint64_t trackId, const Callback& callback, HexEvent* event);

    std::map<uint64_t, std::vector<std::unique_ptr<EventSubscription>>> tracks; // track id -> its subscriptions
};
