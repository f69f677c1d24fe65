// When a client asks its server again for a thing it lacks (a creature, an
// item, a container, an ability, a string, a dice bonus, a custom graphic).
// A look-up of a missing thing reports a miss every time it runs, frame after
// frame; each miss must not become a request. A thing is asked for once and
// again only for a reason: no answer came within the wait, which doubles with
// each request up to a cap; a gap in the server's numbering may have lost the
// request or its answer; or the thing arrived and is missed anew once the
// wait after its answer has passed (a client that drops what it was sent, or
// cannot keep it, asks at a slowing pace rather than at every answer).
//
// Times are steady ticks: the game tick follows the server's and may jump or
// stand still. Main thread only (the client connection's callbacks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class RequestPacing {
public:
    // firstWait: steady ticks before a request may be repeated; longestWait:
    // the cap of the doubling waits; waitAfterAnswer: the least wait before a
    // thing that was answered is asked for again.
    RequestPacing(uint32_t firstWait, uint32_t longestWait, uint32_t waitAfterAnswer);

    // Whether a miss of the id at the steady tick is to be asked for; when it
    // is, the request is noted.
    bool shouldAsk(uint64_t id, uint32_t now);
    // The thing arrived at the steady tick.
    void answered(uint64_t id, uint32_t now);
    // Packets were lost: every request still unanswered may be repeated at
    // its next miss.
    void gapSeen();
    // Things asked for whose answer has not come.
    std::size_t unansweredCount() const;

private:
    struct Request {
        uint32_t since;    // steady tick of the last request or answer
        uint32_t wait;     // steady ticks from then before another request
        bool answered;     // the thing arrived since the last request
    };
    uint32_t firstWait;
    uint32_t longestWait;
    uint32_t waitAfterAnswer;
    std::unordered_map<uint64_t, Request> requests; // id to the pace of its requests
};
