// The title screen's three ways into a world, for a process that opened on
// the title screen and has no world yet. New game and load game start a
// headless server child (ServerChildProcess) of this very program, show its
// loading progress on the title screen and, once its world is complete, make
// this process's world a client of it over the loopback address. Join game
// probes a remote server's version and, when it matches, makes the world a
// client of that server. A request waits as the pending world start, which
// the main loop advances once per iteration (updatePendingWorldStart), so the
// title screen keeps drawing meanwhile.
//
// A world name reaches the child's command line and the saves folder only
// when it is one plain folder name (the saved games' own rule). A child that
// ends, or prints nothing for the silence limit, before its world is complete
// is reported on the title screen with its last lines and stopped; the flows
// never wait for it without a limit. Destroying the flows stops the child:
// a ready one is sent "stop" and saves its world on the way out.
//
// The title screen is reached through three functions (the renderer's
// loading-progress, failure and hide operations), so that the flows need no
// window to be tested. The world itself is reached through Owner, which the
// world manager that owns the flows implements: the flows call their owner
// and never the other way round through its header.
//
// Main thread only (the child's output reader is ServerChildProcess's).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EventSubscription;
class HexEvent;
class ServerChildProcess;

class TitleGameFlows {
public:
    // What the flows show on the title screen.
    struct TitleScreen {
        std::function<void(double fraction, const std::string& text)> setLoadingProgress;
        std::function<void(const std::string& message)> showWorldStartFailed;
        std::function<void()> hideTitleMenu;
    };

    // What the flows ask of the one who owns them (the world manager).
    class Owner {
    public:
        // One pass of a join's version check with the server at the address:
        // false while the server has not decided; true once it has, with
        // failure empty when the join may go ahead and otherwise the text the
        // failure screen shows.
        virtual bool checkServerVersion(const std::string& address, uint32_t port, std::string& failure) = 0;
        // Makes this process's world a client of the server at the address,
        // whose player chooses a character in the character creation window;
        // throws when the world cannot be built.
        virtual void startClientWorld(uint32_t seed, uint32_t size, const std::string& worldName,
                                      const std::string& address, uint32_t port, uint32_t debugPort,
                                      const std::string& playerName) = 0;

    protected:
        ~Owner() = default;
    };

    // The server child's debug web port: 0, a free one the system picks, so
    // that another program holding a fixed port cannot stop the child (it
    // prints where its pages are). A client serves no debug pages: its port
    // is none (0).
    static constexpr uint32_t CHILD_DEBUG_PORT = 0;
    static constexpr uint32_t CLIENT_DEBUG_PORT = 0;
    // The program the child runs: this process's own executable.
    static constexpr const char* OWN_PROGRAM = "/proc/self/exe";
    // The file in the working folder that receives a copy of the child's output.
    static constexpr const char* SERVER_OUTPUT_FILE = "server_out";
    static constexpr const char* SERVER_FAILED_MESSAGE =
        "Failed to start the world server. See server_out for details.";
    // A child that prints nothing for this long before its world is complete
    // is taken for hung: world creation reports progress far more often.
    static constexpr std::chrono::milliseconds DEFAULT_SILENCE_LIMIT{120000};
    // How long a ready child is given to save and exit after "stop".
    static constexpr std::chrono::milliseconds STOP_SAVE_LIMIT{120000};

    TitleGameFlows(Owner* owner, int argc, char** argv);
    virtual ~TitleGameFlows();
    TitleGameFlows(const TitleGameFlows&) = delete;
    TitleGameFlows& operator=(const TitleGameFlows&) = delete;

    // (Re)subscribes to the three requests; the world manager calls it again
    // after every reset of the event bus.
    void subscribe();
    void setTitleScreen(TitleScreen screen) { titleScreen = std::move(screen); }
    // The program the child runs; tests that host the client point it at the
    // game's executable, since theirs is the test program.
    void setServerProgram(std::string program) { serverProgram = std::move(program); }
    void setSilenceLimit(std::chrono::milliseconds limit) { silenceLimit = limit; }

    // NEW_GAME_REQUEST_EVENT and LOAD_GAME_REQUEST_EVENT: start the child and
    // wait for it; JOIN_GAME_REQUEST_EVENT: wait for the version check. A
    // world name that is not one plain folder name shows the failure screen
    // and starts nothing.
    void processNewGameRequestEvent(HexEvent* event);
    void processLoadGameRequestEvent(HexEvent* event);
    void processJoinGameRequestEvent(HexEvent* event);

    // The child's arguments after argv[0], in order; the world name is one
    // argument "--world_name=<name>", so no name is ever taken for an option.
    static std::vector<std::string> serverArguments(uint32_t seed, uint32_t size, const std::string& worldName,
                                                    uint32_t port, uint32_t debugPort);
    // Stops any child first, then starts one; throws when it cannot start.
    void startServerSubprocess(uint32_t seed, uint32_t size, const std::string& worldName, uint32_t port,
                               uint32_t debugPort);
    void stopServerSubprocess();
    // One step of a pending start (from the main loop): the child's progress
    // or failure, the join's version check, and at last the world.
    void updatePendingWorldStart();

    bool hasPendingStart() const { return pending.active; }
    ServerChildProcess* getServerChild() const { return child.get(); }

private:
    struct PendingWorldStart {
        bool active = false;
        bool waitForLocalServer = false;
        bool checkVersion = false;
        uint32_t seed = 0;
        uint32_t size = 0;
        std::string worldName;
        std::string address;
        uint32_t port = 0;
        uint32_t debugPort = 0;
        std::string playerName;
    };

    // Drops the pending start and shows the failure screen with the message.
    void fail(const std::string& message);
    // The failure message and the child's last lines below it.
    std::string childFailureMessage(const std::string& first) const;
    // Whether the world name may name a folder; otherwise fails with the reason.
    bool acceptWorldName(const std::string& worldName);
    void startLocalServerWorld(HexEvent* event, uint32_t seed, uint32_t size);

    Owner* owner; // not owned: the world manager that owns these flows
    int argc;
    char** argv;
    TitleScreen titleScreen;
    std::string serverProgram = OWN_PROGRAM;
    std::chrono::milliseconds silenceLimit = DEFAULT_SILENCE_LIMIT;
    PendingWorldStart pending;
    std::unique_ptr<ServerChildProcess> child;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
