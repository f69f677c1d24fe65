// The item windows on a client joined to a headless server over the
// loopback address: the server is a child process, the client a world
// manager in this process with the item windows and their handlers built on
// its world. A new player carries a leather bag and a manual. The bag is
// dropped beside the creature and opened from the ground; items move
// between the inventory, the bag and the ground by the requests the
// interface handler's dragging sends, each checked by the server (refused
// moves included) and seen back on the client with the totals kept; the
// manual opens as a book that reads page by page; walking away from the bag
// closes its window. On servers that edit a blueprint, whose own creature
// puts things down for the player: a chest and a crafting click, a helmet
// put on and taken off through the equipment slots, and a follower renamed
// from the rename window of a client with a window of its own.
#include "graphics/items/DebugBookMenuHandler.h"
#include "graphics/items/DebugContainerMenu.h"
#include "graphics/items/DebugContainerMenuHandler.h"
#include "graphics/items/DebugCraftMenuHandler.h"
#include "graphics/items/DebugInventoryMenu.h"
#include "graphics/items/DebugRenameMenuHandler.h"

#include "GameProcess.h"
#include "GameRoot.h"
#include "HexStringLibrary.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "client/HexInputLibrary.h"
#include "client/HexInterfaceHandler.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/actions/DebugActionMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/interface/TextField.h"
#include "graphics/window/TestWindow.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "network/NetworkTestPeer.h"
#include "terrain/HexTerrain.h"
#include "webserver/WebServerTestSupport.h"

#include <regex>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

class ItemWindowsLoopbackTest : public ::testing::Test {
protected:
    void TearDown() override {
        InterfaceMetrics::setTextWidthSource({});
        InterfaceMetrics::setFrameSizeSource({});
        InterfaceMetrics::setSkinBorderSource({});
    }
    // Runs client ticks until the condition holds or the time is up.
    bool tickUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(limit);
        while (std::chrono::steady_clock::now() < end) {
            manager->tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        manager->tick();
    }
    // Starts the client world joined to the server on the port; the windows
    // measure text and sheets as in the tests of their logic (no window here).
    HexWorld* join(const std::string& port, const std::string& playerName) {
        program = root.program();
        argv[0] = program.data();
        hex_running = true;
        TickHandler::getInstance()->resumeTicking();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        manager->initializeWorld(5, 32, FLAT_TERRAIN, false, false, "items_client_" + playerName, "127.0.0.1",
                                 static_cast<uint32_t>(std::stoul(port)), 0, playerName);
        InterfaceMetrics::setTextWidthSource(
            [](const std::string& text) { return static_cast<float>(20 * HexUtf8::length(text)); });
        InterfaceMetrics::setFrameSizeSource([](const std::string&) { return HexDraw::vec2d{9, 9}; });
        InterfaceMetrics::setSkinBorderSource([](double scale) {
            return std::array<double, 4>{scale / 16 * 3, scale / 16 * 3, scale / 16 * 3, scale / 16 * 3};
        });
        return manager->getWorld();
    }
    // Starts a client with a window of its own, joined to the server on the
    // port: the renderer's interface and its windows are the game's own, and
    // the player's keys and clicks arrive through the window's callbacks.
    void joinWithWindow(const std::string& port, const std::string& playerName) {
        program = root.program();
        argv[0] = program.data();
        hex_running = true;
        TickHandler::getInstance()->resumeTicking();
        manager = std::make_unique<HexWorldManager>();
        manager->initialize(1, argv);
        manager->enableGraphics();
        manager->initializeWorld(5, 24, FLAT_TERRAIN, false, false, "items_client_" + playerName, "127.0.0.1",
                                 static_cast<uint32_t>(std::stoul(port)), 0, playerName);
    }
    // Ends a client with a window.
    void leaveWindowed() {
        manager->sendDisconnectRequest();
        for (int i = 0; i < 10; ++i) manager->tick();
        testing::internal::CaptureStdout();
        manager->terminate();
        manager.reset();
        testing::internal::GetCapturedStdout();
        EventHandler::getInstance()->reset();
    }
    // The first window of the class in the interface's list.
    template <typename T>
    static T* findWindow(DebugInterface* interface) {
        for (auto& window : interface->getMenus()) {
            if (auto* found = dynamic_cast<T*>(window.get())) return found;
        }
        return nullptr;
    }
    uint64_t controlled() const { return manager->getWorld()->getCreatureControlManager()->getControlledCreatureId(); }
    uint64_t inventoryOf(uint64_t creatureId) const {
        return static_cast<uint64_t>(static_cast<int64_t>(
            manager->getWorld()->getCreature(creatureId)->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
    }
    // The first slot of the container holding an item of the type, -1 for none.
    int32_t slotOf(uint64_t containerId, uint64_t typeId) const {
        HexWorld* world = manager->getWorld();
        HexContainer* container = world->getContainerManager()->getContainer(containerId);
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            const uint64_t item = container->getItemOnSlot(slot);
            if (item != 0 && static_cast<uint64_t>(world->getItem(item)->getProperty(HexItem::TYPE)) == typeId) {
                return slot;
            }
        }
        return -1;
    }
    // Ends the client: its disconnect goes out, then the world manager goes.
    void leave() {
        manager->sendDisconnectRequest();
        for (int i = 0; i < 10; ++i) manager->tick();
        testing::internal::CaptureStdout();
        manager.reset();
        testing::internal::GetCapturedStdout();
        EventHandler::getInstance()->reset();
    }
    // The value of a row of the creature's page on the server's debug web
    // server: what the server's own world holds. Empty when there is none.
    static std::string serverRow(uint32_t webPort, uint64_t creatureId, const std::string& property) {
        const web_test::HttpAnswer answer =
            web_test::httpGet(webPort, "/getInfo?type=creature_info&creature_id=" + std::to_string(creatureId));
        const std::string key = "\"01_property\":\"" + property + "\",\n\"02_value\":\"";
        const size_t at = answer.body.find(key);
        if (at == std::string::npos) return {};
        const size_t start = at + key.size();
        return answer.body.substr(start, answer.body.find("\"\n", start) - start);
    }
    // The cell of the server's own creature, as "q,r,z"; empty when the
    // server did not say.
    static std::string serverCreatureCell(GameProcess& server) {
        const size_t before = server.output().size();
        server.send("pos\n");
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(std::chrono::seconds(5));
        static const std::regex line("pos = \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)");
        while (std::chrono::steady_clock::now() < end) {
            const std::string said = server.output().substr(before);
            std::smatch cell;
            if (std::regex_search(said, cell, line)) return cell[1].str() + "," + cell[2].str() + "," + cell[3].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    void mouse(int32_t x, int32_t y) { post(HexEvent::makeMouseMoveEvent(x, y)); }
    void click(int32_t x, int32_t y) {
        mouse(x, y);
        post(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_PRESS, 0));
        post(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_RELEASE, 0));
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
    std::unique_ptr<HexWorldManager> manager;
};

TEST_F(ItemWindowsLoopbackTest, AClientsWindowsOpenMoveAndCloseThroughTheServer) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server(
        {"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "items_server", "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    HexWorld* world = join(port, "player");
    ASSERT_NE(world, nullptr);
    EXPECT_FALSE(world->isServer());
    DebugInterface interface(0, nullptr, world);
    interface.setSize(1280, 720, 1280, 720);
    DebugInventoryMenu inventoryWindow(world, &interface, 0);
    inventoryWindow.setBorders(HexDraw::vec2d{150, 400}, inventoryWindow.getDefaultSize());
    DebugContainerMenuHandler containers(world, &interface, 0);
    DebugBookMenuHandler books(world, &interface, 0);
    std::vector<std::string> messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());

    const HexItemLibrary* library = HexItemLibrary::getInstance();
    const uint64_t bagType = library->getItemId("leather_bag");
    const uint64_t manualType = library->getItemId("adventuring_manual");
    const auto control = [&] { return controlled(); };
    const auto inventoryId = [&] { return inventoryOf(controlled()); };

    // Joined: the inventory window follows the control event and lays out the
    // inventory the server describes, with the bag and the manual in it.
    const bool joined = tickUntil(
        [&] {
            return control() != 0 && !inventoryWindow.getPanel().getSlotPositions().empty() &&
                   slotOf(inventoryId(), bagType) >= 0 && slotOf(inventoryId(), manualType) >= 0;
        },
        std::chrono::seconds(20));
    std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output() << server.errors();
    const uint64_t me = control();
    const uint64_t inventory = inventoryId();
    EXPECT_EQ(inventoryWindow.getPanel().getContainerId(), inventory);
    EXPECT_EQ(inventoryWindow.getPanel().getSlotPositions().size(),
              static_cast<size_t>(world->getContainerManager()->getContainer(inventory)->getNumSlots()));
    const uint64_t bag =
        world->getContainerManager()->getContainer(inventory)->getItemOnSlot(slotOf(inventory, bagType));
    const uint64_t manual =
        world->getContainerManager()->getContainer(inventory)->getItemOnSlot(slotOf(inventory, manualType));
    HexCreature* creature = world->getCreature(me);
    const HexCoord start = creature->getPos();
    const HexCoord beside = start + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::DIRECTION_1));

