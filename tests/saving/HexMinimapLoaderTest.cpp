// "minimap_markers.txt": the exact bytes without markers and with one, the
// round trip of several, reading into a manager that already holds markers,
// and cells off the world refused.
#include "saving/HexMinimapLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "HexStringListLibrary.h"
#include "SavingTestSupport.h"
#include "control/HexMinimapMarkerManager.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The marker types this player may place: the six pictures of one rotating
// group, named "t0".."t5", with these sprite ids.
const std::map<std::string, uint64_t> MARKER_TYPES = {
    {"t0", 18446744073709551615ull}, {"t1", 7}, {"t2", 0}, {"t3", 5}, {"t4", 6}, {"t5", 9}};

class HexMinimapLoaderTest : public flat_world::FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        lists.loadStringListFile(
            folder.write("arrow.txt", "arrow\n{\n    t0\n    t1\n    t2\n    t3\n    t4\n    t5\n}\n"));
        lists.loadStringListFile(folder.write("groups.txt", std::string(HexMinimapMarkerManager::ROTATING_GROUPS_LIST) +
                                                                "\n{\n    arrow\n}\n"));
        markers().loadRotatingMarkers(lists, [](const std::string& name) { return MARKER_TYPES.at(name); });
    }
    HexMinimapMarkerManager& markers() { return *world.getMinimapMarkerManager(); }
    std::string save(const std::string& name) {
        EXPECT_TRUE(HexMinimapLoader(&world).saveMarkersToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& text) {
        HexMinimapLoader(&world).loadMarkersFromDisk(folder.write("minimap_markers.txt", text));
    }

    TemporaryFolder folder;
    HexStringListLibrary lists;
};

} // namespace

TEST_F(HexMinimapLoaderTest, MarkersAreWrittenOnePairEachAndReadBack) {
    EXPECT_EQ(save("none.txt"), "");
    markers().addMarker(HexCoord(3, 12, 40), 18446744073709551615ull);
    EXPECT_EQ(save("one.txt"), "markers\n{\n    3,12,40: 18446744073709551615\n}\n");
    markers().addMarker(HexCoord(0, 0, 0), 7);
    markers().addMarker(HexCoord(15, 15, 63), 0);
    const HexMinimapMarkerManager::Markers saved = markers().getAllMarkers();
    const std::string text = save("three.txt");

    markers().removeMarker(HexCoord(3, 12, 40));
    markers().removeMarker(HexCoord(0, 0, 0));
    markers().removeMarker(HexCoord(15, 15, 63));
    load("");
    EXPECT_TRUE(markers().getAllMarkers().empty());
    load(text);
    EXPECT_EQ(markers().getAllMarkers(), saved);
}

TEST_F(HexMinimapLoaderTest, ReadingAddsToTheMarkersHeldAndALaterPairWins) {
    markers().addMarker(HexCoord(1, 1, 1), 11);
    markers().addMarker(HexCoord(2, 2, 2), 22);
    load("markers\n{\n    2,2,2: 5\n    3,3,3: 6\n    3,3,3: 9\n}\nother\n{\n    4,4,4: 1\n}\n");
    EXPECT_EQ(markers().getAllMarkers(),
              (HexMinimapMarkerManager::Markers{{HexCoord(1, 1, 1), 11}, {HexCoord(2, 2, 2), 5}, {HexCoord(3, 3, 3), 9}}));
}

TEST_F(HexMinimapLoaderTest, ADamagedFileAddsNoMarker) {
    for (const std::string& damaged : {std::string("markers\n{\n    1,1,1: 5\n    1,1: 6\n}\n"),
                                       std::string("markers\n{\n    1,1,1: 5\n    2,2,2: soon\n}\n"),
                                       std::string("markers\n{\n    1,1,1: 5\n    2,2,2: 18446744073709551616\n}\n"),
                                       // Cells off the world of 16 x 16 columns and 64 levels.
                                       std::string("markers\n{\n    1,1,1: 5\n    -3,12,40: 1\n}\n"),
                                       std::string("markers\n{\n    1,1,1: 5\n    16,0,0: 1\n}\n"),
                                       std::string("markers\n{\n    1,1,1: 5\n    0,0,64: 1\n}\n")}) {
        EXPECT_FALSE(errorText([&] { load(damaged); }).empty()) << damaged;
        EXPECT_TRUE(markers().getAllMarkers().empty()) << damaged;
    }
}

// A marker of a type no marker picture has, a section without a marker and
// more markers than a player keeps are damage: refused, with nothing added.
// Before, each was taken and written back.
TEST_F(HexMinimapLoaderTest, UnknownTypesEmptySectionsAndEndlessMarkersAreRefused) {
    std::string endless = "markers\n{\n";
    for (size_t i = 0; i <= HexMinimapMarkerManager::MAX_MARKERS; ++i) {
        endless += "    " + std::to_string(i % 16) + "," + std::to_string(i / 16 % 16) + "," +
                   std::to_string(i / 256 % 64) + ": 5\n";
    }
    endless += "}\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"markers\n{\n    1,1,1: 5\n    2,2,2: 3000000003\n}\n", "Error: no marker is of the type 3000000003."},
        {"markers\n{\n    1,1,1: 5\n    2,2,2: 18446744073709551614\n}\n",
         "Error: no marker is of the type 18446744073709551614."},
        {"markers\n{\n}\n", "Error: the section holds no markers."},
        {"markers\n{\n    1,1,1: 5\n}\nother\n{\n}\n", "Error: the section holds no markers."},
        {endless, "Error: 10001 markers, more than the 10000 a player keeps."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { load(c.text); }), c.error) << c.text.substr(0, 80);
        EXPECT_TRUE(markers().getAllMarkers().empty());
    }
    // The most a player keeps still loads.
    endless.erase(endless.find("    0,1,39: 5\n"), 14);
    load(endless);
    EXPECT_EQ(markers().getAllMarkers().size(), HexMinimapMarkerManager::MAX_MARKERS);
}

// The manager keeps no more markers than its file may hold: a new cell past
// the most is not marked, a marked cell still takes another type.
TEST_F(HexMinimapLoaderTest, AMarkerPastTheMostAPlayerKeepsIsNotPlaced) {
    for (size_t i = 0; i < HexMinimapMarkerManager::MAX_MARKERS; ++i) {
        markers().addMarker(
            HexCoord(static_cast<int32_t>(i % 16), static_cast<int32_t>(i / 16 % 16), static_cast<int32_t>(i / 256)),
            5);
    }
    markers().addMarker(HexCoord(15, 15, 63), 5);
    EXPECT_EQ(markers().getMarker(HexCoord(15, 15, 63)), 0u);
    markers().addMarker(HexCoord(0, 0, 0), 6);
    EXPECT_EQ(markers().getMarker(HexCoord(0, 0, 0)), 6u);
    EXPECT_EQ(markers().getAllMarkers().size(), HexMinimapMarkerManager::MAX_MARKERS);
    const std::string saved = save("most.txt");
    markers().removeMarker(HexCoord(0, 0, 0));
    load(saved);
    EXPECT_EQ(markers().getAllMarkers().size(), HexMinimapMarkerManager::MAX_MARKERS);
}
