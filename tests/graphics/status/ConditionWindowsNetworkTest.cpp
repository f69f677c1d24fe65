// The condition windows on a client joined to a headless server on the
// loopback address: the test process hosts the windowed client, the server is
// a child process. The windows read the client's copy of its creature, which
// follows the server's events alone: its health is the server's number,
// casting the mana shield takes its blue mana and puts its status icon with
// a remaining-time ring and the server's description in the status window,
// the tracker's scores fill the training pie, and the debug tab's requests
// travel to the server and bring back the behaviour the creature runs. A
// stored player who logs in to the world loaded again finds the training
// record the server read from the save in its training window at once.
//
// Then on a blueprint server, whose console places creatures and items in
// front of its own creature and brings the client's creature there: a goblin
// hurts the player, bread eaten through the action menu feeds it, and a kill
// made through the action menu's attack brings experience and a level. The
// server's debug web server tells its side of each number, which the
// layout's windows of the client show.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "network/NetworkTestPeer.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "geometry/HexFace.h"
#include "graphics/actions/DebugActionMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/status/DebugCreatureDebugTab.h"
#include "graphics/status/DebugExperienceMenu.h"
#include "graphics/status/DebugExperienceStatScoreMenu.h"
#include "graphics/status/DebugStatusMenu.h"
#include "graphics/window/TestWindow.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "webserver/WebServerTestSupport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rgba = std::array<uint8_t, 4>;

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
        interface = nullptr;
        endClientGameQuietly(manager);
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

    // One client root for the process: the sprite sheets, once read, are
    // looked up again under the folder they came from.
    static const GameRoot& clientRoot() {
        static const GameRoot root;
        return root;
    }

    std::unique_ptr<HexWorldManager> manager;
    DebugInterface* interface = nullptr; // the client's own, the renderer's
    std::vector<std::unique_ptr<DebugInterfaceMenuI>> windows;
};

TEST_F(ConditionWindowsNetworkTest, AClientsWindowsFollowItsCreatureOnTheServer) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "48", "--world_name",
                        "status_server", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    std::string program = clientRoot().program();
    char* argv[2] = {program.data(), nullptr};
    testing::internal::CaptureStdout();
    startClientGame(manager, argv, port, "status_client", "player", 48);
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
    interface = manager->getInterface();
    ASSERT_NE(interface, nullptr);
    interface->setSize(width, height, width, height);
    auto* status = new DebugStatusMenu(world, interface, id);
    windows.emplace_back(status);
    status->setBorders(100, 300, 300, 560);
    auto* training = new DebugExperienceStatScoreMenu(world, interface, id);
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
    auto* experience = new DebugExperienceMenu(world, interface, id);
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

