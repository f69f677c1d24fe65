/*
 * Saves small terrains as folders of one PNG per level, a colour map and a list of region starts,
 * and checks that HexTerrainFileLoader reads the same tiles back. A save draws the colours of the
 * tile types from HexRandom, so cases that compare bytes seed it first. A load turns pixels into
 * tile types through the colour map, which therefore has to be read before the levels. The other
 * cases damage a saved folder or write a bad file by hand, then check the warning or error text
 * and, in several, that the target terrain is unchanged.
 */
#include "saving/HexTerrainFileLoader.h"

#include "../TemporaryFolder.h"
#include "HexFileLoader.h"
#include "SavingTestSupport.h"
#include "graphics/PngLoader.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Every test starts from an 8 x 8 flat terrain with a single stone at (3, 5) on level 40. The
// stone lies off the diagonal and in the middle of the air, so swapped q and r or mixed-up levels
// would show.
struct TerrainFolderFixture : testing::Test {
    TemporaryFolder folder;
    HexTerrain terrain{8};
    uint64_t stone = 0;

    // The tiles have to be loaded before the id of "stone" is looked up by name.
    TerrainFolderFixture() {
        loadShippedTiles();
        terrain.generateFlatTerrain();
        stone = HexTileLibrary::getInstance()->getTileId("stone");
        terrain.getColumn(HexCoord2d(3, 5)).setTileType(40, static_cast<unsigned char>(stone));
        // Given out of order on purpose: the starts are kept as a sorted set, so 1,2,3 is saved as
        // number 0 and 4,4,1 as number 1.
        terrain.setRegionStarts({HexCoord(4, 4, 1), HexCoord(1, 2, 3)});
    }

    // Compares the raw type byte of all 64 levels of each column and nothing else the columns
    // hold. The sizes are compared first, since the loops run over the size of a and would
    // otherwise ask b for columns it may not have.
    static bool sameTypes(HexTerrain& a, HexTerrain& b) {
        if (!(a.getSize() == b.getSize())) return false;
        for (int q = 0; q < a.getSize().q; ++q)
            for (int r = 0; r < a.getSize().r; ++r)
                for (int z = 0; z < 64; ++z)
                    if (a.getColumn(HexCoord2d(q, r)).getTileTypeByte(z) != b.getColumn(HexCoord2d(q, r)).getTileTypeByte(z))
                        return false;
        return true;
    }
    // ASSERT_TRUE returns from this helper only; after a failed save the calling test is marked as
    // failed but goes on.
    void save(const fs::path& to) {
        HexTerrainFileLoader loader;
        ASSERT_TRUE(loader.saveToDisk(to, &terrain));
    }
};

} // namespace

TEST_F(TerrainFolderFixture, RoundTripThroughLevelsColorMapAndRegionStarts) {
    HexRandom::seed(7);
    save(folder.path() / "terrain");
    // Every level gets a file, also those that are nothing but air.
    for (int level = 0; level < 64; ++level) {
        const PngLoader::Image image = PngLoader::loadPng((folder.path() / "terrain" / ("level_" + std::to_string(level) + ".png")).string());
        ASSERT_EQ(image.size(), 8u);
        ASSERT_EQ(image[0].size(), 8u);
    }
    // Ordered by tile type id, not by first occurrence: stone (met at level 40) is listed too.
    const auto map = HexFileLoader::loadFileContents((folder.path() / "terrain" / "colormap.txt").string());
    std::vector<std::string> names;
    for (const auto& entry : map.at("colormap")) names.push_back(entry.second);
    // The map lists the types that occur in this terrain: dirt, grass, air and stone.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_NE(std::find(names.begin(), names.end(), "stone"), names.end());
    EXPECT_EQ(TemporaryFolder::read((folder.path() / "terrain" / "region_starts.txt").string()),
              "region_starts\n{\n    0: 1,2,3\n    1: 4,4,1\n}\n");

    // Starts at size 3 on purpose: the load has to resize it to the 8 x 8 of the images.
    HexTerrain loaded(3);
    HexTerrainFileLoader().loadFromDisk(folder.path() / "terrain", &loaded);
    EXPECT_TRUE(sameTypes(terrain, loaded));
    EXPECT_EQ(loaded.getRegionStarts(), terrain.getRegionStarts());
    // The stone that was set at this level does not make the tile taken: it still counts as free
    // after the load.
    EXPECT_TRUE(loaded.getColumn(HexCoord2d(3, 5)).isTileFree(40));
}

