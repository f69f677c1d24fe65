// The rename window: the request on confirmation, the text focus it holds
// and gives back, and the outside changes that close it.
#include "graphics/items/DebugRenameMenu.h"

#include "HexStringLibrary.h"
#include "ItemWindowFixture.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/TextField.h"
#include "network/PeerRequestCheck.h"
#include "server/ServerRemoteActionHandler.h"

namespace {

using item_windows::ItemWindowTest;

// Opens a rename window for creature 700 on creature 701 and records rename requests and text
// focus events in one list, so that the tests can check their order as well as their content.
class DebugRenameMenuTest : public ItemWindowTest {
protected:
    void SetUp() override {
        ItemWindowTest::SetUp();
        me = addPlayer(700, ground);
        pet = addPlayer(701, ground);
        // A creature stores its name as the id of a string in the library, not as text.
        pet->setProperty(HexCreature::NAME, static_cast<int32_t>(HexStringLibrary::getInstance()->addString("Rex")),
                         HexCreature::EFFECTIVE_PROPERTIES);
        recorder = std::make_unique<flat_world::EventRecorder>(std::vector<HexEvent::EventType>{
            HexEvent::RENAME_CREATURE_REQUEST_EVENT, HexEvent::TEXT_INPUT_FOCUS_EVENT});
    }
    void TearDown() override {
        // Destroying the window sends a focus event, so it goes while the recorder, the world and
        // the interface are still there.
        menu.reset();
        recorder.reset();
        ItemWindowTest::TearDown();
    }
    void open() {
        // The new window is built before the assignment destroys an old one. The tests drop the
        // previous window first, so that two are not open at once.
        menu = std::make_unique<DebugRenameMenu>(&world, interface.get(), me->getId(), pet->getId());
        drain();
    }
    // Rename requests as (creature, target, name) and focus events as ("focus", requester, flag).
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const auto& entry : recorder->take()) {
            const HexEvent& e = *entry.event;
            if (entry.type == HexEvent::RENAME_CREATURE_REQUEST_EVENT) {
                out.push_back("rename " + std::to_string(e.getValue<uint64_t>(HexEvent::CREATURE_ID)) + " " +
                              std::to_string(e.getValue<uint64_t>(HexEvent::TARGET_ID)) + " " +
                              e.getValue<std::string>(HexEvent::NAME));
            } else {
                // The tests set windowId right after opening, before they call take(). Until then
                // it is 0 and the window's own events would be labelled "other".
                const bool mine = e.getValue<uint64_t>(HexEvent::REQUESTER_ID) == windowId;
                out.push_back(std::string("focus ") + (mine ? "window " : "other ") +
                              (e.getValue<bool>(HexEvent::TEXT_INPUT_FOCUS) ? "1" : "0"));
            }
        }
        return out;
    }
    // A close request is only a flag; the window stays until its owner destroys it. This helper
    // plays the owner, and the drain delivers the focus release that the destruction sends.
    void closeAndDestroy() {
        ASSERT_TRUE(menu->hasCloseRequest());
        menu.reset();
        drain();
    }

    HexCreature* me = nullptr;
    HexCreature* pet = nullptr;
    std::unique_ptr<DebugRenameMenu> menu;
    std::unique_ptr<flat_world::EventRecorder> recorder;
    // Window ids differ from one opening to the next, so this is set again after each open() whose
    // focus events are compared.
    uint64_t windowId = 0;
};

TEST_F(DebugRenameMenuTest, OpensWithTheNameAndTheFocusAndTheChatKeyConfirms) {
    open();
    windowId = menu->getId();
    EXPECT_EQ(menu->getTextField().getText(), "Rex");
    EXPECT_TRUE(menu->getTextField().hasTextFocus());
    // The middle of the fixture's 1920 x 1080 interface.
    EXPECT_EQ(menu->getCenter(), (HexDraw::vec2d{960, 540}));
    // The 36 pixels under the text field are the button row; the buttons' centres lie at half of
    // that, 18.
    EXPECT_EQ(menu->getTextField().getMinY(), menu->getMinY() + 36);
    EXPECT_EQ(menu->getTextField().getMaxX(), menu->getMaxX() - 8);
    EXPECT_EQ(take(), (std::vector<std::string>{"focus window 1"}));
    menu->getTextField().setText("Rex the Second");
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_PRESS);
    EXPECT_TRUE(take().empty()) << "a press alone does nothing";
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    // The request carries the text as it stands at the release. No focus event is among the
    // results yet: confirming does not give the focus back, destroying the window does.
    EXPECT_EQ(take(), (std::vector<std::string>{"rename 700 701 Rex the Second"}));
    closeAndDestroy();
    EXPECT_EQ(take(), (std::vector<std::string>{"focus window 0"}));
}

TEST_F(DebugRenameMenuTest, TheOkButtonReachesFortyPixelsSideways) {
    open();
    windowId = menu->getId();
    take();
    const auto ok = menu->getConfirmButtonCenter();
    EXPECT_EQ(ok, (HexDraw::vec2d{menu->getMinX() + 80.0, menu->getMinY() + 18.0}));
    // 41 pixels left of the centre is the first miss and must neither send nor close; 40 is the
    // last hit.
    click(static_cast<int32_t>(ok.x) - 41, static_cast<int32_t>(ok.y));
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(menu->hasCloseRequest());
    click(static_cast<int32_t>(ok.x) - 40, static_cast<int32_t>(ok.y));
    // Confirming without an edit still sends a request, with the name the field was opened with.
    EXPECT_EQ(take(), (std::vector<std::string>{"rename 700 701 Rex"}));
    closeAndDestroy();
}

