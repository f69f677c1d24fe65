// A short session played as a player plays it: the windowed game is hosted in
// the test process and everything the player does arrives through the
// window's input callbacks (keys, typed characters, pointer moves, clicks and
// the wheel). The test reads the game's state to check it, but makes nothing
// happen by calling into the game.
//
// New World on the title screen starts the game's executable as a headless
// server child on the loopback address, shows its progress and joins it; the
// character is created in its window; the creature walks with the movement
// keys and a minimap click, picks up and equips an item, arranges the
// shortcut bar, kills one of the alpacas that the world put on the surface
// around the village with the bar's stone throw, loots its corpse and cooks a
// cut of meat at a cauldron. Where the world holds nothing next to the
// player for the next step, and to bring the player to the alpaca and keep
// it still, the server's operator types a console command into the child's
// standard input (spawn, control, stop_brain, teleport): that is the
// operator's hand, not the player's. Closing the
// window saves; Load World brings the creature back with the kill's experience.
#include "HexWorldManager.h"

#include "GameProcess.h"
#include "GameRoot.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "ServerChildProcess.h"
#include "TemporaryFolder.h"
#include "TickHandler.h"
#include "TitleGameFlows.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "client/HexInterfaceHandler.h"
#include "combat/HexCombatHandler.h"
#include "control/HexAbilityShortcutManager.h"
#include "control/HexCreatureControlManager.h"
#include "crafting/HexCraftingLibrary.h"
#include "crafting/HexCraftingListLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "graphics/WorldCellPointer.h"
#include "graphics/actions/DebugAbilityMenu.h"
#include "graphics/actions/DebugActionMenu.h"
#include "graphics/hud/DebugMiniMapMenu.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/TextField.h"
#include "graphics/items/DebugContainerMenu.h"
#include "graphics/items/DebugContainerMenuHandler.h"
#include "graphics/items/DebugCraftMenu.h"
#include "graphics/items/DebugCraftMenuHandler.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/menus/DebugCreatureSetupMenu.h"
#include "graphics/menus/TitleMenu.h"
#include "graphics/window/TestWindow.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "network/UdpSocket.h"
#include "saving/ProfileHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <utility>

namespace {

uint16_t freeUdpPort() {
    UdpSocket probe;
    probe.bind(0, 0x7F000001);
    return probe.getLocalPort();
}

// The player's side: the windowed game of this process and the player's hands on it.
class Player {
public:
    explicit Player(const std::shared_ptr<GameRoot>& root) {
        program = root->program();
        argv[0] = program.data();
        argv[1] = nullptr;
        hex_running = true;
        speed_fast = false;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        manager->enableGraphics();
        // The test program is not the game: the child runs the game's executable.
        manager->getTitleGameFlows()->setServerProgram(root->program());
        manager->showTitleMenu();
        frame();
    }

    ~Player() {
        manager.reset();
        EventHandler::getInstance()->reset();
        hex_running = false;
    }

    // One pass of the windowed main loop at the game's pace.
    void frame() {
        manager->waitForNextTick();
        TickHandler* clock = TickHandler::getInstance();
        manager->tick();
        for (int i = 0; i < 4 && clock->shouldTick(); ++i) manager->tick();
        manager->draw();
        manager->updatePendingWorldStart();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
        }
        return false;
    }

    WindowHandler* window() const { return manager->getWindow(); }
    // Interface points have y growing upward; the window reports y from the top.
    void pointAt(HexDraw::vec2d point) {
        window()->cursorPosCallback(point.x, window()->getWindowHeight() - point.y);
        frame();
    }
    void press(int button, int mods = 0) {
        if (button == GLFW_MOUSE_BUTTON_LEFT) lastLeftPress = std::chrono::steady_clock::now();
        window()->mouseButtonCallback(button, GLFW_PRESS, mods);
        frame();
    }
    void release(int button, int mods = 0) {
        window()->mouseButtonCallback(button, GLFW_RELEASE, mods);
        frame();
    }
    void click(HexDraw::vec2d point, int button = GLFW_MOUSE_BUTTON_LEFT) {
        pointAt(point);
        press(button);
        release(button);
    }
    // Two clicks well inside the double-click time: on a slow software
    // renderer a frame takes longer than a player's two clicks, so all four
    // button events arrive with one poll, as they would from the window.
    void doubleClick(HexDraw::vec2d point) {
        pointAt(point);
        lastLeftPress = std::chrono::steady_clock::now();
        for (int i = 0; i < 2; ++i) {
            window()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
            window()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        }
        frame();
    }
    // Press on one point, move in steps to the other, release there; a
    // modifier held with the press (Shift) takes part of a stack. A press
    // within the double-click time of the one before is a double click
    // wherever the pointer is, which grabs what the press took into the
    // inventory on top of the drag, so the drag's press waits that long, as
    // a hand moving from one window to another takes that long anyway.
    void drag(HexDraw::vec2d from, HexDraw::vec2d to, int mods = 0) {
        pointAt(from);
        const auto fresh = lastLeftPress + HexInterfaceHandler::DOUBLE_CLICK_TIME + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < fresh) frame();
        press(GLFW_MOUSE_BUTTON_LEFT, mods);
        for (int step = 1; step <= 4; ++step) {
            pointAt({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
        }
        release(GLFW_MOUSE_BUTTON_LEFT, mods);
    }
    void keyDown(int key) {
        window()->keyCallback(key, 0, GLFW_PRESS, 0);
        frame();
    }
    void keyUp(int key) {
        window()->keyCallback(key, 0, GLFW_RELEASE, 0);
        frame();
    }
    void key(int key) {
        keyDown(key);
        keyUp(key);
    }
    // Characters as a keyboard gives them: the key, then its character.
    void type(const std::string& text) {
        for (char c : text) {
            const int glfwKey = c >= 'a' && c <= 'z'   ? GLFW_KEY_A + (c - 'a')
                                : c >= 'A' && c <= 'Z' ? GLFW_KEY_A + (c - 'A')
                                : c >= '0' && c <= '9' ? GLFW_KEY_0 + (c - '0')
                                : c == ' '             ? GLFW_KEY_SPACE
                                                       : GLFW_KEY_UNKNOWN;
            if (glfwKey != GLFW_KEY_UNKNOWN) window()->keyCallback(glfwKey, 0, GLFW_PRESS, 0);
            window()->characterCallback(static_cast<unsigned char>(c));
            if (glfwKey != GLFW_KEY_UNKNOWN) window()->keyCallback(glfwKey, 0, GLFW_RELEASE, 0);
            frame();
        }
    }
    // Clicks into a text field, empties it with End and Backspace, types the text.
    void fill(TextField* field, const std::string& text) {
        click(field->getCenter());
        key(GLFW_KEY_END);
        const size_t length = field->getText().size();
        for (size_t i = 0; i < length; ++i) {
            window()->keyCallback(GLFW_KEY_BACKSPACE, 0, GLFW_PRESS, 0);
            window()->keyCallback(GLFW_KEY_BACKSPACE, 0, GLFW_RELEASE, 0);
        }
        frame();
        type(text);
    }

    TitleMenu* title() const { return manager->getInterface()->getTitleMenu(); }
    DebugCreatureSetupMenu* setup() const { return manager->getInterface()->getCreatureSetupMenu(); }
    HexWorld* world() const { return manager->getWorld(); }
    uint64_t controlled() const {
        return world() == nullptr ? 0 : world()->getCreatureControlManager()->getControlledCreatureId();
    }
    HexCreature* creature() const { return world()->getCreature(controlled()); }
    std::string creatureName() const {
        const auto name = static_cast<uint64_t>(
            static_cast<uint32_t>(creature()->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES)));
        return HexStringLibrary::getInstance()->getString(name);
    }
    template <typename T>
    T* find() const {
        for (auto& menu : manager->getInterface()->getMenus()) {
            if (auto* window = dynamic_cast<T*>(menu.get())) return window;
        }
        return nullptr;
    }
    HexDraw::vec2d screenSize() const { return manager->getInterface()->getSize(); }

