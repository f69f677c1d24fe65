#include "HexWorldManager.h"

#include "Diagnostics.h"
#include "DurationLog.h"
#include "HexDefinitionLibrary.h"
#include "HexIdMaker.h"
#include "HexLoadingProgress.h"
#include "HexStringLibrary.h"
#include "HexStringListLibrary.h"
#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "RunTimesReadout.h"
#include "TickHandler.h"
#include "TitleGameFlows.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/HexAbilityListLibrary.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "behavior/jobs/HexLoadoutLibrary.h"
#include "cities/HexCityLibrary.h"
#include "client/ClientConnectionHandler.h"
#include "client/ClientRemoteActionHandler.h"
#include "client/HexAbilityClientManager.h"
#include "client/HexClientManager.h"
#include "client/HexInputLibrary.h"
#include "client/HexInterfaceHandler.h"
#include "client/HexTerrainNetworkLoader.h"
#include "client/HexUserMovementHandler.h"
#include "client/InputHandler.h"
#include "client/PlayerConsoleCommands.h"
#include "control/HexCreatureControlManager.h"
#include "control/RemoteCreatureHandler.h"
#include "crafting/HexCraftingLibrary.h"
#include "crafting/HexCraftingListLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "creatures/HexSpawnLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/PaletteLibrary.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/effects/HexVisualEffectManager.h"
#include "graphics/hud/DebugConsoleMenu.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/menus/TitleMenu.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/renderer/SheetFrameSource.h"
#include "graphics/text/DebugTextDrawer.h"
#include "graphics/view/SpriteOverlapManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexLootLibrary.h"
#include "network/HexVersion.h"
#include "network/NetworkHandler.h"
#include "network/RemoteActionHandler.h"
#include "network/ServerVersionProbe.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathCostProfileLibrary.h"
#include "pathfinding/HexPathThreader.h"
#include "plants/HexPlantLibrary.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexRandom.h"
#include "saving/CarriedContainerWalk.h"
#include "saving/HexBlueprintFileHandler.h"
#include "saving/ProfileHandler.h"
#include "saving/SaveFileHandler.h"
#include "saving/SaveFolderLock.h"
#include "saving/UniqueIdText.h"
#include "server/HexCommandParser.h"
#include "server/ServerConnectionHandler.h"
#include "server/ServerRemoteActionHandler.h"
#include "tasks/HexCityTaskLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileActionLibrary.h"
#include "terrain/HexTileLibrary.h"
#include "terrain/HexTileListLibrary.h"
#include "terrain/HexTileRespawnLibrary.h"
#include "terrain_generation/HexBiomeLibrary.h"
#include "webserver/HexWebServer.h"

#include <GL/glew.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <malloc.h>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <time.h>
#include <type_traits>

namespace {

constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001; // 127.0.0.1

// The one line of a port a server cannot take: which port (the players'
// "game" port or the "debug" pages' port), its number and why.
std::string portRefusal(const char* which, uint32_t port, const std::error_code& error) {
    const std::string named = std::string("Error. The ") + which + " port " + std::to_string(port);
    if (error == std::errc::address_in_use) {
        return named + " is already in use.";
    }
    return named + " cannot be taken: " + error.message() + ".";
}

// A library whose error must stop start-up lets it leave initialize; it
// leaves here as one line that names the library, the file and the entry.
template <typename Library>
void initializeLibrary(std::string_view className, int argc, char** argv) {
    Library* library = Library::getInstance();
    try {
        library->initialize(argc, argv);
    } catch (const std::exception& error) {
        const HexDefinitionLibrary* place = nullptr;
        if constexpr (std::is_base_of_v<HexDefinitionLibrary, Library>) place = library;
        throw std::runtime_error(HexDefinitionLibrary::describeLoadingError(className, error, place));
    }
}

struct LibraryEntry {
    std::string_view className;
    void (*initialize)(std::string_view className, int argc, char** argv);
};

// Load order: a library resolves names through the libraries loaded before it.
constexpr LibraryEntry LIBRARIES[] = {
    // A bad key binding prints its line and the others still bind.
    {"HexInputLibrary", &initializeLibrary<HexInputLibrary>},
    {"HexStringLibrary", &initializeLibrary<HexStringLibrary>},
    {"HexStringListLibrary", &initializeLibrary<HexStringListLibrary>},
    {"PaletteLibrary", &initializeLibrary<PaletteLibrary>},
    {"HexTileLibrary", &initializeLibrary<HexTileLibrary>},
    {"HexTileListLibrary", &initializeLibrary<HexTileListLibrary>},
    {"HexTileRespawnLibrary", &initializeLibrary<HexTileRespawnLibrary>},
    {"HexMoveProfileLibrary", &initializeLibrary<HexMoveProfileLibrary>},
    {"HexPathCostProfileLibrary", &initializeLibrary<HexPathCostProfileLibrary>},
    {"HexPlantLibrary", &initializeLibrary<HexPlantLibrary>},
    {"HexVisualEffectLibrary", &initializeLibrary<HexVisualEffectLibrary>},
    {"HexAbilityLibrary", &initializeLibrary<HexAbilityLibrary>},
    {"HexAbilityListLibrary", &initializeLibrary<HexAbilityListLibrary>},
    {"HexItemLibrary", &initializeLibrary<HexItemLibrary>},
    {"HexItemListLibrary", &initializeLibrary<HexItemListLibrary>},
    {"HexCraftingLibrary", &initializeLibrary<HexCraftingLibrary>},
    {"HexCraftingListLibrary", &initializeLibrary<HexCraftingListLibrary>},
    {"HexLootLibrary", &initializeLibrary<HexLootLibrary>},
    {"HexJobLibrary", &initializeLibrary<HexJobLibrary>},
    {"HexLoadoutLibrary", &initializeLibrary<HexLoadoutLibrary>},
    {"HexBrainLibrary", &initializeLibrary<HexBrainLibrary>},
    {"HexCreatureLibrary", &initializeLibrary<HexCreatureLibrary>},
    {"HexCreatureListLibrary", &initializeLibrary<HexCreatureListLibrary>},
    {"HexCityLibrary", &initializeLibrary<HexCityLibrary>},
    {"HexCityTaskLibrary", &initializeLibrary<HexCityTaskLibrary>},
    {"HexTileActionLibrary", &initializeLibrary<HexTileActionLibrary>},
    {"HexBiomeLibrary", &initializeLibrary<HexBiomeLibrary>},
    // Last: spawn definitions name creature types and biomes.
    {"HexSpawnLibrary", &initializeLibrary<HexSpawnLibrary>},
};

// The grey of the autosave and pause messages.
constexpr uint8_t MESSAGE_GREY = 185;

// Stores the group of every registered player who plays, as its log-out
// would, but leaves it in the world. A store that fails is reported (its
// copy in the world save is then the only one of this save) and leaves that
// player out. The creatures stored.
std::set<uint64_t> storePlayingPlayers(HexWorld& world, const RemoteCreatureHandler& remote, SaveFileHandler& saves) {
    std::set<uint64_t> stored;
    const HexCreatureMasterManager* masters = world.getControlCreatureManager();
    for (uint64_t creatureId : remote.getAllRemoteCreatures()) {
        const std::string profileUid = remote.getCreatureProfileUid(creatureId);
        if (profileUid.empty() || !world.isCreature(creatureId) || world.isCreatureLeaving(creatureId)) {
            continue;
        }
        const std::set<uint64_t> slaves = masters ? masters->getAllSlaves(creatureId) : std::set<uint64_t>{};
        bool saved = false;
        try {
            saved = saves.savePlayerCreature(&world, creatureId, slaves, profileUid);
        } catch (const std::exception& error) {
            // The file system's errors name the player's folder, the uid.
            std::cout << "Error. " << withoutUniqueId(error.what(), profileUid) << '\n' << std::flush;
        }
        if (saved) {
            stored.insert(creatureId);
        } else {
            DiagnosticLine("HexWorldManager", "storePlayingPlayers", __LINE__).value("creature_id", creatureId)
                << "Error. Player creature could not be stored with the save; the world save keeps it.";
        }
    }
    return stored;
}

} // namespace

