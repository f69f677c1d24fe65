/*
 * Checks that running damage over time effects survive a save and a load with the same text, ids
 * and ticks, and pins down what missing, odd or damaged values do. The fixture puts two creatures
 * in the world, restores effects through the manager or from section text, and compares the saved
 * text or the manager's state. Creatures have to exist before a load, because effects on absent or
 * dead ones are dropped. The last tests check the conversion of amounts to and from text on its
 * own.
 */
#include "saving/HexDamageOverTimeLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "SavingTestSupport.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "events/EventSubscription.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace {

using namespace flat_world;
using D = HexDamageOverTimeManager;
using Loader = HexDamageOverTimeLoader;

constexpr uint64_t VICTIM = 3001;
constexpr uint64_t OTHER = 3002;

// The library and the sprite manager are shared by the whole process, so the work sits in the
// initializer of a static local and runs once, however many tests call this.
void loadShippedVisualEffects() {
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexVisualEffectLibrary::getInstance()->initialize(1, argv);
        // An image id of 0 means the name is not known yet, so the graphics are loaded only if
        // nothing has loaded them before.
        if (SpriteManager::getInstance()->getImageId("burning_icon.png") == 0) {
            SpriteManager::getInstance()->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        }
        return true;
    }();
    (void)loaded;
}

class HexDamageOverTimeLoaderTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        loadShippedVisualEffects();
        for (uint64_t id : {VICTIM, OTHER}) {
            HexCreature* creature = addCreature(id, HexCoord(static_cast<int32_t>(id - 2995), 8, 1));
            // Both layers get the same values, and the pools are far larger than the few points of
            // damage dealt below, so the hits cannot empty them.
            for (auto layer : {HexCreature::BASE_PROPERTIES, EFFECTIVE}) {
                creature->setProperty(HexCreature::MAX_HEALTH, 100000, layer);
                creature->setProperty(HexCreature::CURRENT_HEALTH, 100000, layer);
                creature->setProperty(HexCreature::MAX_NUTRITION, 1000000, layer);
                creature->setProperty(HexCreature::CURRENT_NUTRITION, 1000000, layer);
            }
        }
        drain();
    }

    D* manager() { return world.getDamageOverTimeManager(); }
    std::string save() {
        const std::string path = (folder.path() / "damage_over_time.txt").string();
        EXPECT_TRUE(loader.saveDamageOverTimeToDisk(path));
        return TemporaryFolder::read(path);
    }
    void load(const std::string& text) { loader.loadDamageOverTimeFromDisk(folder.write("in.txt", text)); }
    // The body must end with its own line break, since the closing brace is put right after it.
    static std::string section(const std::string& name, const std::string& body) {
        return name + "\n{\n" + body + "}\n";
    }

    TemporaryFolder folder;
    Loader loader{&world};
};