TEST_F(TerrainFolderFixture, SameSeedGivesByteIdenticalFoldersAndFourDrawsPerType) {
    HexRandom::seed(99);
    save(folder.path() / "a");
    // A copy of the generator's state, not a reference: the seeding and the save that follow would
    // otherwise change it.
    const auto afterFirst = HexRandom::getGenerator();
    HexRandom::seed(99);
    save(folder.path() / "b");
    for (const auto& entry : fs::directory_iterator(folder.path() / "a")) {
        EXPECT_EQ(TemporaryFolder::read(entry.path().string()),
                  TemporaryFolder::read((folder.path() / "b" / entry.path().filename()).string()))
            << entry.path().filename();
    }
    // Four types (dirt, grass, air, stone): 16 draws.
    HexRandom::seed(99);
    // A generator with the same seed, moved on by 4 types x 4 draws = 16 steps, has to equal the
    // state after the save. One draw more or fewer would change the colours of everything saved
    // later from the same seed.
    HexRandom::getGenerator().discard(16);
    EXPECT_EQ(HexRandom::getGenerator(), afterFirst);
}

// Runs of equal levels (the air above the ground, broken by the stone at 40)
// are encoded once: every level file still holds the bytes writePng gives
// for that level's image.
TEST_F(TerrainFolderFixture, EveryLevelHoldsTheBytesOfItsOwnImage) {
    // With this second stone the air above the ground is broken in the middle (level 40) and at
    // its end (level 63), leaving 41 to 62 as one run of equal levels.
    terrain.getColumn(HexCoord2d(0, 0)).setTileType(63, static_cast<unsigned char>(stone));
    HexRandom::seed(5);
    save(folder.path() / "terrain");
    for (int level = 0; level < 64; ++level) {
        SCOPED_TRACE(level);
        const std::string file = (folder.path() / "terrain" / ("level_" + std::to_string(level) + ".png")).string();
        const PngLoader::Image image = PngLoader::loadPng(file);
        ASSERT_EQ(image.size(), 8u);
        const bool stoneHere = level == 40 || level == 63;
        // The two pixels compared are neighbours that share a type on every level of a flat
        // terrain, so they differ only where the stone was set: (3, 5) on level 40 and, in the
        // next check, (0, 0) on level 63.
        EXPECT_EQ(image[3][5] != image[3][4], stoneHere && level == 40);
        EXPECT_EQ(image[0][0] != image[0][1], stoneHere && level == 63);
        const std::string again = (folder.path() / "again.png").string();
        // Decoding a level and encoding it again has to give the same bytes. A file that took over
        // the bytes of a neighbouring, different level would already fail the pixel checks above;
        // this one catches any other difference in the encoding.
        ASSERT_TRUE(PngLoader::writePng(again, image));
        EXPECT_EQ(TemporaryFolder::read(file), TemporaryFolder::read(again));
    }
}

