// The one object of the process that owns a running game: the world and what
// lives beside it (the console command parser, the debug web server). It loads
// every definition library once (initialize), builds worlds with retries
// (initializeWorld), runs one simulation step (tick), saves and shuts down.
// The program entry and the world benchmarks create exactly one.
//
// Threads: main thread only.
#pragma once

#include "CommandLineOptions.h"
#include "HexTerrainType.h"
#include "TitleGameFlows.h"
#include "graphics/window/WindowHandler.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class EventSubscription;
class HexAbilityClientManager;
class HexClientManager;
class ServerVersionProbe;
class HexTerrainNetworkLoader;
class DebugDraw;
class HexCommandParser;
class DebugInterface;
class HexEvent;
class HexInterfaceHandler;
class HexUserMovementHandler;
class HexVisualEffectManager;
class HexWebServer;
class HexWorld;
class InputHandler;
class NetworkHandler;
class RemoteActionHandler;
class RunTimesReadout;
class SaveFolderLock;
class UdpSocket;

// The title screen's flows start worlds through this manager as their owner.
class HexWorldManager : private TitleGameFlows::Owner {
public:
    // A world is autosaved after every tick whose number is a multiple of this
    // (one hour of game time at 10 ms a tick).
    static constexpr uint32_t AUTOSAVE_PERIOD_TICKS = 360000;
    // World creation tries this many seeds, counting up, before it gives up.
    static constexpr uint32_t MAX_WORLD_ATTEMPTS = 1000;
    // The window as it opens.
    static constexpr unsigned WINDOW_WIDTH = 1200;
    static constexpr unsigned WINDOW_HEIGHT = 675;
    static constexpr const char* WINDOW_TITLE = "Quillmarsh";
    // The window icons, relative to the executable's folder.
    static constexpr const char* RELATIVE_ICON_FOLDER = "../data/icons";
    // With a window, ticking for one frame stops once this much time has
    // passed, so that frames keep coming while the simulation catches up.
    static constexpr std::chrono::nanoseconds FRAME_BUDGET{16666667};

    HexWorldManager();
    virtual ~HexWorldManager();
    HexWorldManager(const HexWorldManager&) = delete;
    HexWorldManager& operator=(const HexWorldManager&) = delete;

    // Keeps the command line (libraries and files are found from argv[0]),
    // resets and opens the event bus, subscribes, and loads every definition
    // library in its fixed order, printing "Initializing <Class>" for each.
    void initialize(int argc, char** argv);
    // Drops the current subscriptions and subscribes anew.
    void subscribeToEvents();

    // Opens the 1200 x 675 window with its icons and builds the input
    // handler on it. Throws an "Error. " runtime error when no window can be
    // opened (no display): the start-up must stop.
    void enableGraphics();
    // Replaces the window's input handler and its renderer.
    void createInterface();
    // Builds what a world shown in the window needs: the movement keys and
    // the pointer's selections, drags and clicks, and the effects; hands the
    // world to the renderer and the loaded sheets to the world's sprite
    // overlap measurements.
    void initializeWorldGraphics();
    // Shows the title screen (a windowed start without a world).
    void showTitleMenu();
    // One step of a world start asked for on the title screen (the main loop
    // calls it after every frame or wait).
    void updatePendingWorldStart();
    // The first line shown when a client's server has gone.
    static constexpr const char* CONNECTION_LOST_MESSAGE = "Lost the connection to the server.";
    // A client whose connection to its server has ended (the server's
    // disconnect, or the time-out) says so with the server's reason, if any:
    // with a window it saves its player's files, leaves the world and shows
    // the title screen with the message; without one it ends the main loop.
    // Nothing while the connection lives. The main loops call it after every
    // frame or wait.
    void returnToTitleIfDisconnected();
    // The player of the next world chooses a character in the character
    // creation window instead of having the set-up answered at once.
    void setPlayerCreatesCharacter(bool value) { playerCreatesCharacter = value; }
    // Every ".png" file of the folder (exactly that extension, in directory
    // order) as a window icon; an unreadable image gives an empty icon. A
    // missing folder prints a diagnostic line and gives no icons.
    static std::vector<WindowHandler::Icon> loadWindowIcons(const std::string& folder);
    // One frame: the renderer draws the world and the interface, then the
    // window's buffers are swapped. Nothing without a window.
    void draw();
    // The user asked to close the window; false without one.
    bool hasCloseRequest() const;