TEST_F(HexDamageOverTimeLoaderTest, ARunningEffectIsWrittenInFullAndComesBackUnderItsIdOnItsTicks) {
    const uint64_t flame = HexVisualEffectLibrary::getInstance()->getVisualEffectId("damage_text");
    // With id 0 the file would hold an empty visual_effect, as it does for effect 999, and the
    // comparison below would fail for a less clear reason.
    ASSERT_NE(flame, 0u);
    // Counting from 900 in steps of 100 gives 1000 and 1100, so a next tick of 1050 would expose a
    // loader that works it out anew instead of keeping the saved one.
    manager()->restoreEffect(1200, VICTIM, OTHER, HexCombatHandler::SPELL_DICE, 2.5, 100, 1050, 900, 1400,
                             D::PERCENT, 10, "burning_icon.png", "Burning", "fire", false, flame);
    // No source, icon, texts or visual effect here: the file must still carry those keys, with 0
    // or an empty value, and not leave them out.
    manager()->restoreEffect(999, OTHER, 0, HexCombatHandler::MEELE_DICE, 3, 50, 1020, 1000, 2000, D::LINEAR, 0.25,
                             "", "", "", true, 0);
    drain();
    const std::string file = save();
    // Byte-wise order of the names: "1200" before "999".
    EXPECT_EQ(file, section("1200", "    creature_id: 3001\n    source_id: 3002\n    dice_type: SPELL_DICE\n"
                                    "    damage_per_tick: 2.500000\n    decay_type: PERCENT_DECAY\n"
                                    "    decay_value: 10.000000\n    tick_interval: 100\n    next_tick: 1050\n"
                                    "    start_tick: 900\n    end_tick: 1400\n"
                                    "    status_icon_name: burning_icon.png\n    status_description: Burning\n"
                                    "    type: fire\n    causes_blood: 0\n    visual_effect: damage_text\n") +
                        section("999", "    creature_id: 3002\n    source_id: 0\n    dice_type: MEELE_DICE\n"
                                       "    damage_per_tick: 3.000000\n    decay_type: LINEAR_DECAY\n"
                                       "    decay_value: 0.250000\n    tick_interval: 50\n    next_tick: 1020\n"
                                       "    start_tick: 1000\n    end_tick: 2000\n    status_icon_name: \n"
                                       "    status_description: \n    type: \n    causes_blood: 1\n"
                                       "    visual_effect: \n"))
        << file;

    // A fresh world of the same creatures reads them back and saves the same bytes.
    HexWorld second{16, true, "second", 0, nullptr};
    testing::internal::CaptureStdout();
    ASSERT_TRUE(second.initializeWithoutEvents(FLAT_TERRAIN));
    testing::internal::GetCapturedStdout();
    for (uint64_t id : {VICTIM, OTHER}) {
        // The copies take the effective values of the first world's creatures and stand on the
        // same tiles; without them the load would drop both effects.
        HexCreature::Properties values = world.getCreature(id)->getAllProperties(EFFECTIVE);
        second.addCreature(std::make_unique<HexCreature>(id, values));
        second.setCreature(second.getCreature(id), world.getCreature(id)->getPos());
    }
    drain();
    Loader(&second).loadDamageOverTimeFromDisk(folder.write("again.txt", file));
    drain();
    // The file holds the icon's name and not its id, so a nonzero id shows that the name was
    // looked up again.
    const D::DamageOverTimeInstance& fire = second.getDamageOverTimeManager()->getAllEffects().at(1200);
    EXPECT_NE(fire.status_icon_id, 0u);
    EXPECT_EQ(fire.status_icon_id, SpriteManager::getInstance()->getImageId("burning_icon.png"));
    EXPECT_TRUE(second.getDamageOverTimeManager()->hasEffect(VICTIM, "fire"));
    EXPECT_EQ(second.getCreature(VICTIM)->getEffects().count(1200), 1u) << "the status icon is shown again";
    const std::string againPath = (folder.path() / "again_out.txt").string();
    ASSERT_TRUE(Loader(&second).saveDamageOverTimeToDisk(againPath));
    EXPECT_EQ(TemporaryFolder::read(againPath), file);

    // Both resume on their saved ticks: the melee one at 1020, the fire at 1050.
    EventRecorder requests({HexEvent::DIRECT_DAMAGE_REQUEST_EVENT});
    // Time moves only after the second save, since each hit changes the next tick, and with decay
    // the damage, that the file comparison relies on.
    runUntil(1050);
    std::vector<std::pair<uint32_t, uint64_t>> hits;
    for (const Recorded& entry : requests.take()) {
        hits.emplace_back(entry.tick, entry.event->getValue<uint64_t>(HexEvent::TARGET_ID));
    }
    // Both worlds run on the one bus: each step is asked for twice.
    EXPECT_EQ(hits, (std::vector<std::pair<uint32_t, uint64_t>>{{1020, OTHER}, {1020, OTHER}, {1050, VICTIM},
                                                               {1050, VICTIM}}));
    // The decay of 10 percent takes 0.25 off 2.5 with the hit at 1050, and the next hit is due 100
    // ticks later.
    EXPECT_DOUBLE_EQ(second.getDamageOverTimeManager()->getAllEffects().at(1200).damage_per_tick, 2.25);
    EXPECT_EQ(second.getDamageOverTimeManager()->getAllEffects().at(1200).next_tick, 1150u);
}

TEST_F(HexDamageOverTimeLoaderTest, MissingKeysTakeTheirDefaultsAndOnlyAOneBleeds) {
    EXPECT_EQ(save(), "");
    // The interval is 2 to the power of 32, one more than 32 bits can hold, so its low 32 bits are
    // all zero.
    load(section("7", "    creature_id: 3001\n    tick_interval: 4294967296\n") +
         section("8", "    creature_id: 3001\n    Creature_id: 3002\n    causes_blood: true\n    type: a\n") +
         section("9", "    creature_id: 3001\n    causes_blood: 01\n    type: b\n") +
         section("10", "    creature_id: 3001\n    causes_blood:\n    type: c\n") +
         section("11", "    creature_id: 3001\n    damage_per_tick: 0.0000004\n    visual_effect: no_such\n"));
    const auto& effects = manager()->getAllEffects();
    ASSERT_EQ(effects.size(), 5u);
    const D::DamageOverTimeInstance& bare = effects.at(7);
    EXPECT_EQ(bare.source_id, 0u);
    EXPECT_EQ(bare.dice_type, HexCombatHandler::NO_DICE);
    EXPECT_EQ(bare.damage_per_tick, 0);
    EXPECT_EQ(bare.decay_type, D::NONE);
    EXPECT_EQ(bare.tick_interval, 0u) << "cut to 32 bits";
    EXPECT_EQ(bare.start_tick, now()) << "0 stands for the current tick";
    // A missing key means bleeding, but a key that is present counts only when its text is exactly
    // 1: true, 01 and an empty value all turn it off.
    EXPECT_TRUE(bare.causes_blood);
    for (uint64_t id : {8, 9, 10}) {
        EXPECT_FALSE(effects.at(id).causes_blood) << id;
        EXPECT_EQ(effects.at(id).creature_id, VICTIM) << "the key's letter case counts";
    }
    EXPECT_EQ(effects.at(11).visual_effect, 0u);
    // Index 3 is damage_per_tick. Six decimals are written, so 0.0000004 becomes zero in the file.
    EXPECT_EQ(Loader::createDamageOverTimeEntry(effects.at(11))[3].second, "0.000000");
}

