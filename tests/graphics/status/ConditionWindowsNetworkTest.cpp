// The condition windows on a client joined to a headless server on the
// loopback address: the test process hosts the windowed client, the server is
// a child process. The windows read the client's copy of its creature, which
// follows the server's events alone: its health is the server's number,
// casting the mana shield takes its blue mana and puts its status icon with
// a remaining-time ring and the server's description in the status window,
// the tracker's scores fill the training pie, and the debug tab's requests
// travel to the server and bring back the behaviour the creature runs.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "network/NetworkTestPeer.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/status/DebugCreatureDebugTab.h"
#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
#include "graphics/status/DebugStatusMenu.h"
#include "graphics/window/TestWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

namespace {

using Rgba = std::array<uint8_t, 4>;

uint16_t freeUdpPort() {
    UdpSocket probe;
    probe.bind(0, NetworkTestPeer::LOOPBACK);
    return probe.getLocalPort();
}

Rgba pixel(int x, int y) {
    Rgba value{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
    return value;
}

::testing::AssertionResult near(const Rgba& p, int r, int g, int b, int tolerance = 4) {
    if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                                         << ") expected (" << r << "," << g << "," << b << ")";
}

class ConditionWindowsNetworkTest : public ::testing::Test {
protected:
    void TearDown() override {
        windows.clear();
        interface.reset();
        if (manager) {
            testing::internal::CaptureStdout();
            manager->sendDisconnectRequest();
            manager->terminate();
            manager.reset();
            testing::internal::GetCapturedStdout();
        }
        EventHandler::getInstance()->reset();
        hex_running = false;
    }

    // Runs the client's main loop until the condition holds or the time is up.
    bool runUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            if (TickHandler::getInstance()->shouldTick()) {
                manager->tick();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (condition()) return true;
        }
        return false;
    }
    HexCreature* creature() const {
        HexWorld* world = manager->getWorld();
        return world->getCreature(world->getCreatureControlManager()->getControlledCreatureId());
    }
    int32_t value(HexCreature::Property property) const {
        return creature()->getProperty(property, HexCreature::EFFECTIVE_PROPERTIES);
    }
    // The pointer moves in the window; the next tick dispatches it.
    static void moveMouse(int32_t x, int32_t y) { EventHandler::addEvent(HexEvent::makeMouseMoveEvent(x, y)); }
    // One frame of the given windows over a cleared screen, then the pixels are there to read.
    void drawFrame(std::initializer_list<DebugInterfaceMenuI*> shown) {
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        interface->set2dMode();
        for (DebugInterfaceMenuI* window : shown) window->draw();
        glFinish();
    }

    std::unique_ptr<HexWorldManager> manager;
    std::unique_ptr<DebugInterface> interface;
    std::vector<std::unique_ptr<DebugInterfaceMenuI>> windows;
};

TEST_F(ConditionWindowsNetworkTest, AClientsWindowsFollowItsCreatureOnTheServer) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name",
                        "status_server", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    GameRoot root;
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    hex_running = true;
    speed_fast = false;
    TickHandler::getInstance()->resumeTicking();
    testing::internal::CaptureStdout();
    manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->enableGraphics();
    manager->initializeWorld(1, 48, FLAT_TERRAIN, false, false, "status_client", "127.0.0.1",
                             static_cast<uint32_t>(std::stoi(port)), 0, "player");
    HexWorld* world = manager->getWorld();
    const bool joined = runUntil(
        [&] {
            const uint64_t id = world->getCreatureControlManager()->getControlledCreatureId();
            return id != 0 && world->getCreature(id)->getProperty(HexCreature::MAX_HEALTH,
                                                                  HexCreature::EFFECTIVE_PROPERTIES) > 0;
        },
        std::chrono::seconds(30));
    const std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output();
    const uint64_t id = creature()->getId();

    // The windows as the interface layout builds them, on the client's world.
    const int width = static_cast<int>(manager->getWindow()->getWindowWidth());
    const int height = static_cast<int>(manager->getWindow()->getWindowHeight());
    interface = std::make_unique<DebugInterface>(0, nullptr, nullptr);
    interface->setSize(width, height, width, height);
    auto* status = new DebugStatusMenu(world, interface.get(), id);
    windows.emplace_back(status);
    status->setBorders(100, 300, 300, 560);
    auto* training = new DebugExperienceStatScoreMenu(world, interface.get(), id);
    windows.emplace_back(training);
    training->setBorders(400, 600, 300, 500);
    auto* debug = new DebugCreatureDebugTab("Debug", world, id);
    windows.emplace_back(debug);
    debug->setBorders(700, 1100, 100, 500);

    // The server's numbers arrive: the client's health is the server's.
    std::smatch health;
    const std::string serverView = [&] {
        server.send("view 1 " + std::to_string(id) + "\n");
        server.waitForOutput("view end\n");
        return server.output();
    }();
    ASSERT_TRUE(std::regex_search(serverView, health,
                                  std::regex("view creature " + std::to_string(id) + " pos \\S+ health (-?[0-9]+)")))
        << serverView;
    EXPECT_EQ(value(HexCreature::CURRENT_HEALTH), std::stoi(health[1].str()));
    const int32_t maxBlue = value(HexCreature::MAX_BLUE_MANA);
    ASSERT_GT(maxBlue, 5);
    ASSERT_TRUE(runUntil([&] { return value(HexCreature::CURRENT_BLUE_MANA) == maxBlue; }, std::chrono::seconds(10)));

