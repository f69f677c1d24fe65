// A field-filtered subscription held without a handle object: the filter
// handler's anchor, the record slot and the subscription id, which is all a
// handle keeps of such a subscription. The behaviours that watch every
// creature near them make and end hundreds of thousands of these in a crowd,
// and keep them in tables of their own (IdWatchMap), so the handle's pool
// block, its cache line and its virtual destruction are saved.
//
// A watch is a plain value and ends nothing by itself: its holder ends it
// exactly once, with end(), as the handle's destruction would. Like a handle
// it holds its anchor, so a watch that outlives its handler's reset or the
// handler itself ends nothing. Main thread only, like the bus.
#pragma once

#include "events/EventSubscription.h"

#include <cstdint>

struct FilterWatch {
    SubscriptionAnchor* anchor = nullptr; // null: no watch
    uint64_t id = 0;                      // the subscription id
    uint32_t slot = 0;                    // the handler's record slot

    explicit operator bool() const { return anchor != nullptr; }

    // Cancels the subscription (when its handler is still there) and lets go
    // of the anchor. The watch is spent afterwards.
    void end() const { SubscriptionAnchor::release(anchor, slot, id); }
    // Starts loading the watch's record, a few watches before ending it.
    static void prefetch(const SubscriptionAnchor* anchor, uint32_t slot) {
        if (anchor->owner != nullptr && anchor->prefetch != nullptr) anchor->prefetch(anchor->owner, slot);
    }
};