TEST_F(HexDamageOverTimeLoaderTest, EffectsOfMissingOrDeadCreaturesAreDroppedAndTheRestLoads) {
    // The dead creature is still in the world, which makes it a different case from id 4444, which
    // was never added.
    world.getCreature(OTHER)->setProperty(HexCreature::ALIVE, 0, EFFECTIVE);
    load(section("1", "    creature_id: 4444\n") + section("2", "    creature_id: 3002\n") +
         section("3", "    creature_id: 3001\n"));
    EXPECT_EQ(manager()->getAllEffects().size(), 1u);
    EXPECT_EQ(manager()->getAllEffects().count(3), 1u);
}

TEST_F(HexDamageOverTimeLoaderTest, DamagedValuesStopTheLoadWithTheirErrors) {
    struct Case {
        std::string body;
        std::string error;
    };
    // Decay names are matched in full and by letter case against the saved forms, such as
    // LINEAR_DECAY. The number cases cover text without digits, 1e999 beyond the range of a
    // double, and a 20-digit id above the largest 64-bit value, 18446744073709551615.
    const Case cases[] = {
        {"    decay_type: NONE\n", "Error: unknown damage over time decay type \"NONE\"."},
        {"    decay_type: linear_decay\n", "Error: unknown damage over time decay type \"linear_decay\"."},
        {"    damage_per_tick: x\n", "stod"},
        {"    damage_per_tick: 1e999\n", "stod"},
        {"    next_tick: -\n", "stoull"},
        {"    source_id: 99999999999999999999\n", "stoull"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { load(section("5", "    creature_id: 3001\n" + c.body)); }), c.error) << c.body;
    }
    EXPECT_FALSE(errorText([&] { load(section("5", "    dice_type: FIRE_DICE\n")); }).empty());
    EXPECT_EQ(errorText([&] { load(section("x5", "    creature_id: 3001\n")); }), "stoull");
    // The creature it hurts is what an effect cannot be without.
    EXPECT_EQ(errorText([&] { load(section("6", "    source_id: 3001\n")); }), "Error: key \"creature_id\" is missing.");
    // The section before the damaged one stays restored.
    EXPECT_EQ(errorText([&] { load(section("20", "    creature_id: 3001\n    type: p\n") +
                                   section("30", "    creature_id: 3001\n    decay_type: ?\n")); }),
              "Error: unknown damage over time decay type \"?\".");
    EXPECT_TRUE(manager()->hasEffect(VICTIM, "p"));

    D::DamageOverTimeInstance odd;
    // No decay type has the value 3, so the writer has no name for it and throws instead of saving
    // text that the loader would refuse.
    odd.decay_type = static_cast<D::DecayType>(3);
    EXPECT_EQ(errorText([&] { Loader::createDamageOverTimeEntry(odd); }),
              "Error: unknown damage over time decay type.");
}

TEST_F(HexDamageOverTimeLoaderTest, AmountsUseAFullStopWhateverTheLocale) {
    // A locale with a decimal comma, where the C library's own conversions
    // would write and read "2,500000".
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale returns null and changes nothing. The previous name is held in a string
    // of its own because these calls may overwrite the buffer it came from.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    const std::string written = Loader::amountToString(2.5);
    // Leading blanks are skipped, and reading stops at the first character that cannot belong to
    // the number, which leaves -1.75.
    const double read = Loader::stringToAmount("  -1.75rest");
    // The locale belongs to the whole process, so it is put back before the checks and does not
    // reach later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(written, "2.500000");
    EXPECT_EQ(read, -1.75);
}

TEST(HexDamageOverTimeLoaderAmountTest, AmountsReadAsTheStandardConversionDoes) {
    EXPECT_EQ(Loader::amountToString(0.0000004), "0.000000");
    EXPECT_EQ(Loader::amountToString(-0.5), "-0.500000");
    EXPECT_EQ(Loader::stringToAmount("+3.5"), 3.5);
    EXPECT_EQ(Loader::stringToAmount(" 12abc"), 12);
    EXPECT_EQ(errorText([] { Loader::stringToAmount(""); }), "stod");
    // One leading plus is accepted, but a second sign after it leaves no number to read.
    EXPECT_EQ(errorText([] { Loader::stringToAmount("+-1"); }), "stod");
    const double largest = std::numeric_limits<double>::max();
    // The largest double has 309 digits before the point, and the text must carry enough of them
    // to read back as the same value.
    EXPECT_EQ(Loader::stringToAmount(Loader::amountToString(largest)), largest);
}

} // namespace
