/*
 * Drives the event bus through its public calls: callables are subscribed, events are posted into
 * a queue, and `processEvents` drains that queue, after which the order of names in `log` shows
 * who ran and when. A subscription lives as long as the handle returned for it, so the tests keep
 * handles in locals even where they do not read them again. Bus, tick counter and id counter are
 * singletons shared by the whole process. Tests therefore set ticks of their own, work with ids
 * relative to one just handed out, and put the id counter past the ids in use before going on.
 */
#include "EventBusFixture.h"

#include "HexIdMaker.h"

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

using Log = std::vector<std::string>;

// Adds nothing to the fixture; it gives the suite its name while `log`, `bus`, `post`, `record`
// and `makeEvent` come from the base. The worker thread test uses plain `TEST` instead and has to
// open and close the bus itself.
class EventHandlerTest : public EventBusFixture {};

TEST_F(EventHandlerTest, SubscribersRunInSubscriptionOrderAndOnlyForTheirType) {
    auto a = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("a"), "T:1");
    auto b = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("b"), "T:2");
    // Its type is not posted here, so "other" would turn up in the log if dispatch ignored the
    // type.
    auto other = EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, record("other"), "T:3");
    auto c = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("c"), "T:4");
    // Ids rise with each subscription as long as nobody moves the counter. Dispatch order goes by
    // id, which is the same as subscription order here.
    EXPECT_LT(a->getId(), b->getId());
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
    // Events are counted, not calls: one event that reached three subscribers still counts as 1.
    EXPECT_EQ(bus->getNumEvents(), 1);
}

TEST_F(EventHandlerTest, EventsPostedWhileDrainingFollowThoseQueuedBefore) {
    auto first = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [this](HexEvent*) {
            log.push_back("death");
            // Goes to the end of the queue being drained. At this point ATTACK_START and NO_EVENT
            // are already waiting, so DAMAGE is handled after both of them, but still by the same
            // `processEvents` call.
            post(HexEvent::DAMAGE_EVENT);
        },
        "T:1");
    auto second = EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, record("damage"), "T:2");
    auto third = EventHandler::subscribeToEvent(HexEvent::ATTACK_START_EVENT, record("attack"), "T:3");
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::ATTACK_START_EVENT);
    post(HexEvent::NO_EVENT); // nobody listens; still counted
    bus->processEvents();
    EXPECT_EQ(log, (Log{"death", "attack", "damage"}));
    // Three events posted before the drain plus the one posted from inside it.
    EXPECT_EQ(bus->getNumEvents(), 4);
}

TEST_F(EventHandlerTest, UnsubscribingTakesEffectAtOnceEvenForTheEventInHand) {
    // Declared ahead of both subscriptions so that the killer can capture it by reference and it
    // can be filled in afterwards. The victim has to be subscribed second: with the larger id it
    // comes after the killer for the same event, which leaves the killer time to cancel it.
    std::unique_ptr<EventSubscription> victim;
    auto killer = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [&](HexEvent*) {
            log.push_back("killer");
            victim.reset();
        },
        "T:1");
    victim = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("victim"), "T:2");
    TickHandler::getInstance()->setTick(501); // a tick of its own: a fresh profiler slot
    bus->getProfiler()->start();
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"killer", "killer"}));
    // The entry is visited (doing nothing) until the drain ends, then erased.
    auto& slot = bus->getProfiler()->getProfileData()[static_cast<size_t>(bus->getProfiler()->getCurrentIndex())];
    // The cancelled entry is still reported once for each of the two events, although its callable
    // does not run.
    EXPECT_EQ(slot.perCallback.at("T:2").count, 2);
    // The count per event type adds up visited entries: 2 events times 2 entries gives 4.
    EXPECT_EQ(slot.perEvent.at(HexEvent::DEATH_EVENT).count, 4);
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::DEATH_EVENT), 1u);
}

TEST_F(EventHandlerTest, UnsubscribingOutsideADrainStopsTheSubscriber) {
    auto a = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("a"), "T:1");
    a.reset();
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_TRUE(log.empty());
    // Read after a drain, because cancelled records are erased at its end. Without a drain,
    // `processEventUnsubscriptions` does that step.
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::DEATH_EVENT), 0u);
}

