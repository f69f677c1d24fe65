#include "webserver/HexWebServer.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "saving/SaveSerializer.h"
#include "tasks/HexCityTaskDirector.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr const char* INDEX_PAGE =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<style></style>\n"
    "<body>\n"
    "<div>Quillmarsh</div>\n"
    "<a href=\"cities.html\">Cities</a><br>\n"
    "<a href=\"debug_path.html\">Debug Path</a><br>\n"
    "<a href=\"minimap.html\">Waypoint Map</a><br>\n"
    "<a href=\"show_info.html?type=creatures_global_paths\">Creatures Global Paths</a><br>\n"
    "<a href=\"show_info.html?type=global_waypoints\">Global Waypoints</a><br>\n"
    "<a href=\"show_info.html?type=creature_task_log&creature_id=0000\">Creature Task Log</a><br>\n"
    "<a href=\"show_info.html?type=creature_brain&creature_id=0000\">Creature Brain</a><br>\n"
    "<a href=\"show_info.html?type=creature_path_log&creature_id=0000\">Creature Path Log</a><br>\n"
    "<a href=\"show_info.html?type=all_tasks\">All tasks</a><br>\n"
    "<a href=\"show_info.html?type=events_profile_per_tick\">Events Profile Per Tick</a><br>\n"
    "<a href=\"show_info.html?type=events_profile_per_event\">Events Profile Per Event</a><br>\n"
    "<a href=\"show_info.html?type=events_profile_per_callback\">Events Profile Per Callback</a><br>\n"
    "</body>\n"
    "</html>\n";

constexpr size_t QUERY_VALUE_BUFFER = 1000;

int log_message(const mg_connection* /*connection*/, const char* message) {
    DiagnosticLine("HexWebServer", "log_message", __LINE__) << message;
    // Handled: the HTTP server writes no error log of its own.
    return 1;
}

HexWebServer* serverOf(mg_connection* connection) {
    return static_cast<HexWebServer*>(mg_get_user_data(mg_get_context(connection)));
}

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A parameter of the request that cannot be read: answered 400 with its text.
class BadRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text as one printable line: a value from the query may hold any byte.
std::string oneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return line;
}

// The parameter read by parse; any error it raises becomes a BadRequest
// naming the parameter, its value and the reason.
template <typename Parse>
auto readParam(const std::string& query, const char* name, Parse parse) {
    const std::string value = getQueryParam(name, query);
    try {
        return parse(value);
    } catch (const std::exception& error) {
        std::string reason = error.what();
        if (reason == "stoi") reason = "not a number in range";
        throw BadRequest("Error: bad " + std::string(name) + " '" + oneLine(value) + "': " + oneLine(reason));
    }
}

uint64_t parseId(const std::string& query, const char* name) {
    return readParam(query, name, [](const std::string& value) { return HexWebServer::parseUnsigned32(value); });
}

// A position in the saved-game form "q,r,z"; a malformed one throws.
HexCoord parsePosition(const std::string& query, const char* name) {
    return readParam(query, name, [](const std::string& value) { return SaveSerializer::stringToCoord(value); });
}

// An optional page parameter: absent gives the default.
uint32_t parseOptionalCount(const std::string& query, const char* name, uint32_t absent) {
    return readParam(query, name, [absent](const std::string& value) {
        return value.empty() ? absent : HexWebServer::parseUnsigned32(value);
    });
}

// Why nothing could listen on the port of the loopback address: what the
// system answers a listening socket of our own there (given back at once).
// The HTTP server keeps its reason to its log line, so the system is asked.
std::error_code listeningError(uint32_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return std::error_code(errno, std::system_category());
    }
    // As the HTTP server binds: a port whose last connections still linger
    // in TIME_WAIT is free to listen on.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, HexWebServer::LISTEN_ADDRESS, &address.sin_addr);
    std::error_code error;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        error = std::error_code(errno, std::system_category());
    }
    ::close(fd);
    return error ? error : std::make_error_code(std::errc::io_error);
}

