/*
 * Checks the creature views of the web server: general info, training and brain. The fixture puts
 * creature 5001 with known properties into a flat world; each test changes that world, drains the
 * event queue so that the changes take effect, and then calls a view directly. Small regex helpers
 * turn the JSON text back into rows or field values, and some tests search the raw text where
 * layout or escaping matters. Brain definitions are the one thing that outlives a test, as their
 * library is shared by the whole process.
 */
#include "webserver/HexWebServer.h"

#include "HexStringLibrary.h"

#include "FlatWorldFixture.h"
#include "abilities/HexAbility.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/HexCreatureBrain.h"
#include "cities/HexCityInhabitantTracker.h"
#include "creatures/HexExperienceStatTracker.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "kinds/ManaColor.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

using flat_world::EFFECTIVE;

namespace {

using Row = std::pair<std::string, std::string>; // label, value

// The label-value rows of the "01_info" list, in order, checking their numbers.
std::vector<Row> infoRows(const std::string& json) {
    // Picks out only records made of exactly the fields 00_, 01_property and 02_value, so the
    // lists of statistics, slots, abilities and effects are passed over. A value with an escaped
    // quote does not match either, and its row would be missing here.
    std::vector<Row> rows;
    // The iterators keep a pointer to the regex, so it has to outlive them; being static, it is
    // also compiled only once.
    static const std::regex row(
        "\\{\n\"00_\":\"([0-9]+)\",\n\"01_property\":\"([^\"]*)\",\n\"02_value\":\"([^\"]*)\"\n\\}");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), row); it != std::sregex_iterator(); ++it) {
        // Rows must be numbered from 0 without gaps: the third match has to carry "2", as two rows
        // are stored by then.
        EXPECT_EQ((*it)[1].str(), std::to_string(rows.size()));
        rows.emplace_back((*it)[2].str(), (*it)[3].str());
    }
    return rows;
}

std::vector<std::string> labels(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (const Row& row : rows) names.push_back(row.first);
    return names;
}

std::string valueOf(const std::vector<Row>& rows, const std::string& label) {
    for (const Row& row : rows) {
        if (row.first == label) return row.second;
    }
    // Differs from the empty text, which is a valid value of rows such as job or target, so a test
    // can tell a missing row from an empty one.
    return "<absent>";
}

// Rows of a creature that stands still and has no city, in the order of the view. Another test
// inserts further labels by index, so adding or removing an entry near the front means adjusting
// those indices.
const std::vector<std::string> STANDING_LABELS = {
    "id",          "name",         "type",          "alive",          "level",
    "experience",  "job",          "position",      "orientation",    "move_state",
    "move_delay",  "target",       "behavior",      "task_type",      "task_class",
    "task",        "graphics",     "base_graphics", "extra_graphics", "base_extra_graphics",
    "attack_type", "attack_range", "attack_delay",  "attack_damage",  "defense",
    "task log",    "path log",     "brain",         "training"};

class HexWebServerCreatureViewsTest : public flat_world::FlatWorldTest {
protected:
    // The base set-up runs first because addCreature needs its world. Attack id 77 refers to a
    // dice roll that only the first test registers.
    void SetUp() override {
        FlatWorldTest::SetUp();
        creature = addCreature(5001, HexCoord(3, 4, 2));
        for (auto [property, value] :
             std::vector<std::pair<HexCreature::Property, int32_t>>{{HexCreature::LEVEL, 2},
                                                                    {HexCreature::EXPERIENCE, 95},
                                                                    {HexCreature::ORIENTATION, 3},
                                                                    {HexCreature::ATTACK_TYPE, 2},
                                                                    {HexCreature::ATTACK_RANGE, 4},
                                                                    {HexCreature::GRAPHICS_ID, 999999},
                                                                    {HexCreature::ATTACK_ID, 77},
                                                                    {HexCreature::ACTIVE_WEAPON_SLOT, 1}}) {
            creature->setProperty(property, value, EFFECTIVE);
        }
        drain();
    }