// A stored player who logs in to a loaded world finds its training in the
// layout's training window at once, as the server holds it, before the
// creature trains again: the first session stores the player; its saved
// record is given melee training (31 defended blows, melee 775) and a little
// blue mana; the world is loaded again and the player joins it.
TEST_F(ConditionWindowsNetworkTest, AStoredPlayersTrainingWindowShowsTheServersScoresAtOnce) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const auto serverRoot = std::make_shared<GameRoot>();
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    const uint32_t debugPort = web_test::freePort();
    const std::vector<std::string> arguments = {"--disable_graphics", "--flat_terrain", "--world_size", "32",
                                                "--world_name", "training_world", "--port", port,
                                                "--debug_port", std::to_string(debugPort)};
    std::string program = clientRoot().program();
    char* argv[2] = {program.data(), nullptr};
    const auto join = [&](GameProcess& server) {
        ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
        testing::internal::CaptureStdout();
        bool joined = false;
        std::string failure;
        try {
            startClientGame(manager, argv, port, "training_client", "player", 32);
            joined = runUntil(
                [&] { return manager->getWorld()->getCreatureControlManager()->getControlledCreatureId() != 0; },
                std::chrono::seconds(30));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        const std::string clientOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(joined) << failure << "\n" << clientOutput << server.output();
    };
    const auto leave = [&] { endClientGameQuietly(manager); };

    uint64_t id = 0;
    {
        GameProcess first(arguments, serverRoot);
        ASSERT_NO_FATAL_FAILURE(join(first));
        id = manager->getWorld()->getCreatureControlManager()->getControlledCreatureId();
        leave();
        first.send("stop\n");
        ASSERT_EQ(first.wait(std::chrono::seconds(30)), 0) << first.errors();
    }
    std::filesystem::path record;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(serverRoot->saves() / "training_world")) {
        if (entry.path().filename() == "experience_stats.txt" &&
            entry.path().parent_path().parent_path().filename() == "players") {
            record = entry.path();
        }
    }
    ASSERT_FALSE(record.empty()) << "the player is stored with its training record";
    std::stringstream text;
    text << std::ifstream(record).rdbuf();
    std::string saved = text.str();
    for (const auto& [key, number] : {std::pair<std::string, std::string>{"meele_dice_weapon_misses", "31"},
                                      std::pair<std::string, std::string>{"blue_mana_missing", "200"}}) {
        const std::regex counter(key + ":\\s*0\\b");
        ASSERT_TRUE(std::regex_search(saved, counter)) << saved;
        saved = std::regex_replace(saved, counter, key + ": " + number);
    }
    std::ofstream(record) << saved;

    GameProcess second(arguments, serverRoot);
    ASSERT_NO_FATAL_FAILURE(join(second));
    ASSERT_EQ(manager->getWorld()->getCreatureControlManager()->getControlledCreatureId(), id) << "the stored player";
    interface = manager->getInterface();
    DebugExperienceStatScoreMenu* training = nullptr;
    for (auto& window : interface->getMenus()) {
        if (auto* found = dynamic_cast<DebugExperienceStatScoreMenu*>(window.get())) training = found;
    }
    ASSERT_NE(training, nullptr) << "the layout has a training window";
    ASSERT_TRUE(runUntil([&] { return training->hasScores(); }, std::chrono::seconds(10)))
        << "the training window stays empty";
    EXPECT_EQ(training->getCreatureId(), id);
    const auto& scores = training->getScores();
    EXPECT_EQ(scores[0].property, HexCreature::MEELE_DICE_LEVEL);
    EXPECT_EQ(scores[0].score, 775);
    EXPECT_EQ(scores[1].property, HexCreature::MAX_BLUE_MANA);
    EXPECT_EQ(scores[1].score, 20);
    const std::string page =
        web_test::httpGet(debugPort, "/getInfo?type=creature_training&creature_id=" + std::to_string(id)).body;
    EXPECT_NE(page.find("\"02_score\":\"775\""), std::string::npos) << "the server's page: " << page;

    // Drawn: the melee sector fills most of the pie; its colour right of the centre.
    training->setBorders(400, 600, 300, 500);
    drawFrame({training});
    const HexDraw::vec2d centre = training->getChartCenter();
    EXPECT_TRUE(near(pixel(static_cast<int>(centre.x) + 30, static_cast<int>(centre.y)), 191, 89, 25))
        << "the melee sector";

    second.send("stop\n");
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0) << second.errors();
}

// A blueprint server on a root with its own copy of the data, which a test
// may change before the server reads it. Its own creature is a goblin, which
// the goblins it spawns leave alone; its debug web server, on a free port,
// tells the server's side of the player's numbers.
// The client joins as "player" (a human) and is brought onto the server
// creature's cell, next to whatever the console places in front of it; the
// windows are those the client's interface lays out.
class ConditionWindowsBlueprintTest : public ConditionWindowsNetworkTest {
protected:
    static constexpr double HEIGHT = 675;

    void TearDown() override {
        messageWatch.reset();
        ConditionWindowsNetworkTest::TearDown();
    }

    // Replaces texts inside one definition of a file of the server's data.
    ::testing::AssertionResult changeDefinition(const std::string& file, const std::string& name,
                                                const std::vector<std::pair<std::string, std::string>>& changes) {
        const std::filesystem::path path = serverRoot->path() / "data" / file;
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string data = text.str();
        const size_t start = data.find("\n" + name + "\n{");
        if (start == std::string::npos) {
            return ::testing::AssertionFailure() << "no definition " << name << " in " << path;
        }
        const size_t end = data.find("\n}", start);
        std::string block = data.substr(start, end - start);
        for (const auto& [from, to] : changes) {
            const size_t at = block.find(from);
            if (at == std::string::npos) return ::testing::AssertionFailure() << name << " has no \"" << from << "\"";
            block.replace(at, from.size(), to);
        }
        data.replace(start, end - start, block);
        std::ofstream(path) << data;
        return ::testing::AssertionSuccess();
    }

    void startServer() {
        server = std::make_unique<GameProcess>(
            std::vector<std::string>{"--disable_graphics", "--blueprint", "status_bench", "--world_size", "24",
                                     "--name", "goblin", "--port", port, "--debug_port", std::to_string(debugPort)},
            serverRoot);
        ASSERT_TRUE(server->waitForOutput("World initialization complete.")) << server->output() << server->errors();
    }