void sendText(mg_connection* connection, int status, const std::string& text) {
    mg_response_header_start(connection, status);
    mg_response_header_add(connection, "Content-Type", "text/plain", -1);
    mg_response_header_add(connection, "Content-Length", std::to_string(text.size()).c_str(), -1);
    mg_response_header_send(connection);
    mg_write(connection, text.data(), text.size());
}

} // namespace

std::string getQueryParam(const std::string& name, const std::string& query) {
    char buffer[QUERY_VALUE_BUFFER];
    buffer[0] = '\0';
    if (mg_get_var(query.c_str(), query.size(), name.c_str(), buffer, sizeof buffer) < 0) {
        return {};
    }
    return buffer;
}

HexWebServer::HexWebServer(HexWorld* world, uint32_t port) : world(nullptr), port(port) {
    // A server world's city task director holds the cities' pools; a city it
    // gave none (or a world without a director) has none. Views run only with
    // a world, holding requestMutex.
    cityTaskPoolLookup = [this](uint64_t cityId) -> const HexCityTaskManager* {
        const HexCityTaskDirector* director = this->world != nullptr ? this->world->getCityTaskDirector() : nullptr;
        if (director == nullptr) {
            return nullptr;
        }
        const auto& pools = director->getAllCityTaskManagers();
        const auto pool = pools.find(cityId);
        return pool != pools.end() ? pool->second.get() : nullptr;
    };
    if (world != nullptr) {
        setWorld(world);
    }
}

void HexWebServer::setWorld(HexWorld* served) {
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        world = served;
    }
    subscriptions.clear();
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel()));
}

HexWebServer::~HexWebServer() {
    {
        // No tick will come any more: a request still waiting for one gives up
        // with an empty answer, so stopping the HTTP server cannot hang on it.
        std::lock_guard<std::mutex> lock(requestMutex);
        stopping = true;
    }
    mainParkedCondition.notify_all();
    if (context) {
        stopHttpServer();
    }
    subscriptions.clear();
}

