/*
 * Builds events through the HexEvent factories and checks the records that come out against
 * hand-written expectations and against the rows of the catalogue. Two helpers turn an event and a
 * catalogue row into key lists of the same shape, so that one comparison covers which fields are
 * written and in what order. The later tests go further: one hashes a text made from the catalogue
 * tables, and one compares factory events byte for byte with events built through addValue. The
 * tests share no state and can run in any order.
 */
#include "abilities/HexAbility.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "events/HexEvent.h"
#include "events/HexEventCatalogue.h"
#include "tasks/TaskExecutor.h"
#include "terrain/HexColumn.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keys in record order, with TYPE at index 0 because the event holds it as its first field.
std::vector<HexEvent::DataType> keysOf(const HexEvent& event) {
    std::vector<HexEvent::DataType> keys;
    for (int i = 0; i < event.getNumFields(); ++i) keys.push_back(event.getField(i).type);
    return keys;
}

// A row does not list TYPE, so it is put in front here to match the list taken from an event. Just
// the first numFields entries of the row's array count; the rest is unused room and must not be
// compared.
std::vector<HexEvent::DataType> keysOf(const HexEventCatalogue::EventKindRow& row) {
    std::vector<HexEvent::DataType> keys{HexEvent::TYPE};
    keys.insert(keys.end(), row.fields.begin(), row.fields.begin() + row.numFields);
    return keys;
}

} // namespace

TEST(HexEventFactoriesTest, VersionCheckCarriesOwnVersion) {
    auto request = HexEvent::makeVersionCheckRequestEvent();
    EXPECT_EQ(keysOf(*request), keysOf(HexEventCatalogue::kind(HexEvent::VERSION_CHECK_REQUEST_EVENT)));
    EXPECT_EQ(request->getType(), HexEvent::VERSION_CHECK_REQUEST_EVENT);
    // The version is pinned as 0.1.2169, so raising it means changing these numbers and the one in
    // the answer below.
    EXPECT_EQ(request->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER), 0);
    EXPECT_EQ(request->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER), 1);
    EXPECT_EQ(request->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER), 2169);

    auto answer = HexEvent::makeVersionCheckEvent(false);
    EXPECT_EQ(answer->getNumFields(), 5);
    EXPECT_EQ(answer->getField(1).type, HexEvent::VERSION_ACCEPTED);
    // Reads the raw byte: a refused version is still written, as a 0, and is not shown by leaving
    // the field out.
    EXPECT_EQ(answer->getField(1).data[0], 0);
    EXPECT_EQ(answer->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER), 2169);
}

// Factories whose parameters come in another order than the wire order.
TEST(HexEventFactoriesTest, ParameterOrderDepartures) {
    // Both ids are plain integers, so the compiler would not notice a swap. Different numbers make
    // one visible: the connection is passed first, yet the creature's record comes first.
    auto control = HexEvent::makeCreatureControlEvent(/*connection*/ 11, /*creature*/ 22);
    EXPECT_EQ(keysOf(*control),
              (std::vector<HexEvent::DataType>{HexEvent::TYPE, HexEvent::CREATURE_ID, HexEvent::CONNECTION_ID}));
    EXPECT_EQ(control->getValue<uint64_t>(HexEvent::CREATURE_ID), 22u);
    EXPECT_EQ(control->getValue<uint64_t>(HexEvent::CONNECTION_ID), 11u);

    const HexCoord a(1, 2, 3), b(4, 5, 6), p(7, 8, 9);
    // The call takes the old position before the new one, while the records hold POS before
    // OLD_POS. With a passed first and b second, POS must read back as b.
    auto moved = HexEvent::makeCreatureUpdatePosEvent(5, a, b);
    EXPECT_EQ(keysOf(*moved), (std::vector<HexEvent::DataType>{HexEvent::TYPE, HexEvent::CREATURE_ID, HexEvent::POS,
                                                               HexEvent::OLD_POS}));
    EXPECT_EQ(moved->getValue<HexCoord>(HexEvent::POS), b);
    EXPECT_EQ(moved->getValue<HexCoord>(HexEvent::OLD_POS), a);

    auto open = HexEvent::makeOpenContainerRequestEvent(/*item*/ 3, /*creature*/ 4);
    EXPECT_EQ(open->getField(1).type, HexEvent::CREATURE_ID);
    EXPECT_EQ(open->getValue<uint64_t>(HexEvent::CREATURE_ID), 4u);
    EXPECT_EQ(open->getValue<uint64_t>(HexEvent::ITEM_ID), 3u);

    // The ids 1, 2 and 4 all differ, so a value that lands under the wrong key fails one of the
    // checks below.
    auto use = HexEvent::makeAbilityUseRequestEvent(1, 2, p, HexFace::FACE_TOP, 4);
    EXPECT_EQ(keysOf(*use), keysOf(HexEventCatalogue::kind(HexEvent::ABILITY_USE_REQUEST_EVENT)));
    EXPECT_EQ(use->getValue<uint64_t>(HexEvent::CREATURE_ID), 1u);
    EXPECT_EQ(use->getValue<HexCoord>(HexEvent::TARGET_POS), p);
    EXPECT_EQ(use->getValue<uint64_t>(HexEvent::ABILITY_ID), 2u);
    EXPECT_EQ(use->getValue<HexFace::Face>(HexEvent::TILE_FACE), HexFace::FACE_TOP);
    EXPECT_EQ(use->getValue<uint64_t>(HexEvent::TARGET_ID), 4u);

    // The self form takes no creature, so the record right after TYPE is the target position.
    auto self = HexEvent::makeAbilitySelfUseRequestEvent(2, p, HexFace::FACE_1, 4);
    EXPECT_EQ(self->getField(1).type, HexEvent::TARGET_POS);
    EXPECT_EQ(self->getValue<uint64_t>(HexEvent::ABILITY_ID), 2u);
}