    // Joins and stands the player on the server creature's cell; the
    // layout's windows are then found on the client's interface.
    void joinAtServerCreature() {
        program = clientRoot().program();
        argv[0] = program.data();
        // The client's start-up talks at length; it is kept for a failure.
        testing::internal::CaptureStdout();
        bool joined = false;
        std::string failure;
        try {
            startClientGame(manager, argv, port, "status_visitor", "player", 24);
            HexWorld* world = manager->getWorld();
            joined = runUntil(
                [&] {
                    const uint64_t controlled = world->getCreatureControlManager()->getControlledCreatureId();
                    return controlled != 0 && world->getCreature(controlled)->getProperty(
                                                  HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES) > 0;
                },
                std::chrono::seconds(30));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        const std::string clientOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(joined) << failure << "\n" << clientOutput << server->output();
        id = creature()->getId();

        server->send("pos\n");
        ASSERT_TRUE(server->waitForOutput("pos = (")) << server->output();
        std::smatch cell;
        const std::string serverOutput = server->output();
        ASSERT_TRUE(std::regex_search(serverOutput, cell, std::regex("pos = \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)")));
        const HexCoord there(std::stoi(cell[1].str()), std::stoi(cell[2].str()), std::stoi(cell[3].str()));
        server->send("teleport player " + cell[1].str() + "," + cell[2].str() + "," + cell[3].str() + "\n");
        ASSERT_TRUE(runUntil([&] { return creature()->getPos() == there; }, std::chrono::seconds(10)))
            << "at " << creature()->getPos().toStr() << ", not " << there.toStr() << "\n" << server->output();

        interface = manager->getInterface();
        ASSERT_NE(interface, nullptr);
        interface->setSize(1200, static_cast<uint32_t>(HEIGHT), 1200, static_cast<uint32_t>(HEIGHT));
        messageWatch = EventHandler::subscribeToEvent(
            HexEvent::INFO_MESSAGE_EVENT,
            [this](HexEvent* event) { messages += event->getValue<std::string>(HexEvent::TEXT) + "\n"; },
            "ConditionWindowsBlueprintTest");
    }

    void stopServer() {
        messageWatch.reset();
        server->send("stop\n");
        EXPECT_EQ(server->wait(std::chrono::seconds(30)), 0) << server->errors();
    }

    // The layout's window of the class.
    template <typename T>
    T* find() const {
        for (auto& window : interface->getMenus()) {
            if (auto* found = dynamic_cast<T*>(window.get())) return found;
        }
        return nullptr;
    }

    // The server's debug view of a creature, the player's by default.
    std::string serverView(uint64_t creatureId = 0) const {
        return web_test::httpGet(debugPort, "/getInfo?type=creature_info&creature_id=" +
                                                std::to_string(creatureId != 0 ? creatureId : id))
            .body;
    }
    // A condition's current value ("health", "nutrition") or an info row ("level") of the view.
    static std::optional<int32_t> serverNumber(const std::string& view, const std::string& name) {
        std::smatch found;
        const std::regex stat("\"01_stat\":\"" + name + "\",\\s*\"02_current\":\"(-?[0-9]+)\"");
        const std::regex row("\"01_property\":\"" + name + "\",\\s*\"02_value\":\"(-?[0-9]+)\"");
        if (std::regex_search(view, found, stat) || std::regex_search(view, found, row)) {
            return std::stoi(found[1].str());
        }
        return std::nullopt;
    }
    // Where a creature of the view stands, whom it targets and what it does: what a failure needs.
    static std::string whereAndWhat(const std::string& view) {
        std::string text;
        for (const std::string name : {"position", "target", "behavior"}) {
            std::smatch found;
            if (std::regex_search(view, found,
                                  std::regex("\"01_property\":\"" + name + "\",\\s*\"02_value\":\"([^\"]*)\""))) {
                text += name + " " + found[1].str() + " ";
            }
        }
        return text;
    }
    // Whether the client holds the server's number. A value that runs with
    // the ticks may be asked at a step's edge, so it is asked a few times.
    ::testing::AssertionResult agreesWithServer(HexCreature::Property property, const std::string& name) {
        std::string last;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::string view = serverView();
            const std::optional<int32_t> onServer = serverNumber(view, name);
            const int32_t onClient = value(property);
            if (onServer && *onServer == onClient) return ::testing::AssertionSuccess();
            last = name + " " + (onServer ? std::to_string(*onServer) : "missing") + " on the server, " +
                   std::to_string(onClient) + " on the client";
            runUntil([] { return false; }, std::chrono::seconds(0));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return ::testing::AssertionFailure() << last;
    }

    // The pointer at an interface point (y upward), as the window reports it.
    void pointAt(double x, double y) {
        manager->getWindow()->cursorPosCallback(x, HEIGHT - y);
        manager->tick();
    }
    void clickButton(int button) {
        manager->getWindow()->mouseButtonCallback(button, GLFW_PRESS, 0);
        manager->tick();
        manager->getWindow()->mouseButtonCallback(button, GLFW_RELEASE, 0);
        manager->tick();
    }
    // A right click over what the picking reported under the pointer opens
    // the action menu; a left click on the action's button chooses it.
    ::testing::AssertionResult chooseAction(DebugActionMenu::Action action) {
        auto* menu = find<DebugActionMenu>();
        if (menu == nullptr) return ::testing::AssertionFailure() << "no action menu";
        pointAt(600, 300);
        clickButton(GLFW_MOUSE_BUTTON_RIGHT);
        if (!menu->isOpen()) return ::testing::AssertionFailure() << "the action menu did not open";
        for (const auto& [offered, centre] : menu->getActiveActions()) {
            if (offered != action) continue;
            pointAt(centre.x, centre.y);
            clickButton(GLFW_MOUSE_BUTTON_LEFT);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "action " << action << " not offered";
    }
    // The tooltip lines of the status window once the pointer rests over (x, y).
    std::vector<std::string> restOver(DebugStatusMenu* status, double x, double y) {
        pointAt(x, y);
        if (!runUntil([&] { return status->isTooltipShown(); }, std::chrono::seconds(5))) return {};
        return status->currentTooltipTexts();
    }

    // The newest living creature of the type (ids grow, so the one the
    // console spawned last) as the client knows it; 0 for none.
    uint64_t creatureOfType(const std::string& type) const {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(type);
        uint64_t newest = 0;
        for (const auto& [creatureId, other] : manager->getWorld()->getAllCreatures()) {
            if (static_cast<uint64_t>(other->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)) ==
                    typeId &&
                other->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
                newest = std::max(newest, creatureId);
            }
        }
        return newest;
    }
    // An item of the type lying on the ground, as the client knows it; 0 for none.
    uint64_t itemOnGround(const std::string& type) const {
        const uint64_t typeId = HexItemLibrary::getInstance()->getItemId(type);
        for (const auto& [itemId, item] : manager->getWorld()->getAllItems()) {
            if (item->getProperty(HexItem::VALID) == 1 &&
                static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == typeId &&
                item->getLocationType() == HexItem::ON_TERRAIN) {
                return itemId;
            }
        }
        return 0;
    }

    std::shared_ptr<GameRoot> serverRoot = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    const uint32_t debugPort = web_test::freePort();
    std::unique_ptr<GameProcess> server;
    std::string program;
    char* argv[2] = {nullptr, nullptr};
    uint64_t id = 0;
    std::string messages;          // the info messages to the player, a line each
    std::unique_ptr<EventSubscription> messageWatch;
};

TEST_F(ConditionWindowsBlueprintTest, AGoblinsBlowsShowInTheHealthBar) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    // The server's raiders do not wander off while idle: the goblin stays
    // within the player's reach until the player attacks it.
    ASSERT_TRUE(changeDefinition("brains/creatures.txt", "raider", {{"\n    idle: 300", ""}}));
    startServer();
    joinAtServerCreature();
    if (HasFatalFailure()) return;
    auto* status = find<DebugStatusMenu>();
    ASSERT_NE(status, nullptr);
    status->setBorders(100, 300, 300, 560);
    const int32_t maxHealth = value(HexCreature::MAX_HEALTH);
    ASSERT_TRUE(runUntil([&] { return value(HexCreature::CURRENT_HEALTH) == maxHealth; }, std::chrono::seconds(5)));
    drawFrame({status});
    EXPECT_TRUE(near(pixel(278, 533), 0, 178, 0)) << "health full to the bar's inner right end";