TEST_F(EventHandlerTest, SubscriptionMadeDuringDispatchOfItsTypeSeesTheEventInHand) {
    std::unique_ptr<EventSubscription> late, lateOther;
    auto first = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [&](HexEvent*) {
            log.push_back("first");
            // Makes the two subscriptions just once; a later DEATH event would otherwise replace
            // both handles.
            if (!late) {
                // The new entry gets a larger id than "first", so it stands behind it in the list
                // being walked and is still reached for this very event.
                late = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("late"), "T:2");
                // The DAMAGE event is already in the queue, yet subscribers are looked up when its
                // turn comes, so this one receives it.
                lateOther = EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, record("lateOther"), "T:3");
            }
        },
        "T:1");
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DAMAGE_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"first", "late", "lateOther"}));
}

TEST_F(EventHandlerTest, CallableThatUnsubscribesItselfStaysAliveUntilItReturns) {
    // Reports through a flag when the last shared owner lets go. A copy captured by a callable
    // thus shows the moment at which the bus destroys that callable.
    struct Witness {
        bool* destroyed = nullptr;
        ~Witness() {
            if (destroyed) *destroyed = true;
        }
    };
    bool destroyed = false;
    bool aliveDuringCall = false;
    auto witness = std::make_shared<Witness>();
    witness->destroyed = &destroyed;
    std::unique_ptr<EventSubscription> self;
    self = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [&, witness](HexEvent*) {
            self.reset(); // unsubscribes the entry whose callable is this very lambda
            // Had the reset destroyed the lambda on the spot, its captured witness would have set
            // `destroyed` by now and this would store false.
            aliveDuringCall = !destroyed;
        },
        "T:1");
    // Gives up the test's own share, so that the copy held by the subscribed lambda is the last
    // one and its release can be seen.
    witness.reset();
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(destroyed); // released when the drain ended
}

TEST_F(EventHandlerTest, ThrowingSubscriberIsReportedAndTheDrainGoesOn) {
    auto bad = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [](HexEvent*) { throw std::runtime_error("Error: bad value"); }, "Bad:7");
    auto good = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("good"), "Good:8");
    // Holds no target to call. The failure has to be reported with the entry's own label, just
    // like an exception thrown by a subscriber.
    auto empty = EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, EventHandler::EventFunction{}, "Empty:9");
    // Subscribed before the failing drain and due at tick 3, so it shows later that the failures
    // did not upset the one-shot bookkeeping.
    auto tick = EventHandler::subscribeToTickEvent(3, record("tick3"), "T:1");
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DAMAGE_EVENT);
    post(HexEvent::DEATH_EVENT);
    testing::internal::CaptureStdout();
    bus->processEvents();
    std::string out = testing::internal::GetCapturedStdout();
    // "Bad:7" comes before "Good:8" for both DEATH events, so a throw ends neither the walk over
    // the subscribers nor the queue.
    EXPECT_EQ(log, (Log{"good", "good"}));
    EXPECT_NE(out.find("Error. Event subscriber failed. type: DEATH_EVENT label: Bad:7 Error: bad value"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("type: DAMAGE_EVENT label: Empty:9"), std::string::npos) << out;
    EXPECT_FALSE(bus->isDraining());
    // The end of the drain ran: the bus still works and one-shots still fire.
    TickHandler::getInstance()->setTick(3);
    post(HexEvent::TICK_EVENT, HexEvent::TICK, uint32_t{3});
    bus->processEvents();
    EXPECT_EQ(log.back(), "tick3");
}