    // Builds a world. A failed terrain or region generation is retried with
    // the next seed, up to MAX_WORLD_ATTEMPTS seeds in all; the failed world is
    // dropped and the id counter restored first. After the last failure it
    // throws "Error. World generation failed for N seeds from S.". A server
    // first takes its game and debug ports (takeServerPorts) and its world's
    // lock, and throws its one-line error when it cannot (another program
    // holds a port, another server the world). Ends with "World
    // initialization complete.".
    void initializeWorld(uint32_t seed, uint32_t size, HexTerrainType terrainType, bool isServer, bool withPlayer,
                         const std::string& worldName, const std::string& address, uint32_t port, uint32_t debugPort,
                         const std::string& playerName);
    // The player of this process takes a creature. A server without a
    // controlled creature logs its own player in as connection 0: a blueprint
    // world asks for a new creature of the player's type (else "human") under
    // the player's name, any other world for the profile's set-up (the stored
    // creature, or the character set-up). Nothing on a client yet: its
    // handshake comes with the network.
    void initializeCreatureControl(const std::string& playerName);
    // A server's two ports, taken before its world is built: the game's UDP
    // socket (bound to every local address, or to the loopback address only
    // when loopbackOnly is set) and the debug web server listening on the
    // debug port. A port it cannot take throws one line that names it:
    // "Error. The game port 6083 is already in use." (or "debug port", or
    // "cannot be taken: <reason>."); nothing of a world exists by then.
    void takeServerPorts(uint32_t port, uint32_t debugPort);
    // Replaces the debug web server by one listening on the port, without a
    // world until the world stands (serveWorldPages).
    void initializeWebServer(uint32_t port);
    // A server serves on the socket its ports were taken with (or opens the
    // port now when none was taken); a client makes its ability copy and
    // joins the server at the address and port. Socket errors are raised to
    // the caller.
    void initializeNetworking(const std::string& address, uint32_t port);
    // Binds a server's endpoint to the loopback address only, for a server
    // that serves no one but the local player (a server child).
    void setLoopbackOnly(bool loopback) { loopbackOnly = loopback; }

    // One simulation step: the clock, the event drain, the wait for the worker
    // pools; a step longer than a tick prints a warning with its durations.
    void tick();
    // The label of a slow tick's duration log: "Warning(<tick>) ", then the
    // clock error in whole ticks (truncated) as "<n> ticks ahead. " or
    // "<n> ticks behind. ", nothing when under one tick.
    static std::string slowTickLabel(uint32_t tickNumber, double timeErrorSeconds);
    // Sleeps until the next tick is due; returns at once when one is due.
    void waitForNextTick();
    // One step of the headless main loop's inner part: tick, then the save
    // rule (a server saves after a tick that is a multiple of the autosave
    // period, once per tick number, or when force_save is set, which it clears).
    void tickAndSave();
    // The main loop without a window, while hex_running is set: the due ticks
    // (all of them back to back while speed_fast is set), then a sleep until
    // the next one is due. A stop signal (stop_signal) clears hex_running
    // between two ticks, as "stop" would; so does the server's refusal of
    // this client's version.
    void runMainLoopWithoutWindow();
    // Client: why the server refused this client's version; empty while it has not.
    std::string getServerRefusal() const;
    // Client without a window whose connection ended before it ever
    // controlled a creature (no server answered, or the server ended the
    // connection first, as when its profile already plays): one "Error. "
    // line naming the server and the reason. Empty otherwise.
    const std::string& getJoinFailure() const { return joinFailure; }
    // The main loop with a window, while hex_running is set and the window
    // is not asked to close: the due ticks (cut short after FRAME_BUDGET),
    // then a frame, then a sleep until the next tick is due. Closing the
    // window ends the loop as "stop" does; so does a stop signal.
    void runMainLoopWithWindow();
    // Whether a server saves after the given tick.
    static bool isSaveDue(uint32_t tick, bool forceSave);

    void processPauseGameRequestEvent(HexEvent* event);
    void processPauseGameEvent(HexEvent* event);

    // A process that controls a creature first writes its player-local files
    // (either role); a server then writes its world through a save-file
    // handler, between a pause and a resume announcement. A blueprint world is never written as a
    // saved game: its blueprint file is written instead (saveBlueprint).
    // False when a file could not be written (already reported); true when
    // everything was saved or there was nothing to save.
    bool saveWorld();
    // Writes the blueprint file of the world's name between a pause and a
    // resume announcement; a failure is reported, answered false, and the
    // session goes on.
    bool saveBlueprint();
    // Logs out the remote players and dispatches the queued events.
    void disconnectAllRemotePlayers();
    // The creatures of the stored players' groups (each player's creature and
    // its slaves) leave the world at once, with what they carry and its
    // abilities, instead of 1000 ticks later: a last save then holds them only
    // in their player folders. Only once no worker thread looks them up.
    // Players still registered (their store failed) stay.
    void eraseStoredPlayers(const std::set<uint64_t>& groups);
    // The remote players' creatures and all their slaves.
    std::set<uint64_t> remotePlayerGroups() const;
    // A client tells its server that it leaves, and dispatches at once.
    void sendDisconnectRequest();
    // Closes the event bus, stops a server's worker pools, waits 100 ms.
    void terminate();
    // After the main loop: disconnect, terminate, save. False when the
    // final save failed, so that the process can end with status 1.
    bool shutdown();

    // One pass of a pending join's version check with the server at the
    // address: false while the server has not decided; true once it has,
    // with failure empty when the join may go ahead and otherwise the text
    // that the world-start failure screen shows. The probe of the check is
    // made on the first pass and dropped with the result.
    bool checkServerVersion(const std::string& address, uint32_t port, std::string& failure) override;