HexWorldManager::HexWorldManager() = default;

HexWorldManager::~HexWorldManager() {
    if (graphics) DebugConsoleMenu::setCommandRunner({});
    // Closing the game ends a server child with a save.
    titleFlows.reset();
    subscriptions.clear();
    commandParser.reset();
    webServer.reset();
    releaseClientSide();
    interfaceHandler.reset();
    movementHandler.reset();
    renderer.reset();
    visualEffectManager.reset();
    inputHandler.reset();
    window.reset();
    world.reset();
}

void HexWorldManager::releaseClientSide() {
    newPlayerSetupSubscription.reset();
    clientManager.reset();
    terrainNetworkLoader.reset();
    abilityClientManager.reset();
}

void HexWorldManager::initialize(int argumentCount, char** argumentVector) {
    argc = argumentCount;
    argv = argumentVector;
    EventHandler* bus = EventHandler::getInstance();
    bus->reset();
    bus->initialize();
    // Sprite ids come first: later libraries resolve image names through them.
    std::cout << "Initializing SpriteManager\n" << std::flush;
    initializeLibrary<SpriteManager>("SpriteManager", argc, argv);
    subscribeToEvents();
    titleFlows = std::make_unique<TitleGameFlows>(static_cast<TitleGameFlows::Owner*>(this), argc, argv);
    for (const LibraryEntry& library : LIBRARIES) {
        std::cout << "Initializing " << library.className << '\n' << std::flush;
        library.initialize(library.className, argc, argv);
    }
    // Tile LOOT names become loot ids once the loot and tile libraries are complete.
    HexTileLibrary::getInstance()->initialize_loot_map();
    HexItemLibrary::getInstance()->initialize_loot_map();
}

void HexWorldManager::subscribeToEvents() {
    subscriptions.clear();
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::PAUSE_GAME_REQUEST_EVENT, [this](HexEvent* event) { processPauseGameRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::PAUSE_GAME_EVENT, [this](HexEvent* event) { processPauseGameEvent(event); }, subscriptionLabel()));
    if (titleFlows) {
        titleFlows->subscribe();
    }
}

