/*
 * Pins the exact text of the debug JSON, line breaks and order included. The tests fill a JsonData
 * by list name, append records of name and value strings, and compare the whole dataToJson result,
 * so any change in layout fails here. The link and coordinate strings that go in as values are
 * checked on their own.
 */
#include "webserver/JsonData.h"

#include <gtest/gtest.h>

TEST(JsonDataTest, WritesListsRecordsAndFieldsOnePerLine) {
    JsonData data;
    data["cities"].push_back({{"city_id", "1001"}, {"pos", posToStr(HexCoord(3, 4, 0))}});
    // The fields are given in reverse here, yet city_id is still expected first.
    data["cities"].push_back({{"pos", posToStr(HexCoord(-7, 2, 1))}, {"city_id", "1002"}});
    EXPECT_EQ(dataToJson(data),
              "{\n\"cities\":[\n{\n\"city_id\":\"1001\",\n\"pos\":\"(3,4,0)\"\n},\n"
              "{\n\"city_id\":\"1002\",\n\"pos\":\"(-7,2,1)\"\n}\n]\n}");
}

TEST(JsonDataTest, EmptyDataListAndRecord) {
    EXPECT_EQ(dataToJson(JsonData()), "{\n}");

    JsonData emptyList;
    // Not a no-op: indexing alone creates the list, which must then appear with no records.
    emptyList["tasks"];
    EXPECT_EQ(dataToJson(emptyList), "{\n\"tasks\":[\n]\n}");

    JsonData emptyRecord;
    emptyRecord["a"].push_back({});
    emptyRecord["b"].push_back({{"x", ""}});
    EXPECT_EQ(dataToJson(emptyRecord), "{\n\"a\":[\n{\n}\n],\n\"b\":[\n{\n\"x\":\"\"\n}\n]\n}");
}

// Every value must survive JSON parsing: a player may name a creature with
// quotes, backslashes or control characters.
TEST(JsonDataTest, QuotesBackslashesAndControlCharactersAreEscaped) {
    // The nul case passes its length, 8, because a string built from the bare literal would end at
    // the \0.
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"Q\"uo\\te", "Q\\\"uo\\\\te"},
        {"one\r\ntwo", "one\\r\\ntwo"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0bel\a", 8), "nul\\u0000bel\\u0007"},
        {"\x1b[31m\b\f\x7f", "\\u001b[31m\\b\\f\\u007f"},
        {"caf\xc3\xa9 \xe2\x80\xae", "caf\xc3\xa9 \xe2\x80\xae"}, // UTF-8 passes as it is
        {"plain (1,2,3)", "plain (1,2,3)"},
    };
    for (const auto& c : cases) {
        JsonData data;
        data["l"].push_back({{"v", c.value}});
        EXPECT_EQ(dataToJson(data), "{\n\"l\":[\n{\n\"v\":\"" + c.written + "\"\n}\n]\n}") << c.written;
    }
    // List and field names need the same escaping as values.
    JsonData names;
    names["a\"b"].push_back({{"c\\d", "e"}});
    EXPECT_EQ(dataToJson(names), "{\n\"a\\\"b\":[\n{\n\"c\\\\d\":\"e\"\n}\n]\n}");
}

TEST(JsonDataTest, NamesComeOutInByteOrderWhateverTheInsertOrder) {
    JsonData data;
    // Bytes compare as '1' < '2' < '_' < 'c', so 10_y precedes 2_x despite the larger number.
    data["b_list"].push_back({{"class", "c"}, {"_order_count", "1"}, {"2_x", "2"}, {"10_y", "10"}});
    data["a_list"].push_back({{"09_task_type", "t"}, {"11_task", "k"}, {"10_task_class", "c"}});
    EXPECT_EQ(dataToJson(data),
              "{\n\"a_list\":[\n{\n\"09_task_type\":\"t\",\n\"10_task_class\":\"c\",\n\"11_task\":\"k\"\n}\n],\n"
              "\"b_list\":[\n{\n\"10_y\":\"10\",\n\"2_x\":\"2\",\n\"_order_count\":\"1\",\n\"class\":\"c\"\n}\n]\n}");
}

TEST(JsonDataTest, LinkAndCoordinateForms) {
    EXPECT_EQ(makeLink("creature_info.html?creature_id=1001", "1001"),
              "__link__creature_info.html?creature_id=1001__name__1001");
    EXPECT_EQ(makeLink("", ""), "__link____name__");
    EXPECT_EQ(posToStr(HexCoord(-7, 2, 1)), "(-7,2,1)");
    // INT_MIN is written as a subtraction because 2147483648 does not fit in an int before the
    // minus applies.
    EXPECT_EQ(posToStr(HexCoord(0, -2147483647 - 1, 63)), "(0,-2147483648,63)");
}