    // Prints the speed read-out of the ticks, frames and network from now on (--print_times).
    void enableTimesReadout();
    // How the window draws the world's sprites (--draw_path), now and in every renderer made later.
    void setDrawPath(SpriteDrawPath path);
    HexWorld* getWorld() const { return world.get(); }
    HexCommandParser* getCommandParser() const { return commandParser.get(); }
    // A client's copy of the server's ability use ticks; none on a server.
    HexAbilityClientManager* getAbilityClientManager() const { return abilityClientManager.get(); }
    NetworkHandler* getNetworkHandler() const { return networkHandler.get(); }
    RemoteActionHandler* getRemoteActionHandler() const { return remoteActionHandler.get(); }
    bool isServer() const { return server; }
    bool hasGraphics() const { return graphics; }
    WindowHandler* getWindow() const { return window.get(); }
    InputHandler* getInputHandler() const { return inputHandler.get(); }
    DebugDraw* getRenderer() const { return renderer.get(); }
    HexUserMovementHandler* getUserMovementHandler() const { return movementHandler.get(); }
    HexInterfaceHandler* getInterfaceHandler() const { return interfaceHandler.get(); }
    HexVisualEffectManager* getVisualEffectManager() const { return visualEffectManager.get(); }
    DebugInterface* getInterface() const;
    TitleGameFlows* getTitleGameFlows() const { return titleFlows.get(); }
    size_t getSubscriptionCount() const { return subscriptions.size(); }

private:
    // The title screen's new, load and join games: a client world whose
    // player chooses a character in the character creation window, since
    // nothing answers the server's set-up request for them.
    void startClientWorld(uint32_t seed, uint32_t size, const std::string& worldName, const std::string& address,
                          uint32_t port, uint32_t debugPort, const std::string& playerName) override;

    // The world's controlled creature; 0 without a world or creature.
    uint64_t controlledCreatureId() const;
    // Drops what only a client holds, all of it bound to the current world.
    void releaseClientSide();
    // Drops the world and everything bound to it and starts a clean event
    // bus with a new interface, as before the first world.
    void leaveWorld();
    // Answers the set-up request of a new player of this process at once
    // with a creature of the player's kind (or a human): no character
    // creation screen is shown.
    void answerNewPlayerSetup(const std::string& profileUid);
    // Hands the built world to the debug web server and says where its pages are.
    void serveWorldPages();

    // A server's hold on its world's save folder, from before the world is
    // built until this manager goes (after the final save): no second server
    // runs on the world meanwhile.
    std::unique_ptr<SaveFolderLock> worldLock;
    std::unique_ptr<HexWorld> world;                             // none before the first world creation
    std::string worldName;                                       // given to the last world creation
    std::string playerName;                                      // given to the last world creation
    std::unique_ptr<WindowHandler> window;                       // none without graphics
    std::unique_ptr<InputHandler> inputHandler;                  // on the window
    std::unique_ptr<DebugDraw> renderer;                         // draws the world and the interface in the window
    std::unique_ptr<HexVisualEffectManager> visualEffectManager; // for the world shown in the window
    std::unique_ptr<HexUserMovementHandler> movementHandler;     // for the world shown in the window
    std::unique_ptr<HexInterfaceHandler> interfaceHandler;       // for the world shown in the window
    // New, load and join game from the title screen, with the server child.
    std::unique_ptr<TitleGameFlows> titleFlows;
    std::unique_ptr<HexAbilityClientManager> abilityClientManager; // clients only
    std::unique_ptr<HexTerrainNetworkLoader> terrainNetworkLoader; // clients only
    std::unique_ptr<ServerVersionProbe> versionProbe;              // a pending join's version check
    std::unique_ptr<HexClientManager> clientManager;               // clients only: the join handshake
    std::unique_ptr<EventSubscription> newPlayerSetupSubscription; // answers a new player's set-up
    // The gate for events from peers and the UDP endpoint; built for every
    // world attempt, after the world they refer to, so they go before it.
    std::unique_ptr<RemoteActionHandler> remoteActionHandler;
    std::unique_ptr<NetworkHandler> networkHandler;
    // A server's game port, taken before its world is built, until its
    // network handler serves on it.
    std::shared_ptr<UdpSocket> serverSocket;
    std::unique_ptr<HexWebServer> webServer; // servers only; listening before the world is built
    std::unique_ptr<HexCommandParser> commandParser;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    int argc = 0;
    char** argv = nullptr;
    bool server = false;                            // this process owns the authoritative world
    bool graphics = false;                          // a window is open
    bool loopbackOnly = false;                      // a server's endpoint takes only local peers
    bool playerCreatesCharacter = false;            // the character creation window answers the set-up
    HexTerrainType terrainType = GENERATED_TERRAIN; // given to the last world creation
    uint32_t lastAutosaveTick = 0;                  // a paused clock must not save the same tick again
    std::string serverAddress;                      // client: the server's host and port, as given
    bool joinedWorld = false;                       // client: it has controlled a creature in this world
    std::string joinFailure;                        // see getJoinFailure
    std::unique_ptr<RunTimesReadout> timesReadout;  // with --print_times only
    SpriteDrawPath drawPath = SpriteDrawPath::BATCHED; // handed to each renderer made
};
