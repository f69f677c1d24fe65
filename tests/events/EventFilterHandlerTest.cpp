#include "EventBusFixture.h"

#include "HexIdMaker.h"
#include "behavior/IdWatchMap.h"
#include "creatures/HexCreature.h"
#include "events/FilterWatch.h"
#include "geometry/HexCoord.h"

#include <any>
#include <array>
#include <map>
#include <stdexcept>

using Log = std::vector<std::string>;

// The label the filter handlers give their own bus subscriptions.
const std::string TYPE_LABEL(EventFilterHandlerBase::TYPE_SUBSCRIPTION_LABEL.view());

class EventFilterHandlerTest : public EventBusFixture {
protected:
    // A creature property update carrying a creature id and a property number.
    void postProperty(uint64_t creature, int32_t property) {
        auto event = makeEvent(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT);
        event->addValue<uint64_t>(HexEvent::CREATURE_ID, creature);
        event->addValue<int32_t>(HexEvent::CREATURE_PROPERTY_TYPE, property);
        EventHandler::addEvent(std::move(event));
    }
    std::unique_ptr<EventSubscription> watchCreature(uint64_t creature, std::string name) {
        return EventHandler::subscribeToFilteredEvent<uint64_t>(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, creature,
                                                                record(std::move(name)), "F:1");
    }
    void postDeath(uint64_t creature) { post(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, creature); }
    // The same watch held without a handle.
    FilterWatch plainWatch(uint64_t creature, std::string name) {
        return EventHandler::watchFilteredEvent<uint64_t>(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, creature,
                                                          record(std::move(name)), "F:2");
    }
    std::size_t deathWatchers(uint64_t creature) const {
        return bus->getSingleFilterHandler()->getSubscriptionCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID,
                                                                   creature);
    }
};

TEST_F(EventFilterHandlerTest, SubscriberRunsOnlyForItsValue) {
    auto five = watchCreature(5, "5");
    auto six = watchCreature(6, "6");
    auto never = watchCreature(99, "99");
    postDeath(5);
    postDeath(6);
    postDeath(7);
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"5", "6", "5"}));
}

TEST_F(EventFilterHandlerTest, FilteredSubscribersRunAtTheirHandlersPlace) {
    auto before = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("before"), "T:1");
    auto first = watchCreature(5, "filtered1");
    auto after = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("after"), "T:2");
    auto second = watchCreature(5, "filtered2"); // later, but still at the handler's place
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"before", "filtered1", "filtered2", "after"}));
}

TEST_F(EventFilterHandlerTest, KeysRunInKeyOrderAndValuesOfSeveralKinds) {
    auto item = EventHandler::subscribeToFilteredEvent<uint64_t>(HexEvent::ITEM_PLACED_EVENT, HexEvent::ITEM_ID, 8,
                                                                 record("item"), "F:1");
    auto pos = EventHandler::subscribeToFilteredEvent<HexCoord>(HexEvent::ITEM_PLACED_EVENT, HexEvent::POS,
                                                                HexCoord(1, 2, 3), record("pos"), "F:2");
    auto creature = EventHandler::subscribeToFilteredEvent<uint64_t>(HexEvent::ITEM_PLACED_EVENT, HexEvent::CREATURE_ID,
                                                                     4, record("creature"), "F:3");
    auto event = makeEvent(HexEvent::ITEM_PLACED_EVENT);
    event->addValue<uint64_t>(HexEvent::ITEM_ID, 8);
    event->addValue<HexCoord>(HexEvent::POS, HexCoord(1, 2, 3));
    event->addValue<uint64_t>(HexEvent::CREATURE_ID, 4);
    EventHandler::addEvent(std::move(event));
    bus->processEvents();
    EXPECT_EQ(log, (Log{"creature", "item", "pos"})); // CREATURE_ID 9 < ITEM_ID 11 < POS 39
}

TEST_F(EventFilterHandlerTest, UnsubscribingDuringDispatchSkipsAndErasesAtTheEnd) {
    std::unique_ptr<EventSubscription> victim;
    auto killer = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
        [&](HexEvent*) {
            log.push_back("killer");
            victim.reset();
            EXPECT_EQ(bus->getSingleFilterHandler()->getDispatchDepth(), 1);
        },
        "F:1");
    victim = watchCreature(5, "victim");
    postDeath(5);
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"killer", "killer"}));

    // The last subscriber of a value goes: the value goes, the handler stays subscribed to the type.
    killer.reset();
    EXPECT_EQ(bus->getSingleFilterHandler()->getValueCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID), 0);
    EXPECT_EQ(bus->getSubscriptionCount(HexEvent::DEATH_EVENT), 1u);
}