TEST_F(EventHandlerTest, EventWithoutTypeIsDroppedWithAnError) {
    auto event = makeEvent(HexEvent::DEATH_EVENT);
    const uint8_t* data;
    uint16_t size;
    ASSERT_TRUE(event->findField(HexEvent::TYPE, data, size));
    // A record is 3 bytes of header followed by its value, and TYPE is the first record of a new
    // event. With a 4-byte type this erases 3 + 4 = 7 bytes from offset 0.
    event->eraseField(0, 3u + size);
    EventHandler::addEvent(std::move(event));
    post(HexEvent::DEATH_EVENT);
    // Subscribed after the posting: what matters is who is subscribed when the event is
    // dispatched. The one "death" in the log belongs to the second event, so dropping the first
    // did not stop the drain.
    auto sub = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("death"), "T:1");
    testing::internal::CaptureStdout();
    bus->processEvents();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error. Event without a type dropped."), std::string::npos) << out;
    EXPECT_EQ(log, (Log{"death"}));
}

TEST_F(EventHandlerTest, TypeIsReadWhereverItsRecordStands) {
    auto sub = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("death"), "T:1");
    auto other = EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, record("damage"), "T:2");
    // A peer's event may hold its TYPE after other fields, or wider than its 4 bytes.
    const struct {
        const char* name;
        bool typeLast;
        bool wide;
    } cases[] = {{"first", false, false}, {"last", true, false}, {"wide", false, true}, {"last and wide", true, true}};
    for (const auto& c : cases) {
        auto event = makeEvent(HexEvent::DAMAGE_EVENT);
        event->addValue<uint64_t>(HexEvent::CREATURE_ID, 7);
        // Removes the 7-byte TYPE record from the front. CREATURE_ID then comes first, and the
        // TYPE added below lands behind it.
        if (c.typeLast) event->eraseField(0, 7);
        if (c.wide) {
            // Writes the type as 8 bytes. In the cases that keep the original record, DEATH must
            // still be the type that is read: the log may not show "damage".
            event->addValue<uint64_t>(HexEvent::TYPE, HexEvent::DEATH_EVENT);
        } else {
            event->addValue<HexEvent::EventType>(HexEvent::TYPE, HexEvent::DEATH_EVENT);
        }
        EventHandler::addEvent(std::move(event));
        log.clear();
        bus->processEvents();
        EXPECT_EQ(log, (Log{"death"})) << c.name;
    }
}

TEST_F(EventHandlerTest, ClosedBusDropsEventsAndResetDropsQueueAndSubscriptions) {
    auto sub = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("death"), "T:1");
    bus->terminate();
    // Posted while the bus is closed, so it is discarded rather than kept for the reopening; the
    // drain after `initialize` finds nothing to dispatch.
    post(HexEvent::DEATH_EVENT);
    bus->initialize();
    bus->processEvents();
    EXPECT_TRUE(log.empty());

    post(HexEvent::DEATH_EVENT);
    bus->reset();
    // Subscribed after the reset but before the next post. If the DEATH event queued earlier had
    // survived the reset, "fresh" would be logged twice.
    auto fresh = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("fresh"), "T:2");
    sub.reset(); // an old handle cancels nothing now
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"fresh"}));
    // Unlike `terminate`, a reset empties the bus but leaves it open, which is why the post above
    // is accepted without another `initialize`.
    EXPECT_TRUE(bus->isInitialized());
}

// The bus takes the event whatever it does with it: the poster's pointer is
// empty afterwards, and a queued event is the one dispatched.
TEST_F(EventHandlerTest, PostedEventLeavesThePosterEmptyHandedOpenOrClosed) {
    HexEvent* seen = nullptr;
    auto sub = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, [&seen](HexEvent* event) { seen = event; }, "T:1");
    auto event = makeEvent(HexEvent::DEATH_EVENT);
    // The address has to be taken before the move, since `event` is empty afterwards. It is used
    // just for comparison, because the bus owns the object from then on.
    HexEvent* posted = event.get();
    EventHandler::addEvent(std::move(event));
    // `std::move` by itself changes nothing, so a null pointer here proves that `addEvent` really
    // took ownership.
    EXPECT_EQ(event, nullptr);
    bus->processEvents();
    EXPECT_EQ(seen, posted);
    bus->terminate();
    auto dropped = makeEvent(HexEvent::DEATH_EVENT);
    EventHandler::addEvent(std::move(dropped));
    // The closed bus also takes the event before discarding it; a poster cannot get it back by
    // checking its pointer.
    EXPECT_EQ(dropped, nullptr);
    bus->initialize();
    // Clears the address left from the first event, so that a non-null value after the drain could
    // come only from the dropped one.
    seen = nullptr;
    bus->processEvents();
    EXPECT_EQ(seen, nullptr);
}