void HexWorldManager::initializeWorld(uint32_t seed, uint32_t size, HexTerrainType type, bool isServer, bool withPlayer,
                                      const std::string& name, const std::string& address, uint32_t port,
                                      uint32_t debugPort, const std::string& playerName) {
    // Before anything is built: a world that another server runs is refused
    // at once. The lock of an earlier world of this manager goes first, so
    // that building the same world again takes it anew. A blueprint is kept
    // outside the save folders.
    worldLock.reset();
    // A server takes its ports first, so that one another program holds stops
    // the start at once rather than after the world is generated; the world
    // is later served on those very sockets. The ports of an earlier world of
    // this manager go first, so that it can take the same ones again.
    networkHandler.reset();
    remoteActionHandler.reset();
    serverSocket.reset();
    webServer.reset();
    if (isServer) {
        takeServerPorts(port, debugPort);
    }
    if (isServer && type != BLUEPRINT_TERRAIN) {
        worldLock = SaveFolderLock::take(SaveFileHandler::savesFolderOf(argc, argv), name);
    }
    server = isServer;
    joinedWorld = false;
    joinFailure.clear();
    this->playerName = playerName;
    worldName = name;
    terrainType = type;
    // A world loaded from its save keeps the save's seed, which "World seed: "
    // names below: the seed asked for (a random one for Load World) plays no
    // part then and is not logged as if it did. Preparing the save folder
    // (finishing or undoing a save cut short) is what tells; the world finds
    // it ready.
    const bool loadsSave =
        isServer && type != BLUEPRINT_TERRAIN && !name.empty() && SaveFileHandler(argc, argv, name).prepareSaveFolder();
    if (!loadsSave) {
        DiagnosticLine("HexWorldManager", "initializeWorld", 268).value("seed", seed);
    }
    if (!server) {
        TickHandler::getInstance()->setTick(0);
    }
    HexIdMaker* idMaker = HexIdMaker::getInstance();
    const uint64_t lastId = idMaker->getLastId();
    EventHandler* bus = EventHandler::getInstance();

    // They refer to the world about to be replaced.
    releaseClientSide();
    interfaceHandler.reset();
    movementHandler.reset();
    visualEffectManager.reset();
    const uint32_t firstSeed = seed;
    for (uint32_t attempt = 1;; ++attempt) {
        HexRandom::seed(seed);
        // The previous world goes before the new one is built: its managers
        // still hold subscriptions and worker threads.
        networkHandler.reset();
        remoteActionHandler.reset();
        // A frame drawn before the new world's graphics are set up shows the
        // title background, never the world that is going away.
        if (renderer) {
            renderer->setWorld(nullptr);
        }
        world.reset();
        world = std::make_unique<HexWorld>(size, server, worldName, argc, argv);
        world->setSeed(seed);
        world->setWorldUid(ProfileHandler::generateUniqueId());
        if (server) {
            remoteActionHandler = std::make_unique<ServerRemoteActionHandler>(world.get());
        } else {
            remoteActionHandler = std::make_unique<ClientRemoteActionHandler>(world.get());
        }
        networkHandler = std::make_unique<NetworkHandler>(world.get(), remoteActionHandler.get());
        networkHandler->setConnectionMaker(server ? &ServerConnectionHandler::make : &ClientConnectionHandler::make);
        bus->terminate();
        std::cout << "Initializing HexWorld\n" << std::flush;
        if (world->initializeWithoutEvents(terrainType)) {
            break;
        }
        DiagnosticLine::warning("HexWorldManager", 313) << "Terrain generation failed. Retrying...";
        HexLoadingProgress::report(0, "Retrying world generation");
        terminate();
        networkHandler.reset();
        remoteActionHandler.reset();
        world.reset();
        idMaker->setLastId(lastId);
        idMaker->clearClassIds();
        bus->reset();
        subscribeToEvents();
        SpriteManager::getInstance()->subscribeToEvents();
        // The reset dropped the input handler's subscriptions with the rest.
        if (window) {
            createInterface();
        }
        // A data set that can never give a world must not hang start-up.
        if (attempt >= MAX_WORLD_ATTEMPTS) {
            throw std::runtime_error("Error. World generation failed for " + std::to_string(MAX_WORLD_ATTEMPTS) +
                                     " seeds from " + std::to_string(firstSeed) + ".");
        }
        ++seed;
    }

    commandParser.reset();
    commandParser = std::make_unique<HexCommandParser>(world.get(), networkHandler.get());
    bus->initialize();
    tick();
    world->initializeWithEvents();
    if (server) {
        // The seed asked for may not be the world's: a loaded world keeps its
        // own, and a seed that gives no world is replaced by the next one.
        std::cout << "World seed: " << world->getSeed() << '\n' << std::flush;
    }
    if (graphics) {
        initializeWorldGraphics();
    }
    tick();
    if (withPlayer) {
        initializeCreatureControl(playerName);
    }
    if (server) {
        HexLoadingProgress::report(0.95, "Starting server");
    }
    initializeNetworking(address, port);
    if (server) {
        serveWorldPages();
    }
    // Building the world (generation, its region and crawl tables, the
    // waypoints) freed tens of megabytes that the allocator would keep for a
    // reuse the running game never makes: the system gets those pages back.
    malloc_trim(0);
    // The ticks that fell due while the world was built are not run.
    TickHandler::getInstance()->resyncTime();
    std::cout << "World initialization complete.\n" << std::flush;
}

void HexWorldManager::initializeCreatureControl(const std::string& playerName) {
    // A client joins through the handshake that comes with the network.
    if (!server || !world || controlledCreatureId() != 0) {
        return;
    }
    const std::string profileUid = ProfileHandler(argc, argv).getProfileUniqueId();
    if (world->getTerrainType() == BLUEPRINT_TERRAIN) {
        // A blueprint is drawn by a new creature of the player's kind.
        const HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
        uint64_t typeId = creatures->getCreatureId(playerName);
        if (typeId == 0) {
            typeId = creatures->getCreatureId("human");
        }
        EventHandler::addEvent(HexEvent::makeCreatureControlRequestEvent(0, profileUid, 0, typeId, playerName));
        return;
    }
    if (graphics) {
        answerNewPlayerSetup(profileUid);
    }
    EventHandler::addEvent(HexEvent::makeProfileSetupRequestEvent(profileUid, 0));
}