void HexWebServer::stopHttpServer() {
    // The HTTP server's listening thread notices the stop only when its poll
    // ends, which without a connection takes up to two seconds; short
    // connections from here end the wait at once.
    std::atomic<bool> stopped{false};
    std::thread waker([this, &stopped] {
        while (!stopped) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd >= 0) {
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<uint16_t>(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    mg_stop(context);
    context = nullptr;
    stopped = true;
    waker.join();
}

void HexWebServer::initialize(int argc, char** argv) {
    const std::filesystem::path program = argc > 0 && argv && argv[0] ? argv[0] : "";
    documentRoot = program.parent_path() / RELATIVE_PATH_TO_DEBUG_SERVER_FOLDER;

    const std::string listeningPorts = std::string(LISTEN_ADDRESS) + ":" + std::to_string(port);
    // Each open connection holds a worker thread until its request comes or
    // times out. With the library's 50 threads and 10 s, a few hundred idle
    // sockets starved every real request for half a minute: more workers than
    // a burst of idle sockets, and short waits, keep the pages answering.
    const char* options[] = {"listening_ports",
                             listeningPorts.c_str(),
                             "request_timeout_ms",
                             "3000",
                             "keep_alive_timeout_ms",
                             "500",
                             "num_threads",
                             "384",
                             "error_log_file",
                             "civetweb.log",
                             "enable_auth_domain_check",
                             "no",
                             nullptr};
    mg_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.log_message = &log_message;
    context = mg_start(&callbacks, this, options);
    if (!context) {
        startError = listeningError(port);
        return;
    }
    startError.clear();
    mg_set_request_handler(context, "", &HexWebServer::genericHandler, nullptr);
    mg_server_port ports[1];
    if (mg_get_server_ports(context, 1, ports) == 1) {
        port = static_cast<uint32_t>(ports[0].port);
    }
}

int HexWebServer::genericHandler(mg_connection* connection, void* callbackData) {
    DiagnosticLine("HexWebServer", "genericHandler", __LINE__);
    const mg_request_info* request = mg_get_request_info(connection);
    // The pages are read-only: nothing may be posted, put or deleted.
    const std::string method = request && request->request_method ? request->request_method : "";
    if (method != "GET" && method != "HEAD") {
        return methodNotAllowed(connection, method);
    }
    const std::string uri = request && request->local_uri ? request->local_uri : "";
    const std::string name = uri.empty() ? uri : uri.substr(1);
    if (name.empty() || name == "index.html") {
        return defaultHandler(connection, callbackData);
    }
    if (name.size() > 4 && endsWith(name, ".html")) {
        return fileHandler(connection, callbackData);
    }
    if (name.size() > 2 && endsWith(name, ".js")) {
        return fileHandler(connection, callbackData);
    }
    // Only the name itself: a longer one (getInfoXYZ) is an unknown page,
    // not the same view under another address.
    if (name == "getInfo") {
        return getInfo(connection, callbackData);
    }
    DiagnosticLine("HexWebServer", "genericHandler", __LINE__);
    return 0;
}

int HexWebServer::defaultHandler(mg_connection* connection, void* /*callbackData*/) {
    const size_t length = std::strlen(INDEX_PAGE);
    mg_send_http_ok(connection, "text/html", static_cast<long long>(length));
    mg_write(connection, INDEX_PAGE, length);
    return 1;
}

int HexWebServer::fileHandler(mg_connection* connection, void* /*callbackData*/) {
    const HexWebServer* server = serverOf(connection);
    const mg_request_info* request = mg_get_request_info(connection);
    const std::string uri = request && request->local_uri ? request->local_uri : "";
    const std::filesystem::path file = uri.empty() ? std::filesystem::path() : server->resolvePageFile(uri.substr(1));
    if (file.empty()) {
        // Outside the page folder (or nothing there): the same answer as a
        // missing file, so the answer tells nothing about the rest of the disk.
        mg_send_http_error(connection, 404, "%s", "Not Found");
        return 1;
    }
    mg_send_file(connection, file.string().c_str());
    return 1;
}

std::filesystem::path HexWebServer::resolvePageFile(const std::string& relativePath) const {
    namespace fs = std::filesystem;
    const fs::path requested(relativePath);
    if (relativePath.empty() || requested.is_absolute() || relativePath.find('\0') != std::string::npos) {
        return {};
    }
    for (const fs::path& part : requested) {
        if (part == "..") {
            return {};
        }
    }
    std::error_code error;
    const fs::path root = fs::canonical(documentRoot, error);
    if (error) {
        return {};
    }
    // Resolves symbolic links: a link inside the folder that points out of it
    // is refused like a path that names the outside directly.
    const fs::path file = fs::canonical(root / requested, error);
    if (error || !fs::is_regular_file(file, error)) {
        return {};
    }
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) {
        return {};
    }
    (void)fileAt;
    return file;
}

int HexWebServer::getInfo(mg_connection* connection, void* /*callbackData*/) {
    DiagnosticLine("HexWebServer", "getInfo", __LINE__);
    const mg_request_info* request = mg_get_request_info(connection);
    const std::string query = request && request->query_string ? request->query_string : "";
    const std::string type = getQueryParam("type", query);
    InfoAnswer answer = serverOf(connection)->getInfoAnswer(type, query);
    if (answer.status == 200) {
        mg_send_http_ok(connection, "text/plain", static_cast<long long>(answer.text.size()));
        mg_write(connection, answer.text.data(), answer.text.size());
    } else {
        sendText(connection, answer.status, answer.text + "\n");
    }
    if (answer.text.size() >= LARGE_ANSWER_BYTES) {
        // The view's records and text were allocated in this request thread's
        // heap, which keeps freed memory for its next use: with hundreds of
        // request threads, a few large views held gigabytes. Given back now.
        answer.text = std::string();
        malloc_trim(0);
    }
    DiagnosticLine("HexWebServer", "getInfo", __LINE__);
    return 1;
}

int HexWebServer::methodNotAllowed(mg_connection* connection, const std::string& method) {
    const std::string text = "Error: method " + oneLine(method) + " not allowed; the pages answer GET and HEAD.\n";
    mg_response_header_start(connection, 405);
    mg_response_header_add(connection, "Allow", "GET, HEAD", -1);
    mg_response_header_add(connection, "Content-Type", "text/plain", -1);
    mg_response_header_add(connection, "Content-Length", std::to_string(text.size()).c_str(), -1);
    mg_response_header_send(connection);
    mg_write(connection, text.data(), text.size());
    return 1;
}

uint32_t HexWebServer::parseUnsigned32(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    if (at == text.size()) {
        throw std::runtime_error("Error: not a number: " + text);
    }
    uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') {
            throw std::runtime_error("Error: not a number: " + text);
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) {
            throw std::runtime_error("Error: number out of range: " + text);
        }
    }
    return static_cast<uint32_t>(value);
}

