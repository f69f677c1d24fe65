/*
 * Checks that the six side faces pair one to one with the six hex directions and lead to the next
 * column, while the top, the bottom and an out-of-range value print a warning and give the tile's
 * own column.
 */
#include "geometry/HexFace.h"

#include <gtest/gtest.h>

TEST(HexFaceTest, SideFacesLeadToTheNeighbourInTheirDirection) {
    EXPECT_EQ(HexFace::getAdjacentColumn({4, 4, 1}, HexFace::FACE_2), HexCoord2d(4, 5));
    ASSERT_EQ(HexFace::FACE_TO_DIRECTION.size(), 6u);
    ASSERT_EQ(HexFace::DIRECTION_TO_FACE.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        auto face = static_cast<HexFace::Face>(k);
        auto direction = static_cast<HexCoord2d::HexDirection>(k);
        EXPECT_EQ(HexFace::FACE_TO_DIRECTION.at(face), direction);
        EXPECT_EQ(HexFace::DIRECTION_TO_FACE.at(direction), face);
        // The level 9 plays no part: the result is column (-3, 2) moved by one unit step.
        EXPECT_EQ(HexFace::getAdjacentColumn({-3, 2, 9}, face),
                  HexCoord2d(-3, 2) + HexCoord2d::HexCoord2dFromDirection(direction));
    }
    EXPECT_FALSE(HexFace::FACE_TO_DIRECTION.contains(HexFace::FACE_TOP));
    EXPECT_FALSE(HexFace::FACE_TO_DIRECTION.contains(HexFace::FACE_BOTTOM));
}

TEST(HexFaceTest, HorizontalFaceWarnsAndGivesTheTilesOwnColumn) {
    for (HexFace::Face face : {HexFace::FACE_TOP, HexFace::FACE_BOTTOM, static_cast<HexFace::Face>(-4)}) {
        testing::internal::CaptureStdout();
        HexCoord2d column = HexFace::getAdjacentColumn({4, 4, 1}, face);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(column, HexCoord2d(4, 4));
        // Searching backwards from position 0 can match only there, so this tests a prefix and
        // ignores output after the newline.
        EXPECT_EQ(out.rfind("Warning. HexCoord:283 direction: " + std::to_string(face) + " Error: Invalid direction\n", 0),
                  0u)
            << out;
    }
}
