// The game creating generated worlds from the command line: the surface is
// built from the shipped biomes, the five regions below it pass their breach
// check, the stages are reported, the caves open their set pieces, the deep
// caves end in the orc village, and the same seed gives the same saved
// terrain. Each cave region needs 50000 dug cells whatever the world's side,
// so small worlds fail most seeds and are built again with the next one.
#include "../GameProcess.h"

#include "HexDefinitionLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> createArguments(const std::string& seed) {
    return {"--disable_graphics", "--create_only", "--seed", seed, "--world_name", "gen"};
}

// The saved terrain files by name.
std::map<std::string, std::string> terrainFiles(const GameRoot& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root.saves() / "gen" / "terrain")) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root.saves()).string()] = TemporaryFolder::read(entry.path().string());
    }
    return files;
}

} // namespace

TEST(GeneratedWorldTest, CreatingWithoutFlatTerrainGeneratesTheSurfaceReproducibly) {
    auto firstRoot = std::make_shared<GameRoot>();
    auto secondRoot = std::make_shared<GameRoot>();
    auto otherRoot = std::make_shared<GameRoot>();
    std::string out, err;
    {
        GameProcess first(createArguments("7"), firstRoot);
        ASSERT_EQ(first.wait(std::chrono::seconds(300)), 0) << first.errors();
        out = first.output();
        err = first.errors();
    }
    EXPECT_EQ(err, "");
    const std::string stages = "Initializing HexWorld\n"
                               "Generating elevation\n@progress 0.000 Generating elevation\n"
                               "Generating ramps\n@progress 0.100 Generating ramps\n"
                               "Generating scenery\n@progress 0.200 Generating scenery\n"
                               "Terrain generation complete\n"
                               "@progress 0.300 Generating village\n@progress 0.400 Generating caves\n"
                               "@progress 0.500 Generating deep caves\n@progress 0.600 Generating cathedral\n"
                               "@progress 0.700 Generating dragon caves\n@progress 0.800 Checking regions\n"
                               "@progress 0.850 Spawning creatures\n";
    EXPECT_NE(out.find(stages), std::string::npos) << out;
    // The open ground of the surface (levels 39 to 60) around the start
    // village has spawners of the grassland's grazers: game for a new player
    // and for the village's hunters, where the caves' creatures live at
    // level 31 and below.
    const std::string spawns = TemporaryFolder::read((firstRoot->saves() / "gen" / "spawns.txt").string());
    int surfaceGrazers = 0;
    const std::regex spawner("pos: [0-9]+,[0-9]+,([0-9]+)\n[^}]*spawn: [0-9]+,alpaca\n");
    for (auto it = std::sregex_iterator(spawns.begin(), spawns.end(), spawner); it != std::sregex_iterator(); ++it) {
        surfaceGrazers += std::stoi((*it)[1].str()) >= 39 ? 1 : 0;
    }
    EXPECT_GE(surfaceGrazers, 3) << "alpaca spawners on the surface";
    // After the tiles and loot tables its entries name.
    const std::size_t biomes = out.find("Initializing HexBiomeLibrary\n");
    ASSERT_NE(biomes, std::string::npos) << out;
    EXPECT_GT(biomes, out.find("Initializing HexLootLibrary\n")) << out;
    EXPECT_NE(out.find("World initialization complete.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Saving world...done.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    // These seeds give a whole world at the first try.
    EXPECT_EQ(out.find("Retrying"), std::string::npos) << out;
    EXPECT_EQ(out.find("Region breach"), std::string::npos) << out;

    const std::map<std::string, std::string> first = terrainFiles(*firstRoot);
    ASSERT_FALSE(first.empty());
    // The deep caves of this seed opened a collapsed altar: its altar lies
    // among the saved items and its rockfall among the terrain's tile types.
    const std::string items = TemporaryFolder::read((firstRoot->saves() / "gen" / "items.txt").string());
    EXPECT_NE(items.find("type: cathedral_altar_no_seed\n"), std::string::npos);
    const std::string colours = first.at((fs::path("gen") / "terrain" / "colormap.txt").string());
    EXPECT_NE(colours.find(": cracked_boulder\n"), std::string::npos) << colours;
    // The deep caves end in the orc village, the only place a forge of the
    // orcs and their totems stand.
    EXPECT_NE(items.find("type: orc_forge\n"), std::string::npos);
    EXPECT_NE(items.find("type: orc_totem\n"), std::string::npos);
    {
        GameProcess second(createArguments("7"), secondRoot);
        ASSERT_EQ(second.wait(std::chrono::seconds(300)), 0) << second.errors();
    }
    EXPECT_TRUE(terrainFiles(*secondRoot) == first) << "the same seed gives byte-identical terrain files";
    {
        GameProcess other(createArguments("2"), otherRoot);
        ASSERT_EQ(other.wait(std::chrono::seconds(300)), 0) << other.errors();
    }
    EXPECT_FALSE(terrainFiles(*otherRoot) == first) << "another seed, another terrain";
}

TEST(GeneratedWorldTest, ASmallWorldIsBuiltAfterRetryingTheSeedsThatHaveNoRoomForItsRegions) {
    // Side 160 is about the smallest whose caves find room for all five
    // regions: seed 7's deep caves miss their connection, seed 8 is whole.
    auto root = std::make_shared<GameRoot>();
    GameProcess game({"--disable_graphics", "--create_only", "--seed", "7", "--world_size", "160", "--world_name", "gen"},
                     root);
    ASSERT_EQ(game.wait(std::chrono::seconds(300)), 0) << game.errors();
    const std::string out = game.output();
    const std::string retry = "Terrain generation failed. Retrying...\n";
    const std::size_t first = out.find(retry);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(retry, first + 1), std::string::npos) << out;
    EXPECT_NE(out.find("@progress 0.800 Checking regions\n"), std::string::npos) << out;
    EXPECT_NE(out.find("World initialization complete.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Saving world...done.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Region breach"), std::string::npos) << out;
    EXPECT_FALSE(terrainFiles(*root).empty());
    const std::string world = TemporaryFolder::read((root->saves() / "gen" / "world.txt").string());
    EXPECT_NE(world.find("seed\n{\n    seed: 8\n}\n"), std::string::npos) << world;
    EXPECT_NE(out.find("World seed: 8\n"), std::string::npos) << "the log names the seed the world has:\n" << out;

    // Loaded with another seed asked for, the world keeps its own and says so.
    GameProcess loaded(
        {"--disable_graphics", "--create_only", "--seed", "301", "--world_size", "160", "--world_name", "gen"}, root);
    ASSERT_EQ(loaded.wait(std::chrono::seconds(300)), 0) << loaded.errors();
    EXPECT_NE(loaded.output().find("World seed: 8\n"), std::string::npos) << loaded.output();
}

TEST(GeneratedWorldTest, BadBiomesAreReportedAndSkippedAtStartUp) {
    auto root = std::make_shared<GameRoot>(GameRoot::COPIED_DATA);
    std::ofstream(root->path() / "data" / "biomes" / "zz_broken.txt")
        << "bad_formula\n{\n    SCENERY: tree, 2 * (t\n}\n"
        << "bad_loot\n{\n    LOOT: treasure_of_nowhere\n}\n"
        << "bad_tile\n{\n    TOP_TILE: marble, 1\n}\n"
        << "grassland\n{\n    TOP_TILE: stone, 1\n}\n"
        << "no_formula\n{\n    INNER_TILE: stone\n}\n"
        << "odd_key\n{\n    WEATHER: rain\n}\n";
    GameProcess game({"--disable_graphics", "--create_only", "--flat_terrain", "--world_size", "16"}, root);
    ASSERT_EQ(game.wait(std::chrono::seconds(300)), 0) << game.errors();
    const std::string out = game.output();
    // One line for each bad entry, the library's message first.
    const std::string file = (root->data() / "biomes" / "zz_broken.txt").string();
    const auto line = [&](const std::string& message, const std::string& entry) {
        return message + " [HexBiomeLibrary, entry " + entry + " of " + file + "]\n";
    };
    EXPECT_NE(out.find("Initializing HexBiomeLibrary\n" +
                       line("Error. Failed to parse biome bad_formula. Invalid formula.", "bad_formula") +
                       line("Error. Failed to parse biome bad_loot. Error: invalid loot name: treasure_of_nowhere.",
                            "bad_loot") +
                       line("Error. Failed to parse biome bad_tile. Error: invalid tile name: marble, 1.", "bad_tile") +
                       line("Error. Duplicate biome_name name grassland.", "grassland") +
                       line("Error. Failed to parse biome no_formula. Error: invalid scenery parameters: stone.",
                            "no_formula") +
                       line("Error. Unknown property WEATHER.", "odd_key")),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("World initialization complete.\n"), std::string::npos) << out;
}
