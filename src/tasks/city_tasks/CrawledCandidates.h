// The targets (item ids, tiles) that a creator's crawler list reported and
// that wait for a pass, nearest first, and the targets that the creator's
// open tasks hold. A target waits once, at its first distance, and is not
// recorded again while a task holds it. Serves the creators that group
// crawled items or tiles lying near each other into jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

template <typename Target>
class CrawledCandidates {
public:
    struct Candidate {
        Target target{};
        int32_t distance = 0; // crawl distance from the city
    };
    // Ordered by distance alone: equal distances keep their arrival order
    // (a multiset inserts after its equals).
    struct NearestFirst {
        bool operator()(const Candidate& a, const Candidate& b) const { return a.distance < b.distance; }
    };
    using Queue = std::multiset<Candidate, NearestFirst>;

    // A report of a target that waits already or that a task holds is ignored.
    bool isKnownOrHeld(const Target& target) const { return known.contains(target) || held.contains(target); }
    void add(const Target& target, int32_t distance) {
        queue.insert({target, distance});
        known.insert(target);
    }
    bool empty() const { return known.empty() || queue.empty(); }
    // The nearest waiting target; only while not empty.
    const Target& nearest() const { return queue.begin()->target; }
    void dropNearest() {
        known.erase(queue.begin()->target);
        queue.erase(queue.begin());
    }
    // Takes out, in queue order, the targets among the first `looked` waiting
    // ones that `fits` accepts.
    std::vector<Target> take(int32_t looked, const std::function<bool(const Target&)>& fits) {
        std::vector<Target> taken;
        int32_t seen = 0;
        for (auto it = queue.begin(); it != queue.end() && seen < looked; ++seen) {
            if (fits(it->target)) {
                taken.push_back(it->target);
                known.erase(it->target);
                it = queue.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }
    void hold(const Target& target) { held.insert(target); }
    void release(const Target& target) { held.erase(target); }

    const std::set<Target>& getKnown() const { return known; }
    const Queue& getQueue() const { return queue; }
    const std::set<Target>& getHeld() const { return held; }

private:
    std::set<Target> known; // the targets in the queue
    Queue queue;            // waiting for a job, nearest first
    std::set<Target> held;  // held by an open task
};