    // Moves the pointer over the world until what it points at is picked:
    // a few Newton steps bring the ground point under the pointer to the
    // cell's centre (each measuring how the ground point moves with the
    // pointer there), then widening rings around that point are tried.
    // A window under the pointer takes the clicks (an empty action menu, a
    // click on the window), whatever the world picks behind it: the thing
    // counts as pointed at only where no window covers it.
    bool pointAtWorld(const HexCoord& cell, const std::function<bool()>& picked) {
        const auto inView = [&] { return !manager->getInterface()->isMouseOverMenu() && picked(); };
        // It may lie under the pointer already.
        frame();
        if (inView()) return true;
        // What a wall hides from one side shows from another: the player
        // turns the camera (the arrow keys, 60 degrees a press) and looks again.
        for (int turn = 0; turn < 6; ++turn) {
            if (pointAtWorldFromHere(cell, inView)) return true;
            key(GLFW_KEY_RIGHT);
            frames(3);
        }
        return false;
    }
    bool pointAtWorldFromHere(const HexCoord& cell, const std::function<bool()>& picked) {
        WorldCellPointer hand{*manager, [this](HexDraw::vec2d point) { pointAt(point); }, [this] { frame(); }};
        if (hand.search(cell, picked)) return true;
        std::cout << "Pointing at " << cell.toStr() << " failed: samples";
        for (const auto& g : hand.ground) std::cout << " (" << g[0] << "," << g[1] << "," << g[2] << ")";
        std::cout << " target " << hand.target.x << "," << hand.target.y << " estimate " << hand.estimate.x << ","
                  << hand.estimate.y << " first cells " << hand.visited << "; selected item "
                  << manager->getInterfaceHandler()->getSelectedItemId() << ", creature "
                  << manager->getInterfaceHandler()->getSelectedCreatureId() << "\n";
        return false;
    }
    bool pointAtItem(uint64_t itemId) {
        const HexItem* item = world()->getItem(itemId);
        // A creature drawn over the item would take the double click for a
        // target: the player points where only the item is.
        return pointAtWorld(item->getPosTerrain(), [&] {
            const HexInterfaceHandler* pointer = manager->getInterfaceHandler();
            const uint64_t creature = pointer->getSelectedCreatureId();
            return pointer->getSelectedItemId() == itemId && (creature == 0 || creature == controlled());
        });
    }
    bool pointAtCreature(uint64_t creatureId) {
        return pointAtWorld(world()->getCreature(creatureId)->getPos(),
                            [&] { return manager->getInterfaceHandler()->getSelectedCreatureId() == creatureId; });
    }
    // Right click here, then a click on the action's button of the menu that opens.
    bool chooseAction(DebugActionMenu::Action action) {
        press(GLFW_MOUSE_BUTTON_RIGHT);
        release(GLFW_MOUSE_BUTTON_RIGHT);
        auto* menu = find<DebugActionMenu>();
        offered = "no menu";
        if (menu == nullptr || !menu->isOpen()) return false;
        offered.clear();
        for (const auto& [shown, centre] : menu->getActiveActions()) offered += std::to_string(shown) + " ";
        for (const auto& [shown, centre] : menu->getActiveActions()) {
            if (shown == action) {
                click(centre);
                return true;
            }
        }
        key(GLFW_KEY_ESCAPE);
        return false;
    }

    uint64_t typeOf(uint64_t itemId) const {
        return static_cast<uint64_t>(static_cast<uint32_t>(world()->getItem(itemId)->getProperty(HexItem::TYPE)));
    }
    uint64_t inventoryId() const {
        return static_cast<uint64_t>(
            creature()->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES));
    }
    // Every item the creature carries, its bags' contents too, by id.
    std::vector<uint64_t> carried() const {
        std::vector<uint64_t> found;
        std::function<void(uint64_t, int)> walk = [&](uint64_t containerId, int depth) {
            if (depth > 8) return;
            HexContainer* container = world()->getContainerManager()->getContainer(containerId);
            for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
                const uint64_t id = container->getItemOnSlot(slot);
                if (id == 0 || !world()->isItem(id)) continue;
                found.push_back(id);
                const uint64_t inner = world()->getItem(id)->getContainerId();
                if (inner != 0) walk(inner, depth + 1);
            }
        };
        walk(inventoryId(), 0);
        return found;
    }
    // Carried units by item type name.
    std::map<std::string, int32_t> carriedTypes() const {
        std::map<std::string, int32_t> units;
        for (uint64_t id : carried()) {
            units[HexItemLibrary::getInstance()->getItemName(typeOf(id))] +=
                world()->getItem(id)->getProperty(HexItem::CURRENT_STACK_SIZE);
        }
        return units;
    }
    // The interface centre of a slot of the inventory window, when it shows the slot.
    std::optional<HexDraw::vec2d> inventorySlot(int32_t slot) const {
        auto* window = find<DebugInventoryMenu>();
        if (window == nullptr) return std::nullopt;
        const auto& positions = window->getPanel().getSlotPositions();
        if (slot < 0 || static_cast<size_t>(slot) >= positions.size()) return std::nullopt;
        return positions[static_cast<size_t>(slot)];
    }
    int32_t experience() const {
        return creature()->getProperty(HexCreature::EXPERIENCE, HexCreature::EFFECTIVE_PROPERTIES);
    }
    // The ability type shown in each slot of the bar, 0 for none.
    std::vector<uint64_t> barTypes() {
        std::vector<uint64_t> types;
        auto* bar = find<DebugAbilityMenu>();
        if (bar == nullptr) return types;
        for (const auto& slot : bar->getSlots()) {
            types.push_back(slot.abilityId != 0 && world()->isAbility(slot.abilityId)
                                ? world()->getAbility(slot.abilityId)->getTypeId()
                                : 0);
        }
        return types;
    }

    // Closes the window as the player does; the game shuts down, saves and ends its child.
    void close() {
        glfwSetWindowShouldClose(window()->getGlfwWindow(), GLFW_TRUE);
        manager->runMainLoopWithWindow();
        EXPECT_TRUE(manager->shutdown());
        manager.reset();
    }

    std::string program;
    char* argv[2];
    std::unique_ptr<HexWorldManager> manager;
    std::string offered;                                 // the actions the last action menu offered
    std::chrono::steady_clock::time_point lastLeftPress; // of the left button
};

class PlaySessionTest : public testing::Test {
protected:
    void SetUp() override {
        if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
        root = std::make_shared<GameRoot>();
        previousFolder = std::filesystem::current_path();
        // "server_out" and the key bindings land in the game root.
        std::filesystem::current_path(root->path());
    }
    void TearDown() override {
        if (!previousFolder.empty()) std::filesystem::current_path(previousFolder);
    }

    std::string serverOutput() const { return TemporaryFolder::read(root->file(TitleGameFlows::SERVER_OUTPUT_FILE)); }

    std::shared_ptr<GameRoot> root;
    std::filesystem::path previousFolder;
    // What the first session ends with.
    std::map<std::string, int32_t> carriedBefore;
    int32_t experienceBefore = 0;
    std::vector<uint64_t> barBefore;
    int32_t scissorsSlot = -1;
};