int32_t HexWebServer::parseMinimapRadius(const std::string& text) {
    if (text.empty()) {
        return MINIMAP_DEFAULT_RADIUS;
    }
    // std::stoi throws for text without digits and for values past 32 bits.
    return std::clamp(std::stoi(text), MINIMAP_MIN_RADIUS, MINIMAP_MAX_RADIUS);
}

std::string HexWebServer::getInfoJson(const std::string& infoType, const std::string& query) {
    InfoAnswer answer = getInfoAnswer(infoType, query);
    return answer.status == 200 ? std::move(answer.text) : std::string();
}

HexWebServer::InfoAnswer HexWebServer::getInfoAnswer(const std::string& infoType, const std::string& query) {
    std::unique_lock<std::mutex> lock(requestMutex);
    if (world == nullptr && !stopping) {
        // No tick parks the main thread for a view before the world stands.
        return {503, "Error: the world is still being built."};
    }
    ++pendingRequests;
    mainParkedCondition.wait(lock, [this] { return (mainParked && stayOpen) || stopping; });
    InfoAnswer answer{503, "Error: the server is stopping."};
    if (!stopping) {
        DiagnosticLine("HexWebServer", "getInfoJson", __LINE__).value("info_type", infoType);
        try {
            answer = {200, dispatch(infoType, query)};
        } catch (const BadRequest& error) {
            // A bad parameter or a view that failed: the reason, and the
            // hand-over completes as usual.
            DiagnosticLine("HexWebServer", "getInfoJson", __LINE__) << "Error parsing html request.";
            answer = {400, error.what()};
        } catch (const std::exception& error) {
            DiagnosticLine("HexWebServer", "getInfoJson", __LINE__) << "Error parsing html request.";
            answer = {500, "Error: the view " + oneLine(infoType) + " failed: " + oneLine(error.what())};
        } catch (...) {
            DiagnosticLine("HexWebServer", "getInfoJson", __LINE__) << "Error parsing html request.";
            answer = {500, "Error: the view " + oneLine(infoType) + " failed."};
        }
    }
    --pendingRequests;
    ++servedThisStay;
    if (servedThisStay >= requestsPerStay || std::chrono::steady_clock::now() - stayStart >= stayBudget) {
        stayOpen = false;
    }
    requestDoneCondition.notify_all();
    return answer;
}