    // A raider spawned beside the player strikes back once the player
    // attacks it through the action menu; its blows land on the server.
    server->send("spawn_creature goblin\n");
    uint64_t goblin = 0;
    // Newer than the player: not the server's own goblin.
    ASSERT_TRUE(runUntil([&] { return (goblin = creatureOfType("goblin")) > id; }, std::chrono::seconds(10)))
        << server->output();
    EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(goblin));
    EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(manager->getWorld()->getCreature(goblin)->getPos(),
                                                             HexFace::FACE_TOP, {0, 0, 0}));
    manager->tick();
    ASSERT_TRUE(chooseAction(DebugActionMenu::ATTACK));
    ASSERT_TRUE(runUntil([&] { return value(HexCreature::CURRENT_HEALTH) < maxHealth; }, std::chrono::seconds(20)))
        << "health " << value(HexCreature::CURRENT_HEALTH) << "; the goblin: " << whereAndWhat(serverView(goblin))
        << "; the player: " << whereAndWhat(serverView(id)) << "; messages: " << messages << server->output();
    EXPECT_TRUE(agreesWithServer(HexCreature::CURRENT_HEALTH, "health"));

    // The bar is short of full; its tooltip tells the client's (the server's) number.
    drawFrame({status});
    EXPECT_FALSE(near(pixel(278, 533), 0, 178, 0)) << "health " << value(HexCreature::CURRENT_HEALTH);
    if (value(HexCreature::CURRENT_HEALTH) * 10 > maxHealth) {
        EXPECT_TRUE(near(pixel(163, 533), 0, 178, 0)) << "health " << value(HexCreature::CURRENT_HEALTH);
    }
    const std::vector<std::string> lines = restOver(status, 200, 533);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Health");
    EXPECT_EQ(lines[1], "Total: " + std::to_string(maxHealth));
    EXPECT_EQ(lines[2], "Current: " + std::to_string(value(HexCreature::CURRENT_HEALTH)));
    stopServer();
}

