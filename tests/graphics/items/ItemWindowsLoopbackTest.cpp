// The item windows on a client joined to a headless server over the
// loopback address: the server is a child process, the client a world
// manager in this process with the item windows and their handlers built on
// its world. A new player carries a leather bag and a manual. The bag is
// dropped beside the creature and opened from the ground; items move
// between the inventory, the bag and the ground by the requests the
// interface handler's dragging sends, each checked by the server (refused
// moves included) and seen back on the client with the totals kept; the
// manual opens as a book that reads page by page; walking away from the bag
// closes its window.
#include "graphics/items/DebugBookMenuHandler.h"
#include "graphics/items/DebugContainerMenuHandler.h"
#include "graphics/items/DebugInventoryMenu.h"

#include "GameProcess.h"
#include "GameRoot.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "HexWorldManager.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexInputLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "network/NetworkTestPeer.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

uint16_t freeUdpPort() {
    UdpSocket probe;
    probe.bind(0, NetworkTestPeer::LOOPBACK);
    return probe.getLocalPort();
}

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
    void mouse(int32_t x, int32_t y) { post(HexEvent::makeMouseMoveEvent(x, y)); }
    void click(int32_t x, int32_t y) {
        mouse(x, y);
        post(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, 1, 0));
        post(HexEvent::makeInputActionEvent(HexInputLibrary::SELECT, 0, 0));
    }

    std::unique_ptr<HexWorldManager> manager;
};

TEST_F(ItemWindowsLoopbackTest, AClientsWindowsOpenMoveAndCloseThroughTheServer) {
    const std::string port = std::to_string(freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "32", "--world_name", "items_server",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();

    GameRoot root;
    std::string program = root.program();
    char* argv[2] = {program.data(), nullptr};
    hex_running = true;
    TickHandler::getInstance()->resumeTicking();
    testing::internal::CaptureStdout();
    manager = std::make_unique<HexWorldManager>();
    manager->initialize(1, argv);
    manager->initializeWorld(5, 32, FLAT_TERRAIN, false, false, "items_client", "127.0.0.1",
                             static_cast<uint32_t>(std::stoul(port)), 0, "player");
    HexWorld* world = manager->getWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_FALSE(world->isServer());

    // The windows measure text and sheets as the fixture of the windows' logic does: no window here.
    InterfaceMetrics::setTextWidthSource(
        [](const std::string& text) { return static_cast<float>(20 * HexUtf8::length(text)); });
    InterfaceMetrics::setFrameSizeSource([](const std::string&) { return HexDraw::vec2d{9, 9}; });
    InterfaceMetrics::setSkinBorderSource([](double scale) {
        return std::array<double, 4>{scale / 16 * 3, scale / 16 * 3, scale / 16 * 3, scale / 16 * 3};
    });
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
        "ItemWindowsLoopbackTest:1");

    const HexItemLibrary* library = HexItemLibrary::getInstance();
    const uint64_t bagType = library->getItemId("leather_bag");
    const uint64_t manualType = library->getItemId("adventuring_manual");
    const auto control = [&] { return world->getCreatureControlManager()->getControlledCreatureId(); };
    const auto inventoryId = [&] {
        return static_cast<uint64_t>(
            static_cast<int64_t>(world->getCreature(control())->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE)));
    };
    // The inventory slot holding an item of the type, -1 for none.
    const auto slotOf = [&](uint64_t containerId, uint64_t typeId) {
        HexContainer* container = world->getContainerManager()->getContainer(containerId);
        for (int32_t slot = 0; slot < container->getNumSlots(); ++slot) {
            const uint64_t item = container->getItemOnSlot(slot);
            if (item != 0 && static_cast<uint64_t>(world->getItem(item)->getProperty(HexItem::TYPE)) == typeId) {
                return slot;
            }
        }
        return -1;
    };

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
    const uint64_t bag = world->getContainerManager()->getContainer(inventory)->getItemOnSlot(slotOf(inventory, bagType));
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
        {"bag to the ground beside", [&] { return HexEvent::makeItemDropRequestEvent(me, manual, bagContainer, 2, beside, HexFace::FACE_TOP, 1); },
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
    manager->sendDisconnectRequest();
    for (int i = 0; i < 10; ++i) manager->tick();
    testing::internal::CaptureStdout();
    manager.reset();
    testing::internal::GetCapturedStdout();
    EventHandler::getInstance()->reset();
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

} // namespace