// The levels with keys of their own (0 to 2, 40, 41, 62, 63 here) are read a
// few per pass over the grid; however few, the folder is the same, and the
// colours are drawn in the same order.
TEST_F(TerrainFolderFixture, LevelsReadInSeveralPassesGiveTheSameFolder) {
    terrain.getColumn(HexCoord2d(7, 7)).setTileType(62, static_cast<unsigned char>(stone));
    terrain.getColumn(HexCoord2d(0, 0)).setTileType(63, static_cast<unsigned char>(stone));
    // One byte for each tile of a level, so 64 bytes for this 8 x 8 terrain.
    const std::size_t levelBytes = 8 * 8;
    HexRandom::seed(11);
    save(folder.path() / "whole");
    const auto afterWhole = HexRandom::getGenerator();
    // The budgets sit at the edges: 0 has no room for even one level and the save must still
    // finish, 64 and 128 fit one and two levels exactly, 191 is one byte short of three, and 256
    // fits four of the seven.
    for (const std::size_t bytes : {std::size_t{0}, levelBytes, 2 * levelBytes, 3 * levelBytes - 1, 4 * levelBytes}) {
        SCOPED_TRACE(bytes);
        const fs::path to = folder.path() / ("passes_" + std::to_string(bytes));
        HexRandom::seed(11);
        HexTerrainFileLoader loader;
        loader.setKeyBytesPerPass(bytes);
        ASSERT_TRUE(loader.saveToDisk(to, &terrain));
        // The same generator state as after the undivided save shows that further passes draw no
        // further colours.
        EXPECT_EQ(HexRandom::getGenerator(), afterWhole);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder.path() / "whole")) {
            ++files;
            EXPECT_EQ(TemporaryFolder::read(entry.path().string()),
                      TemporaryFolder::read((to / entry.path().filename()).string()))
                << entry.path().filename();
        }
        // 64 levels, the colour map and the region starts. The count also proves that the loop
        // compared something.
        EXPECT_EQ(files, 66u);
    }
}

TEST_F(TerrainFolderFixture, ColorMapReadingRules) {
    HexTerrainFileLoader loader;
    // Components outside 0 to 255 are refused (see DamagedColorMapsAndRegionStartsSayWhatIsWrongOnce).
    const std::string file = folder.write("map.txt", "colormap\n{\n    44,255,0,0: grass\n    1,2,3,4: unwritten\n}\nodd\n{\n}\n");
    testing::internal::CaptureStdout();
    loader.loadColorMapFromDisk(file);
    // A section with an unknown name is only reported on stdout; the colours of the known section
    // are still taken, as the next checks show.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error. Unknown property odd.\n");
    EXPECT_EQ(loader.getColorTiles().at(Color{44, 255, 0, 0}), HexTileLibrary::getInstance()->getTileId("grass"));
    // "unwritten" is accepted as a name and gives type 0, unlike an unknown name such as
    // lava_of_doom, which stops the load in a later test.
    EXPECT_EQ(loader.getColorTiles().at(Color{1, 2, 3, 4}), 0u);
    try {
        loader.loadColorMapFromDisk(folder.write("bad.txt", "colormap\n{\n    1,2,3: grass\n}\n"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error: invalid color: 1,2,3.");
    }
}

TEST_F(TerrainFolderFixture, StrayAndBadLevelFilesAreHandledSafely) {
    save(folder.path() / "t");
    const fs::path t = folder.path() / "t";
    HexTerrain loaded(8);
    // Out-of-range level numbers are skipped with a warning.
    fs::copy_file(t / "level_3.png", t / "level_64.png");
    testing::internal::CaptureStdout();
    HexTerrainFileLoader().loadFromDisk(t, &loaded);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("outside 0 to 63"), std::string::npos);
    EXPECT_TRUE(sameTypes(terrain, loaded));
    fs::remove(t / "level_64.png");

    // An image of another size stops the load instead of wiping the levels read.
    const std::string level7 = TemporaryFolder::read((t / "level_7.png").string());
    // 4 x 4 pixels where all the other levels are 8 x 8.
    PngLoader::writePng((t / "level_7.png").string(), PngLoader::Image(4, std::vector<Color>(4)));
    testing::internal::CaptureStdout();
    EXPECT_THROW(HexTerrainFileLoader().loadFromDisk(t, &loaded), std::runtime_error);
    // The text is not needed, but the capture has to end before the next one starts: gtest allows
    // only one stdout capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded.getSize().q, 8);

    // An unreadable image stops the load with a clear error.
    folder.write("t/level_7.png", "not a png");
    testing::internal::CaptureStdout();
    EXPECT_THROW(HexTerrainFileLoader().loadFromDisk(t, &loaded), std::runtime_error);
    testing::internal::GetCapturedStdout();

    // A level name without digits is no level image: skipped with a warning, not a conversion error.
    folder.write("t/level_7.png", level7);
    folder.write("t/level_x.png", "x");
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(HexTerrainFileLoader().loadFromDisk(t, &loaded));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("level_x.png: not a level image name"), std::string::npos);
    EXPECT_TRUE(sameTypes(terrain, loaded));
}