// However the first watch of a value ends (between drains, in its own call,
// in another value's call), the value's next event reaches its other watches
// and only them, also once the freed record serves a watch of another value.
TEST_F(EventFilterHandlerTest, FirstWatchOfAValueEndingLeavesItsOthersInCharge) {
    enum Ending { BETWEEN_DRAINS, IN_ITS_OWN_CALL, IN_ANOTHER_VALUES_CALL };
    for (Ending ending : {BETWEEN_DRAINS, IN_ITS_OWN_CALL, IN_ANOTHER_VALUES_CALL}) {
        SCOPED_TRACE(ending);
        std::unique_ptr<EventSubscription> first;
        first = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
            [&, ending](HexEvent*) {
                log.push_back("first");
                if (ending == IN_ITS_OWN_CALL) first.reset();
            },
            "F:3");
        auto second = watchCreature(5, "second");
        auto other = EventHandler::subscribeToFilteredEvent<uint64_t>(
            HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 4,
            [&, ending](HexEvent*) {
                log.push_back("other");
                if (ending == IN_ANOTHER_VALUES_CALL) first.reset();
            },
            "F:4");
        if (ending == BETWEEN_DRAINS) first.reset();
        postDeath(ending == IN_ANOTHER_VALUES_CALL ? 4 : 5);
        bus->processEvents();
        ASSERT_FALSE(first);
        auto six = watchCreature(6, "six"); // takes the freed record
        log.clear();
        postDeath(5);
        postDeath(6);
        bus->processEvents();
        EXPECT_EQ(log, (Log{"second", "six"}));
        EXPECT_EQ(deathWatchers(5), 1u);
        log.clear();
    }
}

TEST_F(EventFilterHandlerTest, UnsubscribingFromAPlainCallbackErasesAtOnce) {
    auto filtered = watchCreature(5, "filtered");
    auto plain = EventHandler::subscribeToEvent(
        HexEvent::DAMAGE_EVENT, [&](HexEvent*) { filtered.reset(); }, "T:1");
    post(HexEvent::DAMAGE_EVENT);
    postDeath(5);
    bus->processEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bus->getSingleFilterHandler()->getValueCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID), 0);
}

TEST_F(EventFilterHandlerTest, SubscribingDuringDispatchSeesTheEventOnlyForTheSameValue) {
    std::vector<std::unique_ptr<EventSubscription>> added;
    auto adder = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
        [&](HexEvent*) {
            log.push_back("adder");
            if (!added.empty()) return;
            added.push_back(watchCreature(5, "sameValue"));
            added.push_back(watchCreature(6, "otherValue"));
            // A new key that orders after CREATURE_ID is met for this event when it matches.
            added.push_back(EventHandler::subscribeToFilteredEvent<uint32_t>(HexEvent::DEATH_EVENT, HexEvent::AMOUNT, 3,
                                                                             record("newKey"), "F:9"));
        },
        "F:1");
    auto event = makeEvent(HexEvent::DEATH_EVENT);
    event->addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
    event->addValue<uint32_t>(HexEvent::AMOUNT, 3);
    EventHandler::addEvent(std::move(event));
    bus->processEvents();
    EXPECT_EQ(log, (Log{"adder", "sameValue", "newKey"}));
}

TEST_F(EventFilterHandlerTest, SubscriptionToAValueWhoseRemovalIsPendingGoesWithIt) {
    std::unique_ptr<EventSubscription> late;
    auto remover = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
        [&](HexEvent*) {
            log.push_back("remover");
            bus->getSingleFilterHandler()->removeAllSubscriptions<uint64_t>(HexEvent::DEATH_EVENT,
                                                                            HexEvent::CREATURE_ID, 5);
            if (!late) late = watchCreature(5, "late");
        },
        "F:1");
    auto other = watchCreature(5, "other");
    postDeath(5);
    postDeath(5);
    bus->processEvents();
    // "other" was marked removed; "late" joined during the dispatch and was met, then went with the value.
    EXPECT_EQ(log, (Log{"remover", "late"}));
}