std::string HexWebServer::dispatch(const std::string& infoType, const std::string& query) {
    if (infoType == "cities_ids") {
        return getCitiesIdsJson();
    }
    if (infoType == "world_tick") {
        return getWorldTickJson();
    }
    if (infoType == "city_stocks") {
        return getCityStocksJson(parseId(query, "city_id"));
    }
    if (infoType == "city_tasks") {
        return getCityTasksJson(parseId(query, "city_id"));
    }
    if (infoType == "population") {
        return getPopulationJson(parseId(query, "city_id"));
    }
    if (infoType == "city_pos") {
        return getCityPosJson(parseId(query, "city_id"));
    }
    if (infoType == "task_log") {
        return getCityTaskLogJson(parseId(query, "city_id"));
    }
    if (infoType == "item_claims") {
        return getCityItemClaimsJson(parseId(query, "city_id"));
    }
    if (infoType == "creature_task_log") {
        return getCreatureTaskLogJson(parseId(query, "creature_id"));
    }
    if (infoType == "creature_info") {
        return getCreatureInfoJson(parseId(query, "creature_id"));
    }
    if (infoType == "rooms") {
        return getRoomsInfoJson(parseId(query, "city_id"));
    }
    if (infoType == "room") {
        const uint64_t cityId = parseId(query, "city_id");
        return getRoomInfoJson(cityId, parseId(query, "room_id"));
    }
    if (infoType == "farm_plots") {
        return getFarmPlotsInfoJson(parseId(query, "city_id"));
    }
    if (infoType == "events_profile_per_tick") {
        return getEventsProfilePerTickJson();
    }
    if (infoType == "tick_event_profile") {
        return getTickEventsProfileJson(static_cast<uint32_t>(parseId(query, "tick")));
    }
    if (infoType == "events_profile_per_event") {
        return getEventsProfilePerEventJson();
    }
    if (infoType == "events_profile_per_callback") {
        return getEventsProfilePerCallbackJson();
    }
    if (infoType == "creature_training") {
        return getCreatureTrainingJson(parseId(query, "creature_id"));
    }
    if (infoType == "creature_brain") {
        return getCreatureBrainJson(parseId(query, "creature_id"));
    }
    if (infoType == "creatures_global_paths") {
        return getCreaturesGlobalPathsJson();
    }
    if (infoType == "creature_path_log") {
        return getCreaturePathLogJson(parseId(query, "creature_id"));
    }
    if (infoType == "creature_mover_path_log") {
        const uint64_t creatureId = parseId(query, "creature_id");
        return getSingleMoverCreaturePathLogJson(creatureId, parseId(query, "mover_id"));
    }
    if (infoType == "debug_path") {
        const uint64_t creatureId = parseId(query, "creature_id");
        const HexCoord start = parsePosition(query, "start_pos");
        return getDebugPathJson(creatureId, start, parsePosition(query, "target_pos"));
    }
    if (infoType == "minimap") {
        const bool noCenter = getQueryParam("center_pos", query).empty();
        const HexCoord centerPos = noCenter ? HexCoord(0, 0, 0) : parsePosition(query, "center_pos");
        const int32_t radius =
            readParam(query, "radius", [](const std::string& value) { return parseMinimapRadius(value); });
        return getMinimapJson(centerPos, radius, noCenter);
    }
    if (infoType == "global_waypoints") {
        const uint32_t first = parseOptionalCount(query, "first", 0);
        return getGlobalWaypointsJson(first, parseOptionalCount(query, "count", GLOBAL_WAYPOINTS_PAGE_LIMIT));
    }
    if (infoType == "all_tasks") {
        return getAllTasksJson();
    }
    if (infoType.empty()) {
        throw BadRequest("Error: no view named: the request needs type=<view>.");
    }
    throw BadRequest("Error: unknown view '" + oneLine(infoType) + "'.");
}

int32_t HexWebServer::getPendingRequests() {
    std::lock_guard<std::mutex> lock(requestMutex);
    return pendingRequests;
}

void HexWebServer::processTickEvent(HexEvent* /*event*/) {
    std::unique_lock<std::mutex> lock(requestMutex);
    if (pendingRequests == 0) {
        return;
    }
    mainParked = true;
    stayOpen = true;
    servedThisStay = 0;
    stayStart = std::chrono::steady_clock::now();
    // A request closes the stay when it finishes past the bounds; the ones
    // still waiting then keep their place for the next tick.
    while (pendingRequests != 0 && stayOpen) {
        mainParkedCondition.notify_all();
        requestDoneCondition.wait(lock);
    }
    mainParked = false;
    stayOpen = false;
}

void HexWebServer::setStayLimits(int32_t requests, std::chrono::microseconds budget) {
    std::lock_guard<std::mutex> lock(requestMutex);
    requestsPerStay = std::max(requests, 1);
    stayBudget = budget;
}
