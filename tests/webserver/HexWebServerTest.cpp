/*
 * Runs HexWebServer over real loopback HTTP and checks status, headers and body. A view is built
 * only while the main thread ticks, so requests for one go through getWhileTicking, whereas plain
 * httpGet and rawRequest suit answers that need no tick. The fixture gives the server its page
 * folder through the program path; the port tests build their own servers. The EventHandler is one
 * shared instance, so the tests that start a server reset it before and after.
 */
#include "webserver/HexWebServer.h"

#include "TemporaryFolder.h"
#include "WebServerTestSupport.h"
#include "HexWorld.h"
#include "events/EventHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using web_test::getWhileTicking;
using web_test::httpGet;
using web_test::HttpAnswer;

namespace {

using web_test::count;

// A server on a free port of a small flat world, its page folder a temporary
// debug_server beside a temporary bin folder, and a secret file outside it.
class HexWebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        testing::internal::CaptureStdout();
        world.initializeWithoutEvents(FLAT_TERRAIN);
        // Ends the capture that swallowed the world's output; gtest allows one stdout capture at a
        // time, and get() opens its own.
        testing::internal::GetCapturedStdout();

        root.write("secret.html", "SECRET");
        root.write("debug_server/page.html", "<p>page</p>");
        root.write("debug_server/sub/a.js", "var a = 1;");
        // Seen from the program's folder, the pages are at ../debug_server/. On POSIX such a path
        // resolves only if bin exists, while the program file itself need not.
        std::filesystem::create_directories(root.path() / "bin");
        std::filesystem::create_symlink(root.path() / "secret.html", root.path() / "debug_server" / "escape.html");
        std::filesystem::create_symlink("page.html", root.path() / "debug_server" / "alias.html");
        program = (root.path() / "bin" / "quillmarsh").string();
        char* argv[] = {program.data()};
        // Port 0 lets the system choose a free port, so getPort() must be read after initialize().
        server = std::make_unique<HexWebServer>(&world, 0);
        server->initialize(1, argv);
        ASSERT_TRUE(server->isServing());
        port = server->getPort();
        ASSERT_NE(port, 0u);
    }
    void TearDown() override {
        // The server goes first, while the world it points to and the event handler are still
        // intact.
        server.reset();
        EventHandler::getInstance()->reset();
    }

    // A GET answered while the test ticks, with the trace lines it printed.
    HttpAnswer get(const std::string& path, std::string* output = nullptr) {
        // The capture covers the whole process, which is how it picks up the server's trace lines,
        // and also why two calls to get() must not overlap.
        testing::internal::CaptureStdout();
        HttpAnswer answer = getWhileTicking(port, path);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (output) *output = printed;
        return answer;
    }

    TemporaryFolder root;
    std::string program;
    HexWorld world{8, true, "web_world", 0, nullptr};
    std::unique_ptr<HexWebServer> server;
    uint32_t port = 0;
};

} // namespace

TEST_F(HexWebServerTest, ServesIndexPageFilesAndLeavesOtherPathsToTheHttpServer) {
    const HttpAnswer root = get("/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.contentType, "text/html");
    EXPECT_EQ(get("/index.html").body, root.body);
    const std::vector<std::string> links = {
        "cities.html", "debug_path.html", "minimap.html", "show_info.html?type=creatures_global_paths",
        "show_info.html?type=global_waypoints", "show_info.html?type=creature_task_log&creature_id=0000",
        "show_info.html?type=creature_brain&creature_id=0000",
        "show_info.html?type=creature_path_log&creature_id=0000", "show_info.html?type=all_tasks",
        "show_info.html?type=events_profile_per_tick", "show_info.html?type=events_profile_per_event",
        "show_info.html?type=events_profile_per_callback"};
    size_t at = root.body.find("<div>Quillmarsh</div>");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& link : links) {
        // Each search starts at the last hit, so the links must stand in this order; after a miss,
        // at is npos and every later link fails too.
        at = root.body.find("<a href=\"" + link + "\">", at);
        EXPECT_NE(at, std::string::npos) << link;
    }
    EXPECT_EQ(count(root.body, "<br>"), 12u);

    const HttpAnswer page = get("/page.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>page</p>");
    EXPECT_EQ(get("/sub/a.js").body, "var a = 1;");
    EXPECT_EQ(get("/alias.html").body, "<p>page</p>"); // a link that stays inside the folder
    EXPECT_EQ(get("/missing.html").status, 404);

    std::string output;
    EXPECT_EQ(get("/favicon.ico", &output).status, 404);
    EXPECT_EQ(count(output, "HexWebServer:genericHandler:"), 2u) << output;
}