    // Where an item lies as the client sees it: "inventory 4", "bag 0", "ground" or "nowhere".
    uint64_t bagContainer = 0;
    const auto place = [&](uint64_t itemId) -> std::string {
        const HexItem* item = world->getItem(itemId);
        if (item->getLocationType() == HexItem::ON_TERRAIN) {
            return item->getPosTerrain() == beside ? "ground" : "elsewhere on the ground";
        }
        const uint64_t in = item->getPosContainerId();
        if (world->getContainerManager()->getContainer(in)->getItemOnSlot(item->getPosSlotNum()) != itemId) {
            return "nowhere";
        }
        const std::string where = in == inventory ? "inventory" : in == bagContainer ? "bag" : "other";
        return where + " " + std::to_string(item->getPosSlotNum());
    };
    // Units of the two types in the places the client knows: each stays 1 through every move.
    const auto totals = [&] {
        std::map<std::string, int> units;
        for (const uint64_t id : {bag, manual}) {
            if (place(id) != "nowhere") ++units[id == bag ? "bag" : "manual"];
        }
        return units;
    };
    const std::map<std::string, int> one{{"bag", 1}, {"manual", 1}};

    // Drop the bag beside the creature, then open it from the ground.
    const int32_t bagSlot = slotOf(inventory, bagType);
    post(HexEvent::makeItemDropRequestEvent(me, bag, inventory, static_cast<uint32_t>(bagSlot), beside,
                                            HexFace::FACE_TOP, 1));
    ASSERT_TRUE(tickUntil([&] { return place(bag) == "ground"; })) << place(bag);
    EXPECT_TRUE(tickUntil([&] {
        return world->getContainerManager()->getContainer(inventory)->getItemOnSlot(bagSlot) == 0;
    })) << "the inventory window no longer shows the bag in its slot";
    bagContainer = world->getItem(bag)->getContainerId();
    ASSERT_NE(bagContainer, 0u);
    post(HexEvent::makeOpenContainerRequestEvent(bag, me));
    ASSERT_TRUE(tickUntil([&] {
        DebugContainerMenu* window = containers.getMenu(bagContainer);
        return window != nullptr && window->getSlotCentres().size() == 6;
    })) << "the bag's window opens with its six slots";
    DebugContainerMenu* bagWindow = containers.getMenu(bagContainer);
    EXPECT_EQ(bagWindow->getName(), "Leather bag");