TEST(HexEventFactoriesTest, SecondFormsAndOverloads) {
    auto tick = HexEvent::makeTickEvent(8);
    auto serverTick = HexEvent::makeServerTickEvent(8, true);
    EXPECT_EQ(tick->getType(), HexEvent::TICK_EVENT);
    EXPECT_EQ(serverTick->getType(), HexEvent::TICK_EVENT);
    // Both ticks have the same type, so a reader can tell the forms apart only by asking for
    // PAUSED, not by the kind.
    EXPECT_FALSE(tick->hasField(HexEvent::PAUSED));
    EXPECT_TRUE(serverTick->getValue<bool>(HexEvent::PAUSED));

    const HexCoord from(1, 1, 1), to(2, 2, 2);
    auto shortForm = HexEvent::makeVisualEffectProjectileEvent(from, to, 10, 20, 99);
    auto longForm = HexEvent::makeVisualEffectProjectileEvent(5, 6, from, to, 10, 20, 99);
    // TYPE and the seven arguments.
    EXPECT_EQ(longForm->getNumFields(), 8);
    auto shortBytes = shortForm->getRecordBytes();
    auto longBytes = longForm->getRecordBytes();
    // Must stop the test on failure: the std::equal below walks the long record for as many bytes
    // as the short one has, and would run past its end if it were shorter.
    ASSERT_GT(longBytes.size(), shortBytes.size());
    // The long form appends its two ids after the fields of the short one, although they come
    // first in the call. A reader that knows the short form therefore finds the same bytes at the
    // same places.
    EXPECT_TRUE(std::equal(shortBytes.begin(), shortBytes.end(), longBytes.begin()));
    // The row is picked by position, so adding or moving rows before it in SECOND_FORMS means
    // changing this index.
    EXPECT_EQ(keysOf(*longForm), keysOf(HexEventCatalogue::SECOND_FORMS[2]));
    EXPECT_EQ(longForm->getValue<uint64_t>(HexEvent::CREATURE_ID), 5u);
    EXPECT_EQ(longForm->getValue<uint64_t>(HexEvent::TARGET_ID), 6u);

    HexEvent::ManaCosts costs{1, 2, 3, 4, 5};
    // This call names no inventory flag and no dice. The key list shows that their records are
    // written all the same, and the checks below pin the values they get: false, NO_DICE and a
    // multiplier of 1.
    auto info = HexEvent::makeAbilityInfoEvent(1, 2, HexAbility::TARGET_CREATURE, HexAbility::POTION_GROUP, 7, costs,
                                               100, 3, 4);
    EXPECT_EQ(keysOf(*info), keysOf(HexEventCatalogue::kind(HexEvent::ABILITY_INFO_EVENT)));
    EXPECT_FALSE(info->getValue<bool>(HexEvent::USABLE_FROM_INVENTORY));
    EXPECT_EQ(info->getValue<HexCombatHandler::DiceType>(HexEvent::DICE_TYPE), HexCombatHandler::NO_DICE);
    EXPECT_EQ(info->getValue<int32_t>(HexEvent::DICE_MULTIPLIER), 1);
    EXPECT_EQ(info->getValue<HexEvent::ManaCosts>(HexEvent::MANA_COSTS), costs);

    HexEvent::ItemProperties properties{};
    // One entry that is not zero, away from the start, shows that the array keeps its positions.
    properties[1] = 42;
    auto onTile = HexEvent::makeItemInfoEvent(9, properties, from);
    auto inContainer = HexEvent::makeItemInfoEvent(9, properties, 3, 4);
    EXPECT_FALSE(onTile->hasField(HexEvent::CONTAINER_ID));
    EXPECT_EQ(inContainer->getValue<uint32_t>(HexEvent::CONTAINER_INDEX), 4u);
    EXPECT_EQ(inContainer->getValue<HexEvent::ItemProperties>(HexEvent::ITEM_PROPERTIES), properties);

    auto trigger = HexEvent::makeTriggerEffectEvent(from, 1, 2, std::string(1000, 'x'));
    // The text of 1000 characters is cut to 768 and the event is still made.
    EXPECT_EQ(trigger->getValue<std::string>(HexEvent::TEXT).size(), 768u);
}