    HexWebServer server{&world, 0}; // never started: the views are called directly
    HexCreature* creature = nullptr;
};

} // namespace

TEST_F(HexWebServerCreatureViewsTest, InfoOfAStandingCreatureWithoutCityOrTarget) {
    // Two dice of six average 7, and the added 1 gives the 8 expected in parentheses after the
    // attack damage. The empty roll of the defense row gives 0.
    const HexDiceRoll roll = HexDiceRoll::parse("2d6+1");
    world.getDiceRollManager()->registerRoll(77, roll);
    const std::vector<Row> rows = infoRows(server.getCreatureInfoJson(5001));
    // Comparing the whole list checks the order and also that there is no city, room or
    // move_target row.
    EXPECT_EQ(labels(rows), STANDING_LABELS);
    EXPECT_EQ(valueOf(rows, "id"), "5001");
    EXPECT_EQ(valueOf(rows, "alive"), "yes");
    EXPECT_EQ(valueOf(rows, "level"), "2");
    EXPECT_EQ(valueOf(rows, "experience"), "95");
    EXPECT_EQ(valueOf(rows, "job"), "");
    EXPECT_EQ(valueOf(rows, "position"), "(3,4,2)");
    EXPECT_EQ(valueOf(rows, "orientation"), "3");
    EXPECT_EQ(valueOf(rows, "move_state"), "STANDING");
    EXPECT_EQ(valueOf(rows, "move_delay"), "100");
    EXPECT_EQ(valueOf(rows, "target"), "");
    EXPECT_EQ(valueOf(rows, "attack_type"), "RANGED");
    EXPECT_EQ(valueOf(rows, "attack_range"), "4");
    EXPECT_EQ(valueOf(rows, "attack_damage"), roll.serialize() + " (8)");
    EXPECT_EQ(valueOf(rows, "defense"), HexDiceRoll().serialize() + " (0)");
    const std::string graphics = valueOf(rows, "graphics");
    // With start position 0, rfind matches only at the very beginning, so this is a prefix test.
    // The space after the digits makes sure that the id ends there.
    EXPECT_EQ(graphics.rfind("999999 ", 0), 0u) << graphics;
    // The suffix is 13 characters long, counting its leading space. The text between the id and
    // the suffix is left open.
    EXPECT_EQ(graphics.substr(graphics.size() - 13), " (NOT LOADED)");
    // Link values consist of __link__, the target page, __name__ and the text to show.
    EXPECT_EQ(valueOf(rows, "task log"),
              "__link__show_info.html?type=creature_task_log&creature_id=5001__name__task log");
    EXPECT_EQ(valueOf(rows, "path log"),
              "__link__show_info.html?type=creature_path_log&creature_id=5001__name__path log");
    EXPECT_EQ(valueOf(rows, "brain"), "__link__show_info.html?type=creature_brain&creature_id=5001__name__brain");
    EXPECT_EQ(valueOf(rows, "training"),
              "__link__show_info.html?type=creature_training&creature_id=5001__name__training");
}

// A player names a creature as they like: the answer stays JSON.
TEST_F(HexWebServerCreatureViewsTest, ANameWithQuotesAndBackslashesIsEscaped) {
    // The text is Q, a quote, uo, a backslash, te and a byte of value 1. That byte stands last
    // because a hex escape in C++ takes in every hex digit that follows it.
    const uint64_t name = HexStringLibrary::getInstance()->addString("Q\"uo\\te\x01");
    creature->setProperty(HexCreature::NAME, static_cast<int32_t>(name), EFFECTIVE);
    const std::string json = server.getCreatureInfoJson(5001);
    EXPECT_NE(json.find("\"02_value\":\"Q\\\"uo\\\\te\\u0001\""), std::string::npos) << json;
}