TEST_F(TerrainFolderFixture, OnlyExactLevelNamesAreRead) {
    save(folder.path() / "t");
    const fs::path t = folder.path() / "t";
    // Stray files that hold another (readable) image of the right size: read as
    // a level, each would turn level 3 (or 0) into stone everywhere.
    const std::string stoneKey = [&] {
        const HexFileLoader::FileContents colorMap = HexFileLoader::loadFileContents((t / "colormap.txt").string());
        for (const auto& entry : colorMap.at("colormap"))
            if (entry.second == "stone") return entry.first;
        return std::string();
    }();
    ASSERT_FALSE(stoneKey.empty());
    const std::vector<std::string> rgba = HexFileLoader::splitString(stoneKey, ',');
    const Color stoneColor{static_cast<uint8_t>(std::stoi(rgba[0])), static_cast<uint8_t>(std::stoi(rgba[1])),
                           static_cast<uint8_t>(std::stoi(rgba[2])), static_cast<uint8_t>(std::stoi(rgba[3]))};
    const PngLoader::Image allStone(8, std::vector<Color>(8, stoneColor));
    // Each name misses the exact form in one way: a suffix, a leading zero, a sign, a space, upper
    // case, a prefix, no digits, or a number too large for 64 bits.
    const std::vector<std::string> strays = {
        "level_3.png.tmp.4242.0", // left by an interrupted save
        "level_03.png", "level_+3.png", "level_ 3.png", "level_3.PNG", "level_3.png.bak", "old_level_3.png",
        "level_.png", "level_99999999999999999999.png",
    };
    for (const std::string& name : strays) {
        ASSERT_TRUE(PngLoader::writePng((t / name).string(), allStone)) << name;
    }
    // A directory whose name begins like that of a level file must not disturb the load either; no
    // warning is asked for it.
    fs::create_directory(t / "level_5.png.d");

    HexTerrain loaded(8);
    testing::internal::CaptureStdout();
    HexTerrainFileLoader().loadFromDisk(t, &loaded);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sameTypes(terrain, loaded));
    for (const std::string& name : strays) {
        // The warning has to contain the full file name, so that a user can tell which file was
        // left out.
        EXPECT_NE(out.find(name), std::string::npos) << name << " was skipped without a warning";
    }

    EXPECT_EQ(HexTerrainFileLoader::levelOfFileName("level_0.png"), 0);
    EXPECT_EQ(HexTerrainFileLoader::levelOfFileName("level_63.png"), 63);
    // Two different answers for names that are no level: LEVEL_COUNT for a well-formed name whose
    // number is too large, NOT_A_LEVEL_NAME for any other form.
    EXPECT_EQ(HexTerrainFileLoader::levelOfFileName("level_64.png"), HexTerrainFileLoader::LEVEL_COUNT);
    // 4294967297 is 2^32 + 1 and would become level 1 if it were cut to 32 bits.
    EXPECT_EQ(HexTerrainFileLoader::levelOfFileName("level_4294967297.png"), HexTerrainFileLoader::LEVEL_COUNT);
    EXPECT_EQ(HexTerrainFileLoader::levelOfFileName("level_-1.png"), HexTerrainFileLoader::NOT_A_LEVEL_NAME);
    EXPECT_EQ(HexTerrainFileLoader::levelOfFileName("colormap.txt"), HexTerrainFileLoader::NOT_A_LEVEL_NAME);
}

