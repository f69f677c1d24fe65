// The hand-over between the HTTP server's request threads and the main
// thread, also run under ThreadSanitizer.
#include "webserver/HexWebServer.h"

#include "WebServerTestSupport.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using web_test::httpGet;
using web_test::HttpAnswer;

// CivetWeb's worker threads write each answer's Date header through gmtime,
// whose shared buffer the library itself races on; the library is not built
// for ThreadSanitizer, so its own calls are left out of the reports. Code of
// this project that races is still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcivetweb.so\n";
}

namespace {

class HexWebServerThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(500);
        testing::internal::CaptureStdout();
        world.initializeWithoutEvents(FLAT_TERRAIN);
        testing::internal::GetCapturedStdout();
        auto creature = std::make_unique<HexCreature>(7001);
        creature->setProperty(HexCreature::LEVEL, 3, HexCreature::EFFECTIVE_PROPERTIES);
        world.addCreature(std::move(creature));
        EventHandler::getInstance()->processEvents();
        std::string program = "bin/quillmarsh";
        char* argv[] = {program.data()};
        server = std::make_unique<HexWebServer>(&world, 0);
        server->initialize(1, argv);
    }
    void TearDown() override {
        server.reset();
        EventHandler::getInstance()->reset();
    }

    std::future<HttpAnswer> request(const std::string& path) {
        const uint32_t port = server->getPort();
        return std::async(std::launch::async, [port, path] { return httpGet(port, path); });
    }

    // Waits (without ticking) until that many JSON requests are pending.
    bool waitForPending(int32_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server->getPendingRequests() != count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    }

    HexWorld world{8, true, "threads_world", 0, nullptr};
    std::unique_ptr<HexWebServer> server;
};

} // namespace

TEST_F(HexWebServerThreadsTest, ConcurrentRequestsAreAllAnsweredWhileTheMainThreadTicks) {
    ASSERT_TRUE(server->isServing());
    const std::vector<std::string> paths = {"/getInfo?type=creature_info&creature_id=7001",
                                            "/getInfo?type=events_profile_per_callback",
                                            "/getInfo?type=creature_training&creature_id=7001",
                                            "/getInfo?type=creature_info&creature_id=x", "/index.html"};
    std::vector<std::future<std::vector<HttpAnswer>>> clients;
    const uint32_t port = server->getPort();
    for (int client = 0; client < 8; ++client) {
        clients.push_back(std::async(std::launch::async, [port, paths] {
            std::vector<HttpAnswer> answers;
            for (int round = 0; round < 3; ++round) {
                for (const std::string& path : paths) answers.push_back(httpGet(port, path));
            }
            return answers;
        }));
    }
    for (auto& client : clients) {
        const std::vector<HttpAnswer> answers = web_test::tickUntilReady(client);
        ASSERT_EQ(answers.size(), 15u);
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].status, i % 5 == 3 ? 400 : 200);
            switch (i % 5) {
            case 0: EXPECT_NE(answers[i].body.find("\"02_value\":\"7001\""), std::string::npos); break;
            case 1: EXPECT_NE(answers[i].body.find("\"totals_data\""), std::string::npos); break;
            case 2: // level 4 begins at 30 * (4 + 16)
                EXPECT_NE(answers[i].body.find("\"02_value\":\"600\""), std::string::npos);
                break;
            case 3: EXPECT_EQ(answers[i].body, "Error: bad creature_id 'x': Error: not a number: x\n"); break;
            case 4: EXPECT_NE(answers[i].body.find("Quillmarsh"), std::string::npos); break;
            }
        }
    }
    EXPECT_EQ(server->getPendingRequests(), 0);
}

TEST_F(HexWebServerThreadsTest, RequestsPendingWhenTheMainThreadParksAreServedInOneTick) {
    // Within the bounds of one stay (a slow build must not close it early).
    server->setStayLimits(HexWebServer::DEFAULT_REQUESTS_PER_STAY, std::chrono::seconds(20));
    std::future<HttpAnswer> first = request("/getInfo?type=creature_info&creature_id=7001");
    std::future<HttpAnswer> second = request("/getInfo?type=events_profile_per_tick");
    ASSERT_TRUE(waitForPending(2));
    const uint32_t tick = TickHandler::getInstance()->getTick();
    web_test::runOneTick();
    // The tick handler returned, so both views are built; no further tick is needed.
    EXPECT_EQ(server->getPendingRequests(), 0);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(first.get().body.find("\"01_info\""), std::string::npos);
    EXPECT_NE(second.get().body.find("\"tick_data\""), std::string::npos);
    EXPECT_EQ(TickHandler::getInstance()->getTick(), tick + 1);
}

// A crowd of waiting requests must not hold one tick: each stay serves a few
// (at least one) and the rest keep waiting for the next ticks, in which they
// are all served.
TEST_F(HexWebServerThreadsTest, EachTickServesABoundedShareOfTheWaitingRequests) {
    const struct {
        int32_t requestsPerStay;
        std::chrono::microseconds budget;
        int32_t servedPerTick;
    } cases[] = {
        {2, std::chrono::seconds(20), 2}, // bounded by the count
        {1000, std::chrono::microseconds(0), 1}, // bounded by the time: only the first request
    };
    for (const auto& c : cases) {
        server->setStayLimits(c.requestsPerStay, c.budget);
        std::vector<std::future<HttpAnswer>> answers;
        for (int i = 0; i < 5; ++i) {
            answers.push_back(request("/getInfo?type=minimap&radius=150"));
        }
        ASSERT_TRUE(waitForPending(5));
        int32_t pending = 5;
        int ticks = 0;
        while (pending > 0) {
            web_test::runOneTick();
            ++ticks;
            const int32_t left = server->getPendingRequests();
            EXPECT_EQ(left, std::max(pending - c.servedPerTick, 0)) << "tick " << ticks;
            pending = left;
            ASSERT_LT(ticks, 10);
        }
        for (auto& answer : answers) {
            ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
            const HttpAnswer got = answer.get();
            EXPECT_EQ(got.status, 200);
            EXPECT_NE(got.body.find('{'), std::string::npos);
        }
    }
}

TEST_F(HexWebServerThreadsTest, StoppingReleasesARequestThatWaitsForATick) {
    std::future<HttpAnswer> waiting = request("/getInfo?type=creature_info&creature_id=7001");
    ASSERT_TRUE(waitForPending(1));
    // No tick comes any more: the server must still stop. The request gives
    // up without a view; its answer may be cut off by the stop.
    server.reset();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const HttpAnswer answer = waiting.get();
    EXPECT_TRUE(answer.status == 503 || answer.status == 0) << answer.raw;
    EXPECT_EQ(answer.body.find("\"01_info\""), std::string::npos) << answer.raw;
}

// Idle connections (opened, nothing sent) must not starve a real request:
// it is answered while every idle socket is still open, so it did not wait
// for any of them to time out.
TEST_F(HexWebServerThreadsTest, IdleConnectionsLeaveRoomForARealRequest) {
    const uint32_t port = server->getPort();
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        idle.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    const HttpAnswer answer = httpGet(port, "/");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(answer.status, 200);
    // None of the idle sockets has been dropped yet: the answer came first.
    int dropped = 0;
    for (int fd : idle) {
        char byte = 0;
        if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) ++dropped;
    }
    EXPECT_EQ(dropped, 0) << "answered only after "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    // And the idle ones are dropped in time, freeing their threads.
    for (int fd : idle) {
        timeval timeout{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char byte = 0;
        EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
        ::close(fd);
    }
}