TEST_F(EventFilterHandlerTest, ThrowingFilteredSubscriberAndMalformedEventLeaveTheHandlerWorking) {
    auto bad = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
        [](HexEvent* event) { event->getValue<uint64_t>(HexEvent::TARGET_ID); }, "Bad:3");
    auto good = watchCreature(5, "good");
    auto byAmount = EventHandler::subscribeToFilteredEvent<int32_t>(HexEvent::DEATH_EVENT, HexEvent::AMOUNT, 1,
                                                                    record("amount"), "F:4");
    postDeath(5);
    // A peer's event without the CREATURE_ID field, and one with a field too short for it.
    post(HexEvent::DEATH_EVENT, HexEvent::AMOUNT, int32_t{1});
    post(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, uint32_t{5});
    testing::internal::CaptureStdout();
    bus->processEvents();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, (Log{"good", "amount"}));
    EXPECT_NE(out.find("Error. Event subscriber failed. type: DEATH_EVENT label: Bad:3 "), std::string::npos) << out;
    EXPECT_NE(out.find("label: " + TYPE_LABEL + " Error: available bytes not enough"), std::string::npos) << out;
    EXPECT_EQ(bus->getSingleFilterHandler()->getDispatchDepth(), 0);
    // Removal is immediate again, so the handler is not stuck in a dispatch.
    good.reset();
    log.clear();
    postDeath(5);
    testing::internal::CaptureStdout();
    bus->processEvents();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.empty());
}

// The watched field is read straight behind the TYPE record, where the
// factories put it, and looked for wherever else it stands; the bytes an
// erased record leaves behind are no field. The same with a plain subscriber
// on the type, whose calls reach the handler through its bus subscription.
TEST_F(EventFilterHandlerTest, WatchedFieldIsFoundWhereverItStandsAndNeverInLeftOverBytes) {
    const struct {
        const char* name;
        bool reaches;
        void (*build)(HexEvent&);
    } cases[] = {
        {"behind the type", true, [](HexEvent& e) { e.addValue<uint64_t>(HexEvent::CREATURE_ID, 5); }},
        {"after another field", true,
         [](HexEvent& e) {
             e.addValue<int32_t>(HexEvent::AMOUNT, 1);
             e.addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
         }},
        {"type last", true,
         [](HexEvent& e) {
             e.addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
             e.eraseField(0, 7);
             e.addValue<HexEvent::EventType>(HexEvent::TYPE, HexEvent::DEATH_EVENT);
         }},
        {"wide type first", true,
         [](HexEvent& e) {
             e.eraseField(0, 7);
             e.addValue<uint64_t>(HexEvent::TYPE, HexEvent::DEATH_EVENT);
             e.addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
         }},
        {"another value", false, [](HexEvent& e) { e.addValue<uint64_t>(HexEvent::CREATURE_ID, 6); }},
        {"erased, its bytes left behind", false,
         [](HexEvent& e) {
             e.addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
             e.eraseField(7, 11);
         }},
    };
    auto watch = watchCreature(5, "5");
    for (const bool plainToo : {false, true}) {
        std::unique_ptr<EventSubscription> plain;
        if (plainToo)
            plain = EventHandler::subscribeToEvent(
                HexEvent::DEATH_EVENT, [](HexEvent*) {}, "T:9");
        for (const auto& c : cases) {
            auto event = makeEvent(HexEvent::DEATH_EVENT);
            c.build(*event);
            EventHandler::addEvent(std::move(event));
            log.clear();
            testing::internal::CaptureStdout();
            bus->processEvents();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(log, c.reaches ? Log{"5"} : Log{}) << c.name << (plainToo ? ", plain subscriber too" : "");
        }
    }
}

TEST_F(EventFilterHandlerTest, KeyUsedWithAnotherValueTypeIsRefusedWithoutLeftovers) {
    auto first = watchCreature(5, "5");
    EXPECT_THROW(EventHandler::subscribeToFilteredEvent<uint32_t>(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
                                                                  record("wrong"), "F:2"),
                 std::bad_any_cast);
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"5"}));
}

TEST_F(EventFilterHandlerTest, BothSpellingsOfA64BitIdShareTheFieldsWatches) {
    // uint64_t is unsigned long, another type than unsigned long long: the
    // second watch of the field used to be refused with bad_any_cast.
    auto plain = EventHandler::subscribeToFilteredEvent<uint64_t>(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
                                                                  record("uint64_t"), "F:3");
    auto longLong = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5ULL, record("unsigned long long"), "F:4");
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"uint64_t", "unsigned long long"}));
    // Each handle still removes its own watch.
    longLong.reset();
    log.clear();
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"uint64_t"}));
}

