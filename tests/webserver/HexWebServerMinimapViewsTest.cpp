// The map views of the debug web server: the surface seen from the centre's
// height on the flat world (floors, blocked floors, things the look passes
// through, the edge of the terrain, hostile centres), the radius a request
// may ask for, and the waypoints of a linked graph.
#include "webserver/HexWebServer.h"

#include "../pathfinding/WaypointTerrain.h"
#include "FlatWorldFixture.h"
#include "WebServerTestSupport.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Column {
    std::string q, r, h, t, s;
    bool operator==(const Column&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Column& c) {
    return out << "(" << c.q << "," << c.r << ") h " << c.h << " " << c.t << " " << c.s;
}

// The records of the "map" list, in order.
std::vector<Column> mapOf(const std::string& json) {
    std::vector<Column> columns;
    static const std::regex record(
        "\\{\n\"h\":\"([^\"]*)\",\n\"q\":\"([^\"]*)\",\n\"r\":\"([^\"]*)\",\n\"s\":\"([^\"]*)\",\n\"t\":\"([^\"]*)\"\n\\}");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), record); it != std::sregex_iterator(); ++it) {
        columns.push_back({(*it)[2].str(), (*it)[3].str(), (*it)[1].str(), (*it)[5].str(), (*it)[4].str()});
    }
    return columns;
}

// The one "view" record as text.
std::string viewOf(const std::string& json) {
    const size_t start = json.find("\"view\":[\n{\n");
    if (start == std::string::npos) return "<none>";
    return json.substr(start + 11, json.find("\n}", start) - start - 11);
}

std::string view(int q, int r, int h, int radius, int waypoints) {
    return "\"center_h\":\"" + std::to_string(h) + "\",\n\"center_q\":\"" + std::to_string(q) + "\",\n\"center_r\":\"" +
           std::to_string(r) + "\",\n\"num_waypoints\":\"" + std::to_string(waypoints) + "\",\n\"radius\":\"" +
           std::to_string(radius) + "\"";
}

class HexWebServerMinimapViewsTest : public flat_world::FlatWorldTest {
protected:
    // Built after the bus is reset, so that its tick handler holds.
    void SetUp() override {
        FlatWorldTest::SetUp();
        server = std::make_unique<HexWebServer>(&world, 0); // never started: views are called directly
    }
    void TearDown() override {
        server.reset();
        FlatWorldTest::TearDown();
    }

    // A request through the dispatcher, answered while this thread ticks.
    std::string request(const std::string& query) {
        std::future<std::string> answer = std::async(std::launch::async, [this, query] {
            return server->getInfoJson(getQueryParam("type", query), query);
        });
        testing::internal::CaptureStdout();
        std::string text = web_test::tickUntilReady(answer);
        testing::internal::GetCapturedStdout();
        return text;
    }

    std::unique_ptr<HexWebServer> server;
};

} // namespace

TEST_F(HexWebServerMinimapViewsTest, RadiusOneGivesTheCentreThenItsRing) {
    const std::string json = server->getMinimapJson(HexCoord(8, 8, 1), 1, false);
    EXPECT_EQ(viewOf(json), view(8, 8, 1, 1, 0));
    const std::vector<Column> columns = mapOf(json);
    const std::vector<HexCoord2d> ring = HexCoord2d::generateAreaCoords(1, HexCoord2d(8, 8));
    ASSERT_EQ(columns.size(), 7u);
    for (size_t i = 0; i < ring.size(); ++i) {
        EXPECT_EQ(columns[i], (Column{std::to_string(ring[i].q), std::to_string(ring[i].r), "1", "grass", "open"}));
    }
    EXPECT_EQ(columns[0].q + "," + columns[0].r, "8,8");
    EXPECT_NE(json.find("\"waypoints\":[\n]"), std::string::npos) << "an empty graph lists no waypoint";
}

