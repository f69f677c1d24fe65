// A hunt played through the window of a client joined to a headless server on
// the loopback address: the server (a blueprint world with a creature of its
// own, in front of which the operator's console brings out an alpaca and
// then holds it still) is a child process; this process hosts the player's
// game with its window, and the player's keys, pointer moves and clicks
// arrive through the window's callbacks. The server's copy of the data
// makes the hunt short: an alpaca has 1 health, a stone deals 10 and every
// alpaca leaves leather.
//
// A quick hand, or a slow frame, brings the pointer's move onto a thing and
// the click on it to the game in one batch: the click is read before the
// announcements of that move (the cell and creature under the pointer, the
// window slot under it), which wait behind it in the queue. Such clicks must
// act on what the pointer is over when pressed: a stone thrown at an alpaca
// two columns away flies (the click is not taken for one on the ground the
// pointer came from, which the server refuses as out of reach), and the
// leather double-clicked in the alpaca's corpse, and the meat dragged from
// it onto the bag, are what end up in the player's inventory, in the
// client's copy and in the server's own world, which its debug pages show.
// A click on a row of the battle list targets the creature drawn in that row
// even when the creature above it left the view in the frame the player saw,
// so that the list moves up before the click is read.
#include "GameProcess.h"
#include "GameRoot.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "TickHandler.h"
#include "WindowedClient.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "client/HexInterfaceHandler.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/WorldCellPointer.h"
#include "graphics/actions/DebugAbilityMenu.h"
#include "graphics/hud/DebugInterfaceCreatureMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/items/DebugContainerMenu.h"
#include "graphics/items/DebugContainerMenuHandler.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/window/TestWindow.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "network/NetworkTestPeer.h"
#include "webserver/WebServerTestSupport.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
constexpr const char* CANT_REACH = "You can't reach there";

// Replaces the first occurrence of a definition line in a data file of a
// copied root.
void replaceLine(const std::filesystem::path& path, const std::string& from, const std::string& to) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string definitions = text.str();
    const size_t at = definitions.find(from);
    if (at == std::string::npos) throw std::runtime_error("no line " + from + " in " + path.string());
    definitions.replace(at, from.size(), to);
    std::ofstream(path, std::ios::trunc) << definitions;
}

class HuntLoopbackTest : public ::testing::Test {
protected:
    void TearDown() override {
        messageWatch.reset();
        endClientGameQuietly(manager);
        if (server) {
            server->send("stop\n");
            EXPECT_EQ(server->wait(std::chrono::seconds(30)), 0) << server->errors();
        }
    }

    // The server with the short hunt's data, the player joined to it with a
    // window, an alpaca brought out by the operator and held still, and the
    // player two columns from it.
    void startHunt() {
        auto serverRoot = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
        replaceLine(serverRoot->data() / "creatures" / "animals.txt", "MAX_HEALTH: 20", "MAX_HEALTH: 1");
        // The stone throw is the first attack of its file.
        replaceLine(serverRoot->data() / "abilities" / "targeted_combat.txt", "ATTACK_DAMAGE: 1d4",
                    "ATTACK_DAMAGE: 10");
        replaceLine(serverRoot->data() / "loots" / "creatures.txt", "LOOT: leather, 0.75", "LOOT: leather, 1");
        const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
        webPort = web_test::freePort();
        server = std::make_unique<GameProcess>(std::vector<std::string>{"--disable_graphics", "--blueprint",
                                                                        "items_bench", "--world_size", "24", "--port",
                                                                        port, "--debug_port", std::to_string(webPort)},
                                               serverRoot);
        ASSERT_TRUE(server->waitForOutput("World initialization complete.")) << server->output() << server->errors();

        program = root.program();
        argv[0] = program.data();
        startClientGame(manager, argv, port, "hunt_client", "hunter", 24, 5);
        messageWatch = EventHandler::subscribeToEvent(
            HexEvent::INFO_MESSAGE_EVENT,
            [this](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
            subscriptionLabel());
        ASSERT_TRUE(waitFor(
            [&] {
                return controlled() != 0 && !world()->getCreature(controlled())->getAbilities().empty() &&
                       slotOf(inventory(), "leather_bag") >= 0;
            },
            std::chrono::seconds(30)))
            << server->output() << server->errors();
        manager->getInterface()->setSize(1200, 675, 1200, 675);

        // The operator's creature brings out the alpaca; the console takes it
        // over to stop its brain, so that it stands where it was put.
        server->send("spawn_creature alpaca\n");
        const uint64_t alpacaType = HexCreatureLibrary::getInstance()->getCreatureId("alpaca");
        ASSERT_TRUE(waitFor(
            [&] {
                for (const auto& [id, creature] : world()->getAllCreatures()) {
                    if (static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, EFFECTIVE)) == alpacaType) {
                        alpaca = id;
                    }
                }
                return alpaca != 0;
            },
            std::chrono::seconds(15)))
            << server->output();
        server->send("control " + std::to_string(alpaca) + "\nstop_brain\n");
        waitFrames(std::chrono::seconds(1));
        alpacaCell = world()->getCreature(alpaca)->getPos();
        ASSERT_TRUE(teleportPlayer(alpacaCell + HexCoord(2, 0, 0)));