void HexWorldManager::answerNewPlayerSetup(const std::string& profileUid) {
    newPlayerSetupSubscription = EventHandler::subscribeToEvent(
        HexEvent::CREATURE_SETUP_REQUEST_EVENT,
        [this, profileUid](HexEvent* event) {
            const auto connectionId = event->getValue<uint64_t>(HexEvent::CONNECTION_ID);
            // On a server only its own player (connection 0) is answered here.
            if (server && connectionId != 0) {
                return;
            }
            // The server's own player may be of any kind; a server gives a
            // remote player only the kind its creation window offers.
            const HexCreatureLibrary* creatures = HexCreatureLibrary::getInstance();
            uint64_t typeId = creatures->getCreatureId(playerName);
            if (typeId == 0 || (!server && !RemoteCreatureHandler::isNewPlayerKind(typeId))) {
                typeId = creatures->getCreatureId(RemoteCreatureHandler::NEW_PLAYER_KIND);
            }
            EventHandler::addEvent(
                HexEvent::makeCreatureControlRequestEvent(connectionId, profileUid, 0, typeId, playerName));
        },
        subscriptionLabel());
}

uint64_t HexWorldManager::controlledCreatureId() const {
    const HexCreatureControlManager* control = world ? world->getCreatureControlManager() : nullptr;
    return control != nullptr ? control->getControlledCreatureId() : 0;
}

void HexWorldManager::startClientWorld(uint32_t seed, uint32_t size, const std::string& worldName,
                                       const std::string& address, uint32_t port, uint32_t debugPort,
                                       const std::string& playerName) {
    setPlayerCreatesCharacter(true);
    initializeWorld(seed, size, GENERATED_TERRAIN, false, true, worldName, address, port, debugPort, playerName);
}

bool HexWorldManager::checkServerVersion(const std::string& address, uint32_t port, std::string& failure) {
    failure.clear();
    if (!versionProbe) {
        try {
            versionProbe = std::make_unique<ServerVersionProbe>(address, port);
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n' << std::flush;
            failure = "Could not find the server at " + address + ".";
            return true;
        }
    }
    const ServerVersionProbe::State state = versionProbe->poll();
    if (state == ServerVersionProbe::WAITING) {
        return false;
    }
    const std::string serverVersion = versionProbe->getServerVersionString();
    versionProbe.reset();
    if (state == ServerVersionProbe::VERSION_MISMATCH) {
        failure = "Server version " + serverVersion + " does not match client version " +
                  HexVersion::getOwnVersionString() + ".";
    } else if (state == ServerVersionProbe::NO_RESPONSE) {
        failure = "No response from the server.";
    }
    return true;
}

void HexWorldManager::takeServerPorts(uint32_t port, uint32_t debugPort) {
    try {
        serverSocket = NetworkHandler::openServerSocket(port, loopbackOnly ? LOOPBACK_ADDRESS : 0);
    } catch (const std::system_error& error) {
        throw std::runtime_error(portRefusal("game", port, error.code()));
    }
    initializeWebServer(debugPort);
    if (!webServer->isServing()) {
        const std::error_code why = webServer->getStartError();
        webServer.reset();
        throw std::runtime_error(portRefusal("debug", debugPort, why));
    }
}

void HexWorldManager::initializeWebServer(uint32_t port) {
    webServer.reset();
    webServer = std::make_unique<HexWebServer>(nullptr, port);
    webServer->initialize(argc, argv);
}

void HexWorldManager::serveWorldPages() {
    if (!webServer) {
        return;
    }
    webServer->setWorld(world.get());
    // A port of 0 leaves the choice to the system: the pages are found only by this line.
    if (webServer->isServing()) {
        std::cout << "Debug pages: http://" << HexWebServer::LISTEN_ADDRESS << ':' << webServer->getPort() << "/\n"
                  << std::flush;
    }
}

void HexWorldManager::initializeNetworking(const std::string& address, uint32_t port) {
    if (!networkHandler) {
        return;
    }
    if (server) {
        // The socket taken before the world was built; a server started
        // without one opens its port now.
        if (serverSocket) {
            networkHandler->startServer(std::move(serverSocket));
        } else {
            networkHandler->startServer(port, loopbackOnly ? LOOPBACK_ADDRESS : 0);
        }
        return;
    }
    // A client executes no ability; it copies the server's use ticks.
    releaseClientSide();
    abilityClientManager = std::make_unique<HexAbilityClientManager>(world.get());
    // The terrain loader and the join handshake listen before the connection
    // exists, so that they hear its first events.
    terrainNetworkLoader = std::make_unique<HexTerrainNetworkLoader>(world.get());
    const std::string profileUid = ProfileHandler(argc, argv).getProfileUniqueId();
    clientManager = std::make_unique<HexClientManager>(world.get(), profileUid);
    if (!playerCreatesCharacter) {
        answerNewPlayerSetup(profileUid);
    }
    // What a gap lost is not sent again: the copy around the player is asked for anew.
    networkHandler->setGapHandler([this] {
        if (terrainNetworkLoader) {
            terrainNetworkLoader->requestResync();
        }
    });
    serverAddress = address + ':' + std::to_string(port);
    networkHandler->startClient(address, port);
}

