// The player acts through the window of a client joined to a headless server
// on the loopback address: the test process hosts the windowed client, the
// server is a child process, and a raw peer joins beside them as a second
// player, a human named wolf (a new remote player is always a human). The window's clicks and keys arrive
// through its callbacks; the mouse cell comes as the renderer announces it
// and the inventory slot as the inventory window does. What the server made
// of each request is read back from the server: its saved items, the "view"
// record of its console, and what it sent to its clients.
#include "HexWorldManager.h"

#include "GameProcess.h"
#include "GameRoot.h"
#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "client/HexInterfaceHandler.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexLookManager.h"
#include "control/HexMinimapMarkerManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/SpriteManager.h"
#include "graphics/window/TestWindow.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "network/NetworkTestPeer.h"
#include "terrain/HexTerrain.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;
using E = HexEvent;

// A game root of the shipped data. Every process of the test loads the
// same data, so the type ids agree.
std::shared_ptr<GameRoot> rootWithWolf() { return std::make_shared<GameRoot>(); }

size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// The second player: a raw peer that joins as a human named wolf and keeps its
// connection alive, collecting the chat lines the server sends it.
class WolfPeer {
public:
    WolfPeer(uint16_t serverPort, uint64_t wolfType)
        : server{NetworkTestPeer::LOOPBACK, serverPort}, wolfType(wolfType) {
        peer.send(E::makeVersionCheckRequestEvent(), server);
    }
    // Takes what arrived and answers the handshake; a heartbeat twice a second.
    void poll() {
        while (std::unique_ptr<HexEvent> event = peer.receive(0ms)) {
            switch (event->getType()) {
            case E::VERSION_CHECK_EVENT:
                if (!peer.answerTicket(*event, server) && event->getValue<bool>(E::VERSION_ACCEPTED)) {
                    peer.send(E::makeProfileSetupRequestEvent(PROFILE, 0), server);
                }
                break;
            case E::CREATURE_SETUP_REQUEST_EVENT:
                peer.send(E::makeCreatureControlRequestEvent(0, PROFILE, 0, wolfType, "wolf"), server);
                break;
            case E::CREATURE_CONTROL_EVENT: creature = event->getValue<uint64_t>(E::CREATURE_ID); break;
            case E::CHAT_MESSAGE_EVENT:
                chat.emplace_back(event->getValue<uint64_t>(E::CREATURE_ID), event->getValue<std::string>(E::TEXT));
                break;
            default:
                if (event->hasField(E::CREATURE_ID)) seen.insert(event->getValue<uint64_t>(E::CREATURE_ID));
                break;
            }
        }
        if (std::chrono::steady_clock::now() - lastBeat > 500ms) {
            peer.send(E::makeTickRequestEvent(), server);
            lastBeat = std::chrono::steady_clock::now();
        }
    }

    uint64_t creature = 0;                              // the wolf, once the server made it
    std::set<uint64_t> seen;                            // creatures the server told about
    std::vector<std::pair<uint64_t, std::string>> chat; // speaker, text

private:
    static inline const std::string PROFILE = std::string(100, 'w');
    NetworkTestPeer peer;
    NetworkEndpoint server;
    uint64_t wolfType;
    std::chrono::steady_clock::time_point lastBeat{};
};

// The windowed client of this process.
class WindowedClient {
public:
    WindowedClient(std::shared_ptr<GameRoot> gameRoot, uint16_t port)
        : root(std::move(gameRoot)), program(root->program()) {
        hex_running = true;
        speed_fast = false;
        force_save = false;
        TickHandler::getInstance()->resumeTicking();
        manager->initialize(1, argv.data());
        manager->enableGraphics();
        manager->initializeWorld(11, 32, FLAT_TERRAIN, false, false, "", "127.0.0.1", port, 0, "tester");
    }
    ~WindowedClient() {
        manager->shutdown();
        manager.reset();
        EventHandler::getInstance()->reset();
        TickHandler::getInstance()->resumeTicking();
        hex_running = false;
    }

    HexWorld* world() const { return manager->getWorld(); }
    WindowHandler* window() const { return manager->getWindow(); }
    HexInterfaceHandler* interface() const { return manager->getInterfaceHandler(); }
    uint64_t controlled() const { return world()->getCreatureControlManager()->getControlledCreatureId(); }

