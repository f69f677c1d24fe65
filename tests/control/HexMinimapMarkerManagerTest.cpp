// Minimap markers: one per cell, the rotating groups that turn with the
// camera, and the refusal of a group that does not name six sprites.
#include "control/HexMinimapMarkerManager.h"

#include "HexStringListLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

// Sprites named "a".."f" and "x" take the ids 101.. in that order.
uint64_t spriteOf(const std::string& name) {
    // A static local is built on the first call only, so later calls just search it.
    static const std::map<std::string, uint64_t> ids = {{"a.png", 101}, {"b.png", 102}, {"c.png", 103},
                                                        {"d.png", 104}, {"e.png", 105}, {"f.png", 106},
                                                        {"x.png", 107}};
    const auto it = ids.find(name);
    // A name outside the table gives 0 instead of throwing.
    return it != ids.end() ? it->second : 0;
}

// Each word becomes a key with an empty value; write() puts only the keys into the file, one per
// line.
HexFileLoader::Entries words(std::initializer_list<const char*> names) {
    HexFileLoader::Entries entries;
    for (const char* name : names) entries.emplace_back(name, "");
    return entries;
}

TEST(HexMinimapMarkerManagerTest, ACellHoldsOneMarkerAndAnUnmarkedCellAnswersZero) {
    HexMinimapMarkerManager markers;
    const HexCoord cell(3, 4, 5);
    EXPECT_EQ(markers.getMarker(cell), 0u);
    markers.addMarker(cell, 7);
    // A second marker on the same cell replaces the first: 9 is read back and the count stays 1.
    markers.addMarker(cell, 9);
    EXPECT_EQ(markers.getMarker(cell), 9u);
    EXPECT_EQ(markers.getAllMarkers().size(), 1u);
    // Removing from a cell that has no marker must leave the others alone.
    markers.removeMarker(HexCoord(1, 1, 1));
    EXPECT_EQ(markers.getAllMarkers().size(), 1u);
    markers.removeMarker(cell);
    EXPECT_EQ(markers.getMarker(cell), 0u);
    EXPECT_TRUE(markers.getAllMarkers().empty());
}

class RotatingMarkersTest : public ::testing::Test {
protected:
    // Each call loads one more list into the same library, so a group and the list that names it
    // can be defined one after the other.
    void define(const std::string& name, const HexFileLoader::Entries& entries) {
        lists.loadStringListFile(write(name, entries));
    }
    // One list file of one block.
    std::string write(const std::string& name, const HexFileLoader::Entries& entries) {
        const std::string path = ::testing::TempDir() + "marker_lists_" + name + ".txt";
        // The stream is closed when this function returns, so the text is on disk before the
        // caller loads the path. Writing the same name again replaces the earlier file.
        std::ofstream out(path);
        out << name << "\n{\n";
        for (const auto& [word, value] : entries) out << "    " << word << "\n";
        out << "}\n";
        return path;
    }

    HexStringListLibrary lists;
    HexMinimapMarkerManager markers;
};

TEST_F(RotatingMarkersTest, AGroupMemberTurnsWithTheCameraAndOthersStayAsTheyAre) {
    define("arrow", words({"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}));
    // The entries here are names of other lists, not sprites; loading follows "arrow" to its six
    // pictures.
    define(HexMinimapMarkerManager::ROTATING_GROUPS_LIST, words({"arrow"}));
    markers.loadRotatingMarkers(lists, spriteOf);

    EXPECT_TRUE(markers.isRotatingMarker(101));
    EXPECT_FALSE(markers.isRotatingMarker(107));
    struct Case {
        uint64_t sprite;
        int32_t angle;
        uint64_t drawn;
    };
    // Each full 60 degrees moves one place along the group and wraps after six. Sprite 103 is at
    // index 2, so 120 degrees gives index 4, 105; sprite 105 at 240 degrees gives 4 + 4 = 8, which
    // wraps to index 2, 103. At 59 degrees no full step is reached, and 107 and 999 belong to no
    // group.
    for (const Case& c : {Case{101, 0, 101}, Case{101, 60, 102}, Case{101, 300, 106}, Case{103, 120, 105},
                          Case{105, 240, 103}, Case{106, 59, 106}, Case{107, 120, 107}, Case{999, 60, 999}}) {
        EXPECT_EQ(markers.getRotatedMarker(c.sprite, c.angle), c.drawn) << c.sprite << " at " << c.angle;
    }
}

TEST_F(RotatingMarkersTest, AGroupOfOtherThanSixSpritesStopsTheLoadWithItsName) {
    for (const auto& group : {words({"a.png", "b.png", "c.png", "d.png", "e.png"}),
                              words({"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "x.png"})}) {
        // A fresh library for each pass keeps the list of seven from meeting the list of five
        // under the same name.
        HexStringListLibrary own;
        own.loadStringListFile(write("short_arrow", group));
        own.loadStringListFile(write(HexMinimapMarkerManager::ROTATING_GROUPS_LIST, words({"short_arrow"})));
        try {
            markers.loadRotatingMarkers(own, spriteOf);
            // Reached only when the load did not throw; the failure is not fatal, so the other
            // group size is still tried.
            ADD_FAILURE() << "a group of " << group.size() << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "short_arrow must have 6 entries.");
        }
    }
    // A group name that names no list holds no sprite at all.
    HexStringListLibrary own;
    own.loadStringListFile(write(HexMinimapMarkerManager::ROTATING_GROUPS_LIST, words({"no_such_list"})));
    EXPECT_THROW(markers.loadRotatingMarkers(own, spriteOf), std::runtime_error);
}

} // namespace