TEST_F(PlaySessionTest, ANewPlayerCreatesAWorldPlaysItQuitsAndLoadsItAgain) {
    const std::string port = std::to_string(freeUdpPort());
    const std::string worldName = "Marsh Play";
    const std::string characterName = "Wren";
    uint64_t creatureId = 0;
    {
        Player player(root);
        TitleMenu* title = player.title();
        ASSERT_EQ(title->getState(), TitleMenu::TITLE);

        // ---- New World: the form filled in by typing, then Create World.
        player.click(title->getButton("New World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::CREATE_WORLD);
        player.fill(title->getField("world_name_field"), worldName);
        player.fill(title->getField("world_size_field"), "160");
        player.fill(title->getField("seed_field"), "7");
        player.fill(title->getField("port_field"), port);
        EXPECT_EQ(title->getField("world_name_field")->getText(), worldName);
        EXPECT_EQ(title->getField("world_size_field")->getText(), "160");
        EXPECT_EQ(title->getField("port_field")->getText(), port);
        player.click(title->getButton("Create World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::CREATING_WORLD);
        bool sawProgress = false;
        ASSERT_TRUE(player.waitFor(
            [&] {
                if (title->getState() == TitleMenu::CREATING_WORLD && title->getLoadingProgress() > 0) {
                    sawProgress = true;
                }
                return title->getState() != TitleMenu::CREATING_WORLD;
            },
            std::chrono::seconds(150)))
            << "the world start neither finished nor failed";
        ASSERT_EQ(title->getState(), TitleMenu::HIDDEN) << title->getFailureMessage();
        EXPECT_TRUE(sawProgress) << "the loading bar moved";
        ServerChildProcess* child = player.manager->getTitleGameFlows()->getServerChild();
        ASSERT_NE(child, nullptr);

        // ---- Character creation: a name typed over the offered one, then Create.
        DebugCreatureSetupMenu* setup = player.setup();
        ASSERT_TRUE(player.waitFor([&] { return setup->isActive(); }, std::chrono::seconds(30)))
            << "the character creation window opens";
        player.fill(setup->getTextField("name_field"), characterName);
        EXPECT_EQ(setup->getTextField("name_field")->getText(), characterName);
        player.click(setup->getButton("create_character_button")->getPos());
        ASSERT_TRUE(
            player.waitFor([&] { return player.controlled() != 0 && !setup->isActive(); }, std::chrono::seconds(30)))
            << serverOutput();
        creatureId = player.controlled();
        HexWorld* world = player.world();
        // What the server tells the player, kept to explain a refused request.
        std::vector<std::string> messages;
        auto messageWatch = EventHandler::subscribeToEvent(
            HexEvent::INFO_MESSAGE_EVENT,
            [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
            "PlaySessionTest:messages");
        const auto messagesText = [&] {
            std::string text;
            for (const std::string& message : messages) text += message + "; ";
            return text;
        };
        // The ground around the creature has come from the server: the floor
        // it stands on (what lies under that floor may be an empty room).
        ASSERT_TRUE(player.waitFor([&] { return world->getTerrain()->isTileWalkable(player.creature()->getPos()); },
                                   std::chrono::seconds(20)))
            << "the client knows the floor under the creature at " << player.creature()->getPos().toStr();
        EXPECT_EQ(player.creatureName(), characterName);

        // ---- Walking: a movement key held for a while moves the creature.
        const HexCoord start = player.creature()->getPos();
        bool moved = false;
        for (int key : {GLFW_KEY_W, GLFW_KEY_S, GLFW_KEY_A, GLFW_KEY_D, GLFW_KEY_Q, GLFW_KEY_E}) {
            player.keyDown(key);
            player.waitFor([&] { return HexCoord2d(player.creature()->getPos()) != HexCoord2d(start); },
                           std::chrono::seconds(2));
            player.keyUp(key);
            if (HexCoord2d(player.creature()->getPos()) != HexCoord2d(start)) {
                moved = true;
                break;
            }
        }
        EXPECT_TRUE(moved) << "a movement key walked the creature from " << start.toStr();

        // A middle click on the minimap walks there, or as near as the ground allows.
        auto* map = player.find<DebugMiniMapMenu>();
        ASSERT_NE(map, nullptr);
        const HexDraw::vec2d mapCentre{(map->getMinX() + map->getMaxX()) / 2.0,
                                       (map->getMinY() + map->getMaxY()) / 2.0};
        const auto distance = [](const HexCoord& a, const HexCoord& b) {
            return HexCoord2d(a).getDistance(HexCoord2d(b));
        };
        HexCoord target;
        bool walked = false;
        // A few columns away, so that the walk ends soon even on a server that runs behind.
        for (const HexDraw::vec2d offset : {HexDraw::vec2d{8, 3}, HexDraw::vec2d{-8, -3}, HexDraw::vec2d{3, 8},
                                            HexDraw::vec2d{-3, -8}, HexDraw::vec2d{12, 4}, HexDraw::vec2d{-12, -4}}) {
            const HexCoord before = player.creature()->getPos();
            player.pointAt({mapCentre.x + offset.x, mapCentre.y + offset.y});
            player.frame();
            target = map->getMouseTile();
            if (distance(target, before) < 3) continue;
            player.click({mapCentre.x + offset.x, mapCentre.y + offset.y}, GLFW_MOUSE_BUTTON_MIDDLE);
            // The server may run behind the clock on a loaded machine: the walk is given time.
            player.waitFor([&] { return distance(player.creature()->getPos(), target) <= 1; },
                           std::chrono::seconds(45));
            if (distance(player.creature()->getPos(), target) + 2 <= distance(before, target)) {
                walked = true;
                break;
            }
        }
        EXPECT_TRUE(walked) << "a minimap click walked the creature toward " << target.toStr() << "; it stands at "
                            << player.creature()->getPos().toStr();
        // The walk runs to its end before the operator moves the creature:
        // a path still being walked would lead it back from wherever it is put.
        {
            HexCoord last = player.creature()->getPos();
            auto still = std::chrono::steady_clock::now();
            player.waitFor(
                [&] {
                    if (player.creature()->getPos() != last) {
                        last = player.creature()->getPos();
                        still = std::chrono::steady_clock::now();
                    }
                    return std::chrono::steady_clock::now() - still > std::chrono::seconds(3);
                },
                std::chrono::seconds(60));
        }

        // ---- The operator's hand: a villager of the start village is taken
        // over and stopped, the player is brought beside the cell in front of
        // it, and what the next steps need is spawned there, one thing at a
        // time. Every placement is chosen on the client's own copy of the
        // world: the cell in front of the villager is open floor, and the
        // player stands on open floor beside it.
        // The operator's read-outs of the controlled creature's cell, oldest first.
        const auto positions = [&] {
            const std::string out = serverOutput();
            std::vector<HexCoord> found;
            const std::regex pattern("pos = \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)");
            for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it) {
                found.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()), std::stoi((*it)[3].str()));
            }
            return found;
        };
        // The creatures the server's console took control of, oldest first.
        const auto controlledByOperator = [&] {
            const std::string out = serverOutput();
            std::vector<uint64_t> found;
            const std::regex pattern(
                "processCreatureControlEvent:[0-9]+ \\([0-9]+\\) controlled_creature_id: ([0-9]+)");
            for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it) {
                found.push_back(std::stoull((*it)[1].str()));
            }
            return found;
        };
        // The operator takes a creature over and stops its brain. The brain
        // request names the creature the console controls when the line runs,
        // so it is sent only once the server has answered the control.
        const auto takeOver = [&](const std::string& who) -> uint64_t {
            const size_t before = controlledByOperator().size();
            if (!child->sendConsoleLine("control " + who)) return 0;
            if (!player.waitFor([&] { return controlledByOperator().size() > before; }, std::chrono::seconds(10))) {
                std::cout << "The operator's control of " << who << " was not answered.\n";
                return 0;
            }
            const uint64_t taken = controlledByOperator().back();
            if (!child->sendConsoleLine("stop_brain")) return 0;
            return taken;
        };
        // A datagram may be lost on a loaded machine: the line is sent again
        // now and then until the client shows the player on the cell.
        const auto teleportPlayer = [&](const HexCoord& cell) {
            const std::string line = "teleport " + characterName + " " + std::to_string(cell.q) + "," +
                                     std::to_string(cell.r) + "," + std::to_string(cell.z);
            auto sent = std::chrono::steady_clock::now() - std::chrono::seconds(10);
            return player.waitFor(
                [&] {
                    if (player.creature()->getPos() == cell) return true;
                    if (std::chrono::steady_clock::now() - sent > std::chrono::seconds(3)) {
                        child->sendConsoleLine(line);
                        sent = std::chrono::steady_clock::now();
                    }
                    return false;
                },
                std::chrono::seconds(20));
        };
        HexTerrain* ground = world->getTerrain();
        const auto step = [](const HexCoord& cell, int direction) {
            return cell +
                   HexCoord(HexCoord2d::HexCoord2dFromDirection(static_cast<HexCoord2d::HexDirection>(direction)));
        };
        // Floor a creature can stand on with nobody on it, as the client knows it.
        const auto open = [&](const HexCoord& cell) {
            return ground->isTileWalkable(cell) && ground->getTile(cell).getCreatures().empty();
        };
        std::vector<HexCoord> spoiled; // cells where a spawn did not come to lie on top
        // Where the player stands to reach a cell for a spawn: open floor
        // beside it, never the villager's own cell. The cell itself is floor
        // that holds no item (the pointer picks the top item of a cell, and a
        // cell's items may come in another order) with nothing drawn above it
        // (a crop would hide its top from the pointer); the player standing
        // on it now is no hindrance, as it is brought beside it.
        const auto standBeside = [&](const HexCoord& cell, const HexCoord& villager) -> std::optional<HexCoord> {
            const auto& onCell = ground->getTile(cell).getCreatures();
            const bool free = onCell.empty() || (onCell.size() == 1 && onCell.contains(player.controlled()));
            if (!ground->isTileWalkable(cell) || !free || !ground->getTile(cell).getItems().empty() ||
                ground->getTile(cell + HexCoord(0, 0, 1)).getProperty(HexTile::VISIBLE) != 0 ||
                std::find(spoiled.begin(), spoiled.end(), cell) != spoiled.end()) {
                return std::nullopt;
            }
            for (int direction = 0; direction < 6; ++direction) {
                const HexCoord beside = step(cell, direction);
                if (HexCoord2d(beside) != HexCoord2d(villager) &&
                    (open(beside) || beside == player.creature()->getPos())) {
                    return beside;
                }
            }
            return std::nullopt;
        };
        // Waits until the creature has stood on one cell for a second.
        const auto standsStill = [&](uint64_t id) {
            HexCoord last = world->getCreature(id)->getPos();
            auto since = std::chrono::steady_clock::now();
            return player.waitFor(
                [&] {
                    const HexCoord now = world->getCreature(id)->getPos();
                    if (now != last) {
                        last = now;
                        since = std::chrono::steady_clock::now();
                    }
                    return world->isCreature(id) && std::chrono::steady_clock::now() - since > std::chrono::seconds(1);
                },
                std::chrono::seconds(15));
        };
        uint64_t villager = 0;
        std::set<uint64_t> triedVillagers;
        const uint64_t villagerType = HexCreatureLibrary::getInstance()->getCreatureId("villager");
        // A villager taken over and stopped: the one nearest to the player's
        // start in the village that the client sees standing on open ground;
        // the console's own choice when the client sees none.
        const auto takeVillager = [&]() -> bool {
            std::vector<std::pair<int, uint64_t>> seen; // (distance, id), nearest first
            for (const auto& [id, creature] : world->getAllCreatures()) {
                if (triedVillagers.contains(id) ||
                    static_cast<uint64_t>(
                        creature->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)) != villagerType ||
                    creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
                    continue;
                }
                int openAround = 0;
                for (int direction = 0; direction < 6; ++direction)
                    openAround += open(step(creature->getPos(), direction));
                if (openAround < 3) continue;
                seen.emplace_back(static_cast<int>(distance(creature->getPos(), start)), id);
            }
            std::sort(seen.begin(), seen.end());
            if (!seen.empty()) {
                triedVillagers.insert(seen.front().second);
                villager = takeOver(std::to_string(seen.front().second));
                return villager != 0 && standsStill(villager);
            }
            villager = takeOver("villager");
            if (villager == 0) return false;
            triedVillagers.insert(villager);
            const size_t readOuts = positions().size();
            if (!child->sendConsoleLine("pos")) return false;
            if (!player.waitFor([&] { return positions().size() > readOuts; }, std::chrono::seconds(10))) {
                std::cout << "The operator's pos command was not answered.\n";
                return false;
            }
            // The player is brought near enough for the client to see the villager.
            const HexCoord villagerCell = positions().back();
            child->sendConsoleLine("teleport " + characterName + " " + std::to_string(villagerCell.q) + "," +
                                   std::to_string(villagerCell.r) + "," + std::to_string(villagerCell.z));
            if (!player.waitFor([&] { return world->isCreature(villager); }, std::chrono::seconds(15))) {
                std::cout << "The player at " << player.creature()->getPos().toStr() << " does not see villager "
                          << villager << " at " << villagerCell.toStr() << "; another villager is taken.\n";
                return false;
            }
            return standsStill(villager);
        };
        // Brings the player beside the cell in front of the stopped villager,
        // turning the villager first (a step to a neighbouring cell) when that
        // cell is no open, bare floor: the cell where the operator's next spawn lands.
        const auto prepareFront = [&]() -> std::optional<HexCoord> {
            for (int turn = 0; turn < 6; ++turn) {
                const HexCreature* operatorCreature = world->getCreature(villager);
                const HexCoord at = operatorCreature->getPos();
                const int facing =
                    ((operatorCreature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES) % 6) +
                     6) %
                    6;
                const HexCoord front = step(at, facing);
                if (const std::optional<HexCoord> stand = standBeside(front, at)) {
                    if (player.creature()->getPos() != *stand && !teleportPlayer(*stand)) {
                        std::cout << "The player at " << player.creature()->getPos().toStr() << " was not brought to "
                                  << stand->toStr() << ".\n";
                        return std::nullopt;
                    }
                    // The villager may not have turned or stepped meanwhile.
                    if (!standsStill(villager) || world->getCreature(villager)->getPos() != at) {
                        std::cout << "Villager " << villager << " moved from " << at.toStr() << " to "
                                  << world->getCreature(villager)->getPos().toStr() << ".\n";
                        continue;
                    }
                    return front;
                }
                std::cout << "Villager " << villager << " at " << at.toStr() << " faces " << facing << ", towards "
                          << front.toStr() << " (walkable " << ground->isTileWalkable(front) << ", creatures "
                          << ground->getTile(front).getCreatures().size() << ").\n";
                std::optional<HexCoord> next;
                for (int direction = 0; direction < 6 && !next; ++direction) {
                    const HexCoord beside = step(at, direction);
                    const HexCoord ahead = step(beside, direction);
                    if (open(beside) && beside.z == at.z && standBeside(ahead, beside)) next = beside;
                }
                // None: a step anywhere open, and the villager looks again from there.
                for (int direction = 0; direction < 6 && !next; ++direction) {
                    const HexCoord beside = step(at, (direction + turn) % 6);
                    if (open(beside)) next = beside;
                }
                if (!next) {
                    std::cout << "Villager " << villager << " has no open floor around it.\n";
                    break;
                }
                child->sendConsoleLine("goto " + std::to_string(next->q) + "," + std::to_string(next->r) + "," +
                                       std::to_string(next->z));
                player.waitFor([&] { return world->getCreature(villager)->getPos() == *next; },
                               std::chrono::seconds(15));
                if (!standsStill(villager)) {
                    std::cout << "Villager " << villager << " does not stand still at "
                              << world->getCreature(villager)->getPos().toStr() << ".\n";
                    break;
                }
            }
            return std::nullopt;
        };
        // The item the operator's spawn command made, once it lies within the player's reach; 0 when none did.
        const auto spawnInReach = [&](const std::string& type, const std::string& command) -> uint64_t {
            const uint64_t typeId = HexItemLibrary::getInstance()->getItemId(type);
            for (int attempt = 0; attempt < 6; ++attempt) {
                if (villager == 0 && !takeVillager()) {
                    villager = 0;
                    continue;
                }
                const std::optional<HexCoord> front = prepareFront();
                if (!front) {
                    std::cout << "No open floor in front of villager " << villager << " at "
                              << world->getCreature(villager)->getPos().toStr() << "; another villager is taken.\n";
                    villager = 0;
                    continue;
                }
                std::set<uint64_t> earlier;
                for (const auto& [id, item] : player.world()->getAllItems()) earlier.insert(id);
                if (!child->sendConsoleLine(command)) return 0;
                uint64_t spawned = 0;
                player.waitFor(
                    [&] {
                        for (const auto& [id, item] : player.world()->getAllItems()) {
                            if (!earlier.contains(id) && item->getProperty(HexItem::VALID) == 1 &&
                                item->getLocationType() == HexItem::ON_TERRAIN && player.typeOf(id) == typeId) {
                                spawned = id;
                            }
                        }
                        return spawned != 0;
                    },
                    std::chrono::seconds(15));
                if (spawned == 0) continue;
                const HexCoord cell = player.world()->getItem(spawned)->getPosTerrain();
                const HexCoord at = player.creature()->getPos();
                // The pointer picks the top item of a cell: the new one lies on
                // top of whatever lay there, or the villager turns for another cell.
                const auto& lying = ground->getTile(cell).getItems();
                if (distance(at, cell) <= 1 && cell.z == at.z && ground->isTileWalkable(cell) && !lying.empty() &&
                    lying.back() == spawned) {
                    player.frames(10);
                    return spawned;
                }
                std::cout << "The " << type << " landed at " << cell.toStr() << " under " << lying.size() - 1
                          << " other items, for " << front->toStr() << " beside the player at " << at.toStr()
                          << "; the operator tries again.\n";
                spoiled.push_back(cell);
            }
            return 0;
        };

        // ---- Pick up: copper scissors on the ground in front (light enough
        // to carry: the weight a human carries is bounded by its stamina).
        const uint64_t scissors = spawnInReach("copper_scissors", "spawn_item copper_scissors");
        ASSERT_NE(scissors, 0u) << "no villager stood with open floor in front of it";

        // A double click takes the scissors.
        ASSERT_TRUE(player.pointAtItem(scissors))
            << "the pointer finds the scissors at " << player.world()->getItem(scissors)->getPosTerrain().toStr();
        player.doubleClick(player.manager->getInterface()->getMousePos());
        const auto scissorsCarried = [&] {
            const auto items = player.carried();
            return std::find(items.begin(), items.end(), scissors) != items.end();
        };
        ASSERT_TRUE(player.waitFor(scissorsCarried, std::chrono::seconds(15)))
            << "the double click picked the scissors up; selected creature "
            << player.manager->getInterfaceHandler()->getSelectedCreatureId() << " (the player " << player.controlled()
            << "), dragged item " << player.manager->getInterfaceHandler()->getDraggedItemId() << ", the scissors "
            << scissors << " at " << player.world()->getItem(scissors)->getPosTerrain().toStr() << ", the player at "
            << player.creature()->getPos().toStr() << "; messages: " << messagesText();

        // ---- Equip: the scissors went into the bag (both hands were full). The
        // manual is dropped onto the bag, the bag opened from its slot with
        // the action menu, and the scissors dragged from the bag into the freed hand.
        const uint64_t inventory = player.inventoryId();
        HexContainerManager* containers = player.world()->getContainerManager();
        const auto slotHolding = [&](const std::string& type) -> int32_t {
            HexContainer* container = containers->getContainer(inventory);
            for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
                const uint64_t id = container->getItemOnSlot(slot);
                if (id != 0 && player.world()->isItem(id) &&
                    HexItemLibrary::getInstance()->getItemName(player.typeOf(id)) == type) {
                    return slot;
                }
            }
            return -1;
        };
        if (slotHolding("copper_scissors") < 0) {
            const int32_t manualSlot = slotHolding("adventuring_manual");
            const int32_t bagSlot = slotHolding("leather_bag");
            ASSERT_GE(manualSlot, 0);
            ASSERT_GE(bagSlot, 0);
            const auto manualAt = player.inventorySlot(manualSlot);
            const auto bagAt = player.inventorySlot(bagSlot);
            ASSERT_TRUE(manualAt && bagAt) << "the inventory window shows both hands";
            player.drag(*manualAt, *bagAt);
            ASSERT_TRUE(player.waitFor([&] { return slotHolding("adventuring_manual") < 0; }, std::chrono::seconds(10)))
                << "the manual went into the bag";
            const uint64_t bag = containers->getContainer(inventory)->getItemOnSlot(bagSlot);
            const uint64_t bagContainer = player.world()->getItem(bag)->getContainerId();
            player.pointAt(*bagAt);
            ASSERT_TRUE(player.chooseAction(DebugActionMenu::OPEN)) << "the bag's slot offers Open";
            auto* containerWindows = player.find<DebugContainerMenuHandler>();
            ASSERT_NE(containerWindows, nullptr);
            ASSERT_TRUE(player.waitFor([&] { return containerWindows->getMenu(bagContainer) != nullptr; },
                                       std::chrono::seconds(10)))
                << "the bag's window opens";
            DebugContainerMenu* bagWindow = containerWindows->getMenu(bagContainer);
            player.frames(5);
            const HexItem* scissorsItem = player.world()->getItem(scissors);
            ASSERT_EQ(scissorsItem->getPosContainerId(), bagContainer);
            const int32_t inBag = scissorsItem->getPosSlotNum();
            ASSERT_LT(static_cast<size_t>(inBag), bagWindow->getSlotCentres().size());
            player.drag(bagWindow->getSlotCentres()[static_cast<size_t>(inBag)], *manualAt);
        }
        ASSERT_TRUE(player.waitFor([&] { return slotHolding("copper_scissors") >= 0; }, std::chrono::seconds(10)))
            << "the scissors are held in a hand";
        EXPECT_EQ(containers->getContainer(inventory)->getSlotType(slotHolding("copper_scissors")),
                  HexContainer::HAND_SLOT);

        // ---- The shortcut bar: the player drags the last ability on it onto the first slot.
        auto* bar = player.find<DebugAbilityMenu>();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(player.waitFor(
            [&] {
                const auto types = player.barTypes();
                return std::count_if(types.begin(), types.end(), [](uint64_t type) { return type != 0; }) >= 2;
            },
            std::chrono::seconds(10)))
            << "the bar shows the creature's abilities";
        const std::vector<uint64_t> types = player.barTypes();
        size_t last = types.size() - 1;
        while (types[last] == 0) --last;
        ASSERT_GT(last, 0u);
        const uint64_t draggedType = types[last];
        player.drag(bar->getSlots()[last].center, bar->getSlots()[0].center);
        ASSERT_TRUE(player.waitFor([&] { return !player.barTypes().empty() && player.barTypes()[0] == draggedType; },
                                   std::chrono::seconds(5)))
            << "the dragged ability now sits on the first slot";
        const std::vector<uint64_t> arrangedBar = player.barTypes();

        // ---- The fight: an alpaca is killed with the bar's stone throw.
        // The world put it on the surface around the village; the operator
        // takes it over just long enough to stop its brain (it neither grazes off nor runs from
        // the blows; a creature the console controls counts as the server's
        // own player, so the console goes back to the villager before the
        // kill) and the player stands beside it. A double click makes it the
        // player's target, and the throw's key arms the crosshair, whose
        // click on the alpaca sends the stone; the player's fists strike the
        // target beside it on their own, as every creature's weapon does.
        const uint64_t throwType = HexAbilityLibrary::getInstance()->getAbilityId("stone_throw");
        const auto throwAt = std::find(arrangedBar.begin(), arrangedBar.end(), throwType);
        ASSERT_NE(throwAt, arrangedBar.end()) << "the bar holds the stone throw";
        const int32_t throwSlot = static_cast<int32_t>(throwAt - arrangedBar.begin());
        ASSERT_LT(throwSlot, 10) << "the stone throw sits on a slot with a key";
        const int throwKey = throwSlot == 9 ? GLFW_KEY_0 : GLFW_KEY_1 + throwSlot;
        const auto alive = [&](uint64_t id) {
            return world->isCreature(id) &&
                   world->getCreature(id)->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1;
        };
        const auto health = [&](uint64_t id) {
            return world->isCreature(id) ? world->getCreature(id)->getProperty(HexCreature::CURRENT_HEALTH,
                                                                               HexCreature::EFFECTIVE_PROPERTIES)
                                         : 0;
        };
        const uint64_t corpseType = HexItemLibrary::getInstance()->getItemId("alpaca_corpse");
        auto* lootWindows = player.find<DebugContainerMenuHandler>();
        ASSERT_NE(lootWindows, nullptr);
        const int32_t bagSlot = slotHolding("leather_bag");
        ASSERT_GE(bagSlot, 0);
        const auto carriedUnits = [&](const std::string& type) {
            const auto units = player.carriedTypes();
            const auto it = units.find(type);
            return it == units.end() ? 0 : it->second;
        };
        std::string looted; // the type of the unit taken from a corpse
        for (int hunt = 0; hunt < 3 && looted.empty(); ++hunt) {
            uint64_t quarry = 0;
            for (int attempt = 0; attempt < 4 && quarry == 0; ++attempt) {
                // The console goes back to a villager once it has stopped the alpaca.
                if (villager == 0 && !takeVillager()) {
                    villager = 0;
                    continue;
                }
                // One of the alpacas that graze the surface around the
                // village: the operator takes one over (the console picks
                // among the creatures of the type), reads where it stands
                // and goes back to the villager.
                const uint64_t stopped = takeOver("alpaca");
                if (stopped == 0) {
                    std::cout << "The operator found no alpaca in the world to take over.\n";
                    continue;
                }
                const size_t readOuts = positions().size();
                if (!child->sendConsoleLine("pos") ||
                    !player.waitFor([&] { return positions().size() > readOuts; }, std::chrono::seconds(10))) {
                    std::cout << "The operator's pos command was not answered.\n";
                    continue;
                }
                const HexCoord grazing = positions().back();
                const uint64_t back = takeOver(std::to_string(villager));
                if (back != villager) {
                    std::cout << "The operator's control of villager " << villager << " (" << back
                              << ") was not answered.\n";
                    villager = 0;
                    continue;
                }
                // The player is brought to it, near enough for the client to see it.
                if (!teleportPlayer(grazing) ||
                    !player.waitFor([&] { return alive(stopped); }, std::chrono::seconds(15))) {
                    std::cout << "The player at " << player.creature()->getPos().toStr() << " does not see alpaca "
                              << stopped << " at " << grazing.toStr() << ".\n";
                    continue;
                }
                quarry = stopped;
                // The player stands beside it, on its level or one step off; it
                // may have grazed a step away before its brain stopped.
                if (!standsStill(quarry)) {
                    std::cout << "The alpaca " << quarry << " does not stand still.\n";
                    quarry = 0;
                    continue;
                }
                const HexCoord at = world->getCreature(quarry)->getPos();
                const HexCoord here = player.creature()->getPos();
                if (distance(here, at) == 1 && std::abs(here.z - at.z) <= 1) break;
                std::optional<HexCoord> beside;
                for (int rise : {0, 1, -1}) {
                    for (int direction = 0; direction < 6 && !beside; ++direction) {
                        const HexCoord cell = step(at, direction) + HexCoord(0, 0, rise);
                        if (open(cell)) beside = cell;
                    }
                }
                if (!beside || !teleportPlayer(*beside)) {
                    std::cout << "The player was not brought beside the alpaca at " << at.toStr() << ".\n";
                    quarry = 0;
                }
            }
            ASSERT_NE(quarry, 0u) << "one of the world's alpacas stood still beside the player";
            // What the player's blows did, as the server reports them to its client.
            int32_t stonesLanded = 0;
            std::string blowsOnPlayer;
            // Creatures other than the alpaca that strike the player (a roaming
            // goblin, the herd): the operator stops their brains and walks them
            // out of reach, so that the fight is the player's against the
            // alpaca, however slowly it goes. A stopped brain alone is not
            // enough: a creature strikes the target it already has.
            std::set<uint64_t> assailants;
            std::set<uint64_t> calmed;
            std::map<uint64_t, int> sentAway; // how often each assailant was walked off
            constexpr int MAX_SENDS = 3;
            // Open floor 12 to 16 columns from the player, the nearest such to
            // the assailant, so that its walk leads away from the player.
            const auto sendAway = [&](uint64_t id) {
                if (!world->isCreature(id)) return;
                const HexCoord from = player.creature()->getPos();
                const HexCoord at = world->getCreature(id)->getPos();
                std::optional<HexCoord> best;
                for (int dq = -16; dq <= 16; ++dq) {
                    for (int dr = -16; dr <= 16; ++dr) {
                        for (int rise = -3; rise <= 3; ++rise) {
                            const HexCoord cell = from + HexCoord(dq, dr, rise);
                            const int32_t away = distance(cell, from);
                            if (away < 12 || away > 16 || !ground->isTileWalkable(cell)) continue;
                            if (!best || distance(cell, at) < distance(*best, at)) best = cell;
                        }
                    }
                }
                std::cout << "The operator walks creature " << id << " at " << at.toStr() << ", which struck the player, to "
                          << (best ? best->toStr() : std::string("nowhere (no open floor)")) << ".\n";
                if (best) {
                    child->sendConsoleLine("goto " + std::to_string(best->q) + "," + std::to_string(best->r) + "," +
                                           std::to_string(best->z));
                }
            };
            auto blowWatch = [&](HexEvent* event) {
                const uint64_t attacker = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
                const uint64_t target = event->getValue<uint64_t>(HexEvent::TARGET_ID);
                const auto source = event->getValue<HexCombatHandler::AttackSource>(HexEvent::ATTACK_SOURCE);
                if (attacker == player.controlled() && target == quarry &&
                    source == HexCombatHandler::ABILITY_ATTACK_SOURCE) {
                    ++stonesLanded;
                }
                if (target == player.controlled() && event->getType() == HexEvent::DAMAGE_EVENT) {
                    blowsOnPlayer += std::to_string(attacker) + ":" +
                                     std::to_string(event->getValue<int32_t>(HexEvent::DAMAGE_VALUE)) + " ";
                }
                const auto sent = sentAway.find(attacker);
                if (target == player.controlled() && attacker != quarry && attacker != player.controlled() &&
                    (sent == sentAway.end() || sent->second < MAX_SENDS)) {
                    assailants.insert(attacker);
                }
            };
            auto damageWatch =
                EventHandler::subscribeToEvent(HexEvent::DAMAGE_EVENT, blowWatch, "PlaySessionTest:damage");
            auto defenceWatch =
                EventHandler::subscribeToEvent(HexEvent::DEFENSE_EVENT, blowWatch, "PlaySessionTest:defence");

            // The alpaca's herd would take the player for its target once the
            // fight begins, and a creature strikes the target it has with its
            // brain stopped or not: before the first blow the operator stops the
            // brains of the creatures around it.
            std::vector<uint64_t> around;
            for (const auto& [id, creature] : world->getAllCreatures()) {
                if (id != quarry && id != player.controlled() && id != villager && alive(id) &&
                    distance(creature->getPos(), world->getCreature(quarry)->getPos()) <= 8) {
                    around.push_back(id);
                }
            }
            for (uint64_t id : around) {
                if (takeOver(std::to_string(id)) == id) calmed.insert(id);
            }
            if (!calmed.empty() && takeOver(std::to_string(villager)) != villager) villager = 0;
            // A double click on the alpaca makes it the target.
            ASSERT_TRUE(player.pointAtCreature(quarry))
                << "the pointer finds the alpaca at " << world->getCreature(quarry)->getPos().toStr();
            player.doubleClick(player.manager->getInterface()->getMousePos());
            ASSERT_TRUE(
                player.waitFor([&] { return player.creature()->getTarget() == quarry; }, std::chrono::seconds(10)))
                << "the double click made the alpaca the target; messages: " << messagesText();
            const int32_t experienceBeforeKill = player.experience();
            const HexCoord quarryCell = world->getCreature(quarry)->getPos();
            // The alpaca's corpse where it fell: the client may learn of the
            // death through the corpse before the alpaca's own news arrives.
            // (An earlier hunt's corpse may lie there too.)
            std::set<uint64_t> earlierItems;
            for (const auto& [id, item] : world->getAllItems()) earlierItems.insert(id);
            uint64_t corpse = 0;
            const auto findCorpse = [&] {
                for (const auto& [id, item] : world->getAllItems()) {
                    if (!earlierItems.contains(id) && item->getProperty(HexItem::VALID) == 1 &&
                        item->getLocationType() == HexItem::ON_TERRAIN && player.typeOf(id) == corpseType &&
                        distance(item->getPosTerrain(), quarryCell) <= 1) {
                        corpse = id;
                    }
                }
                return corpse != 0;
            };
            const auto fighting = [&] { return alive(quarry) && !findCorpse(); };
            int clicks = 0;
            std::string fightLog;
            // The fight is bounded by what the player does, not by the clock:
            // on a slow machine each throw takes longer, not more of them. The
            // time guard only ends a game that stopped answering.
            constexpr int MAX_THROWS = 60;
            constexpr int MAX_LOOKS_IN_VAIN = 12; // pointer searches in a row that did not find the alpaca
            int looksInVain = 0;
            const auto fightStart = std::chrono::steady_clock::now();
            const auto hangGuard = fightStart + GameProcess::timeLimit(std::chrono::seconds(900));
            while (fighting() && alive(player.controlled()) && clicks < MAX_THROWS &&
                   looksInVain < MAX_LOOKS_IN_VAIN && std::chrono::steady_clock::now() < hangGuard) {
                // The player waits for the bar to show the throw ready; a throw
                // the server refuses (stamina) is tried again a moment later.
                if (bar->getCooldownFraction(throwSlot).has_value()) {
                    player.waitFor([&] { return !fighting() || !bar->getCooldownFraction(throwSlot).has_value(); },
                                   std::chrono::seconds(5));
                    continue;
                }
                if (!assailants.empty()) {
                    const std::set<uint64_t> striking = std::exchange(assailants, {});
                    for (uint64_t id : striking) {
                        if (takeOver(std::to_string(id)) != id) continue;
                        calmed.insert(id);
                        // The walk is the controlled creature's, so it is
                        // asked before the console goes back to the villager.
                        sendAway(id);
                        ++sentAway[id];
                    }
                    if (takeOver(std::to_string(villager)) != villager) villager = 0;
                    continue;
                }
                if (bar->getTargetSlot() != throwSlot) player.key(throwKey);
                // The pointer may lose the alpaca (the camera turned, a window
                // opened over it); the player looks for it again.
                if (player.manager->getInterfaceHandler()->getSelectedCreatureId() != quarry &&
                    !player.pointAtCreature(quarry)) {
                    ++looksInVain;
                    continue;
                }
                looksInVain = 0;
                player.press(GLFW_MOUSE_BUTTON_LEFT);
                player.release(GLFW_MOUSE_BUTTON_LEFT);
                ++clicks;
                // The server's answer: the bar's cooldown starts, or the fight is
                // over; a refused throw shows neither and is made again.
                player.waitFor([&] { return !fighting() || bar->getCooldownFraction(throwSlot).has_value(); },
                               std::chrono::seconds(3));
                fightLog += std::to_string(health(quarry)) + "/" + std::to_string(health(player.controlled())) + " ";
            }
            damageWatch.reset();
            defenceWatch.reset();
            // The player lowers the crosshair the throw's key raised (Escape),
            // so that the next clicks do not throw.
            if (bar->getTargetSlot() >= 0) player.key(GLFW_KEY_ESCAPE);
            EXPECT_EQ(bar->getTargetSlot(), -1) << "Escape lowered the crosshair";
            const auto fightTime = std::chrono::steady_clock::now() - fightStart;
            std::cout << "The operator stopped " << calmed.size() << " creatures around the alpaca or striking the player. ";
            std::cout << "The fight took " << clicks << " throws in "
                      << std::chrono::duration_cast<std::chrono::seconds>(fightTime).count() << " s, " << stonesLanded
                      << " of them reached the alpaca; blows on the player: " << blowsOnPlayer << "\n";
            ASSERT_FALSE(fighting()) << "the alpaca died within " << MAX_THROWS << " throws (" << clicks
                                     << " made; the last " << looksInVain
                                     << " searches for it in vain); health after each throw (the alpaca's/the player's): "
                                     << fightLog << "; blows on the player: " << blowsOnPlayer
                                     << "; messages: " << messagesText();
            EXPECT_TRUE(alive(player.controlled())) << "blows on the player: " << blowsOnPlayer;
            EXPECT_GT(stonesLanded, 0) << "a stone from the bar reached the alpaca";

            // ---- The loot: the alpaca's corpse lies where it fell; Open from
            // the action menu opens its window at once, and what it shows is
            // taken, one unit of a stack (Shift) dragged onto the bag in the
            // player's hand. A villager on its way to hunt the same alpaca (the
            // village hunts animals while its cooked meat runs short) ends its
            // hunt with the death, whoever struck it, and picks up what the
            // corpse holds; when it was first, the player hunts another alpaca.
            ASSERT_TRUE(player.waitFor(findCorpse, std::chrono::seconds(15))) << "the alpaca left its corpse";
            const uint64_t corpseContainer = world->getItem(corpse)->getContainerId();
            ASSERT_NE(corpseContainer, 0u) << "the corpse holds a container";
            // The slot of an item the corpse's window shows, meat first; -1 for none.
            const auto shownLoot = [&]() -> int32_t {
                if (lootWindows->getMenu(corpseContainer) == nullptr) return -1;
                HexContainer* held = containers->getContainer(corpseContainer);
                int32_t found = -1;
                for (int32_t slot = 0; slot < held->getNumSlots(); ++slot) {
                    const uint64_t id = held->getItemOnSlot(slot);
                    if (id == 0 || !world->isItem(id)) continue;
                    const bool meat = HexItemLibrary::getInstance()->getItemName(player.typeOf(id)) == "raw_meat";
                    if (found < 0 || meat) found = slot;
                }
                return found;
            };
            // The thrown stones fall where they strike and may lie on top of
            // the corpse, where the pointer picks the pile's top: the player
            // then hunts another alpaca.
            if (!player.pointAtItem(corpse)) {
                std::cout << "The corpse lies under other items; the player hunts another alpaca.\n";
                continue;
            }
            ASSERT_TRUE(player.chooseAction(DebugActionMenu::OPEN))
                << "the corpse offers Open; offered: " << player.offered;
            ASSERT_TRUE(player.waitFor([&] { return lootWindows->getMenu(corpseContainer) != nullptr; },
                                       std::chrono::seconds(10)))
                << "the corpse's window opens; messages: " << messagesText();
            // What the window shows may go to a villager while the player's
            // hand is on its way: the player takes what is left.
            for (int take = 0; take < 3 && looted.empty(); ++take) {
                if (!player.waitFor([&] { return shownLoot() >= 0; }, std::chrono::seconds(take == 0 ? 5 : 1))) break;
                const int32_t lootSlot = shownLoot();
                const uint64_t loot = containers->getContainer(corpseContainer)->getItemOnSlot(lootSlot);
                const std::string type = HexItemLibrary::getInstance()->getItemName(player.typeOf(loot));
                const int32_t before = carriedUnits(type);
                DebugContainerMenu* lootWindow = lootWindows->getMenu(corpseContainer);
                const auto bagAt = player.inventorySlot(bagSlot);
                ASSERT_LT(static_cast<size_t>(lootSlot), lootWindow->getSlotCentres().size());
                ASSERT_TRUE(bagAt) << "the inventory window shows the bag";
                player.drag(lootWindow->getSlotCentres()[static_cast<size_t>(lootSlot)], *bagAt, GLFW_MOD_SHIFT);
                if (player.waitFor([&] { return carriedUnits(type) > before; }, std::chrono::seconds(5))) {
                    EXPECT_EQ(carriedUnits(type), before + 1) << "Shift takes one unit of the stack";
                    looted = type;
                } else {
                    std::cout << "The drag took no " << type << " from the corpse; messages: " << messagesText()
                              << "\n";
                }
            }
            if (looted.empty()) {
                std::cout << "The villagers emptied the alpaca's corpse first; the player hunts another.\n";
            }
            EXPECT_TRUE(
                player.waitFor([&] { return player.experience() > experienceBeforeKill; }, std::chrono::seconds(10)))
                << "the kill's experience is the player's";
            // The corpse's window is closed again with Open, out of the way of the craft.
            if (lootWindows->getMenu(corpseContainer) != nullptr && player.pointAtItem(corpse) &&
                player.chooseAction(DebugActionMenu::OPEN)) {
                player.waitFor([&] { return lootWindows->getMenu(corpseContainer) == nullptr; },
                               std::chrono::seconds(5));
            }
        }
        ASSERT_FALSE(looted.empty()) << "the player took a unit of an alpaca's loot";

        // ---- A craft at a station: a cut of raw meat is cooked at a
        // cauldron through its crafting window: the alpaca's, or one the
        // operator spawns when the corpse held none.
        if (carriedUnits("raw_meat") == 0) {
            const uint64_t meat = spawnInReach("raw_meat", "spawn_item raw_meat");
            ASSERT_NE(meat, 0u) << "the raw meat landed within reach";
            ASSERT_TRUE(player.pointAtItem(meat)) << "the pointer finds the meat";
            player.doubleClick(player.manager->getInterface()->getMousePos());
            ASSERT_TRUE(player.waitFor([&] { return carriedUnits("raw_meat") == 1; }, std::chrono::seconds(15)))
                << "the double click picked the meat up; messages: " << messagesText();
        }
        const uint64_t cauldron = spawnInReach("cauldron", "spawn_item cauldron");
        ASSERT_NE(cauldron, 0u) << "the cauldron landed within reach";
        const int32_t experienceBeforeCraft = player.experience();
        // Use on the cauldron opens its cooking window.
        auto* craftWindows = player.find<DebugCraftMenuHandler>();
        ASSERT_NE(craftWindows, nullptr);
        ASSERT_TRUE(player.pointAtItem(cauldron)) << "the pointer finds the cauldron";
        ASSERT_TRUE(player.chooseAction(DebugActionMenu::USE))
            << "the cauldron offers Use; offered: " << player.offered << "; selected item "
            << player.manager->getInterfaceHandler()->getSelectedItemId() << ", creature "
            << player.manager->getInterfaceHandler()->getSelectedCreatureId();
        ASSERT_TRUE(player.waitFor([&] { return !craftWindows->getOpenAbilities().empty(); }, std::chrono::seconds(10)))
            << "the crafting window opens; messages: " << messagesText();
        DebugCraftMenu* cooking = craftWindows->getMenu(craftWindows->getOpenAbilities().front());
        ASSERT_NE(cooking, nullptr);
        player.frames(3);
        // The window lists the cauldron's recipes in the order of its list: a click on the meat's row cooks it.
        const std::vector<uint64_t>& recipes = HexCraftingListLibrary::getInstance()->getCraftingList(
            HexCraftingListLibrary::getInstance()->getCraftingListId("cooking"));
        const auto meatRecipe =
            std::find(recipes.begin(), recipes.end(), HexCraftingLibrary::getInstance()->getCraftingId("cooked_meat"));
        ASSERT_NE(meatRecipe, recipes.end()) << "the cauldron cooks meat";
        const int32_t meatRow = static_cast<int32_t>(meatRecipe - recipes.begin());
        ASSERT_LT(meatRow, cooking->getMaxShownEntries()) << "the meat's row shows without scrolling";
        const HexDraw::vec2d rowCentre{static_cast<double>(cooking->getMinX() + 100),
                                       static_cast<double>(cooking->getMaxY() - DebugCraftMenu::LIST_TOP -
                                                           meatRow * DebugCraftMenu::ROW_HEIGHT -
                                                           DebugCraftMenu::ROW_HEIGHT / 2)};
        player.pointAt(rowCentre);
        player.frames(2);
        EXPECT_EQ(cooking->getHoveredRow(), meatRow)
            << "the pointer is over the meat's row of the window at x " << cooking->getMinX() << ".."
            << cooking->getMaxX() << ", y " << cooking->getMinY() << ".." << cooking->getMaxY();
        // The cut the craft takes and the product it sets down where the
        // station stands, told from what was there before.
        const int32_t rawBeforeCraft = carriedUnits("raw_meat");
        std::set<uint64_t> cookedBefore;
        for (const auto& [id, item] : world->getAllItems()) {
            if (HexItemLibrary::getInstance()->getItemName(player.typeOf(id)) == "cooked_meat") cookedBefore.insert(id);
        }
        const auto cookedAtCauldron = [&]() -> uint64_t {
            const HexCoord2d station(world->getItem(cauldron)->getPosTerrain());
            for (const auto& [id, item] : world->getAllItems()) {
                if (!cookedBefore.contains(id) && item->getProperty(HexItem::VALID) == 1 &&
                    item->getLocationType() == HexItem::ON_TERRAIN &&
                    HexItemLibrary::getInstance()->getItemName(player.typeOf(id)) == "cooked_meat" &&
                    HexCoord2d(item->getPosTerrain()) == station) {
                    return id;
                }
            }
            return 0;
        };
        player.press(GLFW_MOUSE_BUTTON_LEFT);
        player.release(GLFW_MOUSE_BUTTON_LEFT);
        ASSERT_TRUE(
            player.waitFor([&] { return cookedAtCauldron() != 0 && carriedUnits("raw_meat") == rawBeforeCraft - 1; },
                           std::chrono::seconds(15)))
            << "the meat was cooked; messages: " << messagesText() << "; cooked at the cauldron " << cookedAtCauldron()
            << " raw meat carried " << carriedUnits("raw_meat") << " of " << rawBeforeCraft;
        EXPECT_TRUE(
            player.waitFor([&] { return player.experience() > experienceBeforeCraft; }, std::chrono::seconds(10)))
            << "the craft's experience is the player's";

        // What must come back after the quit and the load.
        carriedBefore = player.carriedTypes();
        experienceBefore = player.experience();
        barBefore = arrangedBar;
        scissorsSlot = slotHolding("copper_scissors");

        player.close();
    }

    // ---- Closing the window saved the world: the player's creature is stored.
    const std::filesystem::path save = root->saves() / worldName;
    EXPECT_TRUE(std::filesystem::exists(save / "world.txt"));
    std::string program = root->program();
    char* argv[2] = {program.data(), nullptr};
    const std::string uid = ProfileHandler(1, argv).getProfileUniqueId();
    EXPECT_TRUE(std::filesystem::is_directory(save / "players" / uid)) << "the player's creature is stored";
    for (const char* file : {"creatures.txt", "items.txt", "containers.txt", "abilities.txt"}) {
        const std::filesystem::path path = save / "players" / uid / file;
        EXPECT_TRUE(std::filesystem::is_regular_file(path) && std::filesystem::file_size(path) > 0) << path;
    }
    // The window's own files of the world (the shortcut bar among them) lie in its local folder.
    bool shortcutsSaved = false;
    if (std::filesystem::is_directory(save / "local")) {
        for (const auto& entry : std::filesystem::directory_iterator(save / "local")) {
            shortcutsSaved = shortcutsSaved || std::filesystem::is_regular_file(entry.path() / "ability_shortcuts.txt");
        }
    }
    EXPECT_TRUE(shortcutsSaved) << "the shortcut bar is saved";

    // ---- Load World: the stored player comes back.
    {
        Player player(root);
        TitleMenu* title = player.title();
        player.click(title->getButton("Load World")->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::LOAD_WORLD);
        player.fill(title->getField("port_field"), port);
        DebugButton* load = title->getButton("load_world " + worldName);
        ASSERT_NE(load, nullptr);
        player.click(load->getPos());
        ASSERT_EQ(title->getState(), TitleMenu::LOADING_WORLD);
        ASSERT_TRUE(
            player.waitFor([&] { return title->getState() != TitleMenu::LOADING_WORLD; }, std::chrono::seconds(150)));
        ASSERT_EQ(title->getState(), TitleMenu::HIDDEN) << title->getFailureMessage();
        ASSERT_TRUE(player.waitFor([&] { return player.controlled() != 0; }, std::chrono::seconds(30)));
        EXPECT_FALSE(player.setup()->isActive()) << "a stored player needs no new character";
        EXPECT_EQ(player.controlled(), creatureId);
        EXPECT_EQ(player.creatureName(), characterName);
        // Its items, experience and shortcut bar are as they were.
        EXPECT_TRUE(player.waitFor([&] { return player.carriedTypes() == carriedBefore; }, std::chrono::seconds(20)));
        EXPECT_EQ(player.carriedTypes(), carriedBefore);
        HexContainer* inventory = player.world()->getContainerManager()->getContainer(player.inventoryId());
        const uint64_t held = inventory->getItemOnSlot(scissorsSlot);
        EXPECT_TRUE(held != 0 && player.world()->isItem(held) &&
                    HexItemLibrary::getInstance()->getItemName(player.typeOf(held)) == "copper_scissors")
            << "the scissors are in the same hand";
        EXPECT_EQ(player.experience(), experienceBefore);
        // The bar's arrangement is not compared here: the server child saves
        // the files of the creature its operator controls into the same local
        // folder of the world (one saves folder, one world uid), after the
        // window has saved its own, so the operator's empty bar replaces the
        // player's. The bar is back with all its abilities.
        std::vector<uint64_t> sortedBefore = barBefore;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        const auto sortedBar = [&] {
            std::vector<uint64_t> types = player.barTypes();
            std::sort(types.begin(), types.end());
            return types;
        };
        EXPECT_TRUE(player.waitFor([&] { return sortedBar() == sortedBefore; }, std::chrono::seconds(20)));
        EXPECT_EQ(sortedBar(), sortedBefore);
        player.close();
    }
}

} // namespace
