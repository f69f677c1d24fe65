/*
 * Checks how text files and direct calls fill a library of palettes and palette sets, and how
 * colours are drawn from a set. The fixture gives its tests a fresh scratch folder and a fixed
 * generator seed; a test writes files there, loads them while capturing what is printed, and
 * follows the result from set name to set id to palette ids to colours. Ids come from a global
 * counter and draws from a shared generator, so tests measure both against a value taken
 * beforehand. The last test reads the source tree's palettes instead.
 */
#include "TestPaths.h"
#include "HexIdMaker.h"
#include "graphics/ColorDefs.h"
#include "graphics/HexColor.h"
#include "graphics/PaletteLibrary.h"
#include "random/HexRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PaletteLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep simultaneous runs and other tests out of this
        // folder.
        folder = fs::temp_directory_path() /
                 ("quillmarsh_palettes_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // A file left by a run that ended before TearDown would be loaded along with this test's
        // own files.
        fs::remove_all(folder);
        fs::create_directories(folder);
        HexRandom::seed(12345);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    // Loads the folder, returning what it printed.
    std::string load(PaletteLibrary& library) {
        testing::internal::CaptureStdout();
        library.loadPalettes(folder.string());
        return testing::internal::GetCapturedStdout();
    }

    fs::path folder;
};

Color rgb(uint32_t value) { return ColorDefs::fromRgb(value); }

// How many draws the shared generator made since the copy was taken.
int drawsSince(HexRandom::Generator before) {
    // The parameter is a copy, so stepping it leaves the shared generator alone. It advances until
    // its state equals the current one: after three draws the match comes at n = 3, after none at
    // n = 0.
    const HexRandom::Generator now = HexRandom::getGenerator();
    for (int n = 0; n < 1000; ++n) {
        if (before == now) {
            return n;
        }
        before();
    }
    // No state from 0 to 999 draws ahead matched, as can happen after a reseed; -1 equals no
    // expected count.
    return -1;
}

} // namespace

TEST_F(PaletteLibraryTest, SlotsBecomePalettesInSlotOrderWithGapsClosed) {
    write("sets.txt",
          "GREEN\n{\n    COLOR: 0, 0x4f7a28\n    COLOR: 0, 0x5e8c32\n    COLOR: 1, 0xffffff\n}\n"
          "ORDER\n{\n    COLOR: 3, 0x030303\n    COLOR: 1, 0x010101\n    COLOR: 5, 0x050505\n    COLOR: 3, 0x333333\n}\n"
          "MASKED\n{\n    COLOR: 2, 7fff8800\n    COLOR: -1, 0x123456\n}\n");
    PaletteLibrary library;
    EXPECT_EQ(load(library), "");

    const std::vector<uint64_t>& green = library.getPaletteSet(library.getPaletteSetId("GREEN"));
    ASSERT_EQ(green.size(), 2u);
    EXPECT_EQ(library.getPalette(green[0]), (std::vector<Color>{rgb(0x4f7a28), rgb(0x5e8c32)}));
    EXPECT_EQ(library.getPalette(green[1]), (std::vector<Color>{rgb(0xffffff)}));

    // Slots 1, 3 and 5 become indexes 0, 1 and 2. The two lines for slot 3 are apart in the file,
    // yet they join one palette in file order.
    const std::vector<uint64_t>& order = library.getPaletteSet(library.getPaletteSetId("ORDER"));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(library.getPalette(order[0]), (std::vector<Color>{rgb(0x010101)}));
    EXPECT_EQ(library.getPalette(order[1]), (std::vector<Color>{rgb(0x030303), rgb(0x333333)}));
    EXPECT_EQ(library.getPalette(order[2]), (std::vector<Color>{rgb(0x050505)}));

    // Bits above 23 are dropped; the negative slot is no palette.
    const std::vector<uint64_t>& masked = library.getPaletteSet(library.getPaletteSetId("MASKED"));
    ASSERT_EQ(masked.size(), 1u);
    // The number is read as hexadecimal without a 0x prefix. Its top byte 7f does not become the
    // alpha, which stays 255.
    EXPECT_EQ(library.getPalette(masked[0]), (std::vector<Color>{Color{0xff, 0x88, 0x00, 255}}));

    EXPECT_EQ(library.getPaletteSetId("green"), 0u);  // names are case-sensitive
}