void HexWorldManager::tick() {
    DurationLog durations;
    TickHandler* clock = TickHandler::getInstance();
    clock->tick();
    // The window's input becomes events of this tick, after its tick events.
    if (window) {
        window->handleInputs();
    }
    EventHandler::getInstance()->processEvents();
    if (world && world->getTerrain()) {
        // Between two ticks no caller holds a reference into a tile's contents.
        world->getTerrain()->releaseEmptyTileContents();
    }
    durations.addTimePoint();
    if (server) {
        // The waits for the local path, global path and proximity queues.
        if (HexPathThreader* paths = world ? world->getPathThreader() : nullptr) {
            paths->waitForTick();
        }
        durations.addTimePoint();
        if (HexGlobalPathThreader* globalPaths = world ? world->getGlobalPathThreader() : nullptr) {
            globalPaths->waitEmptyQueue();
        }
        durations.addTimePoint();
        if (HexProximityDetector* proximity = world ? world->getProximityDetector() : nullptr) {
            proximity->waitEmptyQueue();
        }
        durations.addTimePoint();
    } else {
        durations.addTimePoint();
    }
    const double limit = static_cast<double>(TickHandler::TICK_MILLISECONDS) / 1000.0;
    if (durations.getTotalSeconds() > limit) {
        durations.print(slowTickLabel(clock->getTick(), clock->getTimeError()));
    }
    if (timesReadout) {
        timesReadout->recordTick(durations.getTotalSeconds(),
                                 networkHandler ? networkHandler->getTraffic() : UdpSocket::Traffic{},
                                 networkHandler ? networkHandler->getConnectionCount() : 0);
    }
}

void HexWorldManager::enableTimesReadout() { timesReadout = std::make_unique<RunTimesReadout>(std::cout); }

void HexWorldManager::setDrawPath(SpriteDrawPath path) {
    drawPath = path;
    if (renderer) renderer->setDrawPath(path);
}

std::string HexWorldManager::slowTickLabel(uint32_t tickNumber, double timeErrorSeconds) {
    const auto ticksAhead =
        static_cast<int64_t>(timeErrorSeconds * 1000.0 / static_cast<double>(TickHandler::TICK_MILLISECONDS));
    std::string text = "Warning(" + std::to_string(tickNumber) + ") ";
    if (ticksAhead > 0) {
        text += std::to_string(ticksAhead) + " ticks ahead. ";
    } else if (ticksAhead < 0) {
        text += std::to_string(-ticksAhead) + " ticks behind. ";
    }
    return text;
}

void HexWorldManager::waitForNextTick() {
    // While paused the steps still come every tick length, from the last
    // paused step: the game tick's due time stands still then and would
    // leave the loop spinning.
    const TickHandler* clock = TickHandler::getInstance();
    const double seconds = clock->isPaused() ? clock->getPausedTimeToTick() : clock->getTimeToTick();
    if (seconds <= 0) {
        return;
    }
    timespec remaining;
    remaining.tv_sec = static_cast<time_t>(seconds);
    remaining.tv_nsec = static_cast<long>((seconds - static_cast<double>(remaining.tv_sec)) * 1e9);
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR && stop_signal.load() == 0) {
    }
}

std::string HexWorldManager::getServerRefusal() const {
    return networkHandler ? networkHandler->getVersionRejection() : std::string();
}

void HexWorldManager::runMainLoopWithoutWindow() {
    TickHandler* clock = TickHandler::getInstance();
    // An interrupt or termination ends the loop as "stop" does, between two
    // ticks; the caller's shutdown saves.
    // A client the server refused has nothing to play: it ends as well.
    auto stopOnSignal = [this] {
        if (stop_signal.load() != 0 || (!server && !getServerRefusal().empty())) hex_running = false;
    };
    stopOnSignal();
    while (hex_running) {
        while (hex_running && (clock->shouldTick() || speed_fast)) {
            tickAndSave();
            stopOnSignal();
        }
        // Running fast moves the due time far ahead of the clock; a "stop"
        // given then must not sleep through the game time run ahead.
        if (hex_running && !speed_fast) {
            waitForNextTick();
        }
        updatePendingWorldStart();
        returnToTitleIfDisconnected();
        stopOnSignal();
    }
}

void HexWorldManager::runMainLoopWithWindow() {
    TickHandler* clock = TickHandler::getInstance();
    // Closing the window ends the loop as "stop" does, and so does a stop
    // signal; the caller's shutdown saves.
    auto stopWhenAsked = [this] {
        if (stop_signal.load() != 0 || hasCloseRequest()) hex_running = false;
    };
    stopWhenAsked();
    while (hex_running) {
        const auto frameStart = std::chrono::steady_clock::now();
        while (hex_running && (clock->shouldTick() || speed_fast)) {
            tickAndSave();
            stopWhenAsked();
            if (std::chrono::steady_clock::now() - frameStart > FRAME_BUDGET) {
                break;
            }
        }
        if (!hex_running) {
            break;
        }
        draw();
        updatePendingWorldStart();
        returnToTitleIfDisconnected();
        // A frame shows the state of a tick, so no more than one is drawn
        // per tick: the loop sleeps instead of drawing the same picture again.
        if (!speed_fast) {
            waitForNextTick();
        }
        stopWhenAsked();
    }
}

bool HexWorldManager::isSaveDue(uint32_t tickNumber, bool forceSave) {
    return forceSave || (tickNumber != 0 && tickNumber % AUTOSAVE_PERIOD_TICKS == 0);
}

void HexWorldManager::tickAndSave() {
    tick();
    if (!server) {
        return;
    }
    const uint32_t tickNumber = TickHandler::getInstance()->getTick();
    // While paused the tick number stands still; its autosave is done once.
    const bool autosaveDone = tickNumber == lastAutosaveTick;
    if (force_save || (!autosaveDone && isSaveDue(tickNumber, false))) {
        saveWorld();
        force_save = false;
        if (isSaveDue(tickNumber, false)) {
            lastAutosaveTick = tickNumber;
        }
    }
}