TEST_F(DebugRenameMenuTest, CancelAndTheCloseButtonSendNoRequest) {
    open();
    windowId = menu->getId();
    take();
    const auto cancel = menu->getCancelButtonCenter();
    click(static_cast<int32_t>(cancel.x), static_cast<int32_t>(cancel.y));
    closeAndDestroy();
    // The release of the focus is the only event: no rename comes before it.
    EXPECT_EQ(take(), (std::vector<std::string>{"focus window 0"}));
    open();
    windowId = menu->getId();
    take();
    // The second way out is the CANCEL action, which like confirming acts on the key's release.
    action(HexInputLibrary::CANCEL, HexInputLibrary::KEY_RELEASE);
    closeAndDestroy();
    EXPECT_EQ(take(), (std::vector<std::string>{"focus window 0"}));
}

TEST_F(DebugRenameMenuTest, OutsideChangesThatCloseTheWindowAndThoseThatDoNot) {
    struct Case {
        const char* what;
        // The event is built by a function because one case needs the window's own id, which is
        // known only after the window is open.
        std::function<std::unique_ptr<HexEvent>(uint64_t windowId)> event;
        bool closes;
    };
    // The window closes when someone else claims the text focus, when the target dies, or when the
    // target's master becomes anyone but the renamer, 0 (no master) included. A focus release, its
    // own focus event and another creature's death leave it open.
    const std::vector<Case> cases{
        {"another input takes the focus", [](uint64_t) { return HexEvent::makeTextInputFocusEvent(99, true); }, true},
        {"another input releases it", [](uint64_t) { return HexEvent::makeTextInputFocusEvent(99, false); }, false},
        {"its own focus event", [](uint64_t id) { return HexEvent::makeTextInputFocusEvent(id, true); }, false},
        {"the target's new master is the renamer",
         [](uint64_t) { return HexEvent::makeCreatureMasterChangedEvent(701, 700); }, false},
        {"the target gets another master", [](uint64_t) { return HexEvent::makeCreatureMasterChangedEvent(701, 702); },
         true},
        {"the target loses its master", [](uint64_t) { return HexEvent::makeCreatureMasterChangedEvent(701, 0); },
         true},
        {"another creature dies", [](uint64_t) { return HexEvent::makeDeathEvent(702); }, false},
        {"the target dies", [](uint64_t) { return HexEvent::makeDeathEvent(701); }, true},
    };
    for (const Case& c : cases) {
        open();
        EventHandler::addEvent(c.event(menu->getId()));
        drain();
        EXPECT_EQ(menu->hasCloseRequest(), c.closes) << c.what;
        // Each case starts with a new window, so a close request from one case cannot pass for the
        // result of the next.
        menu.reset();
        drain();
    }
}

// The window's request as the server takes it from the player's connection:
// the name is cleaned there (control characters dropped, blanks trimmed) and
// the follower renamed; the same request from a connection that controls
// another creature is dropped. On this server world the window's own local
// request meets the master manager first, which refuses a name with a control
// character, so only the connection's cleaned request renames.
TEST_F(DebugRenameMenuTest, AFollowerIsRenamedWithTheNameCleanedByTheServer) {
    // Makes 700 the master of 701, so that the request comes from the one who may rename it.
    world.getControlCreatureManager()->enslaveCreature(me->getId(), pet->getId(), 0, {}, 0);
    drain();
    ServerRemoteActionHandler gate(&world);
    std::vector<std::unique_ptr<HexEvent>> sent;
    // Each request is copied, because the test passes it on after the callback has returned.
    auto capture = EventHandler::subscribeToEvent(
        HexEvent::RENAME_CREATURE_REQUEST_EVENT,
        [&sent](HexEvent* event) { sent.push_back(std::make_unique<HexEvent>(*event)); }, subscriptionLabel());
    const auto nameOf = [this](const HexCreature* creature) {
        return HexStringLibrary::getInstance()->getString(
            static_cast<uint32_t>(creature->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES)));
    };
    open();
    menu->getTextField().setText("  Rex the\tGreat  ");
    action(HexInputLibrary::CHAT, HexInputLibrary::KEY_RELEASE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(nameOf(pet), "Rex") << "the raw name is not taken";
    auto request = std::move(sent[0]);
    // The first entry was moved from and holds a null pointer, so it is removed. The subscription
    // is still active and can add further requests.
    sent.clear();

    // A connection of another creature is refused, and the refusal is said.
    EXPECT_THROW(gate.processEvent(std::make_unique<HexEvent>(*request), 702), PeerRequestCheck::Refused);
    // Drained before the name is read, so that a rename still waiting on the bus would show up
    // here.
    drain();
    EXPECT_EQ(nameOf(pet), "Rex");
    // The refused attempt was given a copy, so the original request is still whole and can be
    // handed over now.
    gate.processEvent(std::move(request), me->getId());
    drain();
    // The blanks at both ends go. The tab is dropped and not replaced by a blank, so "the" and
    // "Great" run together.
    EXPECT_EQ(nameOf(pet), "Rex theGreat");
}

} // namespace