TEST(HexEventFactoriesTest, EveryFieldIsWrittenEvenWhenEmpty) {
    auto request = HexEvent::makeCreatureControlRequestEvent(1, "uid", 0, 5, "Mira");
    EXPECT_EQ(keysOf(*request), keysOf(HexEventCatalogue::kind(HexEvent::CREATURE_CONTROL_REQUEST_EVENT)));
    const HexEvent::FieldData password = request->getField(request->getNumFields() - 1);
    EXPECT_EQ(password.type, HexEvent::PASSWORD);
    // An empty string still takes 8 bytes, its length and no characters, in line with the 8 + n of
    // the catalogue text below.
    EXPECT_EQ(password.size, 8);
    EXPECT_EQ(request->getValue<std::string>(HexEvent::PASSWORD), "");

    auto cursor = HexEvent::makeCursorCustomUpdateEvent(0, 0, 0, 0);
    // TYPE and four zeros: a zero is a value like others and does not drop its record.
    EXPECT_EQ(cursor->getNumFields(), 5);

    auto visible = HexEvent::makeVisibleCreaturesEvent({});
    EXPECT_EQ(visible->getValue<std::vector<uint64_t>>(HexEvent::CREATURE_LIST).size(), 0u);

    std::vector<uint64_t> many(70, 3);
    // Whatever is printed while the list is cut from 70 ids to 64 is caught and dropped, to keep
    // it out of the test log.
    testing::internal::CaptureStdout();
    auto tooMany = HexEvent::makeVisibleCreaturesEvent(many);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tooMany->getValue<std::vector<uint64_t>>(HexEvent::CREATURE_LIST).size(), 64u);

    auto message = HexEvent::makeInfoMessageEvent(4, "hi", 10, 20, 30);
    EXPECT_EQ(keysOf(*message), keysOf(HexEventCatalogue::kind(HexEvent::INFO_MESSAGE_EVENT)));
    EXPECT_EQ(message->getField(3).size, 1);
    EXPECT_EQ(message->getValue<uint8_t>(HexEvent::COLOR_G), 20);

    // A name cut at its limit keeps whole characters.
    std::string name = std::string(255, 'n') + "\xC3\xA9";
    // The last character takes two bytes, which makes the name 257 bytes long. A cut between the
    // two would leave half a character, so both go and the 255 letters stay.
    auto rename = HexEvent::makeRenameCreatureRequestEvent(1, 2, name);
    EXPECT_EQ(rename->getValue<std::string>(HexEvent::NAME), std::string(255, 'n'));

    auto finished = HexEvent::makeTaskFinishedEvent(1, 2, 3, TaskExecutor::TASK_COMPLETED);
    EXPECT_EQ(finished->getField(4).size, 4);
    EXPECT_EQ(finished->getValue<TaskExecutor::TaskResult>(HexEvent::TASK_RESULT), TaskExecutor::TASK_COMPLETED);

    HexColumn::TilesState column{};
    // Tile 63 is the last of the column and bit 63 the top one of the mask, so a value cut short
    // or a mask squeezed into 32 bits would show. The shift needs 1ull, as an int has no bit 63.
    column.types[63] = 7;
    column.freeMask = 1ull << 63;
    auto columnInfo = HexEvent::makeColumnInfoEvent(HexCoord2d(3, -4), column);
    EXPECT_EQ(columnInfo->getValue<HexCoord2d>(HexEvent::POS2D), HexCoord2d(3, -4));
    HexColumn::TilesState back = columnInfo->getValue<HexColumn::TilesState>(HexEvent::COLUMN_TILES_STATE);
    EXPECT_EQ(back.types[63], 7);
    EXPECT_EQ(back.freeMask, 1ull << 63);
    // A default tile is not all zeros: the third byte of its value must be 255.
    EXPECT_EQ(HexEvent::makeTileInfoEvent(HexCoord(), HexColumn::TileState{})->getField(2).data[2], 255);
}