TEST_F(TerrainFolderFixture, BadLevelImageLeavesTheTerrainUntouched) {
    save(folder.path() / "t");
    const fs::path t = folder.path() / "t";
    // A terrain of another size, which a good folder would resize: a bad image
    // anywhere in the folder must stop the load before that happens.
    HexTerrain other(5);
    other.generateFlatTerrain();
    other.getColumn(HexCoord2d(1, 1)).setTileType(30, static_cast<unsigned char>(stone));
    // A second terrain built by the same steps serves as the picture of the state before the load.
    HexTerrain reference(5);
    reference.generateFlatTerrain();
    reference.getColumn(HexCoord2d(1, 1)).setTileType(30, static_cast<unsigned char>(stone));

    // Level 63 is the last one, so the error turns up only after 63 good levels have been read. A
    // loader that wrote each level as it came would have changed the terrain by then.
    PngLoader::writePng((t / "level_63.png").string(), PngLoader::Image(4, std::vector<Color>(4)));
    testing::internal::CaptureStdout();
    EXPECT_THROW(HexTerrainFileLoader().loadFromDisk(t, &other), std::runtime_error);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sameTypes(other, reference));

    folder.write("t/level_63.png", "truncated");
    testing::internal::CaptureStdout();
    EXPECT_THROW(HexTerrainFileLoader().loadFromDisk(t, &other), std::runtime_error);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(sameTypes(other, reference));
}

TEST_F(TerrainFolderFixture, WidePixelsIgnoredAndUnlistedColorsGiveTypeZero) {
    HexTerrain small(2);
    HexTerrainFileLoader loader;
    const std::string map = folder.write("m.txt", "colormap\n{\n    1,1,1,1: grass\n}\n");
    loader.loadColorMapFromDisk(map);
    // The outer index is q and the inner one r, so each q has three pixels where the 2 x 2 terrain
    // has room for two; the third is dropped with a warning instead of stopping the load.
    PngLoader::Image image(2, std::vector<Color>(3, Color{1, 1, 1, 1}));
    image[1][0] = Color{1, 1, 1, 2}; // alpha differs: not in the map
    const std::string png = (folder.path() / "level_5.png").string();
    ASSERT_TRUE(PngLoader::writePng(png, image));
    testing::internal::CaptureStdout();
    loader.loadLevelFromDisk(png, 5, &small);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Ignoring the pixels beyond 2"), std::string::npos);
    const unsigned char grass = static_cast<unsigned char>(HexTileLibrary::getInstance()->getTileId("grass"));
    EXPECT_EQ(small.getColumn(HexCoord2d(0, 1)).getTileTypeByte(5), grass);
    EXPECT_EQ(small.getColumn(HexCoord2d(1, 0)).getTileTypeByte(5), 0);
}

TEST_F(TerrainFolderFixture, NoRegionStartsWritesNoSectionAndLoadKeepsThem) {
    terrain.setRegionStarts({});
    save(folder.path() / "t");
    EXPECT_EQ(TemporaryFolder::read((folder.path() / "t" / "region_starts.txt").string()), "");
    HexTerrain loaded(8);
    // The file has no section to read, so the load has nothing to replace this start with; it does
    // not take the empty file as an order to clear the set.
    loaded.setRegionStarts({HexCoord(1, 1, 1)});
    HexTerrainFileLoader().loadFromDisk(folder.path() / "t", &loaded);
    EXPECT_EQ(loaded.getRegionStarts(), (std::set<HexCoord>{HexCoord(1, 1, 1)}));
}

namespace {

// The first bytes of a PNG file whose header announces the given size: the
// signature and a correct header chunk, and nothing of the image after them.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    std::string chunk = "IHDR";
    for (uint32_t value : {width, height}) {
        // PNG stores its numbers with the highest byte first: a width of 2049 becomes the bytes 00
        // 00 08 01.
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((value >> shift) & 0xFF);
    }
    // The length is passed explicitly because the text contains zero bytes, and without it the
    // string would end at the first of them.
    chunk += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlacing
    // The checksum covers the chunk's type and its data, 4 + 13 bytes, but not the length field,
    // which is why that is only put in front afterwards.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // The 8 bytes of the signature and the 4-byte length of the chunk's data, 13.
    std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    bytes += chunk;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((crc >> shift) & 0xFF);
    return bytes;
}

} // namespace