TEST_F(HexWebServerTest, FileRequestsNeverLeaveThePageFolder) {
    // The escapes decode to the same characters as the plain forms: %2e is a dot, %2f a slash, %5c
    // a backslash. The path /escape.html has nothing odd in its name; it is the link in the folder
    // whose target lies outside.
    for (const std::string& path : std::vector<std::string>{"/../secret.html", "/%2e%2e/secret.html", "/..%2fsecret.html",
                                   "/sub/../../secret.html", "/sub/%2E%2E/%2E%2E/secret.html",
                                   "//secret.html", "/escape.html", "/" + root.path().string() + "/secret.html",
                                   "/..%5csecret.html"}) {
        const HttpAnswer answer = get(path);
        // Which refusal comes is left open, so the raw answer, headers included, is searched for
        // the secret's text as well.
        EXPECT_NE(answer.status, 200) << path;
        EXPECT_EQ(answer.raw.find("SECRET"), std::string::npos) << path;
    }
}

TEST_F(HexWebServerTest, JsonRequestsAnswerPlainTextAndNameAMissingOrUnknownView) {
    std::string output;
    const HttpAnswer bare = get("/getInfo", &output);
    EXPECT_EQ(bare.status, 400);
    EXPECT_EQ(bare.contentType, "text/plain");
    EXPECT_EQ(bare.body, "Error: no view named: the request needs type=<view>.\n");

    const HttpAnswer unknown = get("/getInfo?type=no_such_view", &output);
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body, "Error: unknown view 'no_such_view'.\n");
    EXPECT_NE(output.find("HexWebServer:getInfoJson:"), std::string::npos);
    EXPECT_NE(output.find("info_type: no_such_view \n"), std::string::npos) << output;
    // A line break in the name cannot split the answer's one line.
    EXPECT_EQ(get("/getInfo?type=a%0Ab").body, "Error: unknown view 'a?b'.\n");

    const HttpAnswer profile = get("/getInfo?type=events_profile_per_event");
    EXPECT_EQ(profile.status, 200);
    EXPECT_EQ(profile.body.rfind("{\n", 0), 0u);
    EXPECT_NE(profile.body.find("\"totals_data\":["), std::string::npos);
    // Only getInfo itself is the JSON request: a longer name is an unknown page.
    for (const char* path : {"/getInfoXYZ?type=events_profile_per_event", "/getInfo/?type=events_profile_per_event",
                             "/getInfo.json?type=events_profile_per_event"}) {
        const HttpAnswer longer = get(path);
        EXPECT_EQ(longer.status, 404) << path;
        EXPECT_EQ(longer.body.find("totals_data"), std::string::npos) << path;
    }
}