// Kind and key numbers, names, value sizes, factories and field orders are
// the protocol that peers, saved data and every subsystem rely on, and the
// catalogue is their only source: a slip there would pass every other test.
// This pins a fingerprint of the whole catalogue; if it changes, the protocol
// has changed.
TEST(HexEventFactoriesTest, CatalogueMatchesTheProtocol) {
    using Catalogue = HexEventCatalogue;
    // Gathers one line per key and then one per event kind. Any change of a number, name, size or
    // order changes the text, and so the hash.
    std::string text;
    for (const Catalogue::DataTypeRow& row : Catalogue::DATA_TYPES) {
        std::string bytes;
        // There is no default case: a value kind added without one would leave bytes empty, and
        // its lines would carry no size.
        switch (row.kind) {
        case Catalogue::ValueKind::NONE: bytes = "-"; break;
        case Catalogue::ValueKind::FIXED: bytes = std::to_string(row.size); break;
        case Catalogue::ValueKind::STRING: bytes = "8 + n"; break;
        case Catalogue::ValueKind::TEXT: bytes = "8 + n (768)"; break;
        case Catalogue::ValueKind::ID_LIST:
        case Catalogue::ValueKind::SLOT_TYPE_LIST:
        case Catalogue::ValueKind::COLOR_LIST: bytes = "8 + " + std::to_string(row.size) + "k"; break;
        }
        text += std::to_string(row.key) + " " + std::string(row.name) + " " + bytes + "\n";
    }
    auto addKind = [&text](const Catalogue::EventKindRow& row) {
        // Indexed by the number of the net value, so the words must stay in the order of that
        // enum, and a new value needs its word here.
        static const char* const nets[] = {"local", "to server", "to clients", "answer"};
        text += std::to_string(row.type) + " " + std::string(row.name) + " " +
                (row.factory.empty() ? std::string("none") : std::string(row.factory)) + " " +
                nets[static_cast<int>(row.net)] + " ";
        for (int i = 0; i < row.numFields; ++i) {
            if (i > 0) text += ",";
            text += std::string(Catalogue::dataType(row.fields[i]).name);
        }
        text += "\n";
    };
    // The order of the rows counts as well: moving one changes the hash even when its contents
    // stay the same.
    for (const Catalogue::EventKindRow& row : Catalogue::EVENT_KINDS) addKind(row);
    for (const Catalogue::EventKindRow& row : Catalogue::SECOND_FORMS) addKind(row);

    uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    // The unsigned char keeps bytes above 127 from being sign-extended before the xor, and the
    // product wraps at 64 bits as the hash expects.
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    // The length tells at once whether text was added or lost or merely altered. A wanted protocol
    // change needs both numbers renewed.
    EXPECT_EQ(text.size(), 20535u);
    EXPECT_EQ(hash, 0x4b0b4886a927eaadull);
}