TEST_F(EventHandlerTest, ResetAndNestedDrainAreRefusedInsideADrain) {
    auto sub = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [this](HexEvent*) {
            // Were this nested drain allowed, the second DEATH event would be dispatched before
            // the first had reached "next", and the log order would change.
            bus->processEvents();
            // Were this carried out, the second queued event and both subscriptions would be gone
            // and the log would end early.
            bus->reset();
            log.push_back("after");
        },
        "T:1");
    auto next = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("next"), "T:2");
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DEATH_EVENT);
    testing::internal::CaptureStdout();
    bus->processEvents();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, (Log{"after", "next", "after", "next"}));
    EXPECT_NE(out.find("Warning. EventHandler:"), std::string::npos);
}

TEST_F(EventHandlerTest, TickOneShotAtTheCurrentTickRunsAtOnce) {
    TickHandler::getInstance()->setTick(42);
    uint32_t seenTick = 0;
    int fields = 0;
    HexEvent::EventType seenType = HexEvent::NO_EVENT;
    // The callable runs inside this call: the test neither posts an event nor drains the bus
    // before checking the results.
    auto handle = EventHandler::subscribeToTickEvent(
        42,
        [&](HexEvent* event) {
            seenType = event->getType();
            seenTick = event->getValue<uint32_t>(HexEvent::TICK);
            fields = event->getNumFields();
        },
        "T:1");
    EXPECT_EQ(seenType, HexEvent::TICK_EVENT);
    EXPECT_EQ(seenTick, 42u);
    // The event made for this direct call looks like a posted one, with just its TYPE and its
    // TICK.
    EXPECT_EQ(fields, 2);
    handle.reset(); // does nothing
}

TEST_F(EventHandlerTest, TickOneShotRunsOnceAtItsTickAndNeverForAPastTick) {
    TickHandler* ticks = TickHandler::getInstance();
    ticks->setTick(10);
    auto next = EventHandler::subscribeToTickEvent(11, record("11"), "T:1");
    // Tick 9 has already passed at tick 10. Unlike a one-shot for the current tick, this one is
    // not run at once, nor at a later tick.
    auto past = EventHandler::subscribeToTickEvent(9, record("9"), "T:2");
    // No handle is kept here, yet the subscription stays until its tick. Tick 12 is posted twice
    // and "12nr" is logged once, so it is used up by the first.
    EventHandler::subscribeToTickEvent_nr(12, record("12nr"), "T:3");
    for (uint32_t tick : {11u, 11u, 12u, 12u, 13u}) { // a number posted again (pause, tick debt)
        ticks->setTick(tick);
        post(HexEvent::TICK_EVENT, HexEvent::TICK, tick);
        bus->processEvents();
    }
    EXPECT_EQ(log, (Log{"11", "12nr"}));
}

TEST_F(EventHandlerTest, SteadyTickOneShotRunsAtItsSteadyTick) {
    TickHandler* ticks = TickHandler::getInstance();
    // Taken relative to the present value, because the counter belongs to a singleton and may have
    // been advanced by other tests.
    uint32_t target = ticks->getSteadyTick() + 2;
    auto handle = EventHandler::subscribeToSteadyTickEvent(target, record("steady"), "T:1");
    auto gameTick = EventHandler::subscribeToTickEvent(ticks->getTick() + 2, record("game"), "T:2");
    // Nothing is posted by the test itself; `tick` advances the counters and supplies the events.
    // After one step both targets are still one tick away, so the log stays empty.
    ticks->tick();
    bus->processEvents();
    EXPECT_TRUE(log.empty());
    ticks->tick();
    bus->processEvents();
    EXPECT_EQ(log, (Log{"steady", "game"}));
}

