// The debug web server of a server world: an embedded HTTP server on the
// debug port that answers a browser with a built-in index page, the page and
// script files of the debug_server folder beside the executable, and JSON
// views of the running world. The world manager creates it on a server and
// calls initialize with the command line before it builds the world, so that
// a debug port another program holds stops the start before minutes of
// world generation; it hands the world over (setWorld) once it stands, and
// until then a view is answered 503 at once.
//
// Threads: HTTP requests run on the HTTP server's own threads. The world is
// read only inside getInfoJson, and only while the main thread is parked in
// processTickEvent (the TICK_EVENT handler): a request counts itself pending,
// waits for the main thread to park, builds its view holding requestMutex and
// lets the main thread go on when no request is pending. One stay of the main
// thread serves at most a few requests or a few milliseconds (the first
// request is always served, however long its view takes); requests left
// waiting are served in the next ticks, so a crowd of pages never stalls the
// game's ticks. The views are public so tests can call them on the main
// thread directly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "pathfinding/HexSuperPathFinder.h"
#include "webserver/JsonData.h"

class EventSubscription;
class HexCityTaskManager;
class HexCreature;
class HexEvent;
class HexWorld;
struct TaskInfo;
struct mg_connection;
struct mg_context;

class HexWebServer {
public:
    // The page files' folder, relative to the executable's folder.
    static constexpr const char* RELATIVE_PATH_TO_DEBUG_SERVER_FOLDER = "../debug_server/";
    // Only this machine may connect: the views show the whole world.
    static constexpr const char* LISTEN_ADDRESS = "127.0.0.1";
    // The minimap's radius: the default, and the limits any request is held
    // to (150 columns make at most 67,951 columns per answer).
    static constexpr int32_t MINIMAP_DEFAULT_RADIUS = 60;
    static constexpr int32_t MINIMAP_MIN_RADIUS = 1;
    static constexpr int32_t MINIMAP_MAX_RADIUS = 150;
    // The most waypoints one page of the global waypoint view holds (the
    // default page too): a large world's whole graph made one answer of over
    // a hundred megabytes.
    static constexpr uint32_t GLOBAL_WAYPOINTS_PAGE_LIMIT = 1000;
    // An answer at least this long leaves the memory it took to the system
    // once sent: the request threads' heaps would keep it otherwise.
    static constexpr size_t LARGE_ANSWER_BYTES = 1 << 20;
    // One stay of the main thread in its tick handler takes no new request
    // once it has served this many, or once this much time has passed since
    // it parked: sixteen pages polling a large minimap held the ticks for
    // seconds at a time when a stay served every request waiting.
    static constexpr int32_t DEFAULT_REQUESTS_PER_STAY = 4;
    static constexpr std::chrono::microseconds DEFAULT_STAY_BUDGET{4000};

    // The answer to a JSON request: 200 with the view's text; 400 with a
    // one-line reason for a request that names no view or gives a bad
    // parameter; 500 with a one-line reason for a view that failed; 503 when
    // the server stops before the view could be built.
    struct InfoAnswer {
        int status = 200;
        std::string text;
    };

    // Subscribes the tick handler when given a world (see setWorld); serves
    // nothing until initialize. Port 0 lets the system pick a free port
    // (getPort tells which once serving).
    HexWebServer(HexWorld* world, uint32_t port);
    // Releases the requests still waiting for the main thread, then stops the
    // HTTP server (which waits for its request threads) and unsubscribes.
    virtual ~HexWebServer();
    HexWebServer(const HexWebServer&) = delete;
    HexWebServer& operator=(const HexWebServer&) = delete;

    // Finds the page folder from argv[0] and starts serving. When the HTTP
    // server cannot start (the port is taken), its message is printed, it
    // serves nothing, and getStartError says why.
    void initialize(int argc, char** argv);
    // The world the views read, from now on (main thread, between ticks);
    // subscribes the tick handler that lets the views run.
    void setWorld(HexWorld* world);