    // The moves, as the dragging sends them. Each row: what is asked, and where the manual then lies.
    const int32_t manualSlot = slotOf(inventory, manualType);
    HexContainer* inventoryContainer = world->getContainerManager()->getContainer(inventory);
    int32_t feet = -1;
    for (int32_t slot = 0; slot < inventoryContainer->getNumSlots(); ++slot) {
        if (inventoryContainer->getSlotType(slot) == HexContainer::FEET_SLOT) feet = slot;
    }
    ASSERT_GE(feet, 0);
    const int32_t freeHand = bagSlot; // where the bag was carried
    struct Move {
        std::string what;
        std::function<std::unique_ptr<HexEvent>()> request;
        std::string expected; // where the manual lies afterwards
        bool refused;
    };
    const std::vector<Move> moves{
        {"inventory to the bag's slot 2",
         [&] {
             return HexEvent::makeItemSwapRequestEvent(me, manual, inventory, static_cast<uint32_t>(manualSlot),
                                                       bagContainer, 2, 1);
         },
         "bag 2", false},
        {"bag to the feet slot (a book is no footwear)",
         [&] {
             return HexEvent::makeItemSwapRequestEvent(me, manual, bagContainer, 2, inventory,
                                                       static_cast<uint32_t>(feet), 1);
         },
         "bag 2", true},
        {"another creature's request for it",
         [&] {
             return HexEvent::makeItemSwapRequestEvent(me + 100000, manual, bagContainer, 2, inventory,
                                                       static_cast<uint32_t>(freeHand), 1);
         },
         "bag 2", false},
        {"bag to the ground beside",
         [&] { return HexEvent::makeItemDropRequestEvent(me, manual, bagContainer, 2, beside, HexFace::FACE_TOP, 1); },
         "ground", false},
        {"ground to a free hand",
         [&] {
             return HexEvent::makeItemPickRequestEvent(me, manual, beside, inventory, static_cast<uint32_t>(freeHand),
                                                       1);
         },
         "inventory " + std::to_string(freeHand), false},
    };
    for (const Move& move : moves) {
        messages.clear();
        post(move.request());
        tickUntil([&] { return place(manual) == move.expected && (!move.refused || !messages.empty()); },
                  std::chrono::seconds(5));
        // A move that should not happen gets time to show itself before nothing is judged to have moved.
        for (int i = 0; i < 30; ++i) {
            manager->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(place(manual), move.expected) << move.what;
        EXPECT_EQ(!messages.empty(), move.refused) << move.what << (messages.empty() ? "" : ": " + messages[0]);
        EXPECT_EQ(totals(), one) << move.what;
    }

    // The manual reads as a book, page by page.
    const auto& abilities = world->getItem(manual)->getAbilities();
    ASSERT_FALSE(abilities.empty()) << "the client knows the manual's ability";
    const uint64_t reading = abilities[0];
    post(HexEvent::makeAbilityUseRequestEvent(me, reading, creature->getPos(), HexFace::FACE_TOP, 0));
    ASSERT_TRUE(tickUntil([&] { return books.getMenu(reading) != nullptr; })) << "the server opens the book";
    DebugBookMenu* book = books.getMenu(reading);
    ASSERT_EQ(book->getPages().size(), 3u);
    EXPECT_EQ(book->getPageIndex(), 0);
    EXPECT_GT(book->getPageLines().size(), 1u) << "the first page wraps";
    click(book->getMaxX() - 38, book->getMinY() + 18);
    EXPECT_EQ(book->getPageIndex(), 1);
    EXPECT_EQ(book->getPageLines().front().substr(0, 3), "Eat");

    // Walking away from the bag closes its window.
    ASSERT_NE(containers.getMenu(bagContainer), nullptr);
    const HexCoord away = start + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::DIRECTION_4)) * 3;
    post(HexEvent::makeCreaturePathMoveRequestEvent(me, away));
    EXPECT_TRUE(tickUntil([&] { return containers.getMenu(bagContainer) == nullptr; }, std::chrono::seconds(15)))
        << "at " << creature->getPos().toStr();
    EXPECT_EQ(totals(), one);

    messageWatch.reset();
    leave();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A server that edits a blueprint has a creature of its own, in front of