TEST_F(HexWebServerTest, BadParametersGiveA400WithOneLineNamingTheParameter) {
    // The first query has no creature_id at all, the second an empty one; both count as bad.
    // 4294967296 is 2^32, one more than 32 bits can hold.
    for (const std::string query : {"type=creature_info", "type=creature_info&creature_id=",
                                    "type=creature_info&creature_id=abc", "type=creature_info&creature_id=4294967296",
                                    "type=creature_info&creature_id=-1", "type=creature_info&creature_id=12abc",
                                    "type=creature_brain&creature_id=99999999999999999999999",
                                    "type=creature_training&creature_id=0x10", "type=tick_event_profile&tick=1.5",
                                    "type=creature_task_log&creature_id=%00"}) {
        std::string output;
        const HttpAnswer answer = get("/getInfo?" + query, &output);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_EQ(answer.contentType, "text/plain") << query;
        const std::string parameter = query.substr(query.find('&') == std::string::npos ? query.size() : query.find('&') + 1);
        // Finds which parameter the answer must name. In type=tick_event_profile&tick=1.5 the text
        // after the ampersand is tick=1.5, so the name is tick; a query without an ampersand lacks
        // its creature_id, so that name is expected.
        const std::string name = query.find('&') == std::string::npos ? "creature_id" : parameter.substr(0, parameter.find('='));
        EXPECT_EQ(answer.body.rfind("Error: bad " + name + " '", 0), 0u) << query << ": " << answer.body;
        // One line break in all, and the last character is one: the message is a single finished
        // line.
        EXPECT_EQ(count(answer.body, "\n"), 1u) << query << ": " << answer.body;
        EXPECT_EQ(answer.body.back(), '\n') << query;
        EXPECT_NE(output.find("Error parsing html request."), std::string::npos) << query;
    }
    EXPECT_EQ(get("/getInfo?type=creature_info&creature_id=abc").body,
              "Error: bad creature_id 'abc': Error: not a number: abc\n");
    EXPECT_EQ(get("/getInfo?type=debug_path&creature_id=1&start_pos=1,2").body,
              "Error: bad start_pos '1,2': Error: invalid coord: 1,2.\n");
    // The wording after the value differs by parameter: radius has its own text, while count shows
    // the same number error as creature_id.
    EXPECT_EQ(get("/getInfo?type=minimap&radius=many").body, "Error: bad radius 'many': not a number in range\n");
    EXPECT_EQ(get("/getInfo?type=global_waypoints&count=-1").body,
              "Error: bad count '-1': Error: not a number: -1\n");
    std::string output;
    // Both %20 and + decode to a space, so the value is the largest 32-bit number after two
    // blanks, which is accepted.
    EXPECT_NE(get("/getInfo?type=creature_info&creature_id=%20+4294967295", &output).body.find("\"01_info\""),
              std::string::npos);
    EXPECT_EQ(output.find("Error parsing"), std::string::npos);
}

TEST(HexWebServerParseTest, UnsignedNumbersOfAQuery) {
    EXPECT_EQ(HexWebServer::parseUnsigned32("0"), 0u);
    EXPECT_EQ(HexWebServer::parseUnsigned32("  0001001"), 1001u);
    EXPECT_EQ(HexWebServer::parseUnsigned32("4294967295"), 4294967295u);
    // Range and form are both checked: 18446744073709551617 is 2^64 + 1 and would wrap to 1 in
    // 64-bit arithmetic. A sign is refused although blanks and zeros in front are accepted, and a
    // trailing blank is refused too.
    for (const char* bad : {"", " ", "4294967296", "-1", "+1", "1 ", "1e3", "18446744073709551617"}) {
        EXPECT_THROW(HexWebServer::parseUnsigned32(bad), std::runtime_error) << bad;
    }
}

TEST(HexWebServerQueryTest, ParametersAreDecodedAndAbsentOnesEmpty) {
    EXPECT_EQ(getQueryParam("type", "type=creature_info&creature_id=12"), "creature_info");
    EXPECT_EQ(getQueryParam("creature_id", "type=creature_info&creature_id=12"), "12");
    EXPECT_EQ(getQueryParam("tick", "type=x"), "");
    EXPECT_EQ(getQueryParam("type", ""), "");
    EXPECT_EQ(getQueryParam("a", "a=%41+b"), "A b");
    // A value that does not fit gives the empty string, not its first part, so it reads like an
    // absent parameter.
    EXPECT_EQ(getQueryParam("a", "a=" + std::string(1200, 'x')), ""); // longer than the buffer
}

