/*
 * Checks that a creature's effective dice levels are mirrored as bonus effects on the creature,
 * with an icon and a description text. Creatures enter the world with chosen levels, the event
 * queue is drained so the manager can react, and the tests read back the effects, their ids and
 * the update events. The ids matter as much as the values: they are drawn for a creature once it
 * first has a positive level and are then reused for it. While a saved game is loading, the
 * effects are held back until loading completes.
 */
#include "creatures/HexLevelDiceManager.h"

#include "../FlatWorldFixture.h"
#include "HexIdMaker.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "graphics/SpriteManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace flat_world;
using E = HexEvent;
using C = HexCreature;
using H = HexCombatHandler;

constexpr auto BASE = HexCreature::BASE_PROPERTIES;

// The shipped sprites, once per process, so the level icon has its id.
uint64_t levelIconId() {
    SpriteManager* sprites = SpriteManager::getInstance();
    // An image id of 0 means the sprite is not loaded yet. The manager is shared by the process,
    // so later tests find the id and skip the load.
    if (sprites->getImageId("level_icon.png") == 0) {
        sprites->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
    }
    return sprites->getImageId("level_icon.png");
}

class HexLevelDiceManagerTest : public FlatWorldTest {
protected:
    void SetUp() override {
        FlatWorldTest::SetUp();
        icon = levelIconId();
        // With a zero here, the later icon comparison could pass although no sprite was found.
        ASSERT_NE(icon, 0u);
        updates = std::make_unique<EventRecorder>(std::vector<E::EventType>{E::STAT_EFFECT_UPDATE_EVENT});
    }

    // A creature whose three dice levels are as given, added to the world.
    HexCreature* create(uint64_t id, int32_t melee, int32_t ranged, int32_t spell) {
        C::Properties values{};
        values[C::VALID] = 1;
        values[C::ALIVE] = 1;
        // Alive and fed, so the server neither kills it nor makes it hungry.
        values[C::MAX_HEALTH] = 1;
        values[C::CURRENT_HEALTH] = 1;
        values[C::MAX_NUTRITION] = 1;
        values[C::CURRENT_NUTRITION] = 1;
        values[C::MEELE_DICE_LEVEL] = melee;
        values[C::RANGED_DICE_LEVEL] = ranged;
        values[C::SPELL_DICE_LEVEL] = spell;
        // The world takes ownership, so the test keeps only the raw pointer that the lookup
        // returns once the creation events have been handled.
        world.addCreature(std::make_unique<HexCreature>(id, values));
        drain();
        return world.getCreature(id);
    }

    // The creature's dice-bonus effects: effect id -> bonus id.
    static std::map<uint64_t, int32_t> diceEffects(const HexCreature* creature) {
        // The map sorts by effect id, so its first entry is the effect with the lowest id. Tests
        // rely on this to tell the dice rows apart.
        std::map<uint64_t, int32_t> result;
        for (const auto& [id, effect] : creature->getEffects()) {
            if (effect.type == C::STAT_DICE_BONUS) {
                result[id] = effect.value;
            }
        }
        return result;
    }

    static int32_t bonus(H::DiceType type, int32_t level) {
        return static_cast<int32_t>(HexCreatureLibrary::getInstance()->getLevelDiceBonusId(type, level));
    }

    std::string text(uint64_t id) { return world.getStatusEffectDescriptionManager()->getDescription(id); }

    static void setLevel(HexCreature* creature, C::Property property, int32_t level, C::PropertyType type = EFFECTIVE) {
        creature->setProperty(property, level, type);
        // An effective level is set in the base as well: the statistics rebuild
        // the effective values from the base.
        if (type == EFFECTIVE) creature->setProperty(property, level, C::BASE_PROPERTIES);
        drain();
    }

    uint64_t icon = 0;
    std::unique_ptr<EventRecorder> updates;
};

TEST_F(HexLevelDiceManagerTest, ACreatureWithoutDiceLevelsGetsNothingAndReservesNoIds) {
    // The last id handed out is compared before and after, which shows that a creature with only
    // zero levels draws none.
    const uint64_t before = HexIdMaker::getInstance()->getLastId();
    HexCreature* plain = create(7001, 0, 0, 0);
    setLevel(plain, C::RANGED_DICE_LEVEL, 0);
    EXPECT_TRUE(plain->getEffects().empty());
    EXPECT_EQ(HexIdMaker::getInstance()->getLastId(), before);
    EXPECT_TRUE(updates->take().empty());
}

