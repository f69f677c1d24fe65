/*
 * Checks the surface generator from its parts up to whole terrains: the elevation steps, the noise
 * beneath them, the printed stages and the finished columns. Whole terrains are compared through
 * their tile type bytes, either directly or as a digest. Every generation seeds the shared random
 * sequence first, because the result depends on its state. Standard output is captured around each
 * run, since the generator prints its progress there.
 */
#include "HexTerrainExposed.h"
#include "ShippedBiomes.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"
#include "terrain_generation/BasicPerlinNoise.h"
#include "terrain_generation/HexTerrainGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// Used where terrains are only compared with each other, so a small grid of 24 · 24 · 64 = 36864
// bytes will do.
constexpr int SIZE = 24;
// Large enough for the noise to rise into several terraces.
constexpr int HILLY_SIZE = 64;

// Every column's 64 type bytes, column by column.
std::vector<unsigned char> typeBytes(HexTerrain& terrain) {
    // Columns are appended with q outside and r inside, 64 bytes each, so a cell's byte stands at
    // (q · size + r) · 64 + z. The digests of the fixed seeds depend on this order.
    std::vector<unsigned char> bytes;
    for (int q = 0; q < terrain.getSize().q; ++q) {
        for (int r = 0; r < terrain.getSize().r; ++r) {
            unsigned char column[64];
            terrain.getColumn(HexCoord2d(q, r)).getTileTypeBytes(column);
            bytes.insert(bytes.end(), column, column + 64);
        }
    }
    return bytes;
}

// Builds a new terrain on each call, so two calls share nothing but the process-wide libraries and
// the random sequence, which is seeded here. The bytes are copied out because the terrain ends
// with the call. The captured output is handed over only if printed is not null.
std::vector<unsigned char> generate(uint32_t seed, std::string* printed = nullptr) {
    HexTerrainExposed terrain(SIZE);
    HexRandom::seed(seed);
    testing::internal::CaptureStdout();
    terrain.generateTerrain();
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return typeBytes(terrain);
}

TEST(HexTerrainGeneratorTest, ElevationsAreTerracesWithARaisedRim) {
    struct Case {
        double v;
        int i, j;
        int elevation;
    };
    // With 250 columns a side the last index is 249, so 248 and 249 are the far rings that match 0
    // and 1 on the near side.
    const int n = 250;
    const std::vector<Case> cases = {
        {-1.0, 100, 100, 39}, {0.0, 100, 100, 39},  {0.3, 100, 100, 42}, {0.6, 100, 100, 45},
        {0.7, 100, 100, 48},  {0.85, 100, 100, 51}, {0.9, 100, 100, 54}, {0.95, 100, 100, 57},
        {1.0, 100, 100, 60},
        // Low land on the outermost two rings becomes 40; two steps in it stays 39.
        {-0.5, 0, 100, 40},   {-0.5, 100, 0, 40},   {-0.5, 249, 100, 40}, {-0.5, 100, 249, 40},
        {-0.5, 1, 100, 40},   {-0.5, 100, 248, 40}, {-0.5, 2, 100, 39},   {-0.5, 100, 2, 39},
        // Higher land keeps its elevation on the edge.
        {0.3, 0, 0, 42},      {1.0, 249, 249, 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexTerrainGenerator::getElevation(c.v, c.i, c.j, n, n), c.elevation)
            << "v " << c.v << " at (" << c.i << ", " << c.j << ")";
    }
}

TEST(HexTerrainGeneratorTest, NoiseIsZeroOnTheLatticeAndBoundedBetween) {
    std::array<uint8_t, 256> permutation{};
    // 7 is odd and so shares no factor with 256, which makes each value from 0 to 255 occur
    // exactly once: index 36 gives 255, index 37 gives 262 % 256 = 6.
    for (int i = 0; i < 256; ++i) permutation[static_cast<std::size_t>(i)] = static_cast<uint8_t>((i * 7 + 3) % 256);
    const siv::BasicPerlinNoise<double> noise(permutation);
    // The second half of the table repeats the permutation, so that an index running past 255
    // finds its value without being wrapped.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(noise.getTable()[static_cast<std::size_t>(i + 256)], permutation[static_cast<std::size_t>(i)]);
    EXPECT_EQ(noise.noise3D(0, 0, 0), 0.0);
    // At whole coordinates the offset to the lattice corner is zero, and with it the gradient's
    // share. A negative coordinate and 255, the last index before the wrap, have to keep to that
    // too.
    EXPECT_EQ(noise.noise3D(3, -7, 255), 0.0);
    bool varies = false;
    for (int k = 0; k < 2000; ++k) {
        // The samples run from about -100 to 174 in x, 5 to 587 in y and 0 to -106 in z, so they
        // cover negative coordinates as well as ones beyond the table's period of 256.
        const double x = k * 0.137 - 100, y = k * 0.291 + 5, z = -k * 0.053;
        const double value = noise.noise3D(x, y, z);
        EXPECT_LE(std::abs(value), 1.0) << k;
        // Continuous: a tiny step changes the value by little.
        EXPECT_NEAR(noise.noise3D(x + 1e-6, y, z), value, 1e-4) << k;
        // Noise that is zero everywhere would pass the bound and the continuity check, so at least
        // one sample has to stand out clearly.
        varies = varies || std::abs(value) > 0.2;
    }
    EXPECT_TRUE(varies);
}