TEST_F(TerrainFolderFixture, LevelImagesAreCheckedFromTheirHeaderBeforeDecoding) {
    save(folder.path() / "t");
    const fs::path t = folder.path() / "t";
    const std::string original = TemporaryFolder::read((t / "level_9.png").string());
    struct Case {
        uint32_t width, height;
        std::string error;
    };
    // 8192 x 8192 for all 64 levels would ask for gigabytes; a level of a
    // size other than the first level's read would resize the terrain.
    const std::vector<Case> cases = {
        {8192, 8192, "is 8192 x 8192 pixels; a level is 1 to 2048 pixels on each side."},
        {2049, 8, "is 2049 x 8 pixels; a level is 1 to 2048"},
        {8, 0, "is 8 x 0 pixels"},
    };
    for (const Case& c : cases) {
        folder.write("t/level_9.png", pngHeaderOnly(c.width, c.height));
        // Levels are read in order and every other level holds the same
        // image, so the error is the bad one's.
        HexTerrain loaded(8);
        // This value stays if the load throws nothing, so the check below then fails with a
        // message that says so.
        std::string message = "accepted";
        testing::internal::CaptureStdout();
        try {
            HexTerrainFileLoader().loadFromDisk(t, &loaded);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(message.rfind("Error. The terrain level image ", 0), 0u) << message;
        // The loader reads no pixel: the whole image is 33 bytes.
        EXPECT_EQ(loaded.getSize().q, 8);
    }
    // Level by level: every image after the first must have its size.
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{{2048, 2048}, {8, 9}, {9, 8}}) {
        // One loader has to read both levels, because level 0 gives the 8 x 8 that level 9 is
        // measured against. A new one for each size starts that comparison afresh.
        HexTerrainFileLoader loader;
        loader.loadColorMapFromDisk(t / "colormap.txt");
        HexTerrain one(8);
        testing::internal::CaptureStdout();
        loader.loadLevelFromDisk((t / "level_0.png").string(), 0, &one);
        testing::internal::GetCapturedStdout();
        folder.write("t/level_9.png", pngHeaderOnly(width, height));
        try {
            loader.loadLevelFromDisk((t / "level_9.png").string(), 9, &one);
            ADD_FAILURE() << width << " x " << height << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("is " + std::to_string(width) + " x " + std::to_string(height) +
                                                 " pixels where the other levels are 8 x 8."),
                      std::string::npos)
                << e.what();
        }
    }
    folder.write("t/level_9.png", original);
    HexTerrain one(8);
    testing::internal::CaptureStdout();
    // A new loader has no earlier level to compare with. It has no colour map either, so only the
    // acceptance of the image is checked here, not the tiles.
    EXPECT_NO_THROW(HexTerrainFileLoader().loadLevelFromDisk((t / "level_9.png").string(), 9, &one));
    testing::internal::GetCapturedStdout();
}

TEST_F(TerrainFolderFixture, DamagedColorMapsAndRegionStartsNameTheFileAndTheKey) {
    struct Case {
        bool colorMap; // else the region starts
        std::string text;
        std::string error; // after "Error. <file>: "
    };
    // 9999999999 does not fit a 32-bit int and "x" is no number at all; both have to be reported
    // through the key and the section.
    const std::vector<Case> cases = {
        {true, "colormap\n{\n    1,x,3,4: grass\n}\n", "key \"1,x,3,4\" of section \"colormap\" holds \"x\""},
        {true, "colormap\n{\n    1,2,3,9999999999: grass\n}\n", "key \"1,2,3,9999999999\" of section \"colormap\" holds"},
        {true, "colormap\n{\n    1,2,3,4: no_such_tile\n}\n", "key \"1,2,3,4\" of section \"colormap\" holds \"no_such_tile\""},
        {false, "region_starts\n{\n    0: 1,2\n}\n", "key \"0\" of section \"region_starts\" holds \"1,2\", not a position"},
        {false, "region_starts\n{\n    7: a,b,c\n}\n", "key \"7\" of section \"region_starts\" holds \"a,b,c\""},
    };
    for (const Case& c : cases) {
        const std::string file = folder.write("damaged.txt", c.text);
        HexTerrainFileLoader loader;
        HexTerrain target(2);
        try {
            if (c.colorMap) {
                loader.loadColorMapFromDisk(file);
            } else {
                loader.loadRegionStartsFromDisk(file, &target);
            }
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            // Only the beginning of the message is compared, so a case may stop before the end of
            // the line; the next test compares whole messages.
            EXPECT_EQ(std::string(e.what()).rfind("Error. " + file + ": " + c.error, 0), 0u) << e.what();
        }
    }
}