    // Runs the game's ticks (and the other side's poll) until done holds;
    // false when the time ran out first.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = 15s) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            manager->tick();
            if (beside) beside();
            if (done()) return true;
            manager->waitForNextTick();
        }
        return false;
    }
    void runTicks(int count) {
        int left = count;
        runUntil([&] { return --left <= 0; });
    }

    // The renderer's announcement of the cell under the mouse, the point on
    // its top face.
    void mouseAt(const HexCoord& cell, HexFace::Face face = HexFace::FACE_TOP) {
        EventHandler::addEvent(E::makeMouseWorldMoveEvent(cell, face, cell.toXYZ()));
        window()->cursorPosCallback(300 + cell.q, 300 + cell.r);
        runTicks(2);
    }
    // The inventory window's announcement of the slot under the mouse.
    void slotUnderMouse(uint64_t container, uint32_t slot) {
        EventHandler::addEvent(E::makeMouseInventorySlotEvent(container, slot));
        runTicks(2);
    }
    // A single press or release. A press comes no sooner than the double
    // click time after the one before, so it is never taken for a double click.
    void click(int button, int action, int mods = 0) {
        if (action == GLFW_PRESS) waitOutDoubleClick();
        window()->mouseButtonCallback(button, action, mods);
        runTicks(2);
    }
    // Two clicks at once: a double click.
    void doubleClick() {
        waitOutDoubleClick();
        for (int action : {GLFW_PRESS, GLFW_RELEASE, GLFW_PRESS, GLFW_RELEASE}) {
            window()->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, action, 0);
        }
        runTicks(2);
    }
    void waitOutDoubleClick() {
        const auto due = lastPress + HexInterfaceHandler::DOUBLE_CLICK_TIME + 50ms;
        runUntil([due] { return std::chrono::steady_clock::now() > due; });
        lastPress = std::chrono::steady_clock::now();
    }
    void key(int code) {
        window()->keyCallback(code, 0, GLFW_PRESS, 0);
        runTicks(1);
        window()->keyCallback(code, 0, GLFW_RELEASE, 0);
        runTicks(2);
    }

    std::function<void()> beside; // run after every tick

private:
    std::chrono::steady_clock::time_point lastPress{};
    std::shared_ptr<GameRoot> root;
    std::string program;
    std::array<char*, 2> argv{program.data(), nullptr};
    std::unique_ptr<HexWorldManager> manager = std::make_unique<HexWorldManager>();
};

// The server's saved items: per item id its type name, stack size and place.
struct SavedItem {
    std::string type;
    int32_t stack = 0;
    std::string place; // "pos (q,r,z)" or "slot <container>:<slot>"
};
std::map<uint64_t, SavedItem> savedItems(GameProcess& server, const std::filesystem::path& folder) {
    const size_t before = countOf(server.output(), "Saving world...done.");
    server.send("save\n");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(15s);
    while (countOf(server.output(), "Saving world...done.") == before && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }
    std::map<uint64_t, SavedItem> items;
    const HexFileLoader::FileContents contents = HexFileLoader::loadFileContents((folder / "items.txt").string());
    for (const auto& [id, entries] : contents) {
        SavedItem item;
        std::string container;
        for (const auto& [key, value] : entries) {
            if (key == "type") item.type = value;
            if (key == "pos") item.place = "pos " + value;
            if (key == "container") container = value;
            if (key == "slot") item.place = "slot " + container + ":" + value;
            if (key == "properties") {
                const std::vector<std::string> values = HexFileLoader::splitString(value, ',');
                item.stack = std::stoi(values.at(HexItem::CURRENT_STACK_SIZE));
            }
        }
        items[std::stoull(id)] = item;
    }
    return items;
}
std::map<std::string, int32_t> totals(const std::map<uint64_t, SavedItem>& items) {
    std::map<std::string, int32_t> sums;
    for (const auto& [id, item] : items) sums[item.type] += item.stack;
    return sums;
}