    // Full health and full blue mana: bar 0 at y 533, bar 2 at y 483, both
    // filled to the right end of their inside (161..279).
    drawFrame({status});
    EXPECT_TRUE(near(pixel(275, 533), 0, 178, 0)) << "health full";
    EXPECT_TRUE(near(pixel(275, 483), 38, 38, 255)) << "blue mana full";

    // Cast the mana shield: its request goes to the server, which takes 5
    // blue mana and lays the shield's status effect on the creature.
    const uint64_t shieldType = HexAbilityLibrary::getInstance()->getAbilityId("mana_shield");
    uint64_t shield = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            for (uint64_t ability : creature()->getAbilities()) {
                if (world->getAbility(ability)->getTypeId() == shieldType) shield = ability;
            }
            return shield != 0;
        },
        std::chrono::seconds(10)));
    // A fresh ability waits out one cooldown from tick 0 (20 s for the
    // shield). Running the server fast would time the client out, so the
    // test waits; the client's tick follows the server's.
    ASSERT_TRUE(runUntil([] { return TickHandler::getInstance()->getTick() > 2010; }, std::chrono::seconds(40)));
    std::string messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages += event->getValue<std::string>(HexEvent::TEXT) + "\n"; },
        "ConditionWindowsNetworkTest");
    EventHandler::addEvent(
        HexEvent::makeAbilityUseRequestEvent(id, shield, creature()->getPos(), HexFace::FACE_TOP, id));
    ASSERT_TRUE(runUntil(
        [&] {
            if (value(HexCreature::CURRENT_BLUE_MANA) > maxBlue - 5) return false;
            for (const auto& [source, effect] : creature()->getEffects()) {
                if (effect.iconId != 0 && effect.endTick != 0) return true;
            }
            return false;
        },
        std::chrono::seconds(10)))
        << "blue mana " << value(HexCreature::CURRENT_BLUE_MANA) << " of " << maxBlue << "; messages: " << messages
        << server.output();

    // The blue bar is short of full now; the icon under the bars at (200, 327)
    // shows its ring on the left side while the shield lasts.
    moveMouse(200, 327);
    ASSERT_TRUE(runUntil([&] { return status->isTooltipShown(); }, std::chrono::seconds(5)));
    drawFrame({status});
    EXPECT_FALSE(near(pixel(275, 483), 38, 38, 255)) << "blue mana no longer full";
    EXPECT_TRUE(near(pixel(200, 533), 0, 178, 0)) << "health untouched";
    EXPECT_TRUE(near(pixel(189, 327), 77, 77, 77)) << "the remaining-time ring";
    EXPECT_NE(status->getHoveredIcon(), 0u);
    const auto lines = status->currentTooltipTexts();
    ASSERT_FALSE(lines.empty()) << "the shield's description";

    // Resting: the blue mana flows back as the server regenerates it.
    const int32_t spent = value(HexCreature::CURRENT_BLUE_MANA);
    EXPECT_TRUE(runUntil([&] { return value(HexCreature::CURRENT_BLUE_MANA) > spent; }, std::chrono::seconds(20)))
        << "blue mana stays at " << spent;

    // The debug tab's requests come back with the behaviour the creature runs.
    ASSERT_TRUE(runUntil([&] { return !debug->getBehaviorText().empty(); }, std::chrono::seconds(10)));
    drawFrame({debug});
    int white = 0;
    for (int y = 371; y < 389; ++y) {
        for (int x = 800; x < 1081; ++x) {
            const Rgba p = pixel(x, y);
            if (p[0] > 250 && p[1] > 250 && p[2] > 250) ++white;
        }
    }
    EXPECT_GT(white, 5) << "the behaviour row shows \"" << debug->getBehaviorText() << "\"";

    // The training pie: the scores the server's tracker sent for the creature.
    ASSERT_TRUE(runUntil([&] { return training->hasScores(); }, std::chrono::seconds(5)));
    drawFrame({training});
    int total = 0;
    for (const auto& score : training->getScores()) total += score.score;
    EXPECT_GT(total, 0) << "spending blue mana trains its capacity";
    int covered = 0;
    for (int y = 372; y < 412; ++y) {
        for (int x = 480; x < 520; ++x) covered += near(pixel(x, y), 51, 102, 153) ? 0 : 1;
    }
    EXPECT_GT(covered, 1000) << "the pie around the chart's centre";
    std::set<HexCreature::Property> shown;
    for (const auto& score : training->getScores()) {
        if (!DebugExperienceStatScoreMenu::statName(score.property).empty()) shown.insert(score.property);
    }
    EXPECT_EQ(shown.size(), 10u) << "the ten trainable statistics, each with its name and colour";

    // The experience window shows the level and progress the server gave the creature.
    auto* experience = new DebugExperienceMenu(world, interface.get(), id);
    windows.emplace_back(experience);
    experience->setBorders(800, 1000, 450, 650);
    drawFrame({experience});
    const float progress =
        DebugExperienceMenu::progressFraction(value(HexCreature::LEVEL), value(HexCreature::EXPERIENCE));
    // The bar at y 605 runs 820..980; its inside from 821 fills by progress.
    if (progress > 0.55f) {
        EXPECT_TRUE(near(pixel(900, 605), 255, 255, 255)) << progress;
    } else if (progress < 0.45f) {
        EXPECT_TRUE(near(pixel(900, 605), 0, 0, 0)) << progress;
    }
    EXPECT_TRUE(near(pixel(820, 605), 0, 0, 0)) << "the bar's frame";

    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

} // namespace