// Events whose fields all fit inside the object are written by the factories
// in one go; they must hold the very records, key summary and counts that
// adding the fields one by one gives, at the inside limit and past it too.
TEST(HexEventFactoriesTest, EventsMadeInOneGoEqualThoseMadeFieldByField) {
    struct Case {
        const char* name;
        std::unique_ptr<HexEvent> made;
        std::unique_ptr<HexEvent> byField;
    };
    // Takes key and value pairs and adds them from left to right, so the order of the arguments is
    // the order of the records. TYPE comes from the constructor. The C++ type of a value decides
    // how it is stored, hence uint32_t{77} and not a bare 77.
    auto byField = [](HexEvent::EventType type, auto&&... fields) {
        auto event = std::make_unique<HexEvent>(type);
        (event->addValue(fields.first, fields.second), ...);
        return event;
    };
    const HexCoord pos(3, -4, 20);
    const HexCoord oldPos(2, -4, 19);
    // Filled by push_back because a Case holds unique_ptrs and can only be moved, while an
    // initializer list would have to copy it.
    std::vector<Case> cases;
    cases.push_back({"no fields", HexEvent::makeTickRequestEvent(), byField(HexEvent::TICK_REQUEST_EVENT)});
    cases.push_back(
        {"a bool", HexEvent::makeServerTickEvent(77, true),
         byField(HexEvent::TICK_EVENT, std::pair{HexEvent::TICK, uint32_t{77}}, std::pair{HexEvent::PAUSED, true})});
    cases.push_back({"a coordinate", HexEvent::makeTileInfoRequestEvent(pos),
                     byField(HexEvent::TILE_INFO_REQUEST_EVENT, std::pair{HexEvent::POS, pos})});
    // Twelve bytes that are no coordinate, across the last two words of the record area.
    cases.push_back({"three floats", HexEvent::makeSetCameraModeEvent(2, {1.5f, -2.25f, 3.0f}),
                     byField(HexEvent::SET_CAMERA_MODE_EVENT, std::pair{HexEvent::CAMERA_MODE, int32_t{2}},
                             std::pair{HexEvent::CAMERA_POS, std::array<float, 3>{1.5f, -2.25f, 3.0f}})});
    cases.push_back({"an enum", HexEvent::makeCreatureRotateRequestEvent(1001, HexCoord2d::DIRECTION_4),
                     byField(HexEvent::CREATURE_ROTATE_REQUEST_EVENT, std::pair{HexEvent::CREATURE_ID, uint64_t{1001}},
                             std::pair{HexEvent::DIRECTION, HexCoord2d::DIRECTION_4})});
    // A record is three bytes of key and length plus its value. With four-byte enums that gives 7
    // for TYPE, 11 for the id and 7 for each enum, 32 in all.
    cases.push_back({"exactly the inside room",
                     HexEvent::makeCreatureUpdatePropertyEvent(1001, static_cast<HexCreature::Property>(15),
                                                               HexCreature::EFFECTIVE_PROPERTIES),
                     byField(HexEvent::CREATURE_UPDATE_PROPERTY_EVENT, std::pair{HexEvent::CREATURE_ID, uint64_t{1001}},
                             std::pair{HexEvent::CREATURE_PROPERTY_TYPE, static_cast<HexCreature::Property>(15)},
                             std::pair{HexEvent::CREATURE_PROPERTY_TYPE_TYPE, HexCreature::EFFECTIVE_PROPERTIES})});
    cases.push_back({"past the inside room", HexEvent::makeCreatureUpdatePosEvent(1001, oldPos, pos),
                     byField(HexEvent::CREATURE_UPDATE_POS_EVENT, std::pair{HexEvent::CREATURE_ID, uint64_t{1001}},
                             std::pair{HexEvent::POS, pos}, std::pair{HexEvent::OLD_POS, oldPos})});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const uint8_t> bytes = c.made->getRecordBytes();
        const std::span<const uint8_t> expected = c.byField->getRecordBytes();
        // A copy, since the span looks into the event itself and the setField calls below write
        // there.
        const std::vector<uint8_t> made(bytes.begin(), bytes.end());
        EXPECT_EQ(made, std::vector<uint8_t>(expected.begin(), expected.end()));
        ASSERT_EQ(c.made->getNumFields(), c.byField->getNumFields());
        // Every key is known to be held: setting one again replaces its
        // record in place instead of adding a second one.
        for (int i = 1; i < c.made->getNumFields(); ++i) {
            const HexEvent::FieldData field = c.made->getField(i);
            // Copied out first, because field.data points into the very record that setField is
            // about to replace.
            const std::vector<uint8_t> value(field.data, field.data + field.size);
            c.made->setField(field.type, value.data(), value.size());
            c.byField->setField(field.type, value.data(), value.size());
        }
        // If the factory had failed to note a key as held, setField would append a second record
        // and this count would exceed the other.
        EXPECT_EQ(c.made->getNumFields(), c.byField->getNumFields());
        const std::span<const uint8_t> again = c.made->getRecordBytes();
        // Each field was set to the value it already had, so the bytes must equal the copy taken
        // before the loop.
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), made);
    }
}
