// The debug web server of a running headless game: the index page, the page
// files, the JSON views, path escapes, and a stop that does not hang.
#include "GameProcess.h"
#include "TestPaths.h"
#include "WebServerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using web_test::httpGet;
using web_test::HttpAnswer;

// Each attempt starts a new process on a newly picked port, while the page directory and the
// secret are prepared once and reused. The checks run inside the loop, in the first attempt that
// gets past the port error.
TEST(DebugWebServerGameTest, ARunningServerAnswersPagesViewsAndRefusesEscapes) {
    namespace fs = std::filesystem;
    auto root = std::make_shared<GameRoot>();
    const fs::path pages = root->path() / "debug_server";
    fs::create_directories(pages);
    for (const char* name : {"show_info.html", "show_info.js", "debug_page.js", "creature_info.html"}) {
        fs::copy_file(fs::path(QUILLMARSH_SOURCE_DIR) / "debug_server" / name, pages / name);
    }
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a game starts.
        std::ofstream(root->path() / "secret.html") << "SECRET";
    }
    // The link's own name lies inside the page directory and only its target lies outside, so
    // looking at the request path alone would not catch it.
    fs::create_symlink(root->path() / "secret.html", pages / "escape.html");

    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint32_t port = web_test::freePort();
        GameProcess game({"--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", "web_game",
                          "--debug_port", std::to_string(port)},
                         root);
        const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(std::chrono::seconds(20));
        // The loop also ends on an early exit or at the deadline; only the message counts as
        // success, which the assertion after the loop decides.
        while (game.output().find("World initialization complete.") == std::string::npos && !game.hasEnded() &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Only an exit with the port error is retried. Every other early exit falls through to the
        // assertion, which prints both streams.
        if (game.hasEnded() && game.errors().find("Error. The debug port") != std::string::npos) {
            continue; // someone took the port in the meantime: try another
        }
        ASSERT_NE(game.output().find("World initialization complete."), std::string::npos)
            << game.output() << game.errors();
        const HttpAnswer index = httpGet(port, "/");
        EXPECT_EQ(index.status, 200);
        EXPECT_NE(index.body.find("show_info.html?type=events_profile_per_callback"), std::string::npos);
        // The bodies are compared whole, so the index page may hold nothing that changes between
        // two requests.
        EXPECT_EQ(httpGet(port, "/index.html").body, index.body);
        const HttpAnswer page = httpGet(port, "/show_info.html");
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("show_info.js"), std::string::npos);
        // The target of the creature links: the same script, the creature view by default.
        EXPECT_NE(httpGet(port, "/creature_info.html?creature_id=5").body.find("DEFAULT_INFO_TYPE = \"creature_info\""),
                  std::string::npos);

        const HttpAnswer creature = httpGet(port, "/getInfo?type=creature_info&creature_id=201");
        EXPECT_EQ(creature.status, 200);
        EXPECT_EQ(creature.contentType, "text/plain");
        EXPECT_NE(creature.body.find("\"01_property\":\"id\",\n\"02_value\":\"201\""), std::string::npos);
        const HttpAnswer perTick = httpGet(port, "/getInfo?type=events_profile_per_tick");
        EXPECT_EQ(web_test::count(perTick.body, "\"tick\":"), 10000u);
        // The profiler now records: the callbacks of the ticks since show up.
        const HttpAnswer perCallback = httpGet(port, "/getInfo?type=events_profile_per_callback");
        EXPECT_NE(perCallback.body.find("\"callback\":\"HexWebServer:"), std::string::npos) << perCallback.body;
        const HttpAnswer bad = httpGet(port, "/getInfo?type=creature_info&creature_id=abc");
        EXPECT_EQ(bad.status, 400);
        EXPECT_EQ(bad.body, "Error: bad creature_id 'abc': Error: not a number: abc\n");

        // The secret lies one directory above the pages. Besides the link, the parent directory is
        // named plainly, with encoded dots and with an encoded slash: "/%2e%2e/secret.html"
        // decodes to "/../secret.html". The raw answer is searched too, since an error status
        // alone would not show that the text stayed out.
        for (const char* escape : {"/escape.html", "/%2e%2e/secret.html", "/../secret.html", "/..%2fsecret.html"}) {
            const HttpAnswer answer = httpGet(port, escape);
            EXPECT_NE(answer.status, 200) << escape;
            EXPECT_EQ(answer.raw.find("SECRET"), std::string::npos) << escape;
        }

        game.send("stop\n");
        // The process has ended before its output is read for the last time, so lines printed
        // while stopping are included.
        EXPECT_EQ(game.wait(), 0) << game.output() << game.errors();
        const std::string output = game.output();
        EXPECT_NE(output.find("info_type: creature_info "), std::string::npos);
        EXPECT_NE(output.find("Error parsing html request."), std::string::npos);
        // Messages of the HTTP server go to standard output, never to its own log.
        EXPECT_FALSE(fs::exists(root->path() / "civetweb.log"));
        return;
    }
    // Reached only when all three attempts ended with the port error.
    FAIL() << "no free debug port in three attempts";
}
