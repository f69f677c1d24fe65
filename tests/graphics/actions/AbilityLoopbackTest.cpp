// The ability bar of a client joined to a headless server on the loopback
// address: a server and a second player (a human, the target) run as child
// processes; this process hosts the client, a player with a window,
// whose keys and clicks arrive through the window's callbacks. A key of an
// ability without a target sends the request at once, a creature ability
// waits for the crosshair click; the server carries the uses out (the target
// loses health), its use ticks come back and the bar shows the cooldown; the
// refusals (on cooldown, out of reach) reach the player as the server words
// them. A right click on open ground opens the action menu, whose "Move to"
// walks the creature there.
#include "graphics/actions/DebugAbilityMenu.h"
#include "graphics/actions/DebugActionMenu.h"

#include "../../GameProcess.h"
#include "../../graphics/window/TestWindow.h"
#include "../../network/NetworkTestPeer.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

class AbilityLoopbackTest : public ::testing::Test {
protected:
    void TearDown() override {
        bar = nullptr;
        interface = nullptr;
        endClientGameQuietly(manager);
    }

    // Ticks the client at the game's pace until the condition holds or the
    // time (scaled for slow builds) runs out.
    bool tickUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            manager->tick();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int slotOf(const std::string& abilityName) const {
        const uint64_t type = HexAbilityLibrary::getInstance()->getAbilityId(abilityName);
        for (size_t i = 0; i < bar->getSlots().size() && i < 10; ++i) {
            const uint64_t id = bar->getSlots()[i].abilityId;
            if (id != 0 && world()->getAbility(id)->getTypeId() == type) return static_cast<int>(i);
        }
        return -1;
    }
    HexWorld* world() const { return manager->getWorld(); }
    // The number key of a slot, pressed and let go in the window.
    void pressKeyOf(int slot) {
        const int key = slot == 9 ? GLFW_KEY_0 : GLFW_KEY_1 + slot;
        manager->getWindow()->keyCallback(key, 0, GLFW_PRESS, 0);
        manager->tick();
        manager->getWindow()->keyCallback(key, 0, GLFW_RELEASE, 0);
        manager->tick();
    }
    void clickLeft() {
        manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        manager->tick();
        manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        manager->tick();
    }
    // The layout's window of the class.
    template <typename T>
    T* find() const {
        for (auto& window : interface->getMenus()) {
            if (auto* found = dynamic_cast<T*>(window.get())) return found;
        }
        return nullptr;
    }

    bool heard(const std::string& text) const {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }

    std::string program;
    std::unique_ptr<HexWorldManager> manager;
    DebugInterface* interface = nullptr; // the renderer's, with its heads-up windows
    DebugAbilityMenu* bar = nullptr;     // the layout's ability bar
    std::vector<std::string> messages;   // texts of the info messages to the player
};