TEST_F(ConditionWindowsBlueprintTest, BreadEatenThroughTheActionMenuFillsTheNutritionBar) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    // The server's humans come into the world hungry: a quarter of a small stomach.
    ASSERT_TRUE(changeDefinition("creatures/humans.txt", "human",
                                 {{"    MAX_HEALTH: 30\n",
                                   "    MAX_HEALTH: 30\n    MAX_NUTRITION: 100\n    CURRENT_NUTRITION: 25\n"}}));
    startServer();
    joinAtServerCreature();
    if (HasFatalFailure()) return;
    ASSERT_EQ(value(HexCreature::MAX_NUTRITION), 100);
    auto* status = find<DebugStatusMenu>();
    ASSERT_NE(status, nullptr);
    status->setBorders(100, 300, 300, 560);

    // A loaf is placed in front of the server's creature, beside the player.
    server->send("spawn_item bread\n");
    uint64_t bread = 0;
    ASSERT_TRUE(runUntil([&] { return (bread = itemOnGround("bread")) != 0; }, std::chrono::seconds(10)))
        << server->output();
    const int32_t hungry = value(HexCreature::CURRENT_NUTRITION);
    ASSERT_LE(hungry, 25);
    EXPECT_TRUE(agreesWithServer(HexCreature::CURRENT_NUTRITION, "nutrition"));
    // The nutrition bar (the eighth, at y 358) is filled a quarter: 205 lies past its fill.
    drawFrame({status});
    EXPECT_TRUE(near(pixel(205, 358), 38, 38, 38)) << "nutrition " << hungry;
    EXPECT_TRUE(near(pixel(170, 358), 140, 64, 115)) << "nutrition " << hungry;

    // The picking reports the loaf under the pointer; "Use" eats it.
    EventHandler::addEvent(HexEvent::makeItemSelectedEvent(bread));
    EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(manager->getWorld()->getItem(bread)->getPosTerrain(),
                                                             HexFace::FACE_TOP, {0, 0, 0}));
    manager->tick();
    ASSERT_TRUE(chooseAction(DebugActionMenu::USE));
    // Eating fills (1 - c / m) of the loaf's 40 into the stomach's room.
    ASSERT_TRUE(
        runUntil([&] { return value(HexCreature::CURRENT_NUTRITION) >= hungry + 25; }, std::chrono::seconds(10)))
        << "nutrition " << value(HexCreature::CURRENT_NUTRITION) << "; messages: " << messages;
    EXPECT_LE(value(HexCreature::CURRENT_NUTRITION), hungry + 31);
    EXPECT_TRUE(agreesWithServer(HexCreature::CURRENT_NUTRITION, "nutrition"));
    EXPECT_TRUE(runUntil([&] { return itemOnGround("bread") == 0; }, std::chrono::seconds(5))) << "the loaf is eaten";

    // Over half full now: the bar reaches past 205, and the tooltip gives the per cent.
    drawFrame({status});
    EXPECT_TRUE(near(pixel(205, 358), 140, 64, 115)) << "nutrition " << value(HexCreature::CURRENT_NUTRITION);
    const std::vector<std::string> lines = restOver(status, 200, 358);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Nutrition: " + std::to_string(value(HexCreature::CURRENT_NUTRITION)) + "%");
    stopServer();
}