        bar = find<DebugAbilityMenu>();
        ASSERT_NE(bar, nullptr);
        const uint64_t throwType = HexAbilityLibrary::getInstance()->getAbilityId("stone_throw");
        ASSERT_TRUE(waitFor(
            [&] {
                for (size_t i = 0; i < bar->getSlots().size() && i < 10; ++i) {
                    const uint64_t id = bar->getSlots()[i].abilityId;
                    if (id != 0 && world()->getAbility(id)->getTypeId() == throwType) throwSlot = static_cast<int>(i);
                }
                return throwSlot >= 0;
            },
            std::chrono::seconds(10)))
            << "the bar holds the stone throw";
    }

    bool teleportPlayer(const HexCoord& cell) {
        server->send("teleport hunter " + std::to_string(cell.q) + "," + std::to_string(cell.r) + "," +
                     std::to_string(cell.z) + "\n");
        return waitFor([&] { return world()->getCreature(controlled())->getPos() == cell; }, std::chrono::seconds(15));
    }

    // One pass of the windowed main loop.
    void frame() {
        manager->waitForNextTick();
        TickHandler* clock = TickHandler::getInstance();
        manager->tick();
        for (int i = 0; i < 4 && clock->shouldTick(); ++i) manager->tick();
        manager->draw();
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    void waitFrames(std::chrono::nanoseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) frame();
    }

    WindowHandler* window() const { return manager->getWindow(); }
    // Interface points have y growing upward; the window reports y from the top.
    void movePointer(HexDraw::vec2d point) {
        window()->cursorPosCallback(point.x, window()->getWindowHeight() - point.y);
    }
    void pointAt(HexDraw::vec2d point) {
        movePointer(point);
        frame();
    }
    void button(int action, int mods = 0) { window()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, action, mods); }
    // The pointer moves onto the point and clicks there (twice for a double
    // click) before the next frame: everything arrives with one poll.
    void clickWithMove(HexDraw::vec2d point, int clicks) {
        movePointer(point);
        for (int i = 0; i < clicks; ++i) {
            button(GLFW_PRESS);
            button(GLFW_RELEASE);
        }
        frame();
    }
    void key(int code) {
        window()->keyCallback(code, 0, GLFW_PRESS, 0);
        frame();
        window()->keyCallback(code, 0, GLFW_RELEASE, 0);
        frame();
    }

    // Moves the pointer over the world until the creature is picked where
    // no window covers it.
    bool pointAtCreature(uint64_t creatureId) {
        const auto picked = [&] {
            return !manager->getInterface()->isMouseOverMenu() &&
                   manager->getInterfaceHandler()->getSelectedCreatureId() == creatureId;
        };
        frame();
        if (picked()) return true;
        WorldCellPointer hand{*manager, [this](HexDraw::vec2d point) { pointAt(point); }, [this] { frame(); }};
        return hand.search(world()->getCreature(creatureId)->getPos(), picked);
    }
    // A point of open ground near the pointer, away from every creature and window.
    bool pointAtOpenGround(HexDraw::vec2d near) {
        for (const HexDraw::vec2d offset : {HexDraw::vec2d{200, 100}, HexDraw::vec2d{-200, 100},
                                            HexDraw::vec2d{200, -100}, HexDraw::vec2d{-200, -100}}) {
            pointAt({near.x + offset.x, near.y + offset.y});
            frame();
            if (!manager->getInterface()->isMouseOverMenu() &&
                manager->getInterfaceHandler()->getSelectedCreatureId() == 0) {
                return true;
            }
        }
        return false;
    }

    HexWorld* world() const { return manager->getWorld(); }
    uint64_t controlled() const { return world()->getCreatureControlManager()->getControlledCreatureId(); }
    uint64_t inventory() const {
        return static_cast<uint64_t>(
            world()->getCreature(controlled())->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    }
    uint64_t typeOf(uint64_t itemId) const {
        return static_cast<uint64_t>(static_cast<uint32_t>(world()->getItem(itemId)->getProperty(HexItem::TYPE)));
    }
    // The first slot of the container holding an item of the type, -1 for none.
    int32_t slotOf(uint64_t containerId, const std::string& type) const {
        const uint64_t typeId = HexItemLibrary::getInstance()->getItemId(type);
        const HexContainer* container = world()->getContainerManager()->getContainer(containerId);
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            const uint64_t item = container->getItemOnSlot(slot);
            if (item != 0 && world()->isItem(item) && typeOf(item) == typeId) return slot;
        }
        return -1;
    }
    // Whether the item lies in the player's inventory or in a container
    // carried there, as the client sees it.
    bool carries(uint64_t itemId) const {
        std::function<bool(uint64_t, int)> holds = [&](uint64_t containerId, int depth) {
            if (depth > 8) return false;
            const HexContainer* container = world()->getContainerManager()->getContainer(containerId);
            for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
                const uint64_t id = container->getItemOnSlot(slot);
                if (id == 0 || !world()->isItem(id)) continue;
                if (id == itemId) return true;
                const uint64_t inner = world()->getItem(id)->getContainerId();
                if (inner != 0 && holds(inner, depth + 1)) return true;
            }
            return false;
        };
        return holds(inventory(), 0);
    }
    // Whether the server's debug page of the player's creature lists the item
    // in its inventory or in a container carried there.
    bool serverCarries(uint64_t itemId) const {
        const web_test::HttpAnswer answer =
            web_test::httpGet(webPort, "/getInfo?type=creature_info&creature_id=" + std::to_string(controlled()));
        return answer.body.find("\"04_item_id\":\"" + std::to_string(itemId) + "\"") != std::string::npos;
    }
    bool heard(const std::string& text) const {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    bool alive(uint64_t creatureId) const {
        return world()->isCreature(creatureId) &&
               world()->getCreature(creatureId)->getProperty(HexCreature::ALIVE, EFFECTIVE) == 1;
    }
    int throwKey() const { return throwSlot == 9 ? GLFW_KEY_0 : GLFW_KEY_1 + throwSlot; }
    template <typename T>
    T* find() const {
        for (auto& menu : manager->getInterface()->getMenus()) {
            if (auto* found = dynamic_cast<T*>(menu.get())) return found;
        }
        return nullptr;
    }

    // One root for the whole suite: the sprite tables are read once per
    // process and keep the paths of the first root, which must outlive them.
    static GameRoot& suiteRoot() {
        static GameRoot shared;
        return shared;
    }
    GameRoot& root = suiteRoot();
    std::string program;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<GameProcess> server;
    uint32_t webPort = 0;
    std::unique_ptr<HexWorldManager> manager;
    std::unique_ptr<EventSubscription> messageWatch;
    std::vector<std::string> messages; // the texts of the info messages to the player
    uint64_t alpaca = 0;
    HexCoord alpacaCell;
    DebugAbilityMenu* bar = nullptr;
    int throwSlot = -1;
};

