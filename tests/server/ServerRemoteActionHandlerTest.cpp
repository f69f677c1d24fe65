// The server's rule of trust for what a client sends, and the name cleaning of
// a rename: which requests reach the bus, for whose creature, and which are
// refused with a line.
#include "server/ServerRemoteActionHandler.h"
#include "client/ClientRemoteActionHandler.h"
#include "network/RemoteActionHandler.h"

#include "HexWorld.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/ShippedCreatureTypes.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "network/PeerRequestCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using E = HexEvent;

constexpr uint64_t OWN = 4101;   // the creature the connection controls
constexpr uint64_t OTHER = 4102; // another player's creature

// Every test runs against one server-side gate and the process-wide event bus. The usual path is
// passed(): it subscribes recorders, feeds events to the gate, pumps the bus, and leaves the kinds
// that arrived and the refusal texts for the test to compare.
class ServerRemoteActionHandlerTest : public ::testing::Test {
protected:
    // The creature types are loaded first because human() and the skeleton case look their ids up
    // by name. The bus is a singleton shared by the tests, so it is reset before it is
    // initialized, to start each test from the same state.
    void SetUp() override {
        loadShippedCreatureTypes();
        EventHandler* bus = EventHandler::getInstance();
        bus->reset();
        bus->initialize();
    }
    // Members are destroyed only after TearDown returns, so the subscriptions are dropped by hand
    // here, while the bus they belong to has not yet been reset.
    void TearDown() override {
        recorders.clear();
        EventHandler::getInstance()->reset();
    }
    // The kinds that reach the bus when the events are handed in.
    std::vector<E::EventType> passed(std::vector<std::unique_ptr<HexEvent>> events, uint64_t controlled) {
        // The recorders below hold a reference to this local, so they must not outlive the call.
        // That is why they are cleared before the return.
        std::vector<E::EventType> types;
        // One recorder per event type, from 1 up to but not including NUM_EVENT_TYPES, so a
        // request that the gate turns into some other kind shows up too, not just the kinds a test
        // expects.
        for (int type = 1; type < static_cast<int>(E::NUM_EVENT_TYPES); ++type) {
            recorders.push_back(EventHandler::subscribeToEvent(
                static_cast<E::EventType>(type), [&types](HexEvent* event) { types.push_back(event->getType()); },
                subscriptionLabel()));
        }
        refusals.clear();
        for (auto& event : events) {
            // The catch sits inside the loop so that one refused event does not keep the later
            // ones from the gate. Only Refused is caught; an exception of another type escapes and
            // fails the test.
            try {
                gate.processEvent(std::move(event), controlled);
            } catch (const PeerRequestCheck::Refused& refusal) {
                refusals.push_back(refusal.what());
            }
        }
        // The recorders are filled while the bus is pumped, so this has to come after the last
        // event is handed in and before the recorders are cleared.
        EventHandler::getInstance()->processEvents();
        recorders.clear();
        return types;
    }
    // One request of each kind that names an acting creature, all for the same id. The rename
    // carries the id twice. The first test counts these and reads the refusal of the first entry,
    // so adding or reordering entries means changing the numbers there.
    static std::vector<std::unique_ptr<HexEvent>> ownCreatureRequests(uint64_t creature) {
        std::vector<std::unique_ptr<HexEvent>> events;
        const HexCoord pos{3, 3, 2};
        events.push_back(E::makeCreatureMoveRequestEvent(creature, HexCoord2d::DIRECTION_1));
        events.push_back(E::makeCreatureRotateRequestEvent(creature, HexCoord2d::DIRECTION_2));
        events.push_back(E::makeCreatureStopRequestEvent(creature));
        events.push_back(E::makeCreaturePathMoveRequestEvent(creature, pos));
        events.push_back(E::makeItemDragRequestEvent(creature, 9, pos, pos, HexFace::FACE_TOP, 1));
        events.push_back(E::makeTargetRequestEvent(creature, 9));
        events.push_back(E::makeAbilityUseRequestEvent(creature, 9, pos, HexFace::FACE_TOP, 0));
        events.push_back(E::makeChatMessageRequestEvent(creature, "hello"));
        events.push_back(E::makeGamePauseRequestEvent(creature));
        events.push_back(E::makeActiveWeaponRequestEvent(creature, 1));
        events.push_back(E::makeRenameCreatureRequestEvent(creature, creature, "Ann"));
        return events;
    }

