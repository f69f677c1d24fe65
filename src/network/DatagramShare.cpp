/*
 * Datagram bytes sit in reusable slots and each sender's queue holds slot indices, so queueing,
 * displacing and serving move an index and not the bytes. add picks the queue, makes room through
 * findDisplaced and dropNewest if it must, then copies the datagram into a slot. serve hands out
 * queue fronts and afterwards erases the queues it emptied. slotsInUse and strangerSlots must
 * change with each push and pop, because the limits and the split of the budget are computed from
 * them.
 */
#include "network/DatagramShare.h"

#include <algorithm>
#include <cstring>

// Port 0 stands for all ports of a stranger's address, so ports 5000 and 6000 of one host share a
// queue; the slot still keeps the real port for the reply.
DatagramShare::Sender DatagramShare::queueKey(const Sender& sender) {
    if (!sender.stranger) {
        return sender;
    }
    return Sender{true, NetworkEndpoint{sender.endpoint.address, 0}};
}

DatagramShare::Queues::iterator DatagramShare::findDisplaced(const Sender& key, std::size_t ownLength) {
    // false sorts before true and the default endpoint is the smallest, so this splits the map:
    // connections before it, strangers from it on.
    const auto firstStranger = queues.lower_bound(Sender{true, {}});
    auto longest = [&](Queues::iterator from, Queues::iterator to, std::size_t shorterBound) {
        auto found = queues.end();
        std::size_t length = shorterBound;
        for (auto it = from; it != to; ++it) {
            // The strict comparison lets the first of equally long queues win, and leaves end()
            // when none exceeds the bound.
            if (it->second.size() > length) {
                length = it->second.size();
                found = it;
            }
        }
        return found;
    };
    if (key.stranger) {
        // Only a queue still longer than this one once its datagram is in:
        // among equals, the place stays with the datagram that had it.
        return longest(firstStranger, queues.end(), ownLength + 1);
    }
    if (strangerSlots > 0) {
        return longest(firstStranger, queues.end(), 0);
    }
    // The sender's own queue is never found here, since it is not longer than itself.
    return longest(queues.begin(), firstStranger, ownLength);
}

void DatagramShare::dropNewest(Queues::iterator queue) {
    freeSlots.push_back(queue->second.back());
    queue->second.pop_back();
    --slotsInUse;
    if (queue->first.stranger) {
        --strangerSlots;
    }
    // Erasing from a map leaves references to other entries valid, so add can go on using its own
    // queue.
    if (queue->second.empty()) {
        queues.erase(queue);
    }
}

bool DatagramShare::add(const Sender& sender, std::span<const uint8_t> datagram) {
    const Sender key = queueKey(sender);
    const auto own = queues.try_emplace(key).first;
    std::deque<uint32_t>& queue = own->second;
    const std::size_t limit = key.stranger ? MAX_WAITING_PER_ADDRESS : MAX_WAITING_PER_SENDER;
    const bool full = slotsInUse >= MAX_WAITING || (key.stranger && strangerSlots >= MAX_WAITING_STRANGERS);
    auto displacedQueue = queues.end();
    if (queue.size() < limit && full) {
        displacedQueue = findDisplaced(key, queue.size());
    }
    if (queue.size() >= limit || (full && displacedQueue == queues.end())) {
        // try_emplace may have just made this queue; a refused datagram must not leave it behind
        // empty.
        if (queue.empty()) {
            queues.erase(own);
        }
        return false;
    }
    // Displacing comes before a slot is chosen, so the freed slot is reused at once and slots does
    // not grow past MAX_WAITING.
    if (displacedQueue != queues.end()) {
        dropNewest(displacedQueue);
        ++displaced;
    }
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& slot = slots[index];
    slot.from = sender.endpoint;
    slot.length = std::min(datagram.size(), DATAGRAM_SIZE);
    std::memcpy(slot.bytes.data(), datagram.data(), slot.length);
    queue.push_back(index);
    ++slotsInUse;
    if (key.stranger) {
        ++strangerSlots;
    }
    return true;
}

bool DatagramShare::serveOne(std::deque<uint32_t>& queue, bool stranger, const Handler& handle) {
    if (queue.empty()) {
        return false;
    }
    const uint32_t index = queue.front();
    queue.pop_front();
    handle(slots[index].from, std::span<const uint8_t>(slots[index].bytes.data(), slots[index].length));
    // The slot is released only after the handler returns, because the span it was given points
    // into it.
    freeSlots.push_back(index);
    --slotsInUse;
    if (stranger) {
        --strangerSlots;
    }
    return true;
}

void DatagramShare::serveConnections(std::size_t limit, std::size_t& served, const Handler& handle) {
    const auto firstStranger = queues.lower_bound(Sender{true, {}});
    // A round that serves nothing ends the loop. With a limit of 5, A holding 4 and B holding 1,
    // the order is A, B, A, A, A.
    bool servedInRound = true;
    while (served < limit && servedInRound) {
        servedInRound = false;
        for (auto it = queues.begin(); it != firstStranger && served < limit; ++it) {
            if (serveOne(it->second, false, handle)) {
                ++served;
                servedInRound = true;
            }
        }
    }
}

void DatagramShare::serveStrangers(std::size_t limit, std::size_t& served, const Handler& handle) {
    const auto firstStranger = queues.lower_bound(Sender{true, {}});
    bool servedInRound = true;
    while (served < limit && servedInRound) {
        servedInRound = false;
        // From the one after the last served, wrapping around.
        const auto resume = queues.upper_bound(Sender{true, lastStranger});
        for (int part = 0; part < 2; ++part) {
            auto it = part == 0 ? resume : firstStranger;
            const auto end = part == 0 ? queues.end() : resume;
            for (; it != end && served < limit; ++it) {
                if (serveOne(it->second, true, handle)) {
                    ++served;
                    servedInRound = true;
                    lastStranger = it->first.endpoint;
                }
            }
        }
    }
}

std::size_t DatagramShare::serve(std::size_t budget, const Handler& handle) {
    // Strangers cannot have fewer waiting by the time their turn comes: the
    // handler adds nothing to the room.
    const std::size_t kept = std::min({STRANGERS_SHARE, strangerSlots, budget});
    std::size_t served = 0;
    serveConnections(budget - kept, served, handle);
    // The limit is the whole budget, so strangers also take what the connections left unused.
    serveStrangers(budget, served, handle);
    std::erase_if(queues, [](const auto& entry) { return entry.second.empty(); });
    return served;
}