TEST_F(HuntLoopbackTest, AStoneClickedOnAnAlpacaTwoColumnsAwayWithThePointersMoveFlies) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    startHunt();
    if (HasFatalFailure()) return;
    // Each throw: the key arms the crosshair, the pointer rests on open
    // ground, then moves onto the alpaca and clicks with the same poll. A
    // stone that gets through the alpaca's defence kills it.
    int throws = 0;
    for (int attempt = 0; attempt < 6 && alive(alpaca); ++attempt) {
        ASSERT_TRUE(
            waitFor([&] { return !bar->getCooldownFraction(throwSlot).has_value(); }, std::chrono::seconds(10)));
        messages.clear();
        key(throwKey());
        ASSERT_EQ(bar->getTargetSlot(), throwSlot);
        ASSERT_TRUE(pointAtCreature(alpaca)) << "the pointer finds the alpaca at " << alpacaCell.toStr();
        const HexDraw::vec2d onAlpaca = manager->getInterface()->getMousePos();
        ASSERT_TRUE(pointAtOpenGround(onAlpaca));
        clickWithMove(onAlpaca, 1);
        ASSERT_TRUE(waitFor([&] { return bar->getCooldownFraction(throwSlot).has_value() || !messages.empty(); },
                            std::chrono::seconds(10)))
            << "the server neither took nor refused the throw";
        EXPECT_FALSE(heard(CANT_REACH)) << "throw " << attempt + 1 << " from "
                                        << world()->getCreature(controlled())->getPos().toStr() << " at the alpaca on "
                                        << alpacaCell.toStr() << "; the player heard "
                                        << testing::PrintToString(messages);
        if (bar->getCooldownFraction(throwSlot).has_value()) ++throws;
        if (bar->getTargetSlot() >= 0) key(GLFW_KEY_ESCAPE);
        waitFor([&] { return !alive(alpaca); }, std::chrono::seconds(2));
    }
    EXPECT_GT(throws, 0) << "the server took a throw";
    EXPECT_FALSE(alive(alpaca)) << "a stone killed the alpaca";
}