TEST_F(HexWebServerCreatureViewsTest, MovingCreatureWithTargetCityAndRoomGetsTheExtraRows) {
    addCreature(5002, HexCoord(5, 5, 2));
    world.setCreatureTarget(5001, 5002);
    // The move lasts until 100 ticks from now, and no runUntil call comes before the view is read,
    // so the creature is still on its way.
    world.setCreature(5001, HexCoord(3, 4, 2), HexCoord(4, 4, 2), now(), now() + 100);
    drain();
    HexCityInhabitantTracker* inhabitants = world.getCityInhabitantTracker();
    // No city 42 is created: the tracker's entry is enough for the row. Room 0 means no room, so
    // no room row is expected yet.
    inhabitants->addInhabitant(5001, 42, 0);

    std::vector<Row> rows = infoRows(server.getCreatureInfoJson(5001));
    std::vector<std::string> expected = STANDING_LABELS;
    // The order of the two insertions matters. The city goes in before job at index 6 and moves
    // target from 11 to 12, so inserting at 12 then puts move_target between move_delay and
    // target.
    expected.insert(expected.begin() + 6, "city");
    expected.insert(expected.begin() + 12, "move_target");
    EXPECT_EQ(labels(rows), expected);
    EXPECT_EQ(valueOf(rows, "city"), "__link__city.html?city_id=42__name__42");
    EXPECT_EQ(valueOf(rows, "move_state"), "MOVING");
    EXPECT_EQ(valueOf(rows, "move_target"), "(4,4,2)");
    EXPECT_EQ(valueOf(rows, "target"), "__link__creature_info.html?creature_id=5002__name__5002");

    // The same creature and city, now with room 7: the room row appears at index 7, right after
    // the city. Its link carries the city id as well as the room id.
    inhabitants->addInhabitant(5001, 42, 7);
    rows = infoRows(server.getCreatureInfoJson(5001));
    ASSERT_EQ(rows.at(7).first, "room");
    EXPECT_EQ(rows.at(7).second, "__link__room.html?city_id=42&room_id=7__name__7");
}