TEST_F(EventFilterHandlerTest, DoubleFilterNeedsBothFieldsToMatch) {
    auto* doubles = bus->getDoubleFilterHandler();
    auto watch = doubles->subscribe<uint64_t, int32_t>(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID,
                                                       5, HexEvent::CREATURE_PROPERTY_TYPE, 2, record("5/2"), "D:1");
    auto other = doubles->subscribe<uint64_t, int32_t>(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID,
                                                       6, HexEvent::CREATURE_PROPERTY_TYPE, 2, record("6/2"), "D:2");
    postProperty(5, 2);
    postProperty(5, 3);
    postProperty(6, 3);
    postProperty(6, 2);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"5/2", "6/2"}));
    watch.reset();
    postProperty(5, 2);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"5/2", "6/2"}));
}

// A type watched through both filter handlers, as the property updates are,
// reaches the two in the order of their subscriptions to the type, and what
// one handler's calls do (throw, add a plain subscriber, switch the profiler
// on) leaves the rest of the event's walk as it would be.
TEST_F(EventFilterHandlerTest, TypeWatchedThroughBothHandlersReachesThemInTheirOrder) {
    auto* doubles = bus->getDoubleFilterHandler();
    for (bool singleFirst : {true, false}) {
        SCOPED_TRACE(singleFirst);
        bus->reset();
        bus->initialize();
        log.clear();
        std::unique_ptr<EventSubscription> plain;
        enum Act { NOTHING, THROW, ADD_PLAIN, START_PROFILER } act = NOTHING;
        auto single = [&]() {
            return EventHandler::subscribeToFilteredEvent<uint64_t>(
                HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, 5,
                [&](HexEvent*) {
                    log.push_back("single");
                    if (act == THROW) throw std::runtime_error("single failed");
                    if (act == ADD_PLAIN) {
                        plain = EventHandler::subscribeToEvent(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT,
                                                               record("plain"), "T:1");
                    }
                    if (act == START_PROFILER) bus->getProfiler()->start();
                },
                "S:1");
        };
        auto pair = [&]() {
            return doubles->subscribe<uint64_t, int32_t>(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT,
                                                         HexEvent::CREATURE_ID, 5, HexEvent::CREATURE_PROPERTY_TYPE, 2,
                                                         record("double"), "D:1");
        };
        std::unique_ptr<EventSubscription> a = singleFirst ? single() : pair();
        std::unique_ptr<EventSubscription> b = singleFirst ? pair() : single();
        const Log both = singleFirst ? Log{"single", "double"} : Log{"double", "single"};

        postProperty(5, 2);
        postProperty(5, 3); // the pair does not match
        postProperty(4, 2);
        bus->processEvents();
        Log expected = both;
        expected.push_back("single");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(bus->getSubscriptionCount(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT), 2u);

        log.clear();
        act = THROW;
        postProperty(5, 2);
        testing::internal::CaptureStdout();
        bus->processEvents();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, both);
        EXPECT_NE(out.find("label: S:1 single failed"), std::string::npos) << out;

        // The plain subscriber made during the event's walk is met by it, after both handlers.
        log.clear();
        act = ADD_PLAIN;
        postProperty(5, 2);
        bus->processEvents();
        expected = both;
        expected.push_back("plain");
        EXPECT_EQ(log, expected);

        // Switched on in a handler's call, the profiler times what the walk calls after that handler.
        plain.reset();
        log.clear();
        act = START_PROFILER;
        TickHandler::getInstance()->setTick(singleFirst ? 621 : 622);
        postProperty(5, 2);
        bus->processEvents();
        EXPECT_EQ(log, both);
        EventProfiler* profiler = bus->getProfiler();
        ASSERT_TRUE(profiler->isRunning());
        const auto& slot = profiler->getProfileData()[static_cast<size_t>(profiler->getCurrentIndex())];
        EXPECT_EQ(slot.perCallback.count("S:1"), 0u);
        EXPECT_EQ(slot.perCallback.count("D:1"), singleFirst ? 1u : 0u);
        EXPECT_EQ(slot.perCallback.at(TYPE_LABEL).count, singleFirst ? 2 : 1);
        profiler->stop();
        TickHandler::getInstance()->setTick(0);
    }
}