TEST_F(HuntLoopbackTest, TheCorpsesLeatherIsTakenByDoubleClickAndItsMeatByDragWithThePointersMove) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    startHunt();
    if (HasFatalFailure()) return;
    // The kill, with the pointer resting on the alpaca before each click.
    for (int attempt = 0; attempt < 6 && alive(alpaca); ++attempt) {
        ASSERT_TRUE(
            waitFor([&] { return !bar->getCooldownFraction(throwSlot).has_value(); }, std::chrono::seconds(10)));
        key(throwKey());
        ASSERT_TRUE(pointAtCreature(alpaca));
        button(GLFW_PRESS);
        frame();
        button(GLFW_RELEASE);
        frame();
        waitFor([&] { return !alive(alpaca); }, std::chrono::seconds(3));
        if (bar->getTargetSlot() >= 0) key(GLFW_KEY_ESCAPE);
    }
    ASSERT_FALSE(alive(alpaca)) << "the alpaca died; the player heard " << testing::PrintToString(messages);
    const uint64_t corpseType = HexItemLibrary::getInstance()->getItemId("alpaca_corpse");
    uint64_t corpse = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& [id, item] : world()->getAllItems()) {
                if (item->getProperty(HexItem::VALID) == 1 && typeOf(id) == corpseType) corpse = id;
            }
            return corpse != 0;
        },
        std::chrono::seconds(10)));
    const uint64_t corpseContainer = world()->getItem(corpse)->getContainerId();
    ASSERT_NE(corpseContainer, 0u);

    // The player steps beside the corpse and opens it.
    ASSERT_TRUE(teleportPlayer(alpacaCell + HexCoord(1, 0, 0)));
    auto* lootWindows = find<DebugContainerMenuHandler>();
    ASSERT_NE(lootWindows, nullptr);
    EventHandler::addEvent(HexEvent::makeOpenContainerRequestEvent(corpse, controlled()));
    ASSERT_TRUE(waitFor(
        [&] {
            return lootWindows->getMenu(corpseContainer) != nullptr && slotOf(corpseContainer, "leather") >= 0 &&
                   slotOf(corpseContainer, "raw_meat") >= 0;
        },
        std::chrono::seconds(10)))
        << "the corpse's window shows its leather and meat; the player heard " << testing::PrintToString(messages);
    const HexContainer* held = world()->getContainerManager()->getContainer(corpseContainer);
    const int32_t leatherSlot = slotOf(corpseContainer, "leather");
    const int32_t meatSlot = slotOf(corpseContainer, "raw_meat");
    const uint64_t leather = held->getItemOnSlot(leatherSlot);
    const uint64_t meat = held->getItemOnSlot(meatSlot);
    const auto slotCentre = [&](int32_t slot) {
        return lootWindows->getMenu(corpseContainer)->getSlotCentres()[static_cast<size_t>(slot)];
    };

    // The pointer rests on the meat, then moves onto the leather and double-clicks it with the same poll.
    pointAt(slotCentre(meatSlot));
    frame();
    clickWithMove(slotCentre(leatherSlot), 2);
    EXPECT_TRUE(waitFor([&] { return carries(leather); }, std::chrono::seconds(10)))
        << "the double-clicked leather is in the player's inventory; the player heard "
        << testing::PrintToString(messages);
    EXPECT_TRUE(serverCarries(leather)) << "the server's world has the leather in the player's inventory";
    EXPECT_FALSE(carries(meat)) << "the meat was not double-clicked";
    EXPECT_EQ(held->getItemOnSlot(meatSlot), meat) << "the meat stays in the corpse";

    // The pointer rests on the leather's empty slot, then moves onto the meat
    // and presses with the same poll, and drags the meat onto the bag that
    // the inventory window shows. The press comes well after the double
    // click's, so that it is no double click itself.
    auto* inventoryWindow = find<DebugInventoryMenu>();
    ASSERT_NE(inventoryWindow, nullptr);
    const int32_t bagSlot = slotOf(inventory(), "leather_bag");
    ASSERT_GE(bagSlot, 0);
    const auto& inventorySlots = inventoryWindow->getPanel().getSlotPositions();
    ASSERT_LT(static_cast<size_t>(bagSlot), inventorySlots.size());
    const HexDraw::vec2d bagAt = inventorySlots[static_cast<size_t>(bagSlot)];
    pointAt(slotCentre(leatherSlot));
    waitFrames(HexInterfaceHandler::DOUBLE_CLICK_TIME + std::chrono::milliseconds(100));
    const HexDraw::vec2d from = slotCentre(meatSlot);
    movePointer(from);
    button(GLFW_PRESS);
    frame();
    for (int step = 1; step <= 4; ++step) {
        pointAt({from.x + (bagAt.x - from.x) * step / 4, from.y + (bagAt.y - from.y) * step / 4});
    }
    button(GLFW_RELEASE);
    frame();
    EXPECT_TRUE(waitFor([&] { return carries(meat); }, std::chrono::seconds(10)))
        << "the dragged meat is in the player's bag; the player heard " << testing::PrintToString(messages);
    EXPECT_TRUE(serverCarries(meat)) << "the server's world has the meat in the player's bag";
    EXPECT_TRUE(serverCarries(leather)) << "the leather is still the player's";
}