TEST_F(EventHandlerTest, CancelledHandleKeepsItsSubscription) {
    auto handle = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("kept"), "T:1");
    handle->cancelUnsubscription();
    // An id of 0 marks a handle that no longer stands for a subscription, so its destruction
    // leaves the entry on the bus.
    EXPECT_EQ(handle->getId(), 0u);
    handle.reset();
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"kept"}));
}

TEST_F(EventHandlerTest, SubscriptionHandlesTakeIdsOfTheirOwnClass) {
    uint64_t before = HexIdMaker::getInstance()->getLastId();
    auto a = std::make_unique<EventSubscription>([](uint64_t) {});
    auto b = std::make_unique<EventSubscription>([](uint64_t) {});
    EXPECT_EQ(b->getId(), a->getId() + 1);
    EXPECT_EQ(HexIdMaker::getInstance()->getLastId(), before); // the global counter is untouched
    // Starts at a value other than 0, so that the 0 expected below shows that the function was
    // really called at the end of the block.
    uint64_t cancelledWith = 1;
    {
        EventSubscription general([&](uint64_t id) { cancelledWith = id; });
        general.cancelUnsubscription();
    }
    EXPECT_EQ(cancelledWith, 0u); // a general handle calls its function, with 0 once cancelled
}

TEST_F(EventHandlerTest, ProfilerRecordsCallsEventsAndTotalsOnlyWhenRunning) {
    auto a = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("a"), "Same:1");
    auto b = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("b"), "Same:1");
    EventProfiler* profiler = bus->getProfiler();
    ASSERT_FALSE(profiler->isRunning());
    int32_t index = profiler->getCurrentIndex();
    TickHandler::getInstance()->setTick(76);
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(profiler->getCurrentIndex(), index);
    // Together with the unchanged index this shows that an idle profiler neither moves to a new
    // slot nor writes to one.
    for (const auto& slot : profiler->getProfileData()) ASSERT_NE(slot.tick, 76u);

    TickHandler::getInstance()->setTick(77);
    profiler->start();
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DAMAGE_EVENT);
    bus->processEvents();
    // Held by reference on purpose: the second drain happens in the same tick, reports into the
    // same slot and so can be checked through it.
    const auto& slot = profiler->getProfileData()[static_cast<size_t>(profiler->getCurrentIndex())];
    EXPECT_EQ(slot.tick, 77u);
    EXPECT_EQ(slot.totalEventCount, 2);
    EXPECT_GE(slot.totalTime, 0.0);
    // Figures are kept by label, so two subscriptions that share one are added into a single
    // entry.
    EXPECT_EQ(slot.perCallback.at("Same:1").count, 2);
    EXPECT_EQ(slot.perEvent.at(HexEvent::DEATH_EVENT).count, 2);
    // An event nobody listens to still gets an entry, with 0 calls; `at` would throw if there were
    // none.
    EXPECT_EQ(slot.perEvent.at(HexEvent::DAMAGE_EVENT).count, 0);

    // An empty drain still reports totals of 0 events.
    bus->processEvents();
    // Totals are overwritten by each drain of a tick rather than added up, so the 2 from before
    // becomes 0.
    EXPECT_EQ(slot.totalEventCount, 0);
}