// Values of every width are taken straight from the field bytes where that
// reads what the value type would; a bool is still read as a byte test, and
// a field longer than the value counts by its first bytes.
TEST_F(EventFilterHandlerTest, ValuesOfEveryWidthMatchAsTheirTypeReadsThem) {
    std::vector<std::unique_ptr<EventSubscription>> watches;
    auto* singles = bus->getSingleFilterHandler();
    watches.push_back(
        singles->subscribe<int8_t>(HexEvent::DEATH_EVENT, HexEvent::AMOUNT, int8_t{-3}, record("int8"), "W:1"));
    watches.push_back(singles->subscribe<uint16_t>(HexEvent::DEATH_EVENT, HexEvent::COUNT, uint16_t{0xBEEF},
                                                   record("uint16"), "W:2"));
    watches.push_back(singles->subscribe<HexCreature::Property>(HexEvent::DEATH_EVENT, HexEvent::CREATURE_PROPERTY_TYPE,
                                                                static_cast<HexCreature::Property>(15),
                                                                record("property"), "W:3"));
    watches.push_back(singles->subscribe<bool>(HexEvent::DEATH_EVENT, HexEvent::VALID, true, record("bool"), "W:4"));
    watches.push_back(
        singles->subscribe<uint64_t>(HexEvent::DEATH_EVENT, HexEvent::TARGET_ID, 5, record("uint64"), "W:5"));

    auto event = makeEvent(HexEvent::DEATH_EVENT);
    event->addValue<int8_t>(HexEvent::AMOUNT, -3);
    event->addValue<uint16_t>(HexEvent::COUNT, 0xBEEF);
    event->addValue<int32_t>(HexEvent::CREATURE_PROPERTY_TYPE, 15);
    // A peer's bool byte other than 1 still means true.
    event->addValue<uint8_t>(HexEvent::VALID, 2);
    // 12 bytes: the id is the first 8.
    event->addValue(HexEvent::TARGET_ID, std::array<int32_t, 3>{5, 0, 77});
    EventHandler::addEvent(std::move(event));
    // The same fields with other values reach nobody.
    auto other = makeEvent(HexEvent::DEATH_EVENT);
    other->addValue<int8_t>(HexEvent::AMOUNT, 3);
    other->addValue<uint16_t>(HexEvent::COUNT, 0xBEEE);
    other->addValue<int32_t>(HexEvent::CREATURE_PROPERTY_TYPE, 15 + 256);
    other->addValue<uint8_t>(HexEvent::VALID, 0);
    other->addValue<uint64_t>(HexEvent::TARGET_ID, 5 + (uint64_t{1} << 32));
    EventHandler::addEvent(std::move(other));
    bus->processEvents();
    // Keys run in key order: COUNT, TARGET_ID, AMOUNT, VALID, CREATURE_PROPERTY_TYPE.
    EXPECT_EQ(log, (Log{"uint16", "uint64", "int8", "bool", "property"}));
}

TEST_F(EventFilterHandlerTest, DoubleFilterWithAShortSecondFieldReportsAndGoesOn) {
    auto* doubles = bus->getDoubleFilterHandler();
    auto pair = doubles->subscribe<uint64_t, int32_t>(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID,
                                                      5, HexEvent::CREATURE_PROPERTY_TYPE, 2, record("5/2"), "D:1");
    auto single = EventHandler::subscribeToFilteredEvent<uint64_t>(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT,
                                                                   HexEvent::CREATURE_ID, 5, record("5"), "D:2");
    auto event = makeEvent(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT);
    event->addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
    event->addValue<uint16_t>(HexEvent::CREATURE_PROPERTY_TYPE, 2);
    EventHandler::addEvent(std::move(event));
    postProperty(5, 2);
    testing::internal::CaptureStdout();
    bus->processEvents();
    std::string out = testing::internal::GetCapturedStdout();
    // The pair's handler subscribed to the type first, so it runs first.
    EXPECT_EQ(log, (Log{"5", "5/2", "5"}));
    // The pair's reader reads the second field first, and says so.
    EXPECT_NE(out.find("label: " + TYPE_LABEL +
                       " Error: available bytes not enough to create type. Type: i "
                       "available bytes: 2"),
              std::string::npos)
        << out;
}

TEST_F(EventFilterHandlerTest, ResetDropsFiltersAndOldHandlesCancelNothing) {
    auto old = watchCreature(5, "old");
    bus->reset();
    bus->initialize();
    auto fresh = watchCreature(5, "fresh");
    old.reset();
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"fresh"}));
}

TEST_F(EventFilterHandlerTest, FilteredCallsAreProfiledUnderTheirLabels) {
    auto a = watchCreature(5, "a");
    TickHandler::getInstance()->setTick(601); // a tick of its own: a fresh profiler slot
    bus->getProfiler()->start();
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    const auto& slot = bus->getProfiler()->getProfileData()[static_cast<size_t>(bus->getProfiler()->getCurrentIndex())];
    EXPECT_EQ(slot.perCallback.at("F:1").count, 1);
    EXPECT_EQ(slot.perCallback.at(TYPE_LABEL).count, 2);
}

