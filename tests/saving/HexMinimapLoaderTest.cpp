// "minimap_markers.txt": the exact bytes without markers and with one, the
// round trip of several, reading into a manager that already holds markers,
// and cells off the world refused.
#include "saving/HexMinimapLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "control/HexMinimapMarkerManager.h"

#include <gtest/gtest.h>

namespace {

class HexMinimapLoaderTest : public flat_world::FlatWorldTest {
protected:
    HexMinimapMarkerManager& markers() { return *world.getMinimapMarkerManager(); }
    std::string save(const std::string& name) {
        EXPECT_TRUE(HexMinimapLoader(&world).saveMarkersToDisk(folder.file(name)));
        return TemporaryFolder::read(folder.file(name));
    }
    void load(const std::string& text) {
        HexMinimapLoader(&world).loadMarkersFromDisk(folder.write("minimap_markers.txt", text));
    }

    TemporaryFolder folder;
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