    // The gate keeps a pointer to the world, so the world is declared first: members are built in
    // order and destroyed in reverse. The second argument is true here and false for the client
    // world further down.
    HexWorld world{16, true, "gate_world", 0, nullptr};
    ServerRemoteActionHandler gate{&world};
    std::vector<std::unique_ptr<EventSubscription>> recorders;
    std::vector<std::string> refusals; // why each request of the last passed() was refused
};

const std::string UID(100, 'u');
// A function and not a constant, because the library has its types only after SetUp has run; a
// namespace-level constant would be set before that.
uint64_t human() { return HexCreatureLibrary::getInstance()->getCreatureId("human"); }

TEST_F(ServerRemoteActionHandlerTest, ARequestPassesOnlyForTheConnectionsOwnCreature) {
    EXPECT_TRUE(gate.isServer());
    EXPECT_EQ(passed(ownCreatureRequests(OWN), OWN).size(), 11u);
    EXPECT_TRUE(passed(ownCreatureRequests(OTHER), OWN).empty());
    ASSERT_EQ(refusals.size(), 11u) << "each costs a refusal line";
    // The number in the expected text is taken from the enum, so it stays right if the event types
    // are renumbered.
    const std::string moveType = std::to_string(static_cast<uint32_t>(E::CREATURE_MOVE_REQUEST_EVENT));
    EXPECT_EQ(refusals[0], "a request of type " + moveType + " for creature 4102 from the connection of creature 4101");
    // A connection that controls no creature speaks for none, not even for id 0.
    EXPECT_TRUE(passed(ownCreatureRequests(0), 0).empty());
    EXPECT_TRUE(passed(ownCreatureRequests(OWN), 0).empty());
}

TEST_F(ServerRemoteActionHandlerTest, LogInRequestsPassAndControlIsOnlyOfANewCreatureOrOnesOwn) {
    // The connection controls nothing yet (0), the state in which a player logs in. Both requests
    // must still pass, and in the order sent.
    std::vector<std::unique_ptr<HexEvent>> events;
    events.push_back(E::makeProfileSetupRequestEvent(UID, 55));
    events.push_back(E::makeCreatureControlRequestEvent(55, UID, 0, human(), "Ann"));
    EXPECT_EQ(passed(std::move(events), 0),
              (std::vector<E::EventType>{E::PROFILE_SETUP_REQUEST_EVENT, E::CREATURE_CONTROL_REQUEST_EVENT}));

    struct Case {
        uint64_t requested, controlled;
        bool passes;
    };
    // A requested id of 0 asks for a new creature. So 0 passes whatever the connection controls,
    // 4101 passes for the connection that holds 4101, and 4102 is refused both to that connection
    // and to one that holds nothing.
    for (const Case& c : {Case{0, 0, true}, Case{0, OWN, true}, Case{OWN, OWN, true}, Case{OTHER, OWN, false},
                          Case{OTHER, 0, false}}) {
        std::vector<std::unique_ptr<HexEvent>> request;
        request.push_back(E::makeCreatureControlRequestEvent(55, UID, c.requested, human(), "Ann"));
        EXPECT_EQ(passed(std::move(request), c.controlled).size(), c.passes ? 1u : 0u)
            << c.requested << " by " << c.controlled;
    }

    // A new-creature request from a connection that has its creature is that
    // request again (the answer was lost): it asks for the creature it holds,
    // so that it is told it again, and never for another one.
    std::optional<std::unique_ptr<HexEvent>> forwarded;
    // The handler gets only a raw pointer to the bus's event, so it keeps a copy that can still be
    // read after processEvents returns. passed() would not do here, as it records kinds and not
    // values.
    auto watch = EventHandler::subscribeToEvent(
        E::CREATURE_CONTROL_REQUEST_EVENT, [&](HexEvent* event) { forwarded = std::make_unique<HexEvent>(*event); },
        subscriptionLabel());
    gate.processEvent(E::makeCreatureControlRequestEvent(55, UID, 0, human(), "Ann"), OWN);
    EventHandler::getInstance()->processEvents();
    ASSERT_TRUE(forwarded.has_value());
    const HexEvent& again = **forwarded;
    EXPECT_EQ(again.getValue<uint64_t>(E::CONNECTION_ID), 55u);
    EXPECT_EQ(again.getValue<std::string>(E::PROFILE_UID), UID);
    // The request went in with creature id 0 and comes out with 4101. The type went in as human
    // and comes out as 0, so nothing in it asks for a new creature any more.
    EXPECT_EQ(again.getValue<uint64_t>(E::CREATURE_ID), OWN);
    EXPECT_EQ(again.getValue<uint64_t>(E::CREATURE_TYPE), 0u);
}