TEST_F(EventFilterHandlerTest, ValueSubscribersRunInIdOrderAfterTheIdCounterMovedBack) {
    HexIdMaker* ids = HexIdMaker::getInstance();
    auto a = watchCreature(5, "a");
    const uint64_t first = a->getId();
    ids->setLastId(first + 10, EventSubscription::ID_CLASS);
    auto b = watchCreature(5, "b");
    // A loaded game's counter may lie behind the ids of live subscriptions.
    ids->setLastId(first - 10, EventSubscription::ID_CLASS);
    auto early = watchCreature(5, "early");
    ids->setLastId(first + 4, EventSubscription::ID_CLASS);
    auto between = watchCreature(5, "between");
    ids->setLastId(first + 11, EventSubscription::ID_CLASS);
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"early", "a", "between", "b"}));
    between.reset(); // from the middle of the value's subscribers
    early.reset();   // the first of them
    log.clear();
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"a", "b"}));
}

TEST_F(EventFilterHandlerTest, HandleFromBeforeAResetSparesAWatchOfTheSameId) {
    auto old = watchCreature(5, "old");
    const uint64_t id = old->getId();
    bus->reset();
    bus->initialize();
    // A failed world's ids are handed out again to the next one: the
    // handler's own bus subscription takes the first id again, the watch the next.
    HexIdMaker::getInstance()->setLastId(id - 2, EventSubscription::ID_CLASS);
    auto fresh = watchCreature(5, "fresh");
    ASSERT_EQ(fresh->getId(), id);
    old.reset();
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"fresh"}));
}

TEST_F(EventFilterHandlerTest, ManyValuesComeAndGoWithoutLosingTheOthers) {
    // Watches on many creatures, dropped in an interleaved order: every
    // remaining watch still finds its events.
    std::map<uint64_t, std::unique_ptr<EventSubscription>> watches;
    for (uint64_t creature = 1; creature <= 600; ++creature) watches[creature] = watchCreature(creature, "w");
    for (uint64_t creature = 1; creature <= 600; creature += (creature % 7 == 0 ? 1 : 2)) watches.erase(creature);
    for (uint64_t creature = 1; creature <= 610; ++creature) postDeath(creature);
    bus->processEvents();
    EXPECT_EQ(log.size(), watches.size());
    EXPECT_EQ(bus->getSingleFilterHandler()->getValueCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID),
              static_cast<int64_t>(watches.size()));
    watches.clear();
    EXPECT_EQ(bus->getSingleFilterHandler()->getValueCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID), 0);
}

TEST_F(EventFilterHandlerTest, IdCounterMovedBackBehindAnErasedLastWatchOrDuplicatingALiveOne) {
    HexIdMaker* ids = HexIdMaker::getInstance();
    auto a = watchCreature(5, "a");
    auto b = watchCreature(5, "b");
    const uint64_t idA = a->getId();
    const uint64_t idB = b->getId();
    b.reset(); // the value's last watch goes; its id was the largest the value held
    // The next watch takes b's id again and is stored after a.
    ids->setLastId(idB - 1, EventSubscription::ID_CLASS);
    auto c = watchCreature(5, "c");
    ASSERT_EQ(c->getId(), idB);
    // One below a live watch's id: it goes first.
    ids->setLastId(idA - 2, EventSubscription::ID_CLASS);
    auto early = watchCreature(5, "early");
    // The id of a live watch: refused, and the live one keeps its place.
    testing::internal::CaptureStdout();
    auto twin = watchCreature(5, "twin");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(twin->getId(), idA);
    EXPECT_NE(output.find("Duplicate subscription id; not subscribed."), std::string::npos) << output;
    twin->cancelUnsubscription(); // its handle names a's record
    ids->setLastId(idB + 1, EventSubscription::ID_CLASS);
    auto d = watchCreature(5, "d");
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"early", "a", "c", "d"}));
    EXPECT_EQ(bus->getSingleFilterHandler()->getSubscriptionCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID), 4u);
}

TEST_F(EventFilterHandlerTest, TypeWhoseOnlySubscriberIsTheHandlerStillMeetsRecordsAddedAndDropped) {
    // The handler is the one subscriber of the type on the bus; a plain
    // subscriber made during a filtered call is still met for the event in
    // hand, and later ones come and go between drains.
    std::unique_ptr<EventSubscription> late;
    bool made = false;
    auto five = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
        [&](HexEvent*) {
            log.push_back("5");
            if (made) return;
            late = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("late"), "T:1");
            made = true;
        },
        "F:1");
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"5", "late", "late"}));

    late.reset();
    log.clear();
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"5"}));

    late = EventHandler::subscribeToEvent(HexEvent::DEATH_EVENT, record("plain"), "T:2");
    auto six = watchCreature(6, "6");
    log.clear();
    postDeath(6);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"6", "plain"}));

    late.reset();
    five.reset();
    log.clear();
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"6"}));
}