void HexWorldManager::enableGraphics() {
    graphics = true;
    // The font is read before the window opens: a missing font stops the
    // start with its own Error. line naming the path.
    DebugTextDrawer::initialize(argc, argv);
    window.reset();
    window = std::make_unique<WindowHandler>(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE);
    if (!window->isOpen()) {
        // The window printed why; the game cannot show itself without it.
        window.reset();
        graphics = false;
        throw std::runtime_error("Error. The game window could not be opened (see above); "
                                 "start with --disable_graphics to run without one.");
    }
    const char* program = argc > 0 ? argv[0] : "";
    window->setIcons(loadWindowIcons(HexDefinitionLibrary::pathBesideProgram(program, RELATIVE_ICON_FOLDER)));
    createInterface();
    SpriteSheets::getInstance()->initializeGraphics();
    // The window's console runs the player's commands, which never change
    // the world: a client's copy changes only through its server.
    DebugConsoleMenu::setCommandRunner(
        [this](const std::string& line) { return PlayerConsoleCommands::run(world.get(), line); });
}

void HexWorldManager::createInterface() {
    inputHandler.reset();
    renderer.reset();
    inputHandler = std::make_unique<InputHandler>(window.get());
    renderer = std::make_unique<DebugDraw>(argc, argv, static_cast<int>(window->getWindowWidth()),
                                           static_cast<int>(window->getWindowHeight()), window.get());
    renderer->setDrawPath(drawPath);
    renderer->resizeWindow(static_cast<int>(window->getWindowWidth()), static_cast<int>(window->getWindowHeight()),
                           window->getFrameBufferWidth(), window->getFrameBufferHeight());
    if (titleFlows) {
        DebugInterface* shown = renderer->getInterface();
        titleFlows->setTitleScreen(TitleGameFlows::TitleScreen{
            [shown](double fraction, const std::string& text) { shown->setTitleMenuLoadingProgress(fraction, text); },
            [shown](const std::string& message) {
                shown->setTitleMenuFailureMessage(message);
                shown->setTitleMenuState(TitleMenu::WORLD_START_FAILED);
            },
            [shown] { shown->setTitleMenuState(TitleMenu::HIDDEN); }});
    }
}

DebugInterface* HexWorldManager::getInterface() const { return renderer ? renderer->getInterface() : nullptr; }

void HexWorldManager::showTitleMenu() {
    if (renderer) {
        renderer->getInterface()->setTitleMenuState(TitleMenu::TITLE);
    }
}

void HexWorldManager::updatePendingWorldStart() {
    if (titleFlows) {
        titleFlows->updatePendingWorldStart();
    }
}

void HexWorldManager::returnToTitleIfDisconnected() {
    if (server || !world || !networkHandler) {
        return;
    }
    joinedWorld = joinedWorld || controlledCreatureId() != 0;
    if (!networkHandler->hasLostServer()) {
        return;
    }
    const std::string& reason = networkHandler->getServerLostReason();
    std::string message = CONNECTION_LOST_MESSAGE;
    if (!reason.empty()) {
        message += '\n' + reason;
    }
    std::cout << message << '\n' << std::flush;
    if (!window) {
        // No title screen to go back to: the process ends as on "stop". One
        // that never got to play failed at what it was started for, and a
        // caller (a script) must see that.
        if (!joinedWorld) {
            std::string why = reason;
            while (!why.empty() && why.back() == '.') why.pop_back();
            if (why.empty()) {
                why = networkHandler->hadServerAnswered() ? "the server stopped answering" : "no server answered";
            }
            joinFailure = "Error. This client could not join the server at " + serverAddress + ": " + why + ".";
        }
        hex_running = false;
        return;
    }
    saveWorld();
    leaveWorld();
    // A world started from the title screen ran its own server child.
    if (titleFlows) {
        titleFlows->stopServerSubprocess();
    }
    if (DebugInterface* shown = getInterface()) {
        shown->setTitleMenuFailureMessage(message);
        shown->setTitleMenuState(TitleMenu::WORLD_START_FAILED);
    }
}

void HexWorldManager::leaveWorld() {
    EventHandler* bus = EventHandler::getInstance();
    terminate();
    commandParser.reset();
    releaseClientSide();
    interfaceHandler.reset();
    movementHandler.reset();
    visualEffectManager.reset();
    networkHandler.reset();
    remoteActionHandler.reset();
    if (renderer) {
        renderer->setWorld(nullptr);
    }
    world.reset();
    worldLock.reset();
    bus->reset();
    subscribeToEvents();
    SpriteManager::getInstance()->subscribeToEvents();
    if (window) {
        createInterface();
        // Custom sprite ids are numbers of the server left: the next one
        // gives them to other sprites, which must be asked for anew.
        SpriteSheets::getInstance()->forgetCustomSheets();
    }
    bus->initialize();
    // The server's pause, if it held one, went with it.
    TickHandler::getInstance()->resumeTicking();
}

void HexWorldManager::initializeWorldGraphics() {
    // Each world shown gets its own effects; the old manager's subscriptions end
    // before the new one subscribes, so no effect outlives the world it was made in.
    visualEffectManager.reset();
    visualEffectManager = std::make_unique<HexVisualEffectManager>(world.get());
    movementHandler.reset();
    movementHandler = std::make_unique<HexUserMovementHandler>(world.get());
    interfaceHandler.reset();
    interfaceHandler = std::make_unique<HexInterfaceHandler>(world.get());
    if (DebugTextDrawer::isReady()) {
        visualEffectManager->setTextLineHeight(DebugTextDrawer::get3dFontYSize());
    }
    // Large sprites are cut into their neighbours' places of the draw order
    // by their pixels, which the loaded sheets give.
    world->getSpriteOverlapManager()->setFrameSource(std::make_unique<SheetFrameSource>(SpriteSheets::getInstance()));
    if (renderer) {
        renderer->setWorld(world.get());
    }
}