TEST_F(PaletteLibraryTest, BadLinesAreSkippedAndMalformedNumbersReported) {
    write("a.txt",
          "SET\n{\n    COLOR: 0\n    COLOR: 0, 0xff0000, 7\n    OTHER: 0, 0x00ff00\n    COLOR: 1, 0x0000ff\n"
          "    COLOR: x, 0x00ff00\n    COLOR: 1, zz\n    COLOR: 1, 0xffffffffff\n}\n"
          "EMPTY\n{\n    COLOR: -3, 0xffffff\n}\n"
          "BARE\n{\n}\n");
    PaletteLibrary library;
    const std::string out = load(library);

    const std::vector<uint64_t>& set = library.getPaletteSet(library.getPaletteSetId("SET"));
    // Both lines for slot 0 have the wrong number of values (one and three), so that slot makes no
    // palette and slot 1 moves to index 0.
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(library.getPalette(set[0]), (std::vector<Color>{rgb(0x0000ff)}));
    // Two lines of the wrong shape, three malformed numbers and an unknown key:
    // a line each.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
    EXPECT_NE(out.find("Error. Unknown property OTHER. [PaletteLibrary, entry SET of "), std::string::npos) << out;
    EXPECT_NE(out.find("Error. Palette set SET"), std::string::npos) << out;
    EXPECT_NE(out.find("x, 0x00ff00"), std::string::npos) << out;
    // This number needs 40 bits and is refused, whereas the 32-bit 7fff8800 in the test above is
    // cut to 24 bits.
    EXPECT_NE(out.find("1, 0xffffffffff"), std::string::npos) << out;

    // Sets without usable lines exist and are empty.
    for (const char* name : {"EMPTY", "BARE"}) {
        const uint64_t id = library.getPaletteSetId(name);
        // A nonzero id tells an empty set from an unknown name, which gives 0.
        EXPECT_NE(id, 0u) << name;
        EXPECT_TRUE(library.getPaletteSet(id).empty()) << name;
        const HexRandom::Generator before = HexRandom::getGenerator();
        EXPECT_TRUE(library.generatePaletteFromSet(id).empty());
        EXPECT_EQ(drawsSince(before), 0);
    }
}

TEST_F(PaletteLibraryTest, LaterFileWinsAndIdsComeFromTheGlobalCounter) {
    // Written before a.txt so that creation order differs from name order, which decides the
    // winner.
    write("b.txt", "SKIN\n{\n    COLOR: 0, 0x000002\n}\n");
    write("a.txt", "SKIN\n{\n    COLOR: 0, 0x000001\n}\n");
    PaletteLibrary library;
    const uint64_t before = HexIdMaker::getInstance()->getLastId();
    load(library);
    // a.txt first: palette, set; then b.txt: palette, set.
    EXPECT_EQ(HexIdMaker::getInstance()->getLastId(), before + 4);
    const uint64_t skin = library.getPaletteSetId("SKIN");
    // From a.txt come before + 1 (palette) and before + 2 (set), from b.txt before + 3 and before
    // + 4; the name leads to the last set.
    EXPECT_EQ(skin, before + 4);
    EXPECT_EQ(library.getPalette(library.getPaletteSet(skin)[0]), (std::vector<Color>{rgb(0x000002)}));
    // The first definition stays stored under its own id.
    EXPECT_EQ(library.getPalette(library.getPaletteSet(before + 2)[0]), (std::vector<Color>{rgb(0x000001)}));

    // Equal lists still get new ids; undefined ids give the invalid answers.
    const uint64_t p1 = library.addPalette({rgb(0x010203)});
    const uint64_t p2 = library.addPalette({rgb(0x010203)});
    EXPECT_NE(p1, p2);
    // An unknown palette id gives one opaque black colour, while an unknown set id gives an empty
    // list.
    EXPECT_EQ(library.getPalette(0), (std::vector<Color>{Color{0, 0, 0, 255}}));
    EXPECT_TRUE(library.getPaletteSet(p1).empty());  // a palette id is no set id
    EXPECT_TRUE(library.generatePaletteFromSet(0).empty());
}

