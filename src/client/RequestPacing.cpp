/*
 * Keeps one record per id, and shouldAsk both decides and books a request, so a caller that gets
 * true is expected to send it. An answer restarts the wait, while a gap forgets the requests still
 * open so that their next miss asks at once.
 */
#include "client/RequestPacing.h"

#include <algorithm>

RequestPacing::RequestPacing(uint32_t firstWait, uint32_t longestWait, uint32_t waitAfterAnswer)
    : firstWait(firstWait), longestWait(std::max(firstWait, longestWait)), waitAfterAnswer(waitAfterAnswer) {}

bool RequestPacing::shouldAsk(uint64_t id, uint32_t now) {
    const auto found = requests.find(id);
    if (found == requests.end()) {
        requests.emplace(id, Request{now, firstWait, false});
        return true;
    }
    Request& request = found->second;
    // The unsigned difference stays right when the tick wraps: since 4294967290 and now 10 give 16
    // ticks.
    if (static_cast<uint32_t>(now - request.since) < request.wait) {
        return false;
    }
    request.since = now;
    // Comparing with half the cap keeps the doubling from overflowing: under a cap of 100, a wait
    // of 30 becomes 60 and then 100.
    request.wait = request.wait > longestWait / 2 ? longestWait : request.wait * 2;
    request.answered = false;
    return true;
}

void RequestPacing::answered(uint64_t id, uint32_t now) {
    const auto found = requests.find(id);
    if (found == requests.end()) {
        return; // sent unasked: nothing to pace
    }
    found->second.since = now;
    found->second.wait = std::max(found->second.wait, waitAfterAnswer);
    found->second.answered = true;
}

void RequestPacing::gapSeen() {
    for (auto it = requests.begin(); it != requests.end();) {
        it = it->second.answered ? std::next(it) : requests.erase(it);
    }
}

std::size_t RequestPacing::unansweredCount() const {
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [](const auto& entry) { return !entry.second.answered; }));
}