// which its console places items: a chest, a workbench and a stack of
// leather. The client's creature is brought beside them; the chest opens with
// its slots and the stack's count, leather moves between chest and inventory
// with the units kept, and a click in the workbench's crafting window makes a
// bag while the leather lasts and tells why not after.
TEST_F(ItemWindowsLoopbackTest, AChestAndACraftClickThroughTheServer) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    // The blueprint is saved into the data folder when the server stops: a copy of its own.
    GameProcess server({"--disable_graphics", "--blueprint", "items_bench", "--world_size", "24", "--port", port},
                       std::make_shared<GameRoot>(GameRoot::COPIED_DATA));
    ASSERT_TRUE(server.waitForOutput("controlled_creature_id:")) << server.output() << server.errors();
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    HexWorld* world = join(port, "visitor");
    DebugInterface interface(0, nullptr, world);
    interface.setSize(1280, 720, 1280, 720);
    DebugContainerMenuHandler containers(world, &interface, 0);
    DebugCraftMenuHandler crafts(world, &interface, 0);
    std::vector<std::string> messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());
    const bool joined = tickUntil(
        [&] {
            return controlled() != 0 &&
                   slotOf(inventoryOf(controlled()), HexItemLibrary::getInstance()->getItemId("leather_bag")) >= 0;
        },
        std::chrono::seconds(20));
    std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output() << server.errors();
    const uint64_t me = controlled();

    // The server's creature's cell; the visitor is brought there, the items in front of it.
    server.send("pos\n");
    ASSERT_TRUE(server.waitForOutput("pos = (")) << server.output();
    std::smatch cell;
    const std::string serverOut = server.output();
    ASSERT_TRUE(std::regex_search(serverOut, cell, std::regex("pos = \\((-?[0-9]+),(-?[0-9]+),(-?[0-9]+)\\)")));
    const std::string here = cell[1].str() + "," + cell[2].str() + "," + cell[3].str();
    server.send("teleport visitor " + here + "\n");
    server.send("spawn_item wooden_chest\nspawn_item workbench\nspawn_item leather 5\n");

    const HexItemLibrary* library = HexItemLibrary::getInstance();
    const auto typeOf = [&](uint64_t id) {
        return static_cast<uint64_t>(world->getItem(id)->getProperty(HexItem::TYPE));
    };
    // The first item of the type the client holds, 0 for none.
    const auto find = [&](const std::string& type) -> uint64_t {
        const uint64_t typeId = library->getItemId(type);
        for (const auto& [id, item] : world->getAllItems()) {
            if (item->getProperty(HexItem::VALID) == 1 && typeOf(id) == typeId) return id;
        }
        return 0;
    };
    ASSERT_TRUE(tickUntil([&] { return find("wooden_chest") != 0 && find("workbench") != 0 && find("leather") != 0; },
                          std::chrono::seconds(15)))
        << server.output();
    const uint64_t chest = find("wooden_chest");
    const uint64_t bench = find("workbench");
    const uint64_t leather = find("leather");
    const HexCoord front = world->getItem(leather)->getPosTerrain();
    const uint64_t inventory = inventoryOf(me);
    const uint64_t chestContainer = world->getItem(chest)->getContainerId();
    ASSERT_NE(chestContainer, 0u);

    // The chest opens with its twelve slots.
    post(HexEvent::makeOpenContainerRequestEvent(chest, me));
    ASSERT_TRUE(tickUntil([&] {
        DebugContainerMenu* window = containers.getMenu(chestContainer);
        return window != nullptr && window->getSlotCentres().size() == 12;
    })) << messages.size()
        << server.output();
    EXPECT_EQ(containers.getMenu(chestContainer)->getName(), "Wooden chest");

    // Units of leather in the chest, the inventory and on the ground, as the client sees them. The slots
    // are read as the windows draw them: an item the client does not hold yet is asked of the server.
    const auto leatherUnits = [&]() -> std::map<std::string, int32_t> {
        const uint64_t leatherType = library->getItemId("leather");
        std::map<std::string, int32_t> units;
        for (const auto& [name, containerId] : {std::pair<std::string, uint64_t>{"chest", chestContainer},
                                                std::pair<std::string, uint64_t>{"inventory", inventory}}) {
            HexContainer* container = world->getContainerManager()->getContainer(containerId);
            for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
                const uint64_t id = container->getItemOnSlot(slot);
                if (id == 0) continue;
                const HexItem* item = world->getItem(id);
                if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == leatherType) {
                    units[name] += item->getProperty(HexItem::CURRENT_STACK_SIZE);
                }
            }
        }
        for (const uint64_t id : world->getTerrain()->getTile(front).getItemsCopy()) {
            const HexItem* item = world->getItem(id);
            if (static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == leatherType) {
                units["ground"] += item->getProperty(HexItem::CURRENT_STACK_SIZE);
            }
        }
        return units;
    };
    using Units = std::map<std::string, int32_t>;
    EXPECT_EQ(leatherUnits(), (Units{{"ground", 5}}));

    // The stack goes into the chest: its slot shows the count 5.
    post(HexEvent::makeItemPickRequestEvent(me, leather, front, chestContainer, 0, 5));
    ASSERT_TRUE(tickUntil([&] { return leatherUnits() == Units{{"chest", 5}}; })) << messages.size();
    const uint64_t inChest = world->getContainerManager()->getContainer(chestContainer)->getItemOnSlot(0);
    EXPECT_EQ(world->getItem(inChest)->getProperty(HexItem::CURRENT_STACK_SIZE), 5);
    // Three of them into a hand, freed by laying the manual down; the other two stay.
    const int32_t hand = slotOf(inventory, library->getItemId("adventuring_manual"));
    ASSERT_GE(hand, 0);
    const uint64_t manual = world->getContainerManager()->getContainer(inventory)->getItemOnSlot(hand);
    post(HexEvent::makeItemDropRequestEvent(me, manual, inventory, static_cast<uint32_t>(hand), front,
                                            HexFace::FACE_TOP, 1));
    ASSERT_TRUE(tickUntil([&] { return world->getItem(manual)->getLocationType() == HexItem::ON_TERRAIN; }))
        << (messages.empty() ? "" : messages.back());
    post(HexEvent::makeItemSwapRequestEvent(me, inChest, chestContainer, 0, inventory, static_cast<uint32_t>(hand), 3));
    const auto showUnits = [&] {
        std::string text;
        for (const auto& [where, count] : leatherUnits()) text += where + " " + std::to_string(count) + "; ";
        const uint64_t onHand = world->getContainerManager()->getContainer(inventory)->getItemOnSlot(hand);
        text += "hand slot holds " + std::to_string(onHand) + (world->isItem(onHand) ? " known" : " unknown") +
                " type " + std::to_string(world->getItem(onHand)->getProperty(HexItem::TYPE)) + " stack " +
                std::to_string(world->getItem(onHand)->getProperty(HexItem::CURRENT_STACK_SIZE));
        return text;
    };
    ASSERT_TRUE(tickUntil([&] {
        return leatherUnits() == Units{{"chest", 2}, {"inventory", 3}};
    })) << showUnits()
        << (messages.empty() ? "" : messages.back());

    // The workbench's leatherworking opens the crafting window.
    uint64_t leatherworking = 0;
    for (const uint64_t ability : world->getItem(bench)->getAbilities()) {
        if (world->getAbility(ability)->getTypeId() ==
            HexAbilityLibrary::getInstance()->getAbilityId("leatherworking")) {
            leatherworking = ability;
        }
    }
    ASSERT_NE(leatherworking, 0u);
    post(HexEvent::makeAbilityUseRequestEvent(me, leatherworking, front, HexFace::FACE_TOP, bench));
    ASSERT_TRUE(tickUntil([&] { return crafts.getMenu(leatherworking) != nullptr; }))
        << (messages.empty() ? "" : messages.back());
    DebugCraftMenu* window = crafts.getMenu(leatherworking);
    const auto countBags = [&] {
        int bags = 0;
        for (const auto& [id, item] : world->getAllItems()) {
            if (item->getProperty(HexItem::VALID) == 1 && typeOf(id) == library->getItemId("leather_bag")) ++bags;
        }
        return bags;
    };
    const int bagsBefore = countBags();
    // The first row is the leather bag: three leathers from the inventory.
    messages.clear();
    click(window->getMinX() + 100, window->getMaxY() - 15 - 25);
    ASSERT_TRUE(tickUntil([&] { return countBags() == bagsBefore + 1; })) << (messages.empty() ? "" : messages.back());
    EXPECT_TRUE(tickUntil([&] { return leatherUnits() == Units{{"chest", 2}}; }));
    EXPECT_TRUE(messages.empty());
    // Again: the two left lie in the chest, not in the inventory. The server says why not.
    click(window->getMinX() + 100, window->getMaxY() - 15 - 25);
    EXPECT_TRUE(tickUntil([&] { return !messages.empty(); })) << "no answer";
    EXPECT_EQ(messages, (std::vector<std::string>{"You don't have the ingredients for this"}));
    EXPECT_EQ(countBags(), bagsBefore + 1);
    EXPECT_NE(crafts.getMenu(leatherworking), nullptr) << "the window stays open";

    messageWatch.reset();
    leave();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A helmet through the equipment slots of a client's creature: it is laid