TEST_F(EventFilterHandlerTest, ProfilerSwitchedOnByAFilteredSubscriberRecordsTheRestOfTheDrain) {
    EventProfiler* profiler = bus->getProfiler();
    ASSERT_FALSE(profiler->isRunning());
    auto starter = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5, [&](HexEvent*) { profiler->start(); }, "Starter:1");
    auto later = watchCreature(6, "6");
    TickHandler::getInstance()->setTick(611); // a tick of its own: a fresh profiler slot
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    ASSERT_TRUE(profiler->isRunning());
    const auto& slot = profiler->getProfileData()[static_cast<size_t>(profiler->getCurrentIndex())];
    ASSERT_EQ(slot.tick, 611u);
    // The filtered call that switched it on was not timed; the handler's call
    // around it reports, without a time it did not measure.
    EXPECT_EQ(slot.perCallback.count("Starter:1"), 0u);
    EXPECT_EQ(slot.perCallback.at("F:1").count, 1);
    EXPECT_EQ(slot.perCallback.at(TYPE_LABEL).count, 2);
    EXPECT_EQ(slot.perEvent.at(HexEvent::DEATH_EVENT).count, 2);
    EXPECT_EQ(slot.totalEventCount, 2);
    EXPECT_EQ(log, (Log{"6"}));
}

// The profiler switched on by a value's first subscriber times the value's
// next one; a handler called straight while it runs times every call.
TEST_F(EventFilterHandlerTest, ProfilerSwitchedOnByAValuesFirstSubscriberTimesTheNextOne) {
    EventProfiler* profiler = bus->getProfiler();
    ASSERT_FALSE(profiler->isRunning());
    auto starter = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5, [&](HexEvent*) { profiler->start(); }, "Starter:1");
    auto next = watchCreature(5, "next");
    TickHandler::getInstance()->setTick(613); // a tick of its own: a fresh profiler slot
    postDeath(5);
    bus->processEvents();
    ASSERT_TRUE(profiler->isRunning());
    {
        const auto& slot = profiler->getProfileData()[static_cast<size_t>(profiler->getCurrentIndex())];
        ASSERT_EQ(slot.tick, 613u);
        EXPECT_EQ(slot.perCallback.count("Starter:1"), 0u);
        EXPECT_EQ(slot.perCallback.at("F:1").count, 1);
        EXPECT_EQ(slot.perCallback.at(TYPE_LABEL).count, 1);
    }
    EXPECT_EQ(log, (Log{"next"}));

    TickHandler::getInstance()->setTick(614); // a fresh slot again (only a drain's totals set its tick)
    auto event = makeEvent(HexEvent::DEATH_EVENT);
    event->addValue<uint64_t>(HexEvent::CREATURE_ID, 5);
    bus->getSingleFilterHandler()->processEvent(event.get());
    const auto& slot = profiler->getProfileData()[static_cast<size_t>(profiler->getCurrentIndex())];
    EXPECT_EQ(slot.perCallback.at("Starter:1").count, 1);
    EXPECT_EQ(slot.perCallback.at("F:1").count, 1);
    EXPECT_EQ(log, (Log{"next", "next"}));
    profiler->stop();
}