TEST_F(HexWebServerCreatureViewsTest, StatsContainersAbilitiesAndEffects) {
    // Fed, so that the server shows no hunger effects of its own.
    creature->setProperty(HexCreature::MAX_NUTRITION, 10, HexCreature::BASE_PROPERTIES);
    creature->setProperty(HexCreature::MAX_NUTRITION, 10, EFFECTIVE);
    creature->setProperty(HexCreature::CURRENT_NUTRITION, 10, EFFECTIVE);
    auto inventory = std::make_unique<HexContainer>(6001, 3, &world);
    // The slots are set up before the container is handed over, since the unique_ptr is null after
    // the move.
    inventory->setSlotType(0, HexContainer::HEAD_SLOT);
    inventory->setSlotType(1, HexContainer::HAND_SLOT);
    // The view shows slot type 0 as INVALID_SLOT.
    inventory->setSlotType(2, static_cast<HexContainer::ContainerSlotType>(0));
    world.getContainerManager()->addContainer(std::move(inventory));
    creature->setProperty(HexCreature::INVENTORY_ID, 6001, EFFECTIVE);
    // A container id that leads nowhere must drop the whole stomach section instead of showing an
    // empty one.
    creature->setProperty(HexCreature::STOMACH_ID, 6999, EFFECTIVE); // no such container

    world.addAbility(std::make_unique<HexAbility>(&world, 0, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 8001));
    world.addAbility(std::make_unique<HexAbility>(&world, 0, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, 8002));
    // One ability is added as a base ability and the other is not, which is the only difference
    // between their records: "yes" against an empty 04_base.
    creature->addBaseAbility(8001);
    creature->addAbility(8002);
    HexCreature::StatEffect effect;
    effect.property = HexCreature::MAX_HEALTH;
    effect.value = 5;
    creature->addStatEffect(9001, effect);
    // The struct is reused for the second effect. The first keeps its own +5, as the maximum
    // health expected below shows.
    effect.type = HexCreature::STAT_PERCENT;
    effect.value = -15;
    creature->addStatEffect(9002, effect); // no text of its own: a composed one
    // Only effect 9001 gets a text. Its line break must come out escaped in the JSON, while 9002
    // shows "-15% Health", built from its value, type and property.
    world.getStatusEffectDescriptionManager()->addDescription(9001, "Blessed\nby the shrine");
    drain();
    // The effects made the statistics choose the weapon anew (none); the view shows what is stored.
    creature->setProperty(HexCreature::ACTIVE_WEAPON_SLOT, 1, EFFECTIVE);
    drain();

    const std::string json = server.getCreatureInfoJson(5001);
    // The server's statistics apply the two effects: 10 + 5 - 15% of 10.
    EXPECT_NE(json.find("\"02_stats\":[\n{\n\"01_stat\":\"health\",\n\"02_current\":\"10\",\n\"03_max\":\"14\",\n"
                        "\"04_blocked\":\"0\",\n\"05_regen\":\"0\",\n\"06_full_regen_time\":\"0\"\n},\n"
                        "{\n\"01_stat\":\"stamina\""),
              std::string::npos)
        << json;
    size_t at = json.find("\"02_stats\"");
    for (const char* label :
         {"health", "stamina", "blue mana", "red mana", "brown mana", "white mana", "black mana", "nutrition"}) {
        // Each search starts at the previous hit, so the eight labels must appear in this order.
        // After a miss the position is npos and the remaining searches fail as well.
        at = json.find(std::string("\"01_stat\":\"") + label + "\"", at);
        EXPECT_NE(at, std::string::npos) << label;
    }
    // Only slot 1 is marked, matching the stored active weapon slot. The third record is checked
    // just up to its slot type.
    EXPECT_NE(json.find("\"03_inventory\":[\n"
                        "{\n\"01_slot\":\"0\",\n\"02_slot_type\":\"HEAD_SLOT\",\n\"03_item\":\"\",\n"
                        "\"04_item_id\":\"\",\n\"05_stack\":\"\",\n\"06_active_weapon\":\"\"\n},\n"
                        "{\n\"01_slot\":\"1\",\n\"02_slot_type\":\"HAND_SLOT\",\n\"03_item\":\"\",\n"
                        "\"04_item_id\":\"\",\n\"05_stack\":\"\",\n\"06_active_weapon\":\"yes\"\n},\n"
                        "{\n\"01_slot\":\"2\",\n\"02_slot_type\":\"INVALID_SLOT\""),
              std::string::npos)
        << json;
    EXPECT_EQ(json.find("04_stomach"), std::string::npos);
    EXPECT_NE(json.find("\"05_abilities\":[\n"
                        "{\n\"01_ability\":\"invalid\",\n\"02_ability_id\":\"8001\",\n\"03_type_id\":\"0\",\n"
                        "\"04_base\":\"yes\"\n},\n"
                        "{\n\"01_ability\":\"invalid\",\n\"02_ability_id\":\"8002\",\n\"03_type_id\":\"0\",\n"
                        "\"04_base\":\"\"\n}\n]"),
              std::string::npos)
        << json;
    EXPECT_NE(
        json.find(
            "\"06_effects\":[\n{\n\"01_effect_id\":\"9001\",\n\"02_description\":\"Blessed\\nby the shrine\"\n},\n"
            "{\n\"01_effect_id\":\"9002\",\n\"02_description\":\"-15% Health\"\n}"),
        std::string::npos)
        << json;
}