    // The listening port; the port the system picked when constructed with 0.
    uint32_t getPort() const { return port; }
    bool isServing() const { return context != nullptr; }
    // Why initialize could not listen on the port: the system's error for a
    // listening socket on the same address and port (std::errc::address_in_use
    // when another program holds it; io_error when the system sees nothing
    // wrong with it). Empty while serving and before initialize.
    std::error_code getStartError() const { return startError; }
    const std::filesystem::path& getDocumentRoot() const { return documentRoot; }
    // JSON requests counted in and not finished (waiting or being built).
    int32_t getPendingRequests();

    // The request-thread side of the hand-over and the dispatch to the views
    // (a failure also prints the trace line "Error parsing html request.").
    InfoAnswer getInfoAnswer(const std::string& infoType, const std::string& query);
    // The text of getInfoAnswer when it is a view; empty for any failure.
    std::string getInfoJson(const std::string& infoType, const std::string& query);
    // The main-thread side of the hand-over, on every TICK_EVENT.
    void processTickEvent(HexEvent* event);
    // The bounds of one stay (at least one request is served per stay).
    void setStayLimits(int32_t requestsPerStay, std::chrono::microseconds budget);

    // The pool of open tasks of a city; null when the city has none.
    using CityTaskPoolLookup = std::function<const HexCityTaskManager*(uint64_t cityId)>;
    // Replaces where the "city_tasks" view finds a city's pool (by default:
    // the world's city task director).
    void setCityTaskPoolLookup(CityTaskPoolLookup lookup) { cityTaskPoolLookup = std::move(lookup); }

    // ---- City views. An unknown city id reads the city manager's empty
    // placeholder city. A city's centre is its smallest road tile, for a city
    // without roads its smallest floor or area cell.
    std::string getCitiesIdsJson();
    // The game tick: long runs that read the other views know how far they are.
    std::string getWorldTickJson();
    std::string getCityPosJson(uint64_t cityId);
    // Per item type: the stock, what the inhabitants carry (nested containers
    // included) and the stock tiles.
    std::string getCityStocksJson(uint64_t cityId);
    std::string getPopulationJson(uint64_t cityId);
    std::string getCityItemClaimsJson(uint64_t cityId);
    std::string getRoomsInfoJson(uint64_t cityId);
    std::string getRoomInfoJson(uint64_t cityId, uint64_t roomId);
    // One list per farm plot, named by the plot id.
    std::string getFarmPlotsInfoJson(uint64_t cityId);
    // Adds the stack sizes of the container's items to counts by item type,
    // and those of the containers inside it, however deep.
    void countContainerItems(uint64_t containerId, std::map<uint64_t, int32_t>& counts);

    // ---- Task views. The open tasks of a city's pool (a multi task followed
    // by its subtasks), the city's task log, and the ids of every task.
    std::string getCityTasksJson(uint64_t cityId);
    std::string getCityTaskLogJson(uint64_t cityId);
    std::string getAllTasksJson();
    // Appends the task's record to "tasks" and, for a multi task, those of
    // its subtasks after it with its id as parent and its cell.
    void convertTaskData(uint64_t taskId, uint64_t parentId, const HexCoord2d& cell, JsonData& data);

    // ---- Creature views.
    std::string getCreatureInfoJson(uint64_t creatureId);
    std::string getCreatureTrainingJson(uint64_t creatureId);
    std::string getCreatureBrainJson(uint64_t creatureId);
    std::string getCreatureTaskLogJson(uint64_t creatureId);

    // ---- Path views. The debug path runs its searches here, on the request
    // thread, one stage record each; the path logs switch the creature path
    // logger on, the global path timings the global path profiler.
    std::string getDebugPathJson(uint64_t creatureId, const HexCoord& start, const HexCoord& target);
    std::string getCreaturePathLogJson(uint64_t creatureId);
    std::string getSingleMoverCreaturePathLogJson(uint64_t creatureId, uint64_t moverId);
    std::string getCreaturesGlobalPathsJson();