class HexTerrainGeneratorSurfaceTest : public testing::Test {
protected:
    // Terrain generation ends with a scenery pass, which takes its tiles from the biome library,
    // so the biomes have to be loaded before a terrain is generated.
    void SetUp() override { shipped::loadBiomes(); }
};

TEST_F(HexTerrainGeneratorSurfaceTest, ReportsItsStagesAndIsReproducibleForASeed) {
    std::string printed;
    const std::vector<unsigned char> first = generate(7, &printed);
    EXPECT_EQ(printed, "Generating elevation\n@progress 0.000 Generating elevation\n"
                       "Generating ramps\n@progress 0.100 Generating ramps\n"
                       "Generating scenery\n@progress 0.200 Generating scenery\n"
                       "Terrain generation complete\n");
    EXPECT_EQ(generate(7), first);
    EXPECT_NE(generate(8), first) << "another seed, another surface";
}

// The surface of a seed is part of every saved world made from it: a faster
// generator must write the same bytes and leave the random sequence where the
// draws of the elevation, ramp and scenery passes leave it.
TEST_F(HexTerrainGeneratorSurfaceTest, SurfacesOfFixedSeedsStayTheSame) {
    struct Case {
        uint32_t seed;
        int size;
        uint64_t digest;   // FNV-1a of every column's type bytes
        uint32_t nextDraw; // the shared sequence's next value afterwards
    };
    const std::vector<Case> cases = {
        {7, HILLY_SIZE, 0xa9c4fff8a570c3f2ULL, 451438176u},
        {11, HILLY_SIZE, 0x5f251c923e6e0569ULL, 1261260959u},
        {7, 37, 0xb8916ca564b05280ULL, 826033422u},
    };
    for (const Case& c : cases) {
        HexTerrainExposed terrain(c.size);
        HexRandom::seed(c.seed);
        testing::internal::CaptureStdout();
        terrain.generateTerrain();
        testing::internal::GetCapturedStdout();
        uint64_t digest = 14695981039346656037ULL;
        // Each byte is mixed in before the multiplication, so a changed order changes the digest
        // as well. The product wraps modulo 2^64, which is well defined for unsigned values.
        for (const unsigned char byte : typeBytes(terrain)) digest = (digest ^ byte) * 1099511628211ULL;
        // Taken from the generator itself rather than through a range function, so the expected
        // value does not depend on how a range is mapped. One draw more or less in any pass shifts
        // it.
        const auto nextDraw = static_cast<uint32_t>(HexRandom::getGenerator()());
        EXPECT_EQ(digest, c.digest) << "seed " << c.seed << ", size " << c.size;
        EXPECT_EQ(nextDraw, c.nextDraw) << "seed " << c.seed << ", size " << c.size;
    }
}

TEST_F(HexTerrainGeneratorSurfaceTest, ColumnsAreStoneThenGrassThenScenerySkyHigh) {
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t stone = tiles->getTileId("stone");
    const uint64_t grass = tiles->getTileId("grass");
    const uint64_t air = tiles->getTileId("air");
    const std::set<int> terraces = {39, 40, 42, 45, 48, 51, 54, 57, 60};
    HexTerrainExposed terrain(HILLY_SIZE);
    HexRandom::seed(7);
    testing::internal::CaptureStdout();
    terrain.generateTerrain();
    testing::internal::GetCapturedStdout();

    int ramps = 0;
    int scenery = 0;
    std::set<int> elevations;
    for (int q = 0; q < HILLY_SIZE; ++q) {
        for (int r = 0; r < HILLY_SIZE; ++r) {
            HexColumn& column = terrain.getColumn(HexCoord2d(q, r));
            EXPECT_EQ(column.getPos(), HexCoord2d(q, r));
            int z = 0;
            while (z < 64 && column[z].getTypeId() == stone) ++z;
            // The stone fills the levels below the elevation, so its count is the elevation: stone
            // from 0 to 38 gives 39, with the top grass at level 39 itself.
            const int elevation = z;
            EXPECT_TRUE(terraces.contains(elevation)) << "(" << q << "," << r << ") at " << elevation;
            elevations.insert(elevation);
            // Leaves out the two outermost rings, where low land is raised to 40. Here that keeps
            // q and r from 2 to 61.
            const bool inner = q >= 2 && r >= 2 && q < HILLY_SIZE - 2 && r < HILLY_SIZE - 2;
            if (inner) {
                EXPECT_NE(elevation, 40) << "only the rim is raised to 40";
            }
            // A ramp stacks grass on the terrace's own grass.
            while (z < 64 && column[z].getTypeId() == grass) ++z;
            ASSERT_GT(z, elevation) << "a top tile at the elevation";
            // Plain ground has one grass tile, so z stands one above the elevation. A ramp on
            // terrace 39 has grass at 39 and 40, which leaves z at 41 and a difference of 2.
            if (z - elevation > 1) ++ramps;
            // At most one scenery tile is stepped over. A second one, or a tile floating higher
            // up, fails the air check that follows.
            if (column[z].getTypeId() != air) {
                ++scenery;
                ++z;
            }
            for (; z < 64; ++z) ASSERT_EQ(column[z].getTypeId(), air) << "(" << q << "," << r << ") at " << z;
        }
    }
    // The column checks would also hold for a flat, bare surface, so the counts make sure that
    // terraces, ramps and scenery were really met.
    EXPECT_GT(elevations.size(), 1u) << "the surface is not flat";
    EXPECT_GT(ramps, 0);
    EXPECT_GT(scenery, 0);
}

} // namespace