TEST_F(HexWebServerCreatureViewsTest, UnknownCreatureShowsThePlaceholderAndAnnouncesTheId) {
    // The recorder has to exist before the view is called, because the call itself raises the
    // event.
    flat_world::EventRecorder invalid({HexEvent::CREATURE_INVALID_EVENT});
    const std::vector<Row> rows = infoRows(server.getCreatureInfoJson(123456));
    // The info view answers an unknown id with the placeholder's rows, whereas the brain and task
    // log views give an empty object.
    EXPECT_EQ(valueOf(rows, "id"), std::to_string(HexCreature::INVALID_CREATURE_ID));
    EXPECT_EQ(valueOf(rows, "alive"), "no");
    drain();
    const std::vector<flat_world::Recorded> events = invalid.take();
    // Stops the test when nothing was recorded, as front() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    // The event carries the id that was asked for, not the placeholder's.
    EXPECT_EQ(events.front().event->getValue<uint64_t>(HexEvent::CREATURE_ID), 123456u);

    EXPECT_EQ(server.getCreatureBrainJson(123456), "{\n}");
    EXPECT_EQ(server.getCreatureTaskLogJson(123456), "{\n}");
}

TEST_F(HexWebServerCreatureViewsTest, TrainingShowsTheNextLevelAndThatNoStatisticsAreTracked) {
    // The tracker tracks every creature from its creation; a destroyed one is not.
    world.destroyCreature(5001);
    drain();
    const std::vector<Row> rows = infoRows(server.getCreatureTrainingJson(5001));
    // Level and experience are still readable after the creature was destroyed; only the tracked
    // statistics are gone. The whole list is compared, so no further row may follow.
    EXPECT_EQ(rows, (std::vector<Row>{{"creature", "__link__creature_info.html?creature_id=5001__name__5001"},
                                      {"name", ""},
                                      {"level", "2"},
                                      {"experience", "95"},
                                      {"experience for next level", "360"},
                                      {"training", "not tracked"}}));
}

namespace {

// A brain of the process-wide library, defined once per process.
uint64_t sharedBrain(const std::string& name, const HexFileLoader::Entries& entries) {
    HexBrainLibrary* library = HexBrainLibrary::getInstance();
    // Id 0 stands for an unknown name. For a known name the entries are ignored, so two tests that
    // want different brains must use different names.
    const uint64_t known = library->getBrainId(name);
    return known != 0 ? known : library->defineBrain(name, entries);
}

// The values of one field over the records of the JSON text, in order.
std::vector<std::string> fieldValues(const std::string& json, const std::string& field) {
    // Finds the field at any depth of the JSON. The name goes into the pattern as it is and must
    // hold no regex characters; the quotes around it keep "name" from matching "01_name".
    std::vector<std::string> values;
    const std::regex pattern("\"" + field + "\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), pattern); it != std::sregex_iterator(); ++it) {
        values.push_back((*it)[1].str());
    }
    return values;
}

} // namespace

TEST_F(HexWebServerCreatureViewsTest, TheBrainViewShowsEveryBehaviourOfARunningBrainAndItsSubBrain) {
    // Defined before the outer brain, which refers to it by name; the returned id is therefore not
    // needed.
    sharedBrain("views_test_inner", {{"conditionAlways", ""}, {"conditionHasTarget", ""}});
    const uint64_t outer =
        sharedBrain("views_test_outer", {{"conditionAlways", ""}, {"subBrain", "conditionAlways(), views_test_inner"}});
    world.changeCreatureBrain(5001, outer);
    drain();
    // Gives the new brain time to start a behaviour. The assertion below makes sure that it runs
    // before the view is judged.
    runUntil(now() + 5);
    ASSERT_FALSE(world.getBrain(5001)->isStopped());

    std::string json = server.getCreatureBrainJson(5001);
    // The numbering runs on across both brains: 0 and 1 are the outer one's behaviours, 2 and 3
    // those of the sub-brain.
    EXPECT_EQ(fieldValues(json, "b_index"), (std::vector<std::string>{"0", "1", "2", "3"})) << json;
    const std::vector<std::string> names = fieldValues(json, "name");
    // Ends the test on a wrong count, so the indexed reads below stay in range.
    ASSERT_EQ(names.size(), 4u) << json;
    EXPECT_EQ(names[0], "ConditionAlways");
    EXPECT_EQ(names[1].rfind("BehaviorSubBrain", 0), 0u) << json;
    EXPECT_EQ(names[2], "ConditionAlways");
    EXPECT_EQ(names[3], "ConditionHasTarget");
    EXPECT_EQ(fieldValues(json, "score").front(), "1");
    // The ids are read from the answer because the test does not know them; ids[1] belongs to the
    // sub-brain behaviour.
    const std::vector<std::string> ids = fieldValues(json, "behavior_id");
    // The sub-brain's records follow its owner's and name it as their parent.
    EXPECT_EQ(fieldValues(json, "parent"), (std::vector<std::string>{"", "", ids[1], ids[1]}));
    // The first behaviour runs; the sub-brain it outranks is not started.
    EXPECT_EQ(fieldValues(json, "active"), (std::vector<std::string>{"yes", "", "", ""})) << json;

    // The info view names the current behaviour.
    const std::vector<Row> rows = infoRows(server.getCreatureInfoJson(5001));
    EXPECT_EQ(valueOf(rows, "behavior"), "ConditionAlways");

    // A stopped brain says so on its own records only.
    EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(5001));
    // The stop is only a queued request until the queue is drained, so the view must be read
    // afterwards.
    drain();
    json = server.getCreatureBrainJson(5001);
    EXPECT_EQ(fieldValues(json, "active"), (std::vector<std::string>{"brain stopped", "brain stopped", "", ""}))
        << json;
}