TEST_F(HexWebServerMinimapViewsTest, TheSurfaceIsWhatTheLookFromTheCentreHeightStopsOn) {
    terrain->setTile(HexCoord(9, 8, 2), flat_world::tileId("stone"));  // a floor on the grass
    terrain->setTile(HexCoord(7, 8, 2), flat_world::tileId("tree"));   // drawn, not walkable
    terrain->setTile(HexCoord(8, 9, 2), flat_world::tileId("water"));  // drawn, passable
    drain();
    auto column = [](const std::vector<Column>& columns, int q, int r) {
        for (const Column& c : columns) {
            if (c.q == std::to_string(q) && c.r == std::to_string(r)) return c;
        }
        return Column{};
    };

    // From high up the look passes the air (and the water) down to the first solid tile.
    std::vector<Column> columns = mapOf(server->getMinimapJson(HexCoord(8, 8, 5), 1, false));
    EXPECT_EQ(column(columns, 8, 8), (Column{"8", "8", "1", "grass", "open"}));
    EXPECT_EQ(column(columns, 9, 8), (Column{"9", "8", "2", "stone", "open"}));
    EXPECT_EQ(column(columns, 7, 8), (Column{"7", "8", "2", "tree", "open"})) << "a surface that is not walkable";
    EXPECT_EQ(column(columns, 8, 9), (Column{"8", "9", "1", "grass", "open"})) << "water above the grass";

    // From the grass's height the stone is above the look: the grass under it is blocked.
    columns = mapOf(server->getMinimapJson(HexCoord(8, 8, 1), 1, false));
    EXPECT_EQ(column(columns, 9, 8), (Column{"9", "8", "1", "grass", "blocked"}));
    EXPECT_EQ(column(columns, 8, 9), (Column{"8", "9", "1", "grass", "open"}));

    // Below the ground: every column reports height 0, the dirt under the grass.
    columns = mapOf(server->getMinimapJson(HexCoord(8, 8, -3), 1, false));
    ASSERT_EQ(columns.size(), 7u);
    for (const Column& c : columns) EXPECT_EQ(c.h + " " + c.t + " " + c.s, "0 dirt blocked") << c;
}

TEST_F(HexWebServerMinimapViewsTest, ColumnsOffTheTerrainAndHostileCentresAreOutside) {
    // At the corner: three of the ring's columns are off the terrain.
    std::vector<Column> columns = mapOf(server->getMinimapJson(HexCoord(0, 0, 3), 1, false));
    ASSERT_EQ(columns.size(), 7u);
    int outside = 0;
    for (const Column& c : columns) {
        if (c.s == "outside") {
            ++outside;
            EXPECT_EQ(c.h, "0") << c;
            EXPECT_EQ(c.t, "invalid") << c;
        } else {
            EXPECT_EQ(c.t, "grass") << c;
        }
    }
    EXPECT_EQ(outside, 4); // (-1,0), (0,-1), (1,-1) and (-1,1)

    // The largest coordinates a request can name: nothing overflows, no
    // column is on the terrain, and the height search does not walk down
    // from two billion.
    const std::string json = server->getMinimapJson(HexCoord(2147483647, -2147483647 - 1, 2147483647), 2, false);
    EXPECT_EQ(viewOf(json), view(2147483647, -2147483647 - 1, 2147483647, 2, 0));
    columns = mapOf(json);
    ASSERT_EQ(columns.size(), 19u);
    for (const Column& c : columns) EXPECT_EQ(c.h + " " + c.s, "0 outside") << c;
    EXPECT_EQ(columns[7].q, "2147483645") << "the second ring starts two columns before the centre";
    bool pastTheLimit = false;
    for (const Column& c : columns) pastTheLimit |= c.q == "2147483649" || c.r == "-2147483650";
    EXPECT_TRUE(pastTheLimit) << "columns past the 32-bit range are written as they are";
}

