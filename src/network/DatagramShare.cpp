#include "network/DatagramShare.h"

#include <algorithm>
#include <cstring>

bool DatagramShare::add(const Sender& sender, std::span<const uint8_t> datagram) {
    std::deque<uint32_t>& queue = queues[sender];
    if (queue.size() >= MAX_WAITING_PER_SENDER || slotsInUse >= MAX_WAITING) {
        if (queue.empty()) {
            queues.erase(sender);
        }
        return false;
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
    slot.length = std::min(datagram.size(), DATAGRAM_SIZE);
    std::memcpy(slot.bytes.data(), datagram.data(), slot.length);
    queue.push_back(index);
    ++slotsInUse;
    return true;
}

bool DatagramShare::serveOne(const Sender& sender, std::deque<uint32_t>& queue, const Handler& handle) {
    if (queue.empty()) {
        return false;
    }
    const uint32_t index = queue.front();
    queue.pop_front();
    handle(sender.endpoint, std::span<const uint8_t>(slots[index].bytes.data(), slots[index].length));
    freeSlots.push_back(index);
    --slotsInUse;
    return true;
}

std::size_t DatagramShare::serve(std::size_t budget, const Handler& handle) {
    std::size_t served = 0;
    const auto firstStranger = queues.lower_bound(Sender{true, {}});
    bool servedInRound = true;
    while (served < budget && servedInRound) {
        servedInRound = false;
        for (auto it = queues.begin(); it != firstStranger && served < budget; ++it) {
            if (serveOne(it->first, it->second, handle)) {
                ++served;
                servedInRound = true;
            }
        }
        // Strangers from the one after the last served, wrapping around.
        const auto resume = queues.upper_bound(Sender{true, lastStranger});
        for (int part = 0; part < 2; ++part) {
            auto it = part == 0 ? resume : firstStranger;
            const auto end = part == 0 ? queues.end() : resume;
            for (; it != end && served < budget; ++it) {
                if (serveOne(it->first, it->second, handle)) {
                    ++served;
                    servedInRound = true;
                    lastStranger = it->first.endpoint;
                }
            }
        }
    }
    std::erase_if(queues, [](const auto& entry) { return entry.second.empty(); });
    return served;
}