TEST_F(ConditionWindowsBlueprintTest, AKillThroughTheActionMenuRaisesTheExperienceWindow) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    // The server's snakes lie still, fall to any blow and are worth a level.
    ASSERT_TRUE(changeDefinition("creatures/lair_beasts.txt", "snake",
                                 {{"    BRAIN: lair_beast\n", ""},
                                  {"MAX_HEALTH: 14", "MAX_HEALTH: 1"},
                                  {"    DEFENSE: 1d4\n", ""},
                                  {"REWARD_EXPERIENCE: 12", "REWARD_EXPERIENCE: 75"}}));
    startServer();
    joinAtServerCreature();
    if (HasFatalFailure()) return;
    auto* experience = find<DebugExperienceMenu>();
    ASSERT_NE(experience, nullptr);
    experience->setBorders(800, 1000, 450, 650);
    ASSERT_EQ(value(HexCreature::LEVEL), 0);
    ASSERT_EQ(value(HexCreature::EXPERIENCE), 0);

    // A new creature's bar (y 605, inside from 821) is empty; the level's
    // value is the green at the right of the first row (y 620).
    const auto levelPixels = [] {
        std::vector<Rgba> region;
        for (int y = 612; y < 629; ++y) {
            for (int x = 950; x < 982; ++x) region.push_back(pixel(x, y));
        }
        return region;
    };
    const auto greenIn = [](const std::vector<Rgba>& region) {
        return std::count_if(region.begin(), region.end(), [](const Rgba& p) { return p[1] > 200 && p[0] < 60; });
    };
    drawFrame({experience});
    EXPECT_TRUE(near(pixel(830, 605), 0, 0, 0)) << "no progress yet";
    const std::vector<Rgba> levelZero = levelPixels();
    EXPECT_GT(greenIn(levelZero), 3) << "the level is shown";

    server->send("spawn_creature snake\n");
    uint64_t snake = 0;
    ASSERT_TRUE(runUntil([&] { return (snake = creatureOfType("snake")) != 0; }, std::chrono::seconds(10)))
        << server->output();
    // The picking reports the snake under the pointer; "Attack" sets it as the target.
    EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(snake));
    EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(manager->getWorld()->getCreature(snake)->getPos(),
                                                             HexFace::FACE_TOP, {0, 0, 0}));
    manager->tick();
    ASSERT_TRUE(chooseAction(DebugActionMenu::ATTACK));
    ASSERT_TRUE(runUntil([&] { return value(HexCreature::EXPERIENCE) == 75 && value(HexCreature::LEVEL) == 1; },
                         std::chrono::seconds(15)))
        << "level " << value(HexCreature::LEVEL) << " experience " << value(HexCreature::EXPERIENCE)
        << "; messages: " << messages << server->output();
    EXPECT_EQ(creatureOfType("snake"), 0u) << "the snake is dead";
    EXPECT_NE(messages.find("You advanced to level 1"), std::string::npos) << messages;
    const std::string view = serverView();
    EXPECT_EQ(serverNumber(view, "level"), std::optional<int32_t>(1)) << view;
    EXPECT_EQ(serverNumber(view, "experience"), std::optional<int32_t>(75)) << view;

    // Level 1 runs from 60 to 180 experience: 75 fills an eighth of the
    // bar's 158 inner pixels, to x 840.
    ASSERT_FLOAT_EQ(DebugExperienceMenu::progressFraction(1, 75), 0.125f);
    drawFrame({experience});
    EXPECT_TRUE(near(pixel(830, 605), 255, 255, 255)) << "progress within level 1";
    EXPECT_TRUE(near(pixel(850, 605), 0, 0, 0)) << "an eighth only";
    const std::vector<Rgba> levelOne = levelPixels();
    EXPECT_GT(greenIn(levelOne), 3);
    EXPECT_NE(levelOne, levelZero) << "the level's value changed";
    stopServer();
}

} // namespace