// Each damaged terrain file gives one plain line that names the file, the
// key and the value, never the text of a lower layer.
TEST_F(TerrainFolderFixture, DamagedColorMapsAndRegionStartsSayWhatIsWrongOnce) {
    struct Case {
        const char* file;
        const char* bytes;
        std::string error; // after "Error. <path>: "
    };
    // 300 and -1 are proper numbers and get the message about the range. "4x" begins with a
    // number, which std::stoi alone would read as 4, so the load also has to refuse what follows
    // the digits.
    const std::vector<Case> cases = {
        {"colormap.txt", "colormap\n{\n    1,2,3,4: lava_of_doom\n}\n",
         "key \"1,2,3,4\" of section \"colormap\" holds \"lava_of_doom\", not a known tile type."},
        {"colormap.txt", "colormap\n{\n    1,2,300,4: grass\n}\n",
         "key \"1,2,300,4\" of section \"colormap\" has the colour component 300, outside 0 to 255."},
        {"colormap.txt", "colormap\n{\n    1,2,-1,4: grass\n}\n",
         "key \"1,2,-1,4\" of section \"colormap\" has the colour component -1, outside 0 to 255."},
        {"region_starts.txt", "region_starts\n{\n    0: 4x,1,2\n}\n",
         "key \"0\" of section \"region_starts\" holds \"4x,1,2\", not a position q,r,z."},
        {"region_starts.txt", "region_starts\n{\n    0: 4,1\n}\n",
         "key \"0\" of section \"region_starts\" holds \"4,1\", not a position q,r,z."},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write(c.file, c.bytes);
        HexTerrain loaded(8);
        try {
            HexTerrainFileLoader loader;
            if (std::string(c.file) == "colormap.txt") {
                loader.loadColorMapFromDisk(path);
            } else {
                loader.loadRegionStartsFromDisk(path, &loaded);
            }
            ADD_FAILURE() << c.bytes;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Error. " + path + ": " + c.error);
        }
    }
}

// The colour map and the region starts are a few lines in any world; a file
// far larger is refused before it is read. Before, any file up to the
// reader's general cap was read whole.
TEST_F(TerrainFolderFixture, ColorMapsAndRegionStartsLargerThanAnyWorldNeedsAreNotRead) {
    // The padding alone is 1048577 bytes, one more than the limit of 1048576, so the file is too
    // large whatever the section adds. Blank lines after a well-formed, empty section leave the
    // size as the only reason to refuse it.
    const std::string padding((1u << 20) + 1, '\n');
    for (const char* file : {"colormap.txt", "region_starts.txt"}) {
        const std::string section = std::string(file) == "colormap.txt" ? "colormap" : "region_starts";
        const std::string path = folder.write(file, section + "\n{\n}\n" + padding);
        HexTerrain loaded(8);
        HexTerrainFileLoader loader;
        EXPECT_EQ(errorText([&] {
                      if (section == "colormap") {
                          loader.loadColorMapFromDisk(path);
                      } else {
                          loader.loadRegionStartsFromDisk(path, &loaded);
                      }
                  }),
                  "Error. Could not read file " + path + ": larger than 1048576 bytes.");
    }
}