TEST_F(ServerRemoteActionHandlerTest, ANewPlayerNeedsAWellFormedUidTheCreationWindowsKindAndAShownName) {
    struct Case {
        std::string label;
        std::string uid;
        uint64_t type;
        // The name comes last and has a default, so that a case about the uid or the type can
        // leave it out.
        std::string refusal; // empty: it passes
        std::string name = "Ann";
    };
    const std::string uidRefusal = "a profile uid that is not 100 letters a to z";
    const uint64_t skeleton = HexCreatureLibrary::getInstance()->getCreatureId("skeleton");
    // Makes sure the skeleton is a known type, so that its case is refused for not being offered
    // to players and not because the lookup failed.
    ASSERT_NE(skeleton, 0u);
    const std::string nameRefusal = "a new creature whose name keeps no character that is shown";
    const std::vector<Case> cases = {
        {"a human", UID, human(), ""},
        {"a name of escapes", UID, human(), nameRefusal, "\x1b\x1b"},
        {"a name of blanks", UID, human(), nameRefusal, "   "},
        {"a name that draws nothing", UID, human(), nameRefusal, "\xE2\x80\x8B\xEF\xBB\xBF\xE2\x80\xA8\xE2\x80\xA9"},
        {"an empty name", UID, human(), nameRefusal, ""},
        {"an empty uid", "", human(), uidRefusal},
        {"99 letters", std::string(99, 'u'), human(), uidRefusal},
        {"capitals", std::string(100, 'U'), human(), uidRefusal},
        {"a path", "../" + std::string(97, 'u'), human(), uidRefusal},
        {"a skeleton", UID, skeleton,
         "a new creature of type " + std::to_string(skeleton) + ", which the character creation offers no player"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<HexEvent>> events;
        events.push_back(E::makeCreatureControlRequestEvent(55, c.uid, 0, c.type, c.name));
        // A bad uid is sent in both login requests, since each of them carries one and each must
        // be refused on its own.
        if (c.uid != UID) events.push_back(E::makeProfileSetupRequestEvent(c.uid, 55));
        const std::vector<E::EventType> types = passed(std::move(events), 0);
        if (c.refusal.empty()) {
            EXPECT_EQ(types, std::vector<E::EventType>{E::CREATURE_CONTROL_REQUEST_EVENT}) << c.label;
            EXPECT_TRUE(refusals.empty()) << c.label;
        } else {
            EXPECT_TRUE(types.empty()) << c.label;
            // The parentheses matter: they ask for that many copies of the text. A bad uid gives
            // two equal refusals, one per request; a bad name or type gives one.
            EXPECT_EQ(refusals, std::vector<std::string>(c.uid != UID ? 2 : 1, c.refusal)) << c.label;
        }
    }
}

TEST_F(ServerRemoteActionHandlerTest, ClientsShowChatWithoutControlCharactersWhateverTheServerSent) {
    HexWorld clientWorld{16, false, "client_world", 0, nullptr};
    ClientRemoteActionHandler client{&clientWorld};
    std::string shown;
    std::string speaker;
    auto watch = EventHandler::subscribeToEvent(
        E::CHAT_MESSAGE_EVENT,
        [&](HexEvent* event) {
            shown = event->getValue<std::string>(E::TEXT);
            speaker = event->getValue<std::string>(E::NAME);
        },
        subscriptionLabel());
    // Only the characters that are not shown go, not the whole escape sequence: the escape byte is
    // dropped but "[2J" is printable and stays, and "hi\r\nall" closes up to "hiall". The name
    // loses its escape, bell and line end in the same way and leaves "]0;Sam".
    client.processEvent(
        E::makeChatMessageEvent(OTHER, "\x1b[2Jhi\r\nall\xe2\x80\xae\xE2\x80\xA8\xEF\xBB\xBF!", "\x1b]0;Sam\x07\r\n"),
        0);
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(shown, "[2Jhiall!");
    EXPECT_EQ(speaker, "]0;Sam") << "the speaker's name is cleaned as the text is";
}

TEST_F(ServerRemoteActionHandlerTest, ServerOnlyRequestsAndResultsAreRefusedWithALine) {
    // The unique_ptr makes this type movable but not copyable, so the cases are pushed one at a
    // time; an initializer list would have to copy them.
    struct Case {
        std::unique_ptr<HexEvent> event;
        int number;
    };
    // Three of the four name the connection's own creature first, so owning it is no way in. The
    // literals 117 and 110 also pin those two event numbers, while the other two follow the enum.
    std::vector<Case> cases;
    cases.push_back(
        {E::makeDamageEvent(OWN, OTHER, 5, 0, HexCombatHandler::DiceType{}, HexCombatHandler::AttackSource{}, false),
         117});
    cases.push_back({E::makeAttackRequestEvent(OWN, OTHER), 110});
    cases.push_back({E::makeDirectDamageRequestEvent(OWN, OTHER, 50, HexCombatHandler::DiceType{},
                                                     HexCombatHandler::AttackSource{}, false),
                     E::DIRECT_DAMAGE_REQUEST_EVENT});
    cases.push_back({E::makeCreatureBrainStopRequestEvent(OTHER), E::CREATURE_BRAIN_STOP_REQUEST_EVENT});
    for (Case& c : cases) {
        std::vector<std::unique_ptr<HexEvent>> events;
        events.push_back(std::move(c.event));
        // These events are dropped with a line on standard output instead of a thrown refusal, so
        // the output is captured around the call. Each capture must be ended before the next round
        // starts one.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(passed(std::move(events), OWN).empty());
        const std::string line = testing::internal::GetCapturedStdout();
        // rfind with start position 0 can match only at the beginning, so this tests that the
        // output starts with the prefix.
        EXPECT_EQ(line.rfind("RemoteActionHandler:processServerEvents:", 0), 0u) << line;
        // The newline closes the number: without it, a search for 11 would also be satisfied by
        // 110.
        EXPECT_NE(line.find("RemoteActionHandler cannot handle event " + std::to_string(c.number) + "\n"),
                  std::string::npos)
            << line;
    }
}

TEST_F(ServerRemoteActionHandlerTest, ALeavingClientIsDisconnectedUnderItsConnectionId) {
    std::vector<std::unique_ptr<HexEvent>> events;
    events.push_back(E::makeDisconnectRequestEvent(77));
    std::vector<E::EventType> types;
    // The id check inside the handler runs only if an event arrives. The comparison of the kinds
    // at the end is what fails if none does, or if there are two.
    auto watch = EventHandler::subscribeToEvent(
        E::DISCONNECT_EVENT,
        [&types](HexEvent* event) {
            types.push_back(event->getType());
            EXPECT_EQ(event->getValue<uint64_t>(E::CONNECTION_ID), 77u);
        },
        subscriptionLabel());
    gate.processEvent(std::move(events[0]), 0);
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(types, std::vector<E::EventType>{E::DISCONNECT_EVENT});
}

TEST_F(ServerRemoteActionHandlerTest, ARenameKeepsPrintableTextWithoutOuterBlanksAndAtMostTwentyFourCodePoints) {
    struct Case {
        std::string name;
        std::string cleaned;
    };
    // The cut to 24 comes before the last trim: 23 letters, a blank and "yz" are cut after the
    // blank, which then goes, leaving 23. Separators are removed before the dot names are judged,
    // so "/." becomes "." and ends up empty. Malformed text empties the whole name instead of
    // losing just the bad byte.
    const std::vector<Case> cases = {
        {"   Ann   ", "Ann"},
        {"      ", ""},
        {"", ""},
        {"\xC3\x28", ""}, // malformed UTF-8
        {std::string(30, 'x'), std::string(24, 'x')},
        {"An\tn\nie", "Annie"},
        {"\xC3\xA9l\xC3\xA9onore", "\xC3\xA9l\xC3\xA9onore"},
        {"abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw"}, // the 24th is a blank, dropped at the end
        {"\xE2\x80\x83wide", "\xE2\x80\x83wide"},                  // only the plain blank is trimmed
        {"../../x", "....x"},                                      // no separators
        {"a\\b/c", "abc"},
        {"..", ""},
        {"/.", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoteActionHandler::cleanName(c.name), c.cleaned) << c.name;
    // 24 code points of 4 bytes would be 96 bytes: the 16 that fit in 64 stay.
    std::string wide;
    for (int i = 0; i < 24; ++i) wide += "\xF0\x9F\x90\xB1";
    EXPECT_EQ(RemoteActionHandler::cleanName(wide), wide.substr(0, 64));
    // Whatever a rename or a new player's name keeps is a name a save loads.
    for (const Case& c : cases) {
        const std::string kept = RemoteActionHandler::cleanName(c.name);
        // An empty result is let through because it means there is no name to keep; the caller has
        // to handle it, as the rename at the end shows.
        EXPECT_TRUE(kept.empty() || HexCreatureMasterManager::isAcceptableName(kept)) << c.name;
    }
    EXPECT_TRUE(HexCreatureMasterManager::isAcceptableName(wide.substr(0, 64)));
    // This check judges a name as it stands and mends nothing: cleanName would turn "a/b" into
    // "ab", but the raw form is refused here.
    for (const std::string refused : {"../../x", "a/b", "a\\b", ".", "..", " a", "a ", "a\tb"}) {
        EXPECT_FALSE(HexCreatureMasterManager::isAcceptableName(refused)) << refused;
    }

    // The request is rebuilt from the cleaned name; an empty one posts nothing.
    std::string name;
    auto watch = EventHandler::subscribeToEvent(
        E::RENAME_CREATURE_REQUEST_EVENT, [&name](HexEvent* event) { name = event->getValue<std::string>(E::NAME); },
        subscriptionLabel());
    gate.processEvent(E::makeRenameCreatureRequestEvent(OWN, OWN, "  Bo  "), OWN);
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(name, "Bo");
    // A marker the handler would overwrite. If a rename with an empty name were posted, this would
    // become "", so finding it untouched shows that no event came.
    name = "unchanged";
    gate.processEvent(E::makeRenameCreatureRequestEvent(OWN, OWN, "   "), OWN);
    EventHandler::getInstance()->processEvents();
    EXPECT_EQ(name, "unchanged");
}

} // namespace