// into the bag the creature carries, put on the head and taken off again,
// each move asked as the dragging asks it and carried out by the server,
// which shows the helmet's defence bonus only while it is worn. Putting it
// on the feet or the torso is refused with the server's words, and nothing
// is lost or doubled on the way.
TEST_F(ItemWindowsLoopbackTest, AHelmetIsPutOnAndTakenOffThroughTheServer) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    const uint32_t webPort = web_test::freePort();
    GameProcess server({"--disable_graphics", "--blueprint", "items_armour", "--world_size", "24", "--port", port,
                        "--debug_port", std::to_string(webPort)},
                       std::make_shared<GameRoot>(GameRoot::COPIED_DATA));
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    HexWorld* world = join(port, "wearer");
    std::vector<std::string> messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());
    const HexItemLibrary* library = HexItemLibrary::getInstance();
    const bool joined = tickUntil(
        [&] { return controlled() != 0 && slotOf(inventoryOf(controlled()), library->getItemId("leather_bag")) >= 0; },
        std::chrono::seconds(20));
    std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output() << server.errors();
    const uint64_t me = controlled();
    const uint64_t inventory = inventoryOf(me);
    HexContainer* body = world->getContainerManager()->getContainer(inventory);
    const auto slotOfKind = [&](HexContainer::ContainerSlotType kind) {
        for (int32_t slot = 0; slot < body->getNumSlots(); ++slot) {
            if (body->getSlotType(slot) == kind) return slot;
        }
        return -1;
    };
    const int32_t head = slotOfKind(HexContainer::HEAD_SLOT);
    const int32_t feet = slotOfKind(HexContainer::FEET_SLOT);
    const int32_t torso = slotOfKind(HexContainer::TORSO_SLOT);
    ASSERT_TRUE(head >= 0 && feet >= 0 && torso >= 0);
    ASSERT_EQ(body->getItemOnSlot(head), 0u) << "a new player goes bareheaded";

    // The player is brought to the server's creature, which puts a helmet down in front of itself.
    const std::string here = serverCreatureCell(server);
    ASSERT_FALSE(here.empty()) << server.output();
    server.send("teleport wearer " + here + "\nspawn_item leather_helmet\n");
    const uint64_t helmetType = library->getItemId("leather_helmet");
    uint64_t helmet = 0;
    ASSERT_TRUE(tickUntil(
        [&] {
            for (const auto& [id, item] : world->getAllItems()) {
                if (item->getProperty(HexItem::VALID) == 1 &&
                    static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == helmetType) {
                    helmet = id;
                }
            }
            return helmet != 0 && world->getCreature(me)->getPos().toStr() == "(" + here + ")";
        },
        std::chrono::seconds(15)))
        << server.output();
    const HexCoord front = world->getItem(helmet)->getPosTerrain();
    const uint64_t bag = body->getItemOnSlot(slotOf(inventory, library->getItemId("leather_bag")));
    const uint64_t bagContainer = world->getItem(bag)->getContainerId();
    ASSERT_NE(bagContainer, 0u);

    // Where the helmet lies as the client sees it: "head", "bag 1", "ground", ...
    const auto place = [&]() -> std::string {
        const HexItem* item = world->getItem(helmet);
        if (item->getLocationType() == HexItem::ON_TERRAIN) return item->getPosTerrain() == front ? "ground" : "moved";
        const uint64_t in = item->getPosContainerId();
        const int32_t slot = item->getPosSlotNum();
        if (world->getContainerManager()->getContainer(in)->getItemOnSlot(slot) != helmet) return "nowhere";
        if (in == bagContainer) return "bag " + std::to_string(slot);
        if (in != inventory) return "elsewhere";
        return slot == head ? "head" : slot == feet ? "feet" : slot == torso ? "torso" : "hand " + std::to_string(slot);
    };
    // Helmets in every place the client holds: the body, the bag and the ground in front.
    const auto helmets = [&] {
        int count = 0;
        for (const uint64_t containerId : {inventory, bagContainer}) {
            for (const uint64_t id : world->getContainerManager()->getContainer(containerId)->getAllSlots()) {
                if (id != 0 && static_cast<uint64_t>(world->getItem(id)->getProperty(HexItem::TYPE)) == helmetType) {
                    ++count;
                }
            }
        }
        for (const uint64_t id : world->getTerrain()->getTile(front).getItemsCopy()) {
            if (static_cast<uint64_t>(world->getItem(id)->getProperty(HexItem::TYPE)) == helmetType) ++count;
        }
        return count;
    };
    const std::string bareDefence = serverRow(webPort, me, "defense");
    ASSERT_FALSE(bareDefence.empty()) << "the server's debug pages answer";

    struct Move {
        std::string what;
        std::function<std::unique_ptr<HexEvent>()> request;
        std::string expected; // where the helmet lies afterwards
        std::string refusal;  // the server's words, empty for a move that is carried out
        bool worn;            // whether the server's defence then shows the helmet's bonus
    };
    const auto swap = [&](uint64_t from, int32_t fromSlot, uint64_t to, int32_t toSlot) {
        return HexEvent::makeItemSwapRequestEvent(me, helmet, from, static_cast<uint32_t>(fromSlot), to,
                                                  static_cast<uint32_t>(toSlot), 1);
    };
    const std::string wrongSlot = "You can't place this item on this slot type";
    const std::vector<Move> moves{
        {"the ground into the bag",
         [&] { return HexEvent::makeItemPickRequestEvent(me, helmet, front, bagContainer, 1, 1); }, "bag 1", "", false},
        {"the bag onto the feet", [&] { return swap(bagContainer, 1, inventory, feet); }, "bag 1", wrongSlot, false},
        {"the bag onto the head", [&] { return swap(bagContainer, 1, inventory, head); }, "head", "", true},
        {"the head onto the torso", [&] { return swap(inventory, head, inventory, torso); }, "head", wrongSlot, true},
        {"the head back into the bag", [&] { return swap(inventory, head, bagContainer, 4); }, "bag 4", "", false},
    };
    for (const Move& move : moves) {
        messages.clear();
        post(move.request());
        tickUntil([&] { return place() == move.expected && (move.refusal.empty() || !messages.empty()); },
                  std::chrono::seconds(5));
        // A move that should not happen gets time to show itself.
        for (int i = 0; i < 30; ++i) {
            manager->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(place(), move.expected) << move.what;
        EXPECT_EQ(messages, move.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{move.refusal})
            << move.what;
        EXPECT_EQ(helmets(), 1) << move.what;
        const std::string defence = serverRow(webPort, me, "defense");
        EXPECT_EQ(defence != bareDefence, move.worn) << move.what << ": the server's defence is " << defence;
    }

    messageWatch.reset();
    leave();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A follower renamed by its master's player in a window of the client. A
// joining player is always a human; in this world's data humans can bend
// another creature's will: the server's creature puts an alpaca in front of
// itself, the player is brought there and casts its control over the network. The right-click menu on the
// follower offers "Rename"; the rename window opens with its name, the player
// erases it and types a new one between blanks and presses Enter. The server
// takes the name without the blanks, and the client shows what the server
// holds. The same request from a connection that controls another creature
// (here: none) changes nothing; from the master's own connection it renames.
TEST_F(ItemWindowsLoopbackTest, AFollowerIsRenamedFromTheClientsWindowAndOnlyByItsMastersConnection) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    const uint32_t webPort = web_test::freePort();
    auto serverRoot = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    serverRoot->addToCreature("humans.txt", "human", {"ABILITY: dominate_mind"});
    GameProcess server({"--disable_graphics", "--blueprint", "items_follower", "--world_size", "24", "--port", port,
                        "--debug_port", std::to_string(webPort)},
                       serverRoot);
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    // A new world's abilities count their cooldowns from tick 0: the server
    // runs fast for a moment, so that the goblin's control of another
    // creature (cooldown 1000 ticks) is ready sooner.
    server.send("speed_fast\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.send("speed_normal\n");

    testing::internal::CaptureStdout();
    joinWithWindow(port, "goblin");
    HexWorld* world = manager->getWorld();
    std::vector<std::string> messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());
    const uint64_t dominateType = HexAbilityLibrary::getInstance()->getAbilityId("dominate_mind");
    uint64_t dominate = 0;
    const bool joined = tickUntil(
        [&] {
            if (controlled() == 0) return false;
            for (const uint64_t ability : world->getCreature(controlled())->getAbilities()) {
                if (world->getAbility(ability)->getTypeId() == dominateType) dominate = ability;
            }
            return dominate != 0;
        },
        std::chrono::seconds(20));
    std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output() << server.errors();
    const uint64_t me = controlled();
    const auto nameOf = [&](uint64_t creatureId) {
        return HexStringLibrary::getInstance()->getString(static_cast<uint64_t>(static_cast<uint32_t>(
            world->getCreature(creatureId)->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES))));
    };

    // An alpaca in front of the server's creature, where the goblin is brought.
    const std::string here = serverCreatureCell(server);
    ASSERT_FALSE(here.empty()) << server.output();
    server.send("teleport goblin " + here + "\nspawn_creature alpaca\n");
    const uint64_t alpacaType = HexCreatureLibrary::getInstance()->getCreatureId("alpaca");
    uint64_t alpaca = 0;
    ASSERT_TRUE(tickUntil(
        [&] {
            for (const auto& [id, creature] : world->getAllCreatures()) {
                if (static_cast<uint64_t>(
                        creature->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)) == alpacaType &&
                    creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
                    alpaca = id;
                }
            }
            return alpaca != 0 && world->getCreature(me)->getPos().toStr() == "(" + here + ")";
        },
        std::chrono::seconds(15)))
        << server.output();

    // The goblin takes the alpaca as its follower. A grazer may have strayed
    // out of reach before the cast arrives: then the goblin is brought to it.
    const HexCreatureMasterManager* masters = world->getControlCreatureManager();
    ASSERT_NE(masters, nullptr);
    const uint32_t ready = 1001;
    ASSERT_TRUE(tickUntil([&] { return TickHandler::getInstance()->getTick() > ready; }, std::chrono::seconds(15)));
    for (int attempt = 0; attempt < 3 && masters->getMaster(alpaca) != me; ++attempt) {
        if (attempt > 0) {
            const HexCoord at = world->getCreature(alpaca)->getPos();
            server.send("teleport goblin " + std::to_string(at.q) + "," + std::to_string(at.r) + "," +
                        std::to_string(at.z) + "\n");
            tickUntil([&] { return world->getCreature(me)->getPos() == at; }, std::chrono::seconds(5));
        }
        messages.clear();
        post(HexEvent::makeAbilityUseRequestEvent(me, dominate, world->getCreature(alpaca)->getPos(), HexFace::FACE_TOP,
                                                  alpaca));
        tickUntil([&] { return masters->getMaster(alpaca) == me || !messages.empty(); }, std::chrono::seconds(5));
    }
    ASSERT_EQ(masters->getMaster(alpaca), me)
        << "the client learns its goblin's new follower; the player heard " << testing::PrintToString(messages);
    const std::string oldName = nameOf(alpaca);
    ASSERT_FALSE(oldName.empty());
    ASSERT_EQ(serverRow(webPort, alpaca, "name"), oldName) << "the server's debug pages answer";

    // The renderer's interface, its action menu and its rename windows, driven through the window's callbacks.
    DebugInterface* interface = manager->getInterface();
    ASSERT_NE(interface, nullptr);
    interface->setSize(1200, 675, 1200, 675);
    DebugActionMenu* actions = findWindow<DebugActionMenu>(interface);
    DebugRenameMenuHandler* renames = findWindow<DebugRenameMenuHandler>(interface);
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(renames, nullptr);
    WindowHandler* window = manager->getWindow();
    const double height = 675;
    const auto frame = [&] {
        manager->tick();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        interface->draw();
    };
    const auto key = [&](int glfwKey) {
        window->keyCallback(glfwKey, 0, GLFW_PRESS, 0);
        frame();
        window->keyCallback(glfwKey, 0, GLFW_RELEASE, 0);
        frame();
    };
    const auto press = [&](int button) {
        window->mouseButtonCallback(button, GLFW_PRESS, 0);
        frame();
        window->mouseButtonCallback(button, GLFW_RELEASE, 0);
        frame();
    };

    // The pointer rests on the follower (the renderer's picking says so); a right click opens the menu.
    window->cursorPosCallback(400, height - 300);
    EventHandler::addEvent(
        HexEvent::makeMouseWorldMoveEvent(world->getCreature(alpaca)->getPos(), HexFace::FACE_TOP, {0, 0, 0}));
    EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(alpaca));
    frame();
    press(GLFW_MOUSE_BUTTON_RIGHT);
    ASSERT_TRUE(actions->isOpen());
    HexDraw::vec2d rename{-1, -1};
    for (const auto& [action, centre] : actions->getActiveActions()) {
        if (action == DebugActionMenu::RENAME) rename = centre;
    }
    ASSERT_GE(rename.x, 0) << "\"Rename\" is offered on the goblin's own follower";
    window->cursorPosCallback(rename.x, height - rename.y);
    frame();
    press(GLFW_MOUSE_BUTTON_LEFT);
    ASSERT_NE(renames->getMenu(), nullptr) << "the rename window opens";
    TextField& field = renames->getMenu()->getTextField();
    EXPECT_EQ(field.getText(), oldName);
    EXPECT_TRUE(field.hasTextFocus());

    // The old name erased, the new one typed between blanks; Enter confirms.
    for (size_t i = 0; i < HexUtf8::length(oldName); ++i) key(GLFW_KEY_BACKSPACE);
    EXPECT_EQ(field.getText(), "");
    const std::u32string typed = U"  Kn\u00f6chel der Zweite  ";
    for (const char32_t c : typed) window->characterCallback(static_cast<unsigned int>(c));
    frame();
    EXPECT_EQ(field.getText(), "  Kn\xC3\xB6"
                               "chel der Zweite  ");
    key(GLFW_KEY_ENTER);
    EXPECT_EQ(renames->getMenu(), nullptr) << "the window closes once confirmed";

    const std::string cleaned = "Kn\xC3\xB6"
                                "chel der Zweite";
    const auto serverNameIs = [&](const std::string& name) {
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(std::chrono::seconds(5));
        std::string seen;
        while (std::chrono::steady_clock::now() < end) {
            seen = serverRow(webPort, alpaca, "name");
            if (seen == name) return seen;
            manager->tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    };
    EXPECT_EQ(serverNameIs(cleaned), cleaned) << "the server holds the name without its blanks";
    EXPECT_TRUE(tickUntil([&] { return nameOf(alpaca) == cleaned; }, std::chrono::seconds(5)))
        << "the client shows " << nameOf(alpaca);

    // The same request from a connection that controls no creature of its
    // own: the server drops it, though its creature is the follower's master.
    const NetworkEndpoint address{NetworkTestPeer::LOOPBACK, static_cast<uint16_t>(std::stoi(port))};
    NetworkTestPeer stranger;
    auto verdict = stranger.join(address, GameProcess::timeLimit(std::chrono::seconds(5)));
    ASSERT_NE(verdict, nullptr);
    ASSERT_TRUE(verdict->getValue<bool>(HexEvent::VERSION_ACCEPTED));
    stranger.send(HexEvent::makeRenameCreatureRequestEvent(me, alpaca, "Stolen"), address, 2);
    // Its next request is answered only after the rename was taken in (a
    // peer that has not logged in is answered its tick, not the world's texts).
    stranger.send(HexEvent::makeTickRequestEvent(), address, 3);
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(std::chrono::seconds(5));
    while (!answered && std::chrono::steady_clock::now() < end) {
        auto event = stranger.receive(std::chrono::milliseconds(100));
        answered = event != nullptr && event->getType() == HexEvent::TICK_EVENT;
        manager->tick();
    }
    EXPECT_TRUE(answered);
    for (int i = 0; i < 30; ++i) {
        manager->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(serverRow(webPort, alpaca, "name"), cleaned) << "a stranger's rename is dropped";
    EXPECT_EQ(nameOf(alpaca), cleaned);

    // From the master's own connection the same request renames.
    post(HexEvent::makeRenameCreatureRequestEvent(me, alpaca, "Stolen"));
    EXPECT_EQ(serverNameIs("Stolen"), "Stolen");
    EXPECT_TRUE(tickUntil([&] { return nameOf(alpaca) == "Stolen"; }, std::chrono::seconds(5)));

    messageWatch.reset();
    leaveWindowed();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// The same helmet dragged with the mouse in a client's window: from the slot
// of the bag's window onto the head slot of the inventory window, off again
// into another slot of the bag, and onto the feet, which the server refuses.
// Press, move and release arrive through the window's callbacks; the windows
// say which slot is under the pointer and the interface handler turns the
// drag into the request the server judges.
TEST_F(ItemWindowsLoopbackTest, AHelmetIsDraggedOnAndOffInTheClientsWindow) {
    if (!test_window::hasDisplay()) GTEST_SKIP() << "no display (DISPLAY is unset)";
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--blueprint", "items_drag", "--world_size", "24", "--port", port},
                       std::make_shared<GameRoot>(GameRoot::COPIED_DATA));
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    joinWithWindow(port, "dragger");
    HexWorld* world = manager->getWorld();
    std::vector<std::string> messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        subscriptionLabel());
    const HexItemLibrary* library = HexItemLibrary::getInstance();
    const bool joined = tickUntil(
        [&] { return controlled() != 0 && slotOf(inventoryOf(controlled()), library->getItemId("leather_bag")) >= 0; },
        std::chrono::seconds(20));
    std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output() << server.errors();
    const uint64_t me = controlled();
    const uint64_t inventory = inventoryOf(me);
    HexContainer* body = world->getContainerManager()->getContainer(inventory);
    int32_t head = -1;
    int32_t feet = -1;
    for (int32_t slot = 0; slot < body->getNumSlots(); ++slot) {
        if (body->getSlotType(slot) == HexContainer::HEAD_SLOT) head = slot;
        if (body->getSlotType(slot) == HexContainer::FEET_SLOT) feet = slot;
    }
    ASSERT_TRUE(head >= 0 && feet >= 0);

    const std::string here = serverCreatureCell(server);
    ASSERT_FALSE(here.empty()) << server.output();
    server.send("teleport dragger " + here + "\nspawn_item leather_helmet\n");
    const uint64_t helmetType = library->getItemId("leather_helmet");
    uint64_t helmet = 0;
    ASSERT_TRUE(tickUntil(
        [&] {
            for (const auto& [id, item] : world->getAllItems()) {
                if (item->getProperty(HexItem::VALID) == 1 &&
                    static_cast<uint64_t>(item->getProperty(HexItem::TYPE)) == helmetType) {
                    helmet = id;
                }
            }
            return helmet != 0 && world->getCreature(me)->getPos().toStr() == "(" + here + ")";
        },
        std::chrono::seconds(15)))
        << server.output();
    const uint64_t bag = body->getItemOnSlot(slotOf(inventory, library->getItemId("leather_bag")));
    const uint64_t bagContainer = world->getItem(bag)->getContainerId();
    ASSERT_NE(bagContainer, 0u);
    post(HexEvent::makeItemPickRequestEvent(me, helmet, world->getItem(helmet)->getPosTerrain(), bagContainer, 1, 1));
    ASSERT_TRUE(tickUntil([&] {
        return world->getContainerManager()->getContainer(bagContainer)->getItemOnSlot(1) == helmet;
    })) << testing::PrintToString(messages);

    // The renderer's interface with its inventory window, and the bag's window opened beside it.
    DebugInterface* interface = manager->getInterface();
    ASSERT_NE(interface, nullptr);
    interface->setSize(1200, 675, 1200, 675);
    auto* inventoryWindow = findWindow<DebugInventoryMenu>(interface);
    auto* containers = findWindow<DebugContainerMenuHandler>(interface);
    ASSERT_NE(containers, nullptr);
    ASSERT_NE(inventoryWindow, nullptr) << "the layout shows the inventory";
    ASSERT_TRUE(tickUntil([&] { return inventoryWindow->getPanel().getContainerId() == inventory; }));
    post(HexEvent::makeOpenContainerRequestEvent(bag, me));
    ASSERT_TRUE(tickUntil([&] {
        const DebugContainerMenu* window = containers->getMenu(bagContainer);
        return window != nullptr && window->getSlotCentres().size() == 6;
    })) << "the bag's window opens";

    WindowHandler* window = manager->getWindow();
    const double height = 675;
    const auto frame = [&] {
        manager->tick();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        interface->draw();
    };
    const auto pointAt = [&](HexDraw::vec2d point) {
        window->cursorPosCallback(point.x, height - point.y);
        frame();
        frame();
    };
    // A drag from one point to another with the left button, as the window
    // reports it; a player's drags lie further apart than a double click.
    const auto drag = [&](HexDraw::vec2d from, HexDraw::vec2d to) {
        const auto apart = std::chrono::steady_clock::now() + HexInterfaceHandler::DOUBLE_CLICK_TIME;
        while (std::chrono::steady_clock::now() < apart) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pointAt(from);
        window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        frame();
        pointAt(to);
        window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        frame();
    };
    const auto bagSlot = [&](int32_t slot) { return containers->getMenu(bagContainer)->getSlotCentres()[slot]; };
    const auto bodySlot = [&](int32_t slot) { return inventoryWindow->getPanel().getSlotPositions()[slot]; };
    const auto onSlot = [&](uint64_t containerId, int32_t slot) {
        return world->getContainerManager()->getContainer(containerId)->getItemOnSlot(slot) == helmet;
    };
    const auto helmets = [&] {
        int count = 0;
        for (const uint64_t containerId : {inventory, bagContainer}) {
            for (const uint64_t id : world->getContainerManager()->getContainer(containerId)->getAllSlots()) {
                count += id == helmet ? 1 : 0;
            }
        }
        return count;
    };

    drag(bagSlot(1), bodySlot(head));
    EXPECT_TRUE(tickUntil([&] { return onSlot(inventory, head); }, std::chrono::seconds(5)))
        << "worn; the player heard " << testing::PrintToString(messages);
    EXPECT_EQ(helmets(), 1);

    drag(bodySlot(head), bagSlot(4));
    EXPECT_TRUE(tickUntil([&] { return onSlot(bagContainer, 4); }, std::chrono::seconds(5)))
        << "taken off; the player heard " << testing::PrintToString(messages);
    EXPECT_EQ(helmets(), 1);

    messages.clear();
    drag(bagSlot(4), bodySlot(feet));
    EXPECT_TRUE(tickUntil([&] { return !messages.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(messages, std::vector<std::string>{"You can't place this item on this slot type"});
    EXPECT_TRUE(onSlot(bagContainer, 4));
    EXPECT_EQ(helmets(), 1);

    messageWatch.reset();
    leaveWindowed();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

// A client has not seen the slots of the bag it carries until it asks: an
// item dragged from the ground onto the bag's slot in the inventory still
// goes into the bag, through the server.
TEST_F(ItemWindowsLoopbackTest, AnItemDraggedFromTheGroundOntoTheBagsSlotGoesIntoTheBag) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "bag_drop_server",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    testing::internal::CaptureStdout();
    HexWorld* world = join(port, "bagger");
    ASSERT_NE(world, nullptr);
    const HexItemLibrary* library = HexItemLibrary::getInstance();
    const uint64_t bagType = library->getItemId("leather_bag");
    const uint64_t manualType = library->getItemId("adventuring_manual");
    const bool joined = tickUntil(
        [&] {
            return controlled() != 0 && slotOf(inventoryOf(controlled()), bagType) >= 0 &&
                   slotOf(inventoryOf(controlled()), manualType) >= 0;
        },
        std::chrono::seconds(20));
    std::string clientOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(joined) << clientOutput << server.output() << server.errors();
    const uint64_t me = controlled();
    const uint64_t inventory = inventoryOf(me);
    HexContainer* carried = world->getContainerManager()->getContainer(inventory);
    const int32_t bagSlot = slotOf(inventory, bagType);
    const int32_t manualSlot = slotOf(inventory, manualType);
    const uint64_t bag = carried->getItemOnSlot(bagSlot);
    const uint64_t manual = carried->getItemOnSlot(manualSlot);
    const uint64_t bagContainer = world->getItem(bag)->getContainerId();
    ASSERT_NE(bagContainer, 0u);
    HexInterfaceHandler pointer(world);
    std::vector<std::string> messages;
    auto messageWatch = EventHandler::subscribeToEvent(
        HexEvent::INFO_MESSAGE_EVENT,
        [&messages](HexEvent* event) { messages.push_back(event->getValue<std::string>(HexEvent::TEXT)); },
        "ItemWindowsLoopbackTest:bag");

    // The manual goes onto the ground beside the creature.
    const HexCoord beside =
        world->getCreature(me)->getPos() + HexCoord(HexCoord2d::HexCoord2dFromDirection(HexCoord2d::DIRECTION_1));
    post(HexEvent::makeItemDropRequestEvent(me, manual, inventory, static_cast<uint32_t>(manualSlot), beside,
                                            HexFace::FACE_TOP, 1));
    ASSERT_TRUE(tickUntil([&] {
        const HexItem* item = world->getItem(manual);
        return item->getLocationType() == HexItem::ON_TERRAIN && item->getPosTerrain() == beside;
    }));

    // Dragged from there onto the bag's slot of the inventory window.
    post(HexEvent::makeMouseWorldMoveEvent(beside, HexFace::FACE_TOP, beside.toXYZ()));
    post(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_PRESS, 0));
    ASSERT_EQ(pointer.getDraggedItemId(), manual);
    post(HexEvent::makeMouseInventorySlotEvent(inventory, static_cast<uint32_t>(bagSlot)));
    post(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, HexInputLibrary::KEY_RELEASE, 0));
    EXPECT_TRUE(tickUntil(
        [&] {
            const HexItem* item = world->getItem(manual);
            return item->getLocationType() == HexItem::ON_CONTAINER && item->getPosContainerId() == bagContainer;
        },
        std::chrono::seconds(10)))
        << "the manual lies "
        << (world->getItem(manual)->getLocationType() == HexItem::ON_TERRAIN ? "on the ground" : "elsewhere")
        << "; the player heard " << testing::PrintToString(messages);

    messageWatch.reset();
    leave();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

} // namespace