std::vector<WindowHandler::Icon> HexWorldManager::loadWindowIcons(const std::string& folder) {
    std::vector<WindowHandler::Icon> icons;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        DiagnosticLine("HexWorldManager", "loadWindowIcons", 97) << "No window icons found in " << folder;
        return icons;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        const PngLoader::Image image = PngLoader::loadPng(entry.path().string());
        WindowHandler::Icon icon;
        icon.height = static_cast<int32_t>(image.size());
        icon.width = image.empty() ? 0 : static_cast<int32_t>(image.front().size());
        for (const auto& row : image) {
            for (const Color& pixel : row) {
                icon.pixels.insert(icon.pixels.end(), {pixel.r, pixel.g, pixel.b, pixel.a});
            }
        }
        icons.push_back(std::move(icon));
    }
    return icons;
}

void HexWorldManager::draw() {
    if (!window) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    if (renderer) {
        renderer->draw(visualEffectManager.get());
    } else {
        // The frame starts black, as every frame of the game does.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    window->swapBuffers();
    if (timesReadout) {
        timesReadout->recordFrame(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

bool HexWorldManager::hasCloseRequest() const { return window && window->hasCloseRequest(); }

void HexWorldManager::processPauseGameRequestEvent(HexEvent* event) {
    if (!server) {
        return;
    }
    TickHandler* clock = TickHandler::getInstance();
    if (clock->isPaused()) {
        clock->resumeTicking();
    } else {
        clock->pauseTicking();
    }
    EventHandler::addEvent(HexEvent::makeGamePauseEvent(event->getValue<uint64_t>(HexEvent::CREATURE_ID),
                                                        clock->isPaused(), clock->getTick()));
}

void HexWorldManager::processPauseGameEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto paused = event->getValue<bool>(HexEvent::PAUSED);
    std::string message;
    if (creatureId != 0) {
        if (world) {
            const int32_t nameId =
                world->getCreature(creatureId)->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES);
            message = HexStringLibrary::getInstance()->getString(static_cast<uint32_t>(nameId));
        }
        message += paused ? " has paused the game" : " has resumed the game";
    } else {
        message = paused ? "The world is autosaving..." : "Autosave complete";
    }
    TickHandler* clock = TickHandler::getInstance();
    if (paused) {
        clock->pauseTicking();
        if (!server) {
            clock->syncToTick(event->getValue<uint32_t>(HexEvent::TICK));
        }
    } else {
        if (!server) {
            clock->syncToTick(event->getValue<uint32_t>(HexEvent::TICK));
        }
        clock->resumeTicking();
    }
    EventHandler::addEvent(
        HexEvent::makeInfoMessageEvent(controlledCreatureId(), message, MESSAGE_GREY, MESSAGE_GREY, MESSAGE_GREY));
}

bool HexWorldManager::saveWorld() {
    if (!world) {
        return true;
    }
    if (terrainType == BLUEPRINT_TERRAIN) {
        return saveBlueprint();
    }
    bool everythingSaved = true;
    SaveFileHandler saves(argc, argv, world->getName());
    if (controlledCreatureId() != 0) {
        std::cout << "Saving player config..." << std::flush;
        bool saved = false;
        try {
            saved = saves.savePlayerConfig(world.get());
        } catch (const std::exception& error) {
            // The player's own files must not cost the world its save.
            std::cout << "\nError. Could not save the player config: " << error.what() << ".\n";
        }
        std::cout << (saved ? "done.\n" : "failed; the previous player config is kept.\n") << std::flush;
        everythingSaved = saved;
    }
    if (server) {
        EventHandler* bus = EventHandler::getInstance();
        TickHandler* clock = TickHandler::getInstance();
        EventHandler::addEvent(HexEvent::makeGamePauseEvent(0, true, clock->getTick()));
        bus->processEvents();
        // The players who are playing are stored first: a crash before they
        // log out then leaves each its group as at this save (or as it left
        // later), and the save lists them so that a load sets its copies aside.
        RemoteCreatureHandler* remote = world->getRemoteCreatureHandler();
        if (remote != nullptr) {
            remote->setStoredWithSave(storePlayingPlayers(*world, *remote, saves));
        }
        std::cout << "Saving world..." << std::flush;
        // The save reports its own errors; the line ends with what is on disk.
        const SaveFileHandler::SaveResult result = saves.saveWorld(world.get());
        if (remote != nullptr) {
            remote->setStoredWithSave({});
        }
        everythingSaved = everythingSaved && result == SaveFileHandler::SaveResult::SAVED;
        switch (result) {
        case SaveFileHandler::SaveResult::SAVED: std::cout << "done.\n"; break;
        case SaveFileHandler::SaveResult::FAILED_PREVIOUS_KEPT:
            std::cout << "failed; the previous save is kept.\n";
            break;
        case SaveFileHandler::SaveResult::FAILED_NO_PREVIOUS_SAVE:
            std::cout << "failed; there is no previous save.\n";
            break;
        case SaveFileHandler::SaveResult::FAILED_COMPLETED_AT_START:
            std::cout << "failed to put the new save in place; the next start completes it.\n";
            break;
        }
        std::cout << std::flush;
        EventHandler::addEvent(HexEvent::makeGamePauseEvent(0, false, clock->getTick()));
        bus->processEvents();
    }
    return everythingSaved;
}

bool HexWorldManager::saveBlueprint() {
    EventHandler* bus = EventHandler::getInstance();
    TickHandler* clock = TickHandler::getInstance();
    EventHandler::addEvent(HexEvent::makeGamePauseEvent(0, true, clock->getTick()));
    bus->processEvents();
    std::cout << "Saving blueprint..." << std::flush;
    bool saved = false;
    try {
        saved = HexBlueprintFileHandler(argc, argv, world->getName()).saveBlueprint(world.get());
    } catch (const std::exception& error) {
        // A folder that cannot be made costs the save, not the session.
        std::cout << "\nError. Could not save the blueprint: " << error.what() << ".\n";
    }
    std::cout << (saved ? "done.\n" : "failed; the previous blueprint file is kept.\n") << std::flush;
    EventHandler::addEvent(HexEvent::makeGamePauseEvent(0, false, clock->getTick()));
    bus->processEvents();
    return saved;
}

void HexWorldManager::disconnectAllRemotePlayers() {
    if (world) {
        if (const RemoteCreatureHandler* remote = world->getRemoteCreatureHandler()) {
            // A copy: each log-out ends in a destruction that leaves the registry.
            const std::set<uint64_t> players = remote->getAllRemoteCreatures();
            for (uint64_t creatureId : players) {
                // A player that cannot be stored stays in the world, which
                // is saved all the same.
                try {
                    world->disconnectPlayerCreature(creatureId);
                } catch (const std::exception& error) {
                    std::cout << "Error. A player creature could not be logged out; it stays in the world: "
                              << error.what() << '\n'
                              << std::flush;
                }
            }
        }
    }
    EventHandler::getInstance()->processEvents();
}

void HexWorldManager::sendDisconnectRequest() {
    if (!networkHandler) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeDisconnectRequestEvent(networkHandler->getConnectionId()));
    EventHandler::getInstance()->processEvents();
}

void HexWorldManager::terminate() {
    EventHandler::getInstance()->terminate();
    if (world) {
        if (HexPathThreader* paths = world->getPathThreader()) {
            paths->stop();
        }
        if (HexGlobalPathThreader* globalPaths = world->getGlobalPathThreader()) {
            globalPaths->stop();
        }
        if (HexGlobalPathFinder* waypoints = world->getGlobalPathFinder()) {
            waypoints->stop();
        }
        if (HexProximityDetector* proximity = world->getProximityDetector()) {
            proximity->stop();
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool HexWorldManager::shutdown() {
    std::set<uint64_t> groups;
    if (server) {
        groups = remotePlayerGroups();
        disconnectAllRemotePlayers();
        // The clients learn at once that their server has gone.
        if (networkHandler) {
            networkHandler->disconnectAllPeers();
        }
    } else {
        sendDisconnectRequest();
    }
    terminate();
    eraseStoredPlayers(groups);
    return saveWorld();
}

std::set<uint64_t> HexWorldManager::remotePlayerGroups() const {
    std::set<uint64_t> groups;
    const RemoteCreatureHandler* remote = world ? world->getRemoteCreatureHandler() : nullptr;
    if (remote == nullptr) {
        return groups;
    }
    const HexCreatureMasterManager* masters = world->getControlCreatureManager();
    for (uint64_t creatureId : remote->getAllRemoteCreatures()) {
        groups.insert(creatureId);
        if (masters != nullptr) {
            const std::set<uint64_t> slaves = masters->getAllSlaves(creatureId);
            groups.insert(slaves.begin(), slaves.end());
        }
    }
    return groups;
}

void HexWorldManager::eraseStoredPlayers(const std::set<uint64_t>& groups) {
    const RemoteCreatureHandler* remote = world ? world->getRemoteCreatureHandler() : nullptr;
    if (remote == nullptr || groups.empty()) {
        return;
    }
    // A player whose store failed is still registered: its group stays in the
    // world. A stored one was destroyed, which took it out of the registry.
    std::set<uint64_t> kept;
    for (uint64_t creatureId : remote->getAllRemoteCreatures()) {
        kept.insert(creatureId);
        if (const HexCreatureMasterManager* masters = world->getControlCreatureManager()) {
            const std::set<uint64_t> slaves = masters->getAllSlaves(creatureId);
            kept.insert(slaves.begin(), slaves.end());
        }
    }
    std::set<uint64_t> stored;
    for (uint64_t creatureId : groups) {
        if (kept.count(creatureId) == 0 && world->isCreature(creatureId)) {
            stored.insert(creatureId);
        }
    }
    std::vector<uint64_t> items;
    std::vector<uint64_t> abilities;
    CarriedContainerWalk walk(world.get(), {}, [&](HexItem* item) {
        items.push_back(item->getId());
        abilities.insert(abilities.end(), item->getAbilities().begin(), item->getAbilities().end());
    });
    try {
        walk.walkCreatures(stored);
    } catch (const std::exception& error) {
        // Damaged nesting: the world keeps them until their erasure is due.
        std::cout << error.what() << '\n' << std::flush;
        return;
    }
    for (uint64_t creatureId : stored) {
        const std::vector<uint64_t>& own = world->getCreature(creatureId)->getBaseAbilities();
        abilities.insert(abilities.end(), own.begin(), own.end());
    }
    // The erasures the world would run 1000 ticks after the log-outs.
    for (uint64_t creatureId : stored) {
        world->eraseCreature(nullptr, creatureId);
    }
    for (uint64_t itemId : items) {
        world->eraseItemDelayed(nullptr, itemId);
    }
    for (uint64_t abilityId : abilities) {
        world->eraseAbilityDelayed(nullptr, abilityId);
    }
}