TEST_F(PaletteLibraryTest, GenerationDrawsOncePerPaletteAndAddsShadows) {
    PaletteLibrary library;
    const uint64_t two = library.addPalette({rgb(0xff0000), rgb(0x00ff00)});
    const uint64_t one = library.addPalette({rgb(0x336699)});
    const uint64_t empty = library.addPalette({});
    const uint64_t set = library.addPaletteSet({two, one, empty});

    for (int round = 0; round < 20; ++round) {
        const HexRandom::Generator before = HexRandom::getGenerator();
        // A second copy, because its first output must be the number the library uses for the
        // first palette: even picks index 0 (red), odd picks index 1 (green).
        HexRandom::Generator replay = before;
        const std::vector<Color> colors = library.generatePaletteFromSet(set);
        EXPECT_EQ(drawsSince(before), 3);  // one draw per palette, the empty one too
        // Three palettes give a colour and its shadow each, in set order, so colours sit at even
        // indexes.
        ASSERT_EQ(colors.size(), 6u);
        const Color first = (replay() % 2 == 0) ? rgb(0xff0000) : rgb(0x00ff00);
        EXPECT_EQ(colors[0], first);
        EXPECT_EQ(colors[1], HexColor::shadowOf(first));
        EXPECT_EQ(colors[2], rgb(0x336699));
        // The shadow has two thirds of each channel: 0x33 is 51, which gives 34 or 0x22; likewise
        // 0x66 gives 0x44 and 0x99 gives 0x66.
        EXPECT_EQ(colors[3], rgb(0x224466));
        EXPECT_EQ(colors[4], (Color{0, 0, 0, 255}));  // an empty palette gives opaque black
    }
}

TEST_F(PaletteLibraryTest, MissingFolderIsSilentAndUnreadableFilesAreReported) {
    PaletteLibrary library;
    testing::internal::CaptureStdout();
    library.loadPalettes((folder / "absent").string());
    library.loadPaletteFile((folder / "gone.txt").string());
    const std::string out = testing::internal::GetCapturedStdout();
    // Comparing the whole output also proves that the absent folder printed nothing.
    EXPECT_EQ(out, "Error. Could not open file " + (folder / "gone.txt").string() + ".\n");
}

TEST_F(PaletteLibraryTest, InitializeReadsTheFolderBesideTheExecutableOnce) {
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "data" / "palettes");
    std::ofstream(folder / "data" / "palettes" / "p.txt") << "ONE\n{\n    COLOR: 0, 0x010101\n}\n";
    // No such program file is created; its path alone must lead from bin to the neighbouring
    // data/palettes.
    const std::string program = (folder / "bin" / "quillmarsh").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    PaletteLibrary library;
    library.initialize(1, argv);
    const uint64_t id = library.getPaletteSetId("ONE");
    EXPECT_NE(id, 0u);
    library.initialize(1, argv);
    // Loading again would define ONE under a new id, so an unchanged id shows that the second call
    // read nothing.
    EXPECT_EQ(library.getPaletteSetId("ONE"), id);
}

TEST(PaletteLibraryDataTest, ShippedHumanSetCoversTheSixHumanSlots) {
    PaletteLibrary library;
    testing::internal::CaptureStdout();
    library.loadPalettes(std::string(QUILLMARSH_SOURCE_DIR) + "/data/palettes");
    // Empty output means that no shipped palette file has a line the loader reports.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const uint64_t human = library.getPaletteSetId("human");
    ASSERT_NE(human, 0u);
    const std::vector<uint64_t>& slots = library.getPaletteSet(human);
    ASSERT_EQ(slots.size(), 6u);  // skin, hair, eyes, shirt, trousers, shoes
    for (uint64_t palette : slots) {
        EXPECT_GE(library.getPalette(palette).size(), 3u);
    }
    for (const char* name : {"alpaca", "mama_llama", "goblin", "skeleton"}) {
        EXPECT_NE(library.getPaletteSetId(name), 0u) << name;
    }
    // Six slots with a colour and a shadow each make 12.
    EXPECT_EQ(library.generatePaletteFromSet(human).size(), 12u);
}