TEST_F(HexWebServerCreatureViewsTest, TrainingOfATrackedCreatureRanksItsStatisticsAndSkills) {
    HexExperienceStatTracker* tracker = world.getExperienceStatTracker();
    ASSERT_NE(tracker, nullptr);
    // Only a few fields are set. The zeros expected below rely on the others starting at zero.
    HexExperienceStatTracker::ExperienceStats stats;
    stats.health_spent = 40;
    stats.stamina_missing = 7;
    stats.mana_spent[RED] = 12;
    stats.meele_dice.weapon_hits = 5;
    stats.meele_dice.uses = 9;
    tracker->setCreatureStats(5001, stats);
    // Level 2 gives the bonus "1d2"; the skills whose level is not set show "-".
    creature->setProperty(HexCreature::MEELE_DICE_LEVEL, 2, EFFECTIVE);
    const std::string json = server.getCreatureTrainingJson(5001);
    const std::vector<Row> rows = infoRows(json);
    // The row that reads "not tracked" for a creature without statistics must be missing
    // altogether here.
    EXPECT_EQ(valueOf(rows, "training"), "<absent>") << json;
    EXPECT_EQ(fieldValues(json, "01_stat").size(), 10u) << json;
    EXPECT_EQ(fieldValues(json, "01_skill"), (std::vector<std::string>{"melee", "ranged", "magic"}));
    EXPECT_EQ(fieldValues(json, "03_bonus"), (std::vector<std::string>{"1d2", "-", "-"}));
    EXPECT_EQ(fieldValues(json, "04_weapon_hits"), (std::vector<std::string>{"5", "0", "0"}));
    EXPECT_EQ(fieldValues(json, "08_uses"), (std::vector<std::string>{"9", "0", "0"}));
    EXPECT_EQ(fieldValues(json, "01_resource"), (std::vector<std::string>{"health", "stamina", "blue mana", "red mana",
                                                                          "brown mana", "white mana", "black mana"}));
    // The lists follow the order of the resources: 40 stands first for health, and 12 stands
    // fourth for red mana. In the next list the 7 stands second, for stamina.
    EXPECT_EQ(fieldValues(json, "02_spent"), (std::vector<std::string>{"40", "0", "0", "12", "0", "0", "0"}));
    EXPECT_EQ(fieldValues(json, "03_missing"), (std::vector<std::string>{"0", "7", "0", "0", "0", "0", "0"}));
    // The best-scored pair leads; with health spent it is raised at the next level.
    EXPECT_EQ(fieldValues(json, "04_raised_next_level").front(), "yes");
}