TEST_F(HexLevelDiceManagerTest, EachPositiveLevelBecomesOneBonusEffectWithTheLevelIconAndText) {
    HexCreature* archer = create(7002, 0, 2, 3);
    const std::map<uint64_t, int32_t> effects = diceEffects(archer);
    ASSERT_EQ(effects.size(), 2u);
    auto ranged = effects.begin();
    auto spell = std::next(ranged);
    // Ids are drawn for all three rows in order, melee's unused so far.
    EXPECT_EQ(spell->first, ranged->first + 1);
    EXPECT_EQ(ranged->second, bonus(H::RANGED_DICE, 2));
    EXPECT_EQ(spell->second, bonus(H::SPELL_DICE, 3));
    const C::StatEffect& effect = archer->getEffects().at(ranged->first);
    EXPECT_EQ(effect.iconId, icon);
    EXPECT_EQ(effect.startTick, 0u);
    EXPECT_EQ(effect.endTick, 0u);
    EXPECT_EQ(text(ranged->first), world.getStatusEffectDescriptionManager()->generateDescription(effect));
    EXPECT_NE(text(ranged->first), "");
}

TEST_F(HexLevelDiceManagerTest, LevelChangesReplaceTheEffectUnderTheSameIdAndZeroRemovesIt) {
    HexCreature* fighter = create(7003, 0, 0, 0);
    setLevel(fighter, C::MEELE_DICE_LEVEL, 1);
    std::map<uint64_t, int32_t> effects = diceEffects(fighter);
    ASSERT_EQ(effects.size(), 1u);
    const uint64_t id = effects.begin()->first;
    EXPECT_EQ(effects.begin()->second, bonus(H::MEELE_DICE, 1));
    const std::string levelOne = text(id);

    setLevel(fighter, C::MEELE_DICE_LEVEL, 2);
    // Comparing the whole map shows that the effect was replaced: a second effect beside the old
    // one, or a new id, would both fail.
    EXPECT_EQ(diceEffects(fighter), (std::map<uint64_t, int32_t>{{id, bonus(H::MEELE_DICE, 2)}}));
    EXPECT_NE(text(id), levelOne);

    setLevel(fighter, C::MEELE_DICE_LEVEL, 0);
    EXPECT_TRUE(diceEffects(fighter).empty());
    setLevel(fighter, C::MEELE_DICE_LEVEL, 1);
    EXPECT_EQ(diceEffects(fighter), (std::map<uint64_t, int32_t>{{id, bonus(H::MEELE_DICE, 1)}}))
        << "the ids stay reserved for the creature";
}

TEST_F(HexLevelDiceManagerTest, OnlyAChangedEffectiveLevelChangesAnything) {
    HexCreature* fighter = create(7004, 2, 0, 0);
    // Discards the updates sent when the creature was created, so the check below sees only what
    // the unchanged level causes.
    updates->take();
    setLevel(fighter, C::MEELE_DICE_LEVEL, 2);
    EXPECT_TRUE(updates->take().empty()) << "an unchanged level sends nothing";

    // The statistics carry a base change into the effective level; an override
    // holds the effective level at 2 so that the base changes alone.
    C::StatEffect hold;
    hold.type = C::STAT_OVERRIDE;
    hold.property = C::MEELE_DICE_LEVEL;
    hold.value = 2;
    fighter->addStatEffect(999999, hold);
    drain();
    updates->take();
    setLevel(fighter, C::MEELE_DICE_LEVEL, 5, BASE);
    // Guards the setup: if the base value of 5 reached the effective level, the bonus would
    // rightly change and the next checks would prove nothing.
    ASSERT_EQ(fighter->getProperty(C::MEELE_DICE_LEVEL, EFFECTIVE), 2);
    EXPECT_EQ(diceEffects(fighter).begin()->second, bonus(H::MEELE_DICE, 2)) << "a base change alone";
    EXPECT_TRUE(updates->take().empty());
}

TEST_F(HexLevelDiceManagerTest, CreaturesLoadedFromASavedGameGetTheirEffectsWhenLoadingCompletes) {
    EventHandler::addEvent(E::makeWorldLoadingStartEvent());
    drain();
    HexCreature* loaded = create(7005, 0, 0, 4);
    // Changed during loading, so the effects added afterwards must come from the levels held at
    // completion, melee 1 and spell 4, and not from those at creation.
    setLevel(loaded, C::MEELE_DICE_LEVEL, 1);
    EXPECT_TRUE(loaded->getEffects().empty());

    EventHandler::addEvent(E::makeWorldLoadingCompleteEvent());
    drain();
    std::map<uint64_t, int32_t> effects = diceEffects(loaded);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects.begin()->second, bonus(H::MEELE_DICE, 1));
    EXPECT_EQ(std::next(effects.begin())->second, bonus(H::SPELL_DICE, 4));

    // Back to reacting at once.
    setLevel(loaded, C::SPELL_DICE_LEVEL, 0);
    // Dropping spell to 0 removes its effect without another loading event, leaving the melee one.
    EXPECT_EQ(diceEffects(loaded).size(), 1u);
}

} // namespace
