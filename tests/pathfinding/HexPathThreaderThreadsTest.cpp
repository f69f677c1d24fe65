#include "pathfinding/HexPathThreader.h"

#include "PathTerrain.h"
#include "events/EventSubscription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace path_terrain;

class HexPathThreaderThreadsTest : public PathTerrainTest {
protected:
    HexPathThreader* pool() { return world.getPathThreader(); }

    // One server tick as the world manager runs it: the tick's events, then the wait.
    void serverTick() {
        runTick(now() + 1);
        pool()->waitEmptyQueue();
    }

    struct Delivery {
        uint32_t tick;
        Steps steps;
        Finder::PathDiagnostics diagnostics;
    };

    HexPathThreader::PathCallback recordInto(std::vector<Delivery>& deliveries) {
        return [this, &deliveries](Steps steps, const Finder::PathDiagnostics& diagnostics) {
            deliveries.push_back({now(), std::move(steps), diagnostics});
        };
    }
};

TEST_F(HexPathThreaderThreadsTest, PathArrivesOnALaterTickNeverDuringTheRequest) {
    draw({"################", "#......#########", "######.#########", "######....######"});
    std::vector<Delivery> deliveries;
    const uint32_t requested = now();
    auto handle = pool()->findPath(at(1, 1), at(9, 3), exact(), recordInto(deliveries));
    EXPECT_NE(handle->getId(), 0u);
    EXPECT_TRUE(deliveries.empty());
    for (int i = 0; i < 3; ++i) {
        serverTick();
    }
    ASSERT_EQ(deliveries.size(), 1u) << "a request made after the tick handler is searched by T + 2, delivered by T + 3";
    EXPECT_GT(deliveries[0].tick, requested);
    EXPECT_EQ(deliveries[0].steps, Finder::findPath(&world, at(1, 1), at(9, 3), exact()));
    EXPECT_TRUE(deliveries[0].diagnostics.found);
    for (int i = 0; i < 3; ++i) {
        serverTick();
    }
    EXPECT_EQ(deliveries.size(), 1u) << "delivered once, though the handle is still held";
}

TEST_F(HexPathThreaderThreadsTest, UnreachableGoalDeliversAnEmptyPathWithTheReport) {
    draw({"################", "#.....##########"});
    std::vector<Delivery> deliveries;
    auto handle = pool()->findPath(at(1, 1), at(9, 1), exact(), recordInto(deliveries));
    for (int i = 0; i < 3; ++i) {
        serverTick();
    }
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(deliveries[0].steps.empty());
    EXPECT_FALSE(deliveries[0].diagnostics.found);
    EXPECT_EQ(deliveries[0].diagnostics.closest, at(5, 1));
}

TEST_F(HexPathThreaderThreadsTest, DroppedHandlesAreNeverCalledBackAndTheWaitStillEnds) {
    std::vector<Delivery> deliveries;
    {
        auto first = pool()->findPath(at(1, 1), at(12, 12), exact(), recordInto(deliveries));
        auto second = pool()->findPath(at(2, 2), at(13, 13), exact(), recordInto(deliveries));
    }
    auto kept = pool()->findPath(at(3, 3), at(5, 5), exact(), recordInto(deliveries));
    for (int i = 0; i < 4; ++i) {
        serverTick();
    }
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].steps.front().target.getDistance2d(at(5, 5)), 0);
}

