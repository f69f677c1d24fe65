/*
 * Loads small effect definitions from temporary folders into a HexVisualEffectLibrary and checks
 * the resulting ids, properties and printed messages. A test writes its files, loads the folder
 * while standard output is captured, then looks names up to get ids and ids up to get properties.
 * Id 0 stands for an undefined effect, and a rejected block shows up as a printed line instead of
 * an exception. The last two tests load the shipped data and read one library from several
 * threads.
 */
#include "TestPaths.h"
#include "SkippedEntryLines.h"
#include "graphics/HexVisualEffectLibrary.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns what the load printed, which is how the tests see skipped entries. The capture has to be
// ended by GetCapturedStdout before another can begin, so both calls stay paired here.
std::string loadCapturing(HexVisualEffectLibrary& library, const std::string& folder) {
    testing::internal::CaptureStdout();
    library.loadVisualEffects(folder);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(HexVisualEffectLibraryTest, EmptyBlockTakesEveryDefault) {
    TemporaryFolder folder;
    folder.write("effects.txt", "plain\n{\n}\n");
    HexVisualEffectLibrary library;
    loadCapturing(library, folder.path().string());

    uint64_t id = library.getVisualEffectId("plain");
    // Ids start at 1. Stopping here matters because id 0 also yields default properties, so the
    // checks below would pass even if the block had not been loaded.
    ASSERT_EQ(id, 1u);
    const auto& effect = library.getVisualEffectProperties(id);
    EXPECT_EQ(effect.effectType, HexVisualEffectLibrary::IMAGE_ANIMATION);
    EXPECT_EQ(effect.spriteId, 0u);
    EXPECT_EQ(effect.duration, 30);
    EXPECT_EQ(effect.projectileDuration, 10);
    EXPECT_EQ(effect.text, "");
    EXPECT_EQ(effect.colorR, 255);
    EXPECT_EQ(effect.colorG, 255);
    EXPECT_EQ(effect.colorB, 255);
    EXPECT_EQ(effect.speed, 10);
    EXPECT_EQ(effect.anchorType, HexVisualEffectLibrary::TERRAIN);
    EXPECT_FLOAT_EQ(effect.zOffset, 0.2f);
}

// Covers every key in one block. DURATION appears twice to show that a repeated key overwrites the
// earlier value, and COLOR_R is out of range on purpose: 300 - 256 leaves 44.
TEST(HexVisualEffectLibraryTest, KeysAreReadAndColoursKeepTheirLowByte) {
    TemporaryFolder folder;
    folder.write("effects.txt",
                 "text\n{\n    EFFECT_TYPE: VARIABLE_TEXT\n    ANCHOR_TYPE: CREATURE\n    DURATION: 12ticks\n"
                 "    PROJECTILE_DURATION: 3\n    SPEED: -4\n    TEXT: Hello there\n    COLOR_R: 300\n"
                 "    COLOR_G: 0\n    COLOR_B: 17\n    Z_OFFSET: 1.5\n    SPRITE: no_such_image.png\n"
                 "    DURATION: 14\n}\n");
    HexVisualEffectLibrary library;
    // Empty output means that neither the repeated key, the oversized colour nor the unknown image
    // counts as an error.
    EXPECT_EQ(loadCapturing(library, folder.path().string()), "");

    const auto& effect = library.getVisualEffectProperties(library.getVisualEffectId("text"));
    EXPECT_EQ(effect.effectType, HexVisualEffectLibrary::VARIABLE_TEXT);
    EXPECT_EQ(effect.anchorType, HexVisualEffectLibrary::CREATURE);
    EXPECT_EQ(effect.duration, 14);  // the last line wins
    EXPECT_EQ(effect.projectileDuration, 3);
    EXPECT_EQ(effect.speed, -4);
    EXPECT_EQ(effect.text, "Hello there");
    EXPECT_EQ(effect.colorR, 44);
    EXPECT_EQ(effect.colorG, 0);
    EXPECT_EQ(effect.colorB, 17);
    EXPECT_FLOAT_EQ(effect.zOffset, 1.5f);
    EXPECT_EQ(effect.spriteId, 0u);  // an unknown image is the invalid sprite
}

// std::stoi stops at the first character that is not a digit, so 12abc gives 12, but it throws
// when no digits lead, as in abc12. The failure drops just the block it occurs in: a_good from the
// same file stays loaded.
TEST(HexVisualEffectLibraryTest, TrailingLettersAreIgnoredButLeadingOnesFail) {
    TemporaryFolder folder;
    folder.write("effects.txt", "a_good\n{\n    DURATION: 12abc\n}\nb_bad\n{\n    DURATION: abc12\n}\n");
    HexVisualEffectLibrary library;
    std::string output = loadCapturing(library, folder.path().string());
    EXPECT_EQ(library.getVisualEffectProperties(library.getVisualEffectId("a_good")).duration, 12);
    EXPECT_EQ(library.getVisualEffectId("b_bad"), 0u);
    EXPECT_EQ(withFileNamesOnly(output),
              skippedLine("HexVisualEffectLibrary", "effects.txt", "b_bad",
                          "Error. Failed to parse visual effect b_bad. " + notANumber("stoi")));
}

// The broken blocks surround b_fine, so an id used up by a failure would shift the ids checked at
// the end. Of all the blocks in both files two succeed, b_fine with id 1 and c_next with id 2. The
// expectations also rely on a.txt being loaded before b.txt.
TEST(HexVisualEffectLibraryTest, FailedAndDuplicateBlocksUseNoId) {
    TemporaryFolder folder;
    folder.write("a.txt",
                 "a_broken\n{\n    SIZE: 3\n}\nb_fine\n{\n}\nc_kind\n{\n    EFFECT_TYPE: SPARKLE\n}\n"
                 "d_anchor\n{\n    ANCHOR_TYPE: SKY\n}\ne_float\n{\n    Z_OFFSET: high\n}\n"
                 "f_range\n{\n    SPEED: 99999999999\n}\n");
    folder.write("b.txt", "b_fine\n{\n    DURATION: 99\n}\nc_next\n{\n}\n");
    HexVisualEffectLibrary library;
    std::string output = loadCapturing(library, folder.path().string());

    // Builds the expected line for a parse failure in a.txt. The duplicate in b.txt is spelled out
    // separately because its message has no parse prefix.
    auto line = [](const std::string& entry, const std::string& reason) {
        return skippedLine("HexVisualEffectLibrary", "a.txt", entry,
                           "Error. Failed to parse visual effect " + entry + ". " + reason);
    };
    // The whole output is compared, so an extra line, a missing one or a different order fails.
    // The SPEED of f_range is numeric but too large for a 32-bit int; std::stoi throws for that as
    // well, and the same text is expected as for a non-number.
    EXPECT_EQ(withFileNamesOnly(output), line("a_broken", "unknown property \"SIZE\".") +
                                             line("c_kind", "unknown visual effect type \"SPARKLE\".") +
                                             line("d_anchor", "unknown visual effect anchor type \"SKY\".") +
                                             line("e_float", notANumber("stof")) + line("f_range", notANumber("stoi")) +
                                             skippedLine("HexVisualEffectLibrary", "b.txt", "b_fine",
                                                         "Error. Duplicate visual effect name b_fine."));
    EXPECT_EQ(library.getVisualEffectId("a_broken"), 0u);
    EXPECT_EQ(library.getVisualEffectId("b_fine"), 1u);  // the id the broken block would have had
    EXPECT_EQ(library.getVisualEffectId("c_next"), 2u);
    EXPECT_EQ(library.getVisualEffectProperties(1).duration, 30);  // the first file's definition stays
    EXPECT_EQ(library.getVisualEffectName(2), "c_next");
}

TEST(HexVisualEffectLibraryTest, UnknownIdsAndNamesGiveDefaults) {
    HexVisualEffectLibrary library;
    EXPECT_EQ(library.getVisualEffectId("nothing"), 0u);
    EXPECT_EQ(library.getVisualEffectName(0), "invalid");
    EXPECT_EQ(library.getVisualEffectName(7), "invalid");
    const auto& none = library.getVisualEffectProperties(0);
    EXPECT_EQ(none.duration, 30);
    EXPECT_EQ(none.projectileDuration, 10);
    // Comparing addresses shows that undefined ids share one default object, so a look-up doesn't
    // create an entry per id.
    EXPECT_EQ(&none, &library.getVisualEffectProperties(99));
}

TEST(HexVisualEffectLibraryTest, ShippedEffectsLoadWithoutErrors) {
    HexVisualEffectLibrary library;
    std::string output = loadCapturing(library, std::string(QUILLMARSH_SOURCE_DIR) + "/data/effects");
    EXPECT_EQ(output, "");
    uint64_t logoff = library.getVisualEffectId("logoff_effect");
    // Without this stop a missing effect would be reported as wrong properties, since id 0 returns
    // the defaults.
    ASSERT_NE(logoff, 0u);
    EXPECT_EQ(library.getVisualEffectProperties(logoff).effectType, HexVisualEffectLibrary::SLIDING_TEXT);
    EXPECT_EQ(library.getVisualEffectProperties(logoff).text, "Logged off");
}

// Abilities on worker threads read durations while the main thread does too;
// a look-up of an undefined id must not write anything shared.
TEST(HexVisualEffectLibraryThreadsTest, ConcurrentLookUpsOfDefinedAndUndefinedIds) {
    // Loading finishes before any thread starts, so the threads do nothing but look-ups on the
    // library. The duration of 90 differs from the default 30, which makes a mix-up between the
    // two ids visible.
    TemporaryFolder folder;
    folder.write("effects.txt", "slow\n{\n    DURATION: 90\n}\n");
    HexVisualEffectLibrary library;
    loadCapturing(library, folder.path().string());
    const uint64_t slow = library.getVisualEffectId("slow");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The library and the counter are captured by reference, so both must outlive the threads.
        // Mismatches from 4 threads with 2000 rounds of three look-ups add up in the atomic.
        threads.emplace_back([&library, &wrong, slow] {
            for (int i = 0; i < 2000; ++i) {
                if (library.getVisualEffectProperties(0).duration != 30) ++wrong;
                if (library.getVisualEffectProperties(slow).duration != 90) ++wrong;
                if (library.getVisualEffectId("slow") != slow) ++wrong;
            }
        });
    }
    // Joining comes first so that the count is final when it is checked; destroying a std::thread
    // that is still joinable would also end the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