    // ---- Map views. The minimap gives the surface seen from the centre's
    // height for every column within the radius (held to 1..150), and the
    // waypoints there; without a centre (noCenter) it centres on the mean of
    // all waypoints. The waypoint view lists the waypoints with their links
    // in coordinate order, count of them (at most GLOBAL_WAYPOINTS_PAGE_LIMIT)
    // from the first-th on, and a "page" record: first, count, limit, total.
    std::string getMinimapJson(const HexCoord& center, int32_t radius, bool noCenter);
    std::string getGlobalWaypointsJson(uint32_t first = 0, uint32_t count = GLOBAL_WAYPOINTS_PAGE_LIMIT);

    // ---- Event profile views; each switches the event profiler on.
    std::string getEventsProfilePerTickJson();
    std::string getTickEventsProfileJson(uint32_t tick);
    std::string getEventsProfilePerEventJson();
    std::string getEventsProfilePerCallbackJson();

    // A query-string number: optional leading blanks, then decimal digits up
    // to the end, at most 4294967295. Anything else throws std::runtime_error.
    static uint32_t parseUnsigned32(const std::string& text);
    // A query-string radius: an empty text gives the default; otherwise a
    // signed decimal (leading blanks, a sign, digits; what follows the digits
    // is ignored) that must fit 32 bits, then held to the limits. Text without
    // digits or out of range throws.
    static int32_t parseMinimapRadius(const std::string& text);

private:
    static int genericHandler(mg_connection* connection, void* callbackData);
    static int defaultHandler(mg_connection* connection, void* callbackData);
    static int fileHandler(mg_connection* connection, void* callbackData);
    static int getInfo(mg_connection* connection, void* callbackData);
    // Answers a method other than GET and HEAD: 405, naming the allowed ones.
    static int methodNotAllowed(mg_connection* connection, const std::string& method);

    // Stops the HTTP server; waits for its threads.
    void stopHttpServer();
    // The view of an info type with the query's parameters.
    std::string dispatch(const std::string& infoType, const std::string& query);
    // The file a request path names, when it lies inside the page folder
    // (symbolic links resolved); empty otherwise.
    std::filesystem::path resolvePageFile(const std::string& relativePath) const;

    HexWorld* world; // not owned; none until setWorld (guarded by requestMutex)
    CityTaskPoolLookup cityTaskPoolLookup = [](uint64_t) -> const HexCityTaskManager* { return nullptr; };
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // the TICK_EVENT handler
    std::mutex requestMutex; // guards the fields down to stayBudget; held by a request while its view runs
    std::condition_variable mainParkedCondition; // notified by the parked main thread
    std::condition_variable requestDoneCondition; // notified by a request when it has finished
    int32_t pendingRequests = 0; // JSON requests counted in and not yet finished
    bool mainParked = false;     // the main thread is inside processTickEvent
    bool stopping = false;       // the server is being destroyed: waiting requests give up
    bool stayOpen = false;       // the parked main thread still takes requests in this stay
    int32_t servedThisStay = 0;  // requests whose views were built in the current stay
    std::chrono::steady_clock::time_point stayStart; // when the main thread parked
    int32_t requestsPerStay = DEFAULT_REQUESTS_PER_STAY;
    std::chrono::microseconds stayBudget = DEFAULT_STAY_BUDGET;
    uint32_t port;
    mg_context* context = nullptr; // null until initialize, and when the HTTP server could not start
    std::error_code startError;    // why the HTTP server could not start
    std::filesystem::path documentRoot; // the page folder; empty until initialize
};

// Why a local search found nothing: whether it hit its limit (the
// configuration's search limit) or ran out of tiles, how far it got and where
// it came closest.
std::string describeDiagnostics(const HexSuperPathFinder::PathDiagnostics& diagnostics,
                                const HexSuperPathFinder::PathFindConfig& config);

// The view record of one task-log record; the city and creature task logs share it.
JsonRecord createJsonTaskInfo(const TaskInfo& info);

// The value of a query parameter (URL-decoded); empty when absent, too long
// (over 999 bytes) or when there is no query string.
std::string getQueryParam(const std::string& name, const std::string& query);