TEST_F(HexWebServerMinimapViewsTest, TheRadiusOfARequestIsHeldToItsLimits) {
    EXPECT_EQ(HexWebServer::parseMinimapRadius(""), 60);
    EXPECT_EQ(HexWebServer::parseMinimapRadius("0"), 1);
    EXPECT_EQ(HexWebServer::parseMinimapRadius("-5"), 1);
    EXPECT_EQ(HexWebServer::parseMinimapRadius("500"), 150);
    EXPECT_EQ(HexWebServer::parseMinimapRadius(" 12abc"), 12);
    for (const char* bad : {"abc", "-", "99999999999", "-99999999999"}) {
        EXPECT_THROW(HexWebServer::parseMinimapRadius(bad), std::exception) << bad;
    }

    // Through the dispatcher: a negative radius gives the centre and its
    // ring, a large one the 150 limit, none the default; no centre gives
    // (0, 0, 0) while there is no waypoint.
    std::string json = request("type=minimap&center_pos=8,8,1&radius=-7");
    EXPECT_EQ(viewOf(json), view(8, 8, 1, 1, 0));
    EXPECT_EQ(mapOf(json).size(), 7u);
    json = request("type=minimap&center_pos=8,8,1&radius=100000");
    EXPECT_EQ(viewOf(json), view(8, 8, 1, 150, 0));
    EXPECT_EQ(web_test::count(json, "\"s\":"), 67951u);
    json = request("type=minimap");
    EXPECT_EQ(viewOf(json), view(0, 0, 0, 60, 0));
    EXPECT_EQ(web_test::count(json, "\"s\":"), 10981u);
    EXPECT_EQ(mapOf(json.substr(0, 400))[0], (Column{"0", "0", "0", "dirt", "blocked"}));

    for (const char* bad : {"type=minimap&center_pos=1,2&radius=3", "type=minimap&center_pos=a,b,c",
                            "type=minimap&center_pos=1,2,99999999999", "type=minimap&radius=many",
                            "type=minimap&radius=4294967296", "type=global_waypoints&x=1"}) {
        json = request(bad);
        if (std::string(bad).find("global_waypoints") != std::string::npos) {
            EXPECT_EQ(json, "{\n\"global_waypoints\":[\n],\n\"page\":[\n{\n\"count\":\"0\",\n\"first\":\"0\",\n"
                            "\"limit\":\"1000\",\n\"total\":\"0\"\n}\n]\n}")
                << "an empty graph";
        } else {
            EXPECT_EQ(json, "") << bad;
        }
    }
}

namespace {

using namespace waypoint_terrain;

class HexWebServerWaypointViewsTest : public WaypointTerrainTest {
protected:
    void SetUp() override {
        WaypointTerrainTest::SetUp();
        build(64, picture(64, {{1, 30, 1, 40, '.'}, {31, 55, 20, 20, '.'}, {55, 55, 21, 58, '.'},
                               {10, 54, 58, 58, '.'}, {1, 9, 52, 62, '.'}}));
        startAndLink({at(3, 3)});
        if (HasFatalFailure()) return;
        ASSERT_EQ(world->getGlobalPathFinder()->getWaypointList(), (std::vector<HexCoord>{at(10, 20), at(40, 20), at(55, 57)}));
        server = std::make_unique<HexWebServer>(world.get(), 0);
    }
    void TearDown() override {
        server.reset();
        if (world && world->getGlobalPathFinder()) world->getGlobalPathFinder()->stop();
        WaypointTerrainTest::TearDown();
    }

    // The "waypoints" list as "q,r,h" texts.
    static std::vector<std::string> waypointsOf(const std::string& json) {
        std::vector<std::string> shown;
        static const std::regex record("\\{\n\"h\":\"([^\"]*)\",\n\"q\":\"([^\"]*)\",\n\"r\":\"([^\"]*)\"\n\\}");
        const size_t list = json.find("\"waypoints\":[");
        for (auto it = std::sregex_iterator(json.begin() + static_cast<std::ptrdiff_t>(list), json.end(), record);
             it != std::sregex_iterator(); ++it) {
            shown.push_back((*it)[2].str() + "," + (*it)[3].str() + "," + (*it)[1].str());
        }
        return shown;
    }

    std::unique_ptr<HexWebServer> server;
};

} // namespace

