/*
 * Checks that HexTickLoader writes the current tick and the id counters to a text file and sets
 * them again from one. The tick and the counters live in process-wide singletons, so the fixture
 * notes the global values before each test and puts them back after it. The tests set the
 * singletons directly, run the loader on files in a temporary folder, then read the singletons or
 * the parsed file. A damaged file must throw before either singleton is changed.
 */
#include "saving/HexTickLoader.h"

#include "../TemporaryFolder.h"
#include "HexFileLoader.h"
#include "HexIdMaker.h"
#include "TickHandler.h"

#include <gtest/gtest.h>

namespace {

struct TickFileFixture : testing::Test {
    TemporaryFolder folder;
    HexTickLoader loader;
    HexIdMaker* ids = HexIdMaker::getInstance();
    // Initialised in declaration order, so ids must stay above this line.
    uint64_t savedGlobal = ids->getLastId();
    uint32_t savedTick = TickHandler::getInstance()->getTick();

    ~TickFileFixture() override {
        // Only the global counter and the tick are put back; class counters set by a test keep
        // their values for later tests.
        ids->setLastId(savedGlobal);
        TickHandler::getInstance()->setTick(savedTick);
    }
    void load(const std::string& text) { loader.loadTickFromDisk(folder.write("tick.txt", text)); }
};

} // namespace

TEST_F(TickFileFixture, SavesTickFreshGlobalIdAndClassCountersButSubscriptions) {
    TickHandler::getInstance()->setTick(123456);
    ids->setLastId(5000);
    ids->setLastId(1999, 1);
    ids->setLastId(42, 4);
    ASSERT_TRUE(loader.saveTickToDisk(folder.file("a.txt")));
    // Nothing is set between the two saves, yet the second must write 5002: each save takes a new
    // global id, 5000 to 5001 to 5002, instead of writing the last one used.
    ASSERT_TRUE(loader.saveTickToDisk(folder.file("b.txt")));
    const auto a = HexFileLoader::loadFileContents(folder.file("a.txt"));
    const auto b = HexFileLoader::loadFileContents(folder.file("b.txt"));
    EXPECT_EQ(a.at("tick"), (HexFileLoader::Entries{{"tick", "123456"}}));
    // Fatal, because the lines below index the first two entries.
    ASSERT_GE(a.at("uid").size(), 2u);
    EXPECT_EQ(a.at("uid")[0], (HexFileLoader::Entry{"0", "5001"}));
    EXPECT_EQ(b.at("uid")[0], (HexFileLoader::Entry{"0", "5002"}));
    EXPECT_EQ(a.at("uid")[1], (HexFileLoader::Entry{"1", "1999"}));
    for (const auto& entry : a.at("uid")) EXPECT_NE(entry.first, "4");
}

TEST_F(TickFileFixture, LoadsTickAndCounters) {
    // The tick is 2^32 + 1, so its low 32 bits leave 1. The section "other" is passed over.
    load("tick\n{\n    tick: 4294967297\n}\nuid\n{\n    0: 5000\n    2: 1234\n    00: 77\n}\nother\n{\n    a: b\n}\n");
    EXPECT_EQ(TickHandler::getInstance()->getTick(), 1u);
    // getUniqueId moves the counter on before returning it, so a loaded 5000 shows as 5001.
    EXPECT_EQ(ids->getUniqueId(), 5001u);
    EXPECT_EQ(ids->getUniqueId(2), 1235u);
    // Only the exact key "0" is the global counter; "00" is class 0.
    EXPECT_EQ(ids->getUniqueId(0), 78u);
}

TEST_F(TickFileFixture, DamagedFilesStopTheLoadNamingFileAndKeyAndSetNothing) {
    // 4,000 bytes that are no data file at all: lines after any section, a
    // damaged file.
    std::string noise;
    // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
    uint32_t state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    const std::string complete = "tick\n{\n    tick: 7\n}\nuid\n{\n    0: 9\n}\n";
    struct Case {
        std::string text;
        std::string key; // named in the error
    };
    const std::vector<Case> cases = {
        {noise, ""},
        {"uid\n{\n    0: 9\n}\n", "\"tick\""},
        {"tick\n{\n    tick: 7\n}\n", "\"0\""},
        {"tick\n{\n    tick: 7\n}\nuid\n{\n    0: 9\n    x: 5\n}\n", "\"x\""},
        {"tick\n{\n    tick: 99999999999999999999\n}\nuid\n{\n    0: 9\n}\n", "\"tick\""},
        {"tick\n{\n    tick: -1\n}\nuid\n{\n    0: 9\n}\n", "\"tick\""},
        {"tick\n{\n    tick: 12abc\n}\nuid\n{\n    0: 9\n}\n", "\"tick\""},
        {"tick\n{\n    tick: 7\n}\nuid\n{\n    0: 9\n    2: \n}\n", "\"2\""},
    };
    // These differ from the 7 and 9 in the cases, so a load that set one value before failing on
    // the other would show below.
    TickHandler::getInstance()->setTick(555);
    ids->setLastId(6000);
    for (const Case& c : cases) {
        const std::string path = folder.write("tick.txt", c.text);
        try {
            loader.loadTickFromDisk(path);
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 60);
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            const std::string expected =
                c.key.empty() ? "there is more after its last section" : "key " + c.key;
            // rfind from position 0 tests for a prefix; the message may go on after the key.
            EXPECT_EQ(message.rfind("Error. " + path + ": " + expected, 0), 0u) << message;
        }
        EXPECT_EQ(TickHandler::getInstance()->getTick(), 555u);
        // getLastId reads without taking an id, so the check can repeat for each case.
        EXPECT_EQ(ids->getLastId(), 6000u);
    }
    load(complete);
    EXPECT_EQ(TickHandler::getInstance()->getTick(), 7u);
    EXPECT_EQ(ids->getLastId(), 9u);
}