TEST(EventHandlerThreadsTest, EventFromAWorkerThreadIsRefusedWithATrace) {
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    std::atomic<int> calls{0};
    auto sub = EventHandler::subscribeToEvent(HexEvent::TICK_EVENT, [&](HexEvent*) { ++calls; }, "T:1");
    testing::internal::CaptureStdout();
    // A plain bool is enough: the worker writes it before it ends and `join` comes before the
    // read.
    bool posterEmptyHanded = false;
    std::thread worker([&posterEmptyHanded] {
        // Each thread has its own `thread_id`; the main thread still reads 0 after the worker has
        // set 7.
        thread_id = 7;
        auto event = std::make_unique<HexEvent>(HexEvent::TICK_EVENT);
        event->addValue<uint32_t>(HexEvent::TICK, 1);
        EventHandler::addEvent(std::move(event));
        posterEmptyHanded = event == nullptr;
    });
    worker.join();
    std::string out = testing::internal::GetCapturedStdout();
    // Drained on the main thread after the worker has ended. If the event had been queued after
    // all, the subscriber would be called here and `calls` would be 1.
    bus->processEvents();
    EXPECT_TRUE(posterEmptyHanded);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(thread_id, 0);
    // `rfind` limited to position 0 checks that the output begins with this text.
    EXPECT_EQ(out.rfind("EventHandler:addEvent:80 (", 0), 0u) << out;
    // This trace prints the type as a number, whereas the report of a failed subscriber prints its
    // name.
    EXPECT_NE(out.find(") thread_id: 7 type: 3 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n 0# "), std::string::npos) << out; // the call stack follows
    // Leaves the singleton empty and closed, as no fixture cleans up after this test.
    bus->reset();
    bus->terminate();
}

TEST_F(EventHandlerTest, SmallCallableThatUnsubscribesItselfKeepsItsCapturesUntilItReturns) {
    // Two references: small and trivially copyable, so the callable lives
    // inside the entry's own storage rather than on the heap.
    std::unique_ptr<EventSubscription> self;
    int afterwards = 0;
    self = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT,
        [&self, &afterwards](HexEvent*) {
            self.reset();
            afterwards = 5; // reads a capture after the entry was unsubscribed
        },
        "T:1");
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(afterwards, 5);
    // The entry cancelled itself at the first event and was erased when the drain ended.
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::DEATH_EVENT), 0u);
}

TEST_F(EventHandlerTest, ProfilerSwitchedOnDuringADrainRecordsTheRestOfIt) {
    EventProfiler* profiler = bus->getProfiler();
    ASSERT_FALSE(profiler->isRunning());
    auto starter = EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [&](HexEvent*) { profiler->start(); }, "Starter:1");
    auto later = EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, record("later"), "Later:1");
    TickHandler::getInstance()->setTick(91); // a tick of its own: a fresh profiler slot
    post(HexEvent::DEATH_EVENT);
    post(HexEvent::DAMAGE_EVENT);
    bus->processEvents();
    ASSERT_TRUE(profiler->isRunning());
    const auto& slot = profiler->getProfileData()[static_cast<size_t>(profiler->getCurrentIndex())];
    ASSERT_EQ(slot.tick, 91u);
    // The call that switched it on reports, without a time it did not measure.
    EXPECT_EQ(slot.perCallback.at("Starter:1").count, 1);
    EXPECT_EQ(slot.perCallback.at("Starter:1").time, 0.0);
    EXPECT_EQ(slot.perEvent.at(HexEvent::DEATH_EVENT).count, 1);
    EXPECT_EQ(slot.perCallback.at("Later:1").count, 1);
    EXPECT_EQ(slot.perEvent.at(HexEvent::DAMAGE_EVENT).count, 1);
    // The total covers the whole drain, including the DEATH event during which the profiler was
    // switched on.
    EXPECT_EQ(slot.totalEventCount, 2);
}

TEST_F(EventHandlerTest, TickHandleReplacedForItsTickRunsAfterThoseMadeBeforeIt) {
    // A brain keeps one decision handle per tick and replaces it on every
    // report: the new subscription is made first, then the old one cancelled.
    std::map<uint32_t, std::unique_ptr<EventSubscription>> decisions;
    decisions[1] = EventHandler::subscribeToTickEvent(1, record("decision"), "T:1");
    auto other = EventHandler::subscribeToTickEvent(1, record("other"), "T:2");
    for (int report = 0; report < 50; ++report) {
        decisions[1] = EventHandler::subscribeToTickEvent(1, record("decision"), "T:1");
    }
    // 51 decisions and "other" were subscribed, and 50 decisions were replaced, which leaves 2. No
    // drain has run yet, so cancelled one-shots leave this count at once.
    EXPECT_EQ(bus->getSingleFilterHandler()->getSubscriptionCount(HexEvent::TICK_EVENT, HexEvent::TICK, 1u), 2u);
    TickHandler::getInstance()->setTick(1);
    post(HexEvent::TICK_EVENT, HexEvent::TICK, 1u);
    bus->processEvents();
    // The surviving decision was made last and has the largest id, so it runs after "other",
    // although the first decision was subscribed before it.
    EXPECT_EQ(log, (Log{"other", "decision"}));
    // The drain of the tick dropped its one-shots; the handles now cancel nothing.
    EXPECT_EQ(bus->getSingleFilterHandler()->getValueCount(HexEvent::TICK_EVENT, HexEvent::TICK), 0);
    decisions.clear();
    other.reset();
}