TEST_F(HuntLoopbackTest, ABattleListClickTargetsTheCreatureDrawnUnderThePointerWhenTheListMovesUpBeforeIt) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    startHunt();
    if (HasFatalFailure()) return;
    // The operator brings out a villager in front of the alpaca and a second
    // alpaca in front of the villager, each held still.
    const auto spawnStill = [&](const std::string& type) {
        const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(type);
        std::vector<uint64_t> before;
        for (const auto& [id, creature] : world()->getAllCreatures()) before.push_back(id);
        server->send("spawn_creature " + type + "\n");
        uint64_t spawned = 0;
        const bool seen = waitFor(
            [&] {
                for (const auto& [id, creature] : world()->getAllCreatures()) {
                    if (std::find(before.begin(), before.end(), id) == before.end() &&
                        static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, EFFECTIVE)) == typeId) {
                        spawned = id;
                    }
                }
                return spawned != 0;
            },
            std::chrono::seconds(15));
        if (seen) server->send("control " + std::to_string(spawned) + "\nstop_brain\n");
        return spawned;
    };
    ASSERT_NE(spawnStill("villager"), 0u) << server->output();
    ASSERT_NE(spawnStill("alpaca"), 0u) << server->output();
    auto* battle = find<DebugInterfaceCreatureMenu>();
    ASSERT_NE(battle, nullptr);
    // The list as it stays for a second: the creatures stand still.
    std::vector<uint64_t> rows;
    auto steadySince = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (battle->getCreatureIds() != rows) {
                rows = battle->getCreatureIds();
                steadySince = now;
            }
            return rows.size() >= 3 && now - steadySince > std::chrono::seconds(1);
        },
        std::chrono::seconds(20)))
        << "the battle list shows the creatures around the player";
    ASSERT_EQ(battle->getScrollOffset(), 0);
    const auto nameOf = [&](uint64_t id) {
        return HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(
            static_cast<uint32_t>(world()->getCreature(id)->getProperty(HexCreature::NAME, EFFECTIVE))));
    };
    // The middle of the second row, where the pointer rests.
    const auto rowPoint = [&](int row) {
        return HexDraw::vec2d{(battle->getMinX() + battle->getMaxX()) / 2.0,
                              battle->getMaxY() - 20.0 - DebugInterfaceCreatureMenu::ENTRY_HEIGHT * row - 15};
    };
    const HexDraw::vec2d onSecond = rowPoint(1);
    pointAt(onSecond);
    ASSERT_TRUE(waitFor([&] { return battle->getHoveredCreatureId() == rows[1]; }, std::chrono::seconds(5)));

    // The frame the player sees: the second row under the pointer, outlined yellow.
    manager->getRenderer()->draw(manager->getVisualEffectManager());
    glFinish();
    const int outlineY = battle->getMaxY() - 20 - DebugInterfaceCreatureMenu::ENTRY_HEIGHT;
    int yellow = 0;
    for (int x = battle->getMinX() + 10; x < battle->getMaxX() - 10; ++x) {
        unsigned char p[4] = {};
        glReadPixels(x, outlineY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        yellow += p[0] > 120 && p[1] > 120 && p[2] < 40 ? 1 : 0;
    }
    ASSERT_GT(yellow, 50) << "the row under the pointer is outlined yellow";
    ASSERT_EQ(battle->getCreatureIds(), rows) << "the frame drew the rows the test knows";

    // The creature of the first row has left the view in that frame, as the
    // renderer tells in its list of the creatures it drew; the pointer, with a
    // small move, clicks the second row before the next frame.
    std::vector<uint64_t> drawn(rows.begin() + 1, rows.end());
    drawn.push_back(controlled());
    EventHandler::addEvent(HexEvent::makeVisibleCreaturesEvent(drawn));
    std::vector<uint64_t> targeted;
    const auto targetWatch = EventHandler::subscribeToEvent(
        HexEvent::TARGET_REQUEST_EVENT,
        [&](HexEvent* event) { targeted.push_back(event->getValue<uint64_t>(HexEvent::TARGET_ID)); },
        subscriptionLabel());
    clickWithMove({onSecond.x + 3, onSecond.y + 2}, 1);
    ASSERT_EQ(targeted.size(), 1u);
    EXPECT_EQ(targeted[0], rows[1]) << "the click on " << nameOf(rows[1]) << " targeted "
                                    << (targeted[0] == 0 ? std::string("nothing") : nameOf(targeted[0]));
    EXPECT_TRUE(waitFor([&] { return battle->getTargetId() == rows[1]; }, std::chrono::seconds(10)))
        << "the server made " << nameOf(rows[1]) << " the player's target";

    // Drawn again, the list has moved up under the still pointer.
    EXPECT_EQ(battle->getCreatureIds().front(), rows[1]);
    EXPECT_EQ(battle->getHoveredCreatureId(), rows[2]) << "the row now drawn under the pointer";
}

} // namespace