// A server takes its debug port before its world is built: the pages answer
// from the start, a view is answered 503 at once until the world is handed
// over (no tick would come to park for it), and then as usual.
TEST(HexWebServerPortTest, BeforeItsWorldStandsAViewIsAnswered503AtOnceAndThenServed) {
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    HexWorld world{8, true, "early_world", 0, nullptr};
    testing::internal::CaptureStdout();
    world.initializeWithoutEvents(FLAT_TERRAIN);
    HexWebServer server(nullptr, 0);
    std::string program = "bin/quillmarsh";
    char* argv[] = {program.data()};
    server.initialize(1, argv);
    ASSERT_TRUE(server.isServing());
    // Plain httpGet: nobody ticks here, so a page or an early view that waited for the main thread
    // would not be answered.
    const HttpAnswer index = httpGet(server.getPort(), "/");
    const HttpAnswer early = httpGet(server.getPort(), "/getInfo?type=cities_ids");
    server.setWorld(&world);
    const HttpAnswer served = getWhileTicking(server.getPort(), "/getInfo?type=world_tick");
    // The capture runs from the building of the world to here; the checks follow it so that their
    // messages reach the real output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(early.status, 503);
    EXPECT_EQ(early.body, "Error: the world is still being built.\n");
    EXPECT_EQ(server.getPendingRequests(), 0);
    EXPECT_EQ(served.status, 200);
    EXPECT_NE(served.body.find("tick"), std::string::npos) << served.body;
    EventHandler::getInstance()->reset();
}

// The web server itself serves nothing on a taken port and says why; the
// world manager then stops the start with one line naming the port.
TEST(HexWebServerPortTest, ATakenPortServesNothingAndSaysWhy) {
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    HexWebServer first(nullptr, 0);
    std::string program = "bin/quillmarsh";
    char* argv[] = {program.data()};
    testing::internal::CaptureStdout();
    first.initialize(1, argv);
    HexWebServer second(nullptr, first.getPort());
    second.initialize(1, argv);
    web_test::runOneTick(); // the tick handler of a server that never started returns at once
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first.isServing());
    EXPECT_FALSE(first.getStartError());
    EXPECT_FALSE(second.isServing());
    EXPECT_EQ(second.getStartError(), std::errc::address_in_use) << second.getStartError().message();
    EXPECT_NE(output.find("HexWebServer:log_message:"), std::string::npos) << output;
    // The folder is worked out from the program path even when the port is taken: bin/quillmarsh
    // gives bin/, and ../debug_server/ is added without being simplified.
    EXPECT_EQ(second.getDocumentRoot(), std::filesystem::path("bin/../debug_server/"));
    EventHandler::getInstance()->reset();
}

namespace {

// The whole answer to a request of the method on the path, headers included.
std::string rawRequest(uint32_t port, const std::string& method, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // An answer that stalls ends recv with an error after 20 seconds instead of hanging the test.
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The two-byte body ab matches Content-Length, and Connection: close asks the server to
        // end the connection, on which the read loop depends: it runs until recv returns 0 or an
        // error.
        const std::string request = method + " " + path +
                                    " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) raw.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return raw;
}

} // namespace

// The pages only read: a method that would change something is refused
// before any view is built, and says which methods are allowed.
TEST_F(HexWebServerTest, MethodsOtherThanGetAndHeadAreRefusedWith405) {
    // rawRequest does not tick, so the /getInfo requests can get their 405 only if the refusal
    // comes without waiting for the main thread.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const char* path : {"/getInfo?type=creature_info&creature_id=1", "/", "/page.html"}) {
            const std::string raw = rawRequest(port, method, path);
            EXPECT_EQ(raw.rfind("HTTP/1.", 0), 0u) << method << " " << path << ":\n" << raw;
            // The version text, such as HTTP/1.1, fills positions 0 to 7, so the space before the
            // status code is at 8.
            EXPECT_EQ(raw.find(" 405 "), 8u) << method << " " << path << ":\n" << raw;
            EXPECT_NE(raw.find("Allow: GET, HEAD\r\n"), std::string::npos) << method << " " << path;
            // The blank line ends the headers, so this requires the message at the very start of
            // the body.
            EXPECT_NE(raw.find("\r\n\r\nError: method " + std::string(method) + " not allowed"), std::string::npos)
                << raw;
        }
    }
    EXPECT_EQ(server->getPendingRequests(), 0);
    // HEAD is allowed like GET, and a page file needs no view, so this too is answered without a
    // tick.
    const std::string head = rawRequest(port, "HEAD", "/page.html");
    EXPECT_EQ(head.find(" 200 "), 8u) << head;
}