TEST_F(HexPathThreaderThreadsTest, CallbackMayRequestAgainAndDropItsOwnHandle) {
    std::unique_ptr<EventSubscription> handle;
    int calls = 0;
    std::function<void(Steps, const Finder::PathDiagnostics&)> again = [&](Steps, const Finder::PathDiagnostics&) {
        ++calls;
        if (calls < 3) {
            handle = pool()->findPath(at(1, 1), at(4, 4), exact(), again); // drops the running request's handle
        } else {
            handle.reset();
        }
    };
    handle = pool()->findPath(at(1, 1), at(4, 4), exact(), again);
    for (int i = 0; i < 12; ++i) {
        serverTick();
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(HexPathThreaderThreadsTest, ACallbackThatThrowsIsReportedAndLaterPathsStillArrive) {
    std::vector<Delivery> deliveries;
    auto failing = pool()->findPath(at(1, 1), at(3, 3), exact(), [](Steps, const Finder::PathDiagnostics&) {
        throw std::runtime_error("requester broke");
    });
    // Only the last request of a tick is sure to be delivered within the
    // following ticks' waits, so the failing one is asked alone.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        serverTick();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("requester broke"), std::string::npos) << out;
    auto working = pool()->findPath(at(1, 1), at(4, 4), exact(), recordInto(deliveries));
    for (int i = 0; i < 3; ++i) {
        serverTick();
    }
    ASSERT_EQ(deliveries.size(), 1u);
    auto next = pool()->findPath(at(1, 1), at(5, 5), exact(), recordInto(deliveries));
    for (int i = 0; i < 3; ++i) {
        serverTick();
    }
    EXPECT_EQ(deliveries.size(), 2u);
}

// A burst of requests in one tick wakes one worker, which wakes the next
// while requests wait: none may be left in the queue with every worker asleep
// (the wait for the tick's last request would then never end).
TEST_F(HexPathThreaderThreadsTest, EveryRequestOfABurstIsSearched) {
    draw({"################", "#..............#", "#.####.####.##.#", "#..............#"});
    std::vector<Delivery> deliveries;
    std::vector<std::unique_ptr<EventSubscription>> handles;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 30; ++i) {
            handles.push_back(pool()->findPath(at(1, 1), at(1 + (i % 14), 3), exact(), recordInto(deliveries)));
        }
        for (int tick = 0; tick < 3; ++tick) {
            serverTick();
        }
        ASSERT_FALSE(deliveries.empty()) << "the tick's last request is searched by T + 2";
    }
    // The waits cover each tick's last request only: the others may still be
    // searched, so ticks go on (with a pause) until they arrive or 10 s pass.
    for (int tick = 0; tick < 10000 && deliveries.size() < handles.size(); ++tick) {
        serverTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(deliveries.size(), handles.size());
}

TEST_F(HexPathThreaderThreadsTest, StoppedPoolDeliversNothingNewAndNeverBlocks) {
    std::vector<Delivery> deliveries;
    pool()->stop();
    pool()->stop();
    auto handle = pool()->findPath(at(1, 1), at(4, 4), exact(), recordInto(deliveries));
    for (int i = 0; i < 3; ++i) {
        serverTick(); // the wait returns at once
    }
    EXPECT_TRUE(deliveries.empty());
}

// Requesters come and go while the workers search: each keeps a handle that
// it replaces, drops or outlives; a whole pool is destroyed with requests in
// flight. Every delivery must belong to a live handle.
TEST_F(HexPathThreaderThreadsTest, StressRequestingCancellingAndDestroyingWhileWorkersRun) {
    draw({"################", "#..............#", "#.####.####.##.#", "#..............#", "#.##.####.####.#",
          "#..............#", "################"});
    struct Requester {
        std::unique_ptr<EventSubscription> handle;
        int delivered = 0;
        bool wrong = false;
    };
    std::vector<std::unique_ptr<Requester>> requesters;
    for (int i = 0; i < 24; ++i) {
        requesters.push_back(std::make_unique<Requester>());
    }
    const HexCoord cells[] = {at(1, 1), at(14, 1), at(1, 5), at(14, 5), at(7, 3), at(3, 3)};
    auto request = [&](Requester* requester, int salt) {
        Finder::PathFindConfig config = exact();
        config.closes_doors = salt % 2 == 0;
        requester->handle = pool()->findPath(
            cells[salt % 6], cells[(salt + 2) % 6], config, [requester](Steps steps, const Finder::PathDiagnostics&) {
                ++requester->delivered;
                requester->wrong = requester->wrong || steps.empty();
            });
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < static_cast<int>(requesters.size()); ++i) {
            Requester* requester = requesters[static_cast<std::size_t>(i)].get();
            switch ((round + i) % 4) {
            case 0: request(requester, round * 7 + i); break;
            case 1: requester->handle.reset(); break;
            case 2: if (!requester->handle) request(requester, round + i); break;
            default: break;
            }
        }
        if (round % 10 == 9) {
            requesters.erase(requesters.begin()); // a requester dies with its handle
            requesters.push_back(std::make_unique<Requester>());
        }
        serverTick();
    }
    for (int i = 0; i < 4; ++i) {
        serverTick();
    }
    int delivered = 0;
    for (const auto& requester : requesters) {
        EXPECT_FALSE(requester->wrong);
        delivered += requester->delivered;
    }
    EXPECT_GT(delivered, 0);

    // A pool of its own, destroyed while its workers still have work.
    auto own = std::make_unique<HexPathThreader>(&world);
    std::vector<std::unique_ptr<EventSubscription>> handles;
    for (int i = 0; i < 50; ++i) {
        handles.push_back(own->findPath(at(1, 1), at(14, 5), exact(), [](Steps, const Finder::PathDiagnostics&) {}));
    }
    own.reset();
    handles.clear(); // handles that outlive their pool cancel nothing and touch nothing
}

} // namespace