// The record of the server's "view" around a creature: "view controlled <id> pos (q,r,z)".
std::string serverPosition(GameProcess& server, uint64_t creature) {
    const size_t before = countOf(server.output(), "view end\n");
    server.send("view 1 " + std::to_string(creature) + "\n");
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(5s);
    while (std::chrono::steady_clock::now() < end) {
        const std::string out = server.output();
        if (countOf(out, "view end\n") > before) {
            std::smatch match;
            const std::string last = out.substr(out.rfind("view controlled"));
            if (std::regex_search(last, match, std::regex("view controlled [0-9]+ pos (\\([-0-9,]+\\))"))) {
                return match[1].str();
            }
            return {};
        }
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

TEST(PlayerActionsNetworkTest, TheWindowsClicksDragsAndWordsReachTheServersWorld) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    auto serverRoot = rootWithWolf();
    const uint16_t port = NetworkTestPeer::freeUdpPort();
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "play_server",
                        "--port", std::to_string(port)},
                       serverRoot);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    const std::filesystem::path saved = serverRoot->saves() / "play_server";

    const std::shared_ptr<GameRoot> clientRoot = rootWithWolf();
    auto owned = std::make_unique<WindowedClient>(clientRoot, port);
    WindowedClient& client = *owned;
    HexWorld* world = client.world();
    ASSERT_NE(client.interface(), nullptr) << "the windowed world has its pointer logic";
    const uint64_t wolfType = HexCreatureLibrary::getInstance()->getCreatureId("human");
    ASSERT_NE(wolfType, 0u);

    // What the client hears: answers to its player, and the chat.
    std::vector<std::pair<std::string, int>> messages; // text, red channel
    auto messageSubscription = EventHandler::subscribeToEvent(
        E::INFO_MESSAGE_EVENT,
        [&](HexEvent* event) {
            messages.emplace_back(event->getValue<std::string>(E::TEXT), event->getValue<uint8_t>(E::COLOR_R));
        },
        subscriptionLabel());

    // The player logs in with a human and its loadout; the wolf joins beside it.
    const HexItemLibrary* itemTypes = HexItemLibrary::getInstance();
    const uint64_t manualType = itemTypes->getItemId("adventuring_manual");
    uint64_t inventory = 0;
    int32_t manualSlot = -1;
    uint64_t manual = 0;
    auto findManual = [&] {
        if (client.controlled() == 0) return false;
        const HexCreature* player = world->getCreature(client.controlled());
        inventory =
            static_cast<uint64_t>(player->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES));
        if (inventory == 0) return false;
        // Looking up what the client does not hold yet asks the server for it.
        const HexContainer* slots = world->getContainerManager()->getContainer(inventory);
        for (int32_t slot = 0; slot < slots->getNumSlots(); ++slot) {
            const uint64_t id = slots->getItemOnSlot(slot);
            if (id != 0 && static_cast<uint64_t>(world->getItem(id)->getProperty(HexItem::TYPE)) == manualType) {
                manualSlot = slot;
                manual = id;
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(client.runUntil(findManual, 30s)) << server.output() << server.errors();
    const uint64_t player = client.controlled();
    const HexCoord start = world->getCreature(player)->getPos();

    WolfPeer wolfPeer(port, wolfType);
    client.beside = [&] { wolfPeer.poll(); };
    ASSERT_TRUE(client.runUntil([&] {
        return wolfPeer.creature != 0 && world->isCreature(wolfPeer.creature) && wolfPeer.seen.count(player) != 0;
    })) << server.output();
    const uint64_t wolf = wolfPeer.creature;
    const HexCoord wolfCell = world->getCreature(wolf)->getPos();
    std::map<uint64_t, SavedItem> items = savedItems(server, saved);
    const std::map<std::string, int32_t> before = totals(items);
    ASSERT_EQ(items[manual].place, "slot " + std::to_string(inventory) + ":" + std::to_string(manualSlot));

    // A middle click walks the player to the cell under the mouse.
    const HexCoord goal(start.q - 3, start.r, start.z);
    client.mouseAt(goal);
    client.click(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    client.click(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
    const std::string goalText =
        "(" + std::to_string(goal.q) + "," + std::to_string(goal.r) + "," + std::to_string(goal.z) + ")";
    EXPECT_TRUE(client.runUntil([&] { return world->getCreature(player)->getPos() == goal; }, 20s));
    EXPECT_EQ(serverPosition(server, player), goalText);

    const HexCoord home = goal;

    // Selecting: the wolf under the mouse, then the player's own cell.
    client.mouseAt(wolfCell);
    EXPECT_EQ(client.interface()->getSelectedCreatureId(), wolf);

    // The manual dragged from its slot onto the player's cell.
    client.slotUnderMouse(inventory, static_cast<uint32_t>(manualSlot));
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    client.slotUnderMouse(0, 0);
    client.mouseAt(home);
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    auto lyingAtHome = [&] {
        const auto& pile = world->getTerrain()->getTile(home).getItems();
        return std::find(pile.begin(), pile.end(), manual) != pile.end();
    };
    ASSERT_TRUE(client.runUntil(lyingAtHome)) << "the drop reached the server and came back";
    items = savedItems(server, saved);
    EXPECT_EQ(items[manual].place,
              "pos " + std::to_string(home.q) + "," + std::to_string(home.r) + "," + std::to_string(home.z));
    client.mouseAt(wolfCell);
    client.mouseAt(home);
    EXPECT_EQ(client.interface()->getSelectedItemId(), manual) << "the item under the mouse is selected";

    // A drag the server refuses (onto the air) leaves everything as it was.
    const size_t heard = messages.size();
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    client.mouseAt(HexCoord(home.q, home.r, home.z + 6));
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    auto refused = [&] {
        for (size_t i = heard; i < messages.size(); ++i) {
            // The saves' pause announcements are not the answer looked for.
            if (messages[i].first.find("autosav") == std::string::npos &&
                messages[i].first.find("Autosave") == std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(client.runUntil(refused)) << "the refusal is told to the player";
    EXPECT_TRUE(lyingAtHome());
    items = savedItems(server, saved);
    EXPECT_EQ(totals(items), before);
    EXPECT_EQ(items[manual].place.rfind("pos ", 0), 0u);

    // And back: from the ground onto the slot it came from.
    client.mouseAt(home);
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    client.slotUnderMouse(inventory, static_cast<uint32_t>(manualSlot));
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    // The server puts it on that slot or, where it may not lie, into the bag.
    auto carried = [&] { return !lyingAtHome() && world->getItem(manual)->getLocationType() == HexItem::ON_CONTAINER; };
    ASSERT_TRUE(client.runUntil(carried));
    items = savedItems(server, saved);
    EXPECT_EQ(items[manual].place.rfind("slot ", 0), 0u) << items[manual].place;
    EXPECT_EQ(totals(items), before) << "nothing duplicated, nothing lost";

    // A double click on the manual lying on the player's own cell grabs it.
    const HexItem* record = world->getItem(manual);
    client.slotUnderMouse(record->getPosContainerId(), static_cast<uint32_t>(record->getPosSlotNum()));
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    client.slotUnderMouse(0, 0);
    client.mouseAt(home);
    client.click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    ASSERT_TRUE(client.runUntil(lyingAtHome));
    client.mouseAt(home);
    client.doubleClick();
    ASSERT_TRUE(client.runUntil(carried));
    EXPECT_EQ(totals(savedItems(server, saved)), before);

    // A double click on the wolf makes it the player's target; Escape clears it.
    client.mouseAt(wolfCell);
    client.doubleClick();
    EXPECT_TRUE(client.runUntil([&] { return world->getCreature(player)->getTarget() == wolf; }));
    client.key(GLFW_KEY_ESCAPE);
    EXPECT_TRUE(client.runUntil([&] { return world->getCreature(player)->getTarget() == 0; }));

    // A chat line of the player reaches the other player.
    EventHandler::addEvent(E::makeChatMessageRequestEvent(player, "Good evening, wolf"));
    EXPECT_TRUE(client.runUntil([&] { return !wolfPeer.chat.empty(); }));
    ASSERT_EQ(wolfPeer.chat.size(), 1u);
    EXPECT_EQ(wolfPeer.chat[0], std::make_pair(player, std::string("Good evening, wolf")));

    // A look at the wolf is answered in this world, in green.
    messages.clear();
    EventHandler::addEvent(E::makeLookAtCreatureRequestEvent(wolf));
    client.runTicks(2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "A villager of the marsh.");
    EXPECT_EQ(messages[0].second, HexLookManager::COLOR_R);

    // P pauses the server's world and the client's clock follows; P again resumes.
    client.key(GLFW_KEY_P);
    EXPECT_TRUE(client.runUntil([] { return TickHandler::getInstance()->isPaused(); }));
    client.key(GLFW_KEY_P);
    EXPECT_TRUE(client.runUntil([] { return !TickHandler::getInstance()->isPaused(); }));

    // A minimap marker of the player keeps when the client leaves (its
    // player files are written) and joins again (they are read back).
    // Its type is a picture the sprites hold: a number of no picture is refused.
    const uint64_t marker = SpriteManager::getInstance()->getImageId("human.png");
    ASSERT_NE(marker, SpriteManager::INVALID_ID);
    world->getMinimapMarkerManager()->addMarker(home, marker);
    messageSubscription.reset();
    client.beside = nullptr;
    owned.reset();
    owned = std::make_unique<WindowedClient>(clientRoot, port);
    owned->beside = [&] { wolfPeer.poll(); };
    EXPECT_TRUE(owned->runUntil([&] { return owned->controlled() == player; }, 30s)) << "the same player again";
    EXPECT_EQ(owned->world()->getMinimapMarkerManager()->getMarker(home), marker);
    EXPECT_EQ(owned->world()->getMinimapMarkerManager()->getAllMarkers().size(), 1u);
    owned->beside = nullptr;
    owned.reset();
    server.send("stop\n");
    EXPECT_EQ(server.wait(30s), 0) << server.errors();
}

} // namespace
