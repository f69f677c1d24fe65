#include "server/RequestRecency.h"

#include "network/ReceivedNumbers.h"

bool RequestRecency::stateOf(const HexEvent& request, std::pair<uint32_t, uint64_t>& state) {
    HexEvent::EventType kind = request.getType();
    switch (kind) {
    case HexEvent::CREATURE_ROTATE_REQUEST_EVENT:
    case HexEvent::CREATURE_STOP_REQUEST_EVENT: kind = HexEvent::CREATURE_MOVE_REQUEST_EVENT; break;
    case HexEvent::CUSTOMIZE_CREATURE_EXTRA_GRAPHICS_REQUEST_EVENT:
        kind = HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT;
        break;
    case HexEvent::CREATURE_MOVE_REQUEST_EVENT:
    case HexEvent::CUSTOMIZE_CREATURE_GRAPHICS_REQUEST_EVENT:
    case HexEvent::TARGET_REQUEST_EVENT:
    case HexEvent::ACTIVE_WEAPON_REQUEST_EVENT:
    case HexEvent::RENAME_CREATURE_REQUEST_EVENT: break;
    default: return false;
    }
    // A rename names what it renames; every other kind sets a state of the creature it speaks for.
    const HexEvent::DataType subjectKey =
        kind == HexEvent::RENAME_CREATURE_REQUEST_EVENT ? HexEvent::TARGET_ID : HexEvent::CREATURE_ID;
    const uint64_t subject = request.hasField(subjectKey) ? request.getValue<uint64_t>(subjectKey) : 0;
    state = {static_cast<uint32_t>(kind), subject};
    return true;
}

bool RequestRecency::admitsLate(const HexEvent& request, uint32_t number) const {
    std::pair<uint32_t, uint64_t> state;
    if (!stateOf(request, state)) {
        return true;
    }
    const auto found = lastTaken.find(state);
    // Numbers compare by their 32-bit difference: the count may wrap.
    return found == lastTaken.end() || static_cast<int32_t>(number - found->second) > 0;
}

void RequestRecency::note(const HexEvent& request, uint32_t number) {
    std::pair<uint32_t, uint64_t> state;
    if (!stateOf(request, state)) {
        return;
    }
    const auto [at, added] = lastTaken.emplace(state, number);
    if (!added && static_cast<int32_t>(number - at->second) > 0) {
        at->second = number;
    }
    // A client names what subjects it likes: entries too old for any late
    // request to be weighed against (the connection passes those over as
    // stale) are let go, which leaves at most one entry a number in the window.
    if (lastTaken.size() > ReceivedNumbers::WINDOW) {
        const uint32_t oldest = number - ReceivedNumbers::WINDOW;
        std::erase_if(lastTaken,
                      [oldest](const auto& entry) { return static_cast<int32_t>(entry.second - oldest) < 0; });
    }
}