// Watches held without a handle take their ids from the handles' sequence and
// run among the handles of their value in id order; replacing, erasing
// (during a dispatch too) and clearing them in a watch map ends them as their
// handles' destruction did, on one and on two fields.
TEST_F(EventFilterHandlerTest, WatchesWithoutHandlesRunAndEndAsHandlesDo) {
    IdWatchMap watches;
    auto a = watchCreature(5, "a");
    watches.set(1, plainWatch(5, "w1"));
    auto b = watchCreature(5, "b");
    watches.set(2, plainWatch(5, "w2"));
    watches.set(3, watchCreature(5, "h3")); // a handle among them
    watches.set(4, plainWatch(6, "w4"));
    EXPECT_EQ(watches.subscriptionId(1), a->getId() + 1);
    EXPECT_EQ(watches.subscriptionId(2), b->getId() + 1);
    EXPECT_EQ(watches.subscriptionId(3), b->getId() + 2);
    EXPECT_EQ(watches.subscriptionId(4), b->getId() + 3);
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"a", "w1", "b", "w2", "h3", "w4"}));

    // Replaced (a handle by a watch, a watch by a watch) and erased: the old ones are gone.
    watches.set(3, plainWatch(5, "w3"));
    watches.set(1, plainWatch(5, "w1b"));
    EXPECT_EQ(watches.erase(4), 1u);
    watches.set(2, FilterWatch{}); // a null watch ends the id's watch
    EXPECT_EQ(watches.count(2), 0u);
    EXPECT_EQ(deathWatchers(5), 4u);
    EXPECT_EQ(deathWatchers(6), 0u);
    log.clear();
    postDeath(5);
    postDeath(6);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"a", "b", "w3", "w1b"}));

    // Erased from a filtered call: skipped from then on, dropped when the dispatch ends.
    b.reset();
    auto eraser = watchCreature(5, "eraser");
    watches.set(7, EventHandler::watchFilteredEvent<uint64_t>(
                       HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 5,
                       [&](HexEvent*) {
                           log.push_back("w7");
                           watches.erase(8);
                           EXPECT_EQ(deathWatchers(5), 6u);
                       },
                       "F:3"));
    watches.set(8, plainWatch(5, "w8"));
    auto lookWatch = bus->getDoubleFilterHandler()->watch<uint64_t, int32_t>(
        HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, HexEvent::CREATURE_ID, 5, HexEvent::CREATURE_PROPERTY_TYPE, 3,
        record("look"), "F:4");
    watches.set(9, lookWatch);
    log.clear();
    postDeath(5);
    postProperty(5, 2);
    postProperty(5, 3);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"a", "w3", "w1b", "eraser", "w7", "look"}));
    EXPECT_EQ(deathWatchers(5), 5u);

    watches.clear();
    EXPECT_EQ(deathWatchers(5), 2u); // a and eraser
    EXPECT_EQ(bus->getDoubleFilterHandler()->getValueCount(
                  HexEvent::CREATURE_UPDATE_PROPERTY_EVENT,
                  std::make_pair(HexEvent::CREATURE_ID, HexEvent::CREATURE_PROPERTY_TYPE)),
              0);
}

// A watch made before a reset, ended after it, spares the watch that took its
// id and record slot since; one whose handler is gone ends without touching it.
TEST_F(EventFilterHandlerTest, WatchFromBeforeAResetOrOfAGoneHandlerCancelsNothing) {
    IdWatchMap watches;
    watches.set(5, plainWatch(5, "old"));
    const uint64_t id = watches.subscriptionId(5);
    bus->reset();
    bus->initialize();
    HexIdMaker::getInstance()->setLastId(id - 2, EventSubscription::ID_CLASS);
    watches.set(6, plainWatch(5, "fresh"));
    ASSERT_EQ(watches.subscriptionId(6), id);
    EXPECT_EQ(watches.erase(5), 1u);
    postDeath(5);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"fresh"}));

    auto handler = std::make_unique<EventSingleFilterHandler>();
    watches.set(7, handler->watch<uint64_t>(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, 7, record("gone"), "F:3"));
    handler.reset();
    EXPECT_EQ(watches.erase(7), 1u);
    EXPECT_EQ(deathWatchers(5), 1u);
    watches.clear();
    EXPECT_EQ(deathWatchers(5), 0u);
}

// Clearing a map of many watches, some of them handles and some from before a
// reset, ends each exactly once, in ascending id: the live watches leave the
// handler empty and the reset ones touch nothing of the fresh ones.
TEST_F(EventFilterHandlerTest, ClearingManyWatchesEndsEachOnceInAscendingId) {
    IdWatchMap watches;
    Log ended;
    for (uint64_t creature = 40; creature >= 21; --creature) watches.set(creature, plainWatch(creature, "stale"));
    bus->reset();
    bus->initialize();
    auto keeper = watchCreature(30, "keeper");
    for (uint64_t creature = 20; creature >= 1; --creature) {
        if (creature % 4 == 0) {
            watches.set(creature, std::make_unique<EventSubscription>(
                                      [&ended, creature](uint64_t) { ended.push_back(std::to_string(creature)); }));
        } else {
            watches.set(creature, plainWatch(creature, "live"));
        }
    }
    EXPECT_EQ(bus->getSingleFilterHandler()->getSubscriptionCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID), 16u);
    watches.clear();
    EXPECT_TRUE(watches.empty());
    EXPECT_EQ(ended, (Log{"4", "8", "12", "16", "20"}));
    EXPECT_EQ(bus->getSingleFilterHandler()->getSubscriptionCount(HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID), 1u);
    for (uint64_t creature = 1; creature <= 40; ++creature) postDeath(creature);
    bus->processEvents();
    EXPECT_EQ(log, (Log{"keeper"}));
}