TEST_F(AbilityLoopbackTest, KeysAndClicksOfAJoinedClientUseAbilitiesOnTheServer) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    // A joining player is always a human: here humans throw stones and fire
    // bombs, as goblins do.
    auto serverRoot = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    serverRoot->addToCreature(
        "humans.txt", "human",
        {"MAX_RED_MANA: 12", "ABILITY: second_wind", "ABILITY: fire_bomb", "ABILITY: stone_throw"});
    GameProcess server(
        {"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name", "bar_server", "--port", port},
        serverRoot);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    GameProcess target({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "48"});
    ASSERT_TRUE(target.waitForOutput("World initialization complete.")) << target.output() << target.errors();

    GameRoot root;
    program = root.program();
    char* argv[2] = {program.data(), nullptr};
    hex_running = true;
    TickHandler::getInstance()->resumeTicking();
    testing::internal::CaptureStdout();
    manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->enableGraphics();
    manager->initializeWorld(1, 48, FLAT_TERRAIN, false, false, "bar_client", "127.0.0.1",
                             static_cast<uint32_t>(std::stoul(port)), 0, "goblin");
    std::string output = testing::internal::GetCapturedStdout();

    auto subscription = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [this](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());
    uint64_t player = 0;
    uint64_t other = 0;
    ASSERT_TRUE(tickUntil(
        [&] {
            player = world()->getCreatureControlManager()->getControlledCreatureId();
            for (const auto& [id, creature] : world()->getAllCreatures()) {
                if (id != player && creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
                    other = id;
                }
            }
            return player != 0 && other != 0 && !world()->getCreature(player)->getAbilities().empty();
        },
        std::chrono::seconds(30)))
        << "player " << player << " other " << other << "\n"
        << server.output() << server.errors();

    interface = manager->getInterface();
    ASSERT_NE(interface, nullptr);
    interface->setSize(1200, 675, 1200, 675);
    bar = find<DebugAbilityMenu>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getCenter().x, 600) << "the layout centres the bar at the top";
    int throwSlot = -1;
    int windSlot = -1;
    int bombSlot = -1;
    ASSERT_TRUE(tickUntil(
        [&] {
            bar->updateAbilities();
            throwSlot = slotOf("stone_throw");
            windSlot = slotOf("second_wind");
            bombSlot = slotOf("fire_bomb");
            return throwSlot != -1 && windSlot != -1 && bombSlot != -1;
        },
        std::chrono::seconds(10)));

    HexCreature* victim = world()->getCreature(other);
    const int32_t health = victim->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES);
    ASSERT_GT(health, 0);
    // New players stand where the server puts them; the target is brought two
    // columns from the thrower, well within a stone's range, on the side away
    // from where the action menu walks later.
    const HexCoord near = world()->getCreature(player)->getPos() + HexCoord(-2, 0, 0);
    const std::string victimName = HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(
        static_cast<uint32_t>(victim->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES))));
    const std::string teleport = "teleport " + victimName + " " + std::to_string(near.q) + "," +
                                 std::to_string(near.r) + "," + std::to_string(near.z) + "\n";
    // On a loaded machine the move has once failed to show within the bound;
    // the line is sent again now and then, and a failure shows both sides.
    int teleports = 0;
    auto lastSent = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    ASSERT_TRUE(tickUntil(
        [&] {
            if (victim->getPos() == near) return true;
            if (std::chrono::steady_clock::now() - lastSent > std::chrono::seconds(3)) {
                server.send(teleport);
                lastSent = std::chrono::steady_clock::now();
                ++teleports;
            }
            return false;
        },
        std::chrono::seconds(15)))
        << victimName << " stands at " << victim->getPos().toStr() << ", not " << near.toStr() << " after " << teleports
        << " teleports\n"
        << server.output() << server.errors() << target.output() << target.errors();

    // A creature ability arms the crosshair; the click sends it at the selected creature.
    // Stones are thrown until one gets through the target's defence.
    bool hurt = false;
    bool thrown = false;
    bool checkedCooldownRefusal = false;
    for (int attempt = 0; attempt < 12 && !hurt; ++attempt) {
        ASSERT_TRUE(
            tickUntil([&] { return !bar->getCooldownFraction(throwSlot).has_value(); }, std::chrono::seconds(10)));
        const size_t heardBefore = messages.size();
        pressKeyOf(throwSlot);
        EXPECT_EQ(bar->getTargetSlot(), throwSlot);
        EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(other));
        clickLeft();
        // The server takes the throw (its cooldown comes back to the bar) or
        // refuses it in words: a server behind the clock may still count the
        // cooldown that began with its world, and a thrower short of stamina
        // must wait. A refusal is answered by throwing again a moment later.
        ASSERT_TRUE(
            tickUntil([&] { return bar->getCooldownFraction(throwSlot).has_value() || messages.size() > heardBefore; },
                      std::chrono::seconds(10)))
            << "the server neither took nor refused the throw; the player heard: " << testing::PrintToString(messages);
        if (!bar->getCooldownFraction(throwSlot).has_value()) {
            tickUntil([] { return false; }, std::chrono::seconds(1));
            continue;
        }
        thrown = true;
        hurt = tickUntil(
            [&] {
                return victim->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES) < health;
            },
            std::chrono::seconds(2));
        if (!checkedCooldownRefusal) {
            // Again at once: the server refuses while the cooldown runs.
            checkedCooldownRefusal = true;
            messages.clear();
            pressKeyOf(throwSlot);
            EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(other));
            clickLeft();
            EXPECT_TRUE(tickUntil([&] { return heard("stone_throw is still on cooldown"); }, std::chrono::seconds(10)))
                << testing::PrintToString(messages);
        }
    }
    EXPECT_TRUE(thrown) << "the server took a throw; the player heard: " << testing::PrintToString(messages);
    EXPECT_TRUE(hurt) << "a stone hurts the target; the player heard: " << testing::PrintToString(messages);

    // A self-targeted ability leaves at once; the server's use comes back as a
    // cooldown. (A new world's abilities count their cooldowns from tick 0.)
    ASSERT_TRUE(tickUntil([&] { return !bar->getCooldownFraction(windSlot).has_value(); }, std::chrono::seconds(20)));
    pressKeyOf(windSlot);
    EXPECT_EQ(bar->getTargetSlot(), -1);
    EXPECT_TRUE(tickUntil([&] { return bar->getCooldownFraction(windSlot).has_value(); }, std::chrono::seconds(10)))
        << "second_wind's cooldown is shown";

    // A fire bomb at a tile far out of reach is refused with the server's words.
    const HexCoord here = world()->getCreature(player)->getPos();
    EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(0));
    EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(here + HexCoord(14, 0, 0), HexFace::FACE_TOP, {0, 0, 0}));
    // The bar counts the cooldown on the client's clock; a server that a loaded
    // machine holds behind that clock may still refuse for the cooldown, and
    // the bomb is then thrown again a moment later.
    bool refusedForReach = false;
    for (int attempt = 0; attempt < 5 && !refusedForReach; ++attempt) {
        ASSERT_TRUE(
            tickUntil([&] { return !bar->getCooldownFraction(bombSlot).has_value(); }, std::chrono::seconds(20)));
        messages.clear();
        pressKeyOf(bombSlot);
        clickLeft();
        ASSERT_TRUE(tickUntil([&] { return heard("You can't reach there") || heard("fire_bomb is still on cooldown"); },
                              std::chrono::seconds(10)))
            << ::testing::PrintToString(messages);
        refusedForReach = heard("You can't reach there");
        if (!refusedForReach) tickUntil([] { return false; }, std::chrono::seconds(1));
    }
    EXPECT_TRUE(refusedForReach) << ::testing::PrintToString(messages);

    // A right click on open ground opens the action menu; "Move to" walks the
    // creature there on the server.
    manager->getWindow()->keyCallback(GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0); // ends the bomb's aiming
    manager->tick();
    manager->getWindow()->keyCallback(GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
    auto* menu = find<DebugActionMenu>();
    ASSERT_NE(menu, nullptr);
    const HexCoord destination = world()->getCreature(player)->getPos() + HexCoord(2, 0, 0);
    const double height = 675;
    manager->getWindow()->cursorPosCallback(300, height - 300);
    EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(destination, HexFace::FACE_TOP, {0, 0, 0}));
    manager->tick();
    manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    manager->tick();
    manager->getWindow()->mouseButtonCallback(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    manager->tick();
    ASSERT_TRUE(menu->isOpen());
    HexDraw::vec2d moveTo{-1, -1};
    for (const auto& [action, centre] : menu->getActiveActions()) {
        if (action == DebugActionMenu::MOVE_TO) moveTo = centre;
    }
    ASSERT_GE(moveTo.x, 0) << "\"Move to\" is offered on walkable ground";
    manager->getWindow()->cursorPosCallback(moveTo.x, height - moveTo.y);
    manager->tick();
    clickLeft();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(
        tickUntil([&] { return world()->getCreature(player)->getPos() == destination; }, std::chrono::seconds(15)))
        << world()->getCreature(player)->getPos().toStr();

    EXPECT_FALSE(heard("Ability is on cooldown")) << ::testing::PrintToString(messages);
    subscription.reset();
    for (GameProcess* process : {&target}) {
        process->send("stop\n");
        EXPECT_EQ(process->wait(std::chrono::seconds(20)), 0) << process->errors();
    }
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

} // namespace