TEST_F(HexWebServerWaypointViewsTest, TheMinimapShowsTheWaypointsWithinItsRadius) {
    // No centre: the truncated mean of the three waypoints.
    std::string json = server->getMinimapJson(HexCoord(0, 0, 0), 1, true);
    EXPECT_EQ(viewOf(json), view(35, 32, 1, 1, 3));
    EXPECT_TRUE(waypointsOf(json).empty());

    json = server->getMinimapJson(at(10, 20), 1, false);
    EXPECT_EQ(waypointsOf(json), (std::vector<std::string>{"10,20,1"}));
    EXPECT_EQ(mapOf(json)[0], (Column{"10", "20", "1", "grass", "open"}));
    // Exactly at the radius counts; heights do not.
    json = server->getMinimapJson(HexCoord(40, 20, 30), 30, false);
    EXPECT_EQ(waypointsOf(json), (std::vector<std::string>{"10,20,1", "40,20,1"}));
    json = server->getMinimapJson(at(62, 62), 1, false);
    EXPECT_EQ(viewOf(json), view(62, 62, 1, 1, 3)) << "all waypoints are counted";
    EXPECT_TRUE(waypointsOf(json).empty());
}

TEST_F(HexWebServerWaypointViewsTest, GlobalWaypointsListEveryLinkWithItsCost) {
    const std::string json = server->getGlobalWaypointsJson();
    static const std::regex record(
        "\\{\n\"connections\":\"([^\"]*)\",\n\"waypoint\":\"([^\"]*)\"\n\\}");
    std::vector<std::pair<std::string, std::string>> records;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), record); it != std::sregex_iterator(); ++it) {
        records.emplace_back((*it)[2].str(), (*it)[1].str());
    }
    ASSERT_EQ(records.size(), 3u) << json;
    EXPECT_EQ(records[0].first, "(10,20,1)");
    EXPECT_EQ(records[1].first, "(40,20,1)");
    EXPECT_EQ(records[2].first, "(55,57,1)");
    // The middle waypoint links both others (and itself), in coordinate
    // order, each with its cost and a closing "; ".
    const HexGlobalPathFinder::WaypointView graph = world->getGlobalPathFinder()->getWaypoints();
    const auto& middle = graph.links.at(at(40, 20));
    ASSERT_EQ(middle.size(), 3u);
    EXPECT_EQ(records[1].second, "(10,20,1)->" + std::to_string(middle.at(at(10, 20))) + "; (40,20,1)->" +
                                     std::to_string(middle.at(at(40, 20))) + "; (55,57,1)->" +
                                     std::to_string(middle.at(at(55, 57))) + "; ");
    EXPECT_GT(middle.at(at(10, 20)), 0);
}

// A large world's whole graph made one answer of over a hundred megabytes: a
// request gets one page of at most the page limit, and where it lies.
TEST_F(HexWebServerWaypointViewsTest, GlobalWaypointsComeInPagesOfBoundedSize) {
    static const std::regex waypoint("\"waypoint\":\"([^\"]*)\"");
    auto waypointsIn = [](const std::string& json) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(json.begin(), json.end(), waypoint); it != std::sregex_iterator(); ++it) {
            found.push_back((*it)[1].str());
        }
        return found;
    };
    auto page = [](uint32_t first, uint32_t count, uint32_t limit, uint32_t total) {
        return "\"page\":[\n{\n\"count\":\"" + std::to_string(count) + "\",\n\"first\":\"" + std::to_string(first) +
               "\",\n\"limit\":\"" + std::to_string(limit) + "\",\n\"total\":\"" + std::to_string(total) + "\"\n}\n]";
    };
    std::string json = server->getGlobalWaypointsJson(1, 1);
    EXPECT_EQ(waypointsIn(json), (std::vector<std::string>{"(40,20,1)"}));
    EXPECT_NE(json.find(page(1, 1, 1, 3)), std::string::npos) << json;

    json = server->getGlobalWaypointsJson(2, 5000);
    EXPECT_EQ(waypointsIn(json), (std::vector<std::string>{"(55,57,1)"}));
    EXPECT_NE(json.find(page(2, 1, HexWebServer::GLOBAL_WAYPOINTS_PAGE_LIMIT, 3)), std::string::npos) << json;

    json = server->getGlobalWaypointsJson(4294967295u, 2);
    EXPECT_TRUE(waypointsIn(json).empty());
    EXPECT_NE(json.find(page(4294967295u, 0, 2, 3)), std::string::npos) << json;

    json = server->getGlobalWaypointsJson();
    EXPECT_EQ(waypointsIn(json).size(), 3u);
    EXPECT_NE(json.find(page(0, 3, HexWebServer::GLOBAL_WAYPOINTS_PAGE_LIMIT, 3)), std::string::npos) << json;
}
