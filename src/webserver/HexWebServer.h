// The debug web server of a server world: an embedded HTTP server on the
// debug port that answers a browser with a built-in index page, the page and
// script files of the debug_server folder beside the executable, and JSON
// views of the running world. The world manager creates it at the end of world
// creation on a server and calls initialize with the command line.
//
// Threads: HTTP requests run on the HTTP server's own threads. The world is
// read only inside getInfoJson, and only while the main thread is parked in
// processTickEvent (the TICK_EVENT handler): a request counts itself pending,
// waits for the main thread to park, builds its view holding requestMutex and
// lets the main thread go on when no request is pending. The views are public
// so tests can call them on the main thread directly.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "webserver/JsonData.h"

class EventSubscription;
class HexCreature;
class HexEvent;
class HexWorld;
struct mg_connection;
struct mg_context;

class HexWebServer {
public:
    // The page files' folder, relative to the executable's folder.
    static constexpr const char* RELATIVE_PATH_TO_DEBUG_SERVER_FOLDER = "../debug_server/";
    // Only this machine may connect: the views show the whole world.
    static constexpr const char* LISTEN_ADDRESS = "127.0.0.1";

    // Subscribes the tick handler; serves nothing until initialize. Port 0
    // lets the system pick a free port (getPort tells which once serving).
    HexWebServer(HexWorld* world, uint32_t port);
    // Releases the requests still waiting for the main thread, then stops the
    // HTTP server (which waits for its request threads) and unsubscribes.
    virtual ~HexWebServer();
    HexWebServer(const HexWebServer&) = delete;
    HexWebServer& operator=(const HexWebServer&) = delete;

    // Finds the page folder from argv[0] and starts serving. When the HTTP
    // server cannot start (the port is taken), its message is printed and the
    // game runs on without a web server.
    void initialize(int argc, char** argv);

    // The listening port; the port the system picked when constructed with 0.
    uint32_t getPort() const { return port; }
    bool isServing() const { return context != nullptr; }
    const std::filesystem::path& getDocumentRoot() const { return documentRoot; }
    // JSON requests counted in and not finished (waiting or being built).
    int32_t getPendingRequests();

    // The request-thread side of the hand-over and the dispatch to the views:
    // the view's text, or an empty text for an unknown info type, a bad
    // parameter or a view that failed (trace line "Error parsing html request.").
    std::string getInfoJson(const std::string& infoType, const std::string& query);
    // The main-thread side of the hand-over, on every TICK_EVENT.
    void processTickEvent(HexEvent* event);

    // ---- Creature views.
    std::string getCreatureInfoJson(uint64_t creatureId);
    std::string getCreatureTrainingJson(uint64_t creatureId);
    std::string getCreatureBrainJson(uint64_t creatureId);
    std::string getCreatureTaskLogJson(uint64_t creatureId);

    // ---- Event profile views; each switches the event profiler on.
    std::string getEventsProfilePerTickJson();
    std::string getTickEventsProfileJson(uint32_t tick);
    std::string getEventsProfilePerEventJson();
    std::string getEventsProfilePerCallbackJson();

    // A query-string number: optional leading blanks, then decimal digits up
    // to the end, at most 4294967295. Anything else throws std::runtime_error.
    static uint32_t parseUnsigned32(const std::string& text);

private:
    static int genericHandler(mg_connection* connection, void* callbackData);
    static int defaultHandler(mg_connection* connection, void* callbackData);
    static int fileHandler(mg_connection* connection, void* callbackData);
    static int getInfo(mg_connection* connection, void* callbackData);

    // Stops the HTTP server; waits for its threads.
    void stopHttpServer();
    // The view of an info type with the query's parameters.
    std::string dispatch(const std::string& infoType, const std::string& query);
    // The file a request path names, when it lies inside the page folder
    // (symbolic links resolved); empty otherwise.
    std::filesystem::path resolvePageFile(const std::string& relativePath) const;

    HexWorld* world; // not owned
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // the TICK_EVENT handler
    std::mutex requestMutex; // guards the three fields below; held by a request while its view runs
    std::condition_variable mainParkedCondition; // notified by the parked main thread
    std::condition_variable requestDoneCondition; // notified by a request when it has finished
    int32_t pendingRequests = 0; // JSON requests counted in and not yet finished
    bool mainParked = false;     // the main thread is inside processTickEvent
    bool stopping = false;       // the server is being destroyed: waiting requests give up
    uint32_t port;
    mg_context* context = nullptr; // null until initialize, and when the HTTP server could not start
    std::filesystem::path documentRoot; // the page folder; empty until initialize
};

// The value of a query parameter (URL-decoded); empty when absent, too long
// (over 999 bytes) or when there is no query string.
std::string getQueryParam(const std::string& name, const std::string& query);