TEST_F(EventHandlerTest, SubscriptionsRunInIdOrderAfterTheIdCounterMovedBack) {
    HexIdMaker* ids = HexIdMaker::getInstance();
    auto a = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("a"), "T:1");
    const uint64_t first = a->getId();
    // The next id is the last one plus 1, so "b" gets first + 11. The later moves give "early"
    // first - 9 and "between" first + 5, and the expected order is that of these numbers, not of
    // the calls.
    ids->setLastId(first + 10, EventSubscription::ID_CLASS);
    auto b = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("b"), "T:2");
    // A loaded game's counter may lie behind the ids of live subscriptions.
    ids->setLastId(first - 10, EventSubscription::ID_CLASS);
    auto early = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("early"), "T:3");
    ids->setLastId(first + 4, EventSubscription::ID_CLASS);
    auto between = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("between"), "T:4");
    // Puts the counter back to the id of "b", the highest in use, so that later subscriptions do
    // not meet an id that is still taken.
    ids->setLastId(first + 11, EventSubscription::ID_CLASS);
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"early", "a", "between", "b"}));
    between.reset(); // unlinked from the middle of the type's list at the end of the next drain
    log.clear();
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"early", "a", "b"}));
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::DEATH_EVENT), 3u);
}

TEST_F(EventHandlerTest, HandleFromBeforeAResetSparesASubscriptionOfTheSameId) {
    auto old = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("old"), "T:1");
    const uint64_t id = old->getId();
    bus->reset();
    bus->initialize();
    // A failed world's ids are handed out again to the next one.
    HexIdMaker::getInstance()->setLastId(id - 1, EventSubscription::ID_CLASS);
    auto fresh = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("fresh"), "T:2");
    ASSERT_EQ(fresh->getId(), id);
    // Both handles carry the same id, so cancelling by number alone would remove "fresh". The log
    // shows that a handle from before the reset does not reach it.
    old.reset();
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"fresh"}));
}

TEST_F(EventHandlerTest, IdCounterMovedBackBehindAnErasedLastSubscriptionOrDuplicatingALiveOne) {
    HexIdMaker* ids = HexIdMaker::getInstance();
    auto a = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("a"), "T:1");
    auto b = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("b"), "T:2");
    const uint64_t idA = a->getId();
    const uint64_t idB = b->getId();
    b.reset();
    // Erases the cancelled record without draining any event, which frees the id of "b" for "c".
    bus->processEventUnsubscriptions(); // the type's last record goes
    ids->setLastId(idB - 1, EventSubscription::ID_CLASS);
    auto c = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("c"), "T:3");
    ASSERT_EQ(c->getId(), idB);
    // Makes the next subscription take the id of "a", which is still live. It is refused with a
    // message, but the caller gets a handle with that id all the same.
    ids->setLastId(idA - 1, EventSubscription::ID_CLASS);
    testing::internal::CaptureStdout();
    auto twin = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("twin"), "T:4");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(twin->getId(), idA);
    EXPECT_NE(output.find("Duplicate subscription id; not subscribed."), std::string::npos) << output;
    twin->cancelUnsubscription(); // its handle names a's record
    // Moves past the ids in use, so "d" gets idB + 2 and runs after "c", which holds idB.
    ids->setLastId(idB + 1, EventSubscription::ID_CLASS);
    auto d = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("d"), "T:5");
    post(HexEvent::DEATH_EVENT);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"a", "c", "d"}));
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::DEATH_EVENT), 3u);
}
