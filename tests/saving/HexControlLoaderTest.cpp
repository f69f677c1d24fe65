// "control.txt": the controlled creature written and read back, the exact
// bytes of an empty and a full file, and the events a load queues.
#include "saving/HexControlLoader.h"

#include "../FlatWorldFixture.h"
#include "../TemporaryFolder.h"
#include "control/HexCreatureControlManager.h"

#include <gtest/gtest.h>

using namespace flat_world;

namespace {

// Fixture for saving and loading the controlled creature. Control changes through events, so a
// test sees a new controlled id after the queue has been drained.
class HexControlLoaderTest : public FlatWorldTest {
protected:
    uint64_t controlled() const { return world.getCreatureControlManager()->getControlledCreatureId(); }
    // Delivers the queued events while hiding what their handling prints. It must not be called
    // while another capture of stdout is running.
    static void quietDrain() {
        testing::internal::CaptureStdout();
        drain();
        testing::internal::GetCapturedStdout();
    }
    // The (kind, creature) of the events that loading the text queues.
    std::vector<std::pair<HexEvent::EventType, uint64_t>> load(const std::string& text) {
        // Created before the load so that it sees the events delivered by the drain below. It
        // records these two kinds and ignores others.
        EventRecorder recorder({HexEvent::CREATURE_CONTROL_EVENT, HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT});
        HexControlLoader(&world).loadControlFromDisk(folder.write("control.txt", text));
        quietDrain();
        std::vector<std::pair<HexEvent::EventType, uint64_t>> events;
        for (const Recorded& entry : recorder.take()) {
            // Control taken by a load belongs to connection 0. The connection is checked for this
            // kind alone, and the returned pairs leave it out.
            if (entry.type == HexEvent::CREATURE_CONTROL_EVENT) {
                EXPECT_EQ(entry.event->getValue<uint64_t>(HexEvent::CONNECTION_ID), 0u);
            }
            events.emplace_back(entry.type, entry.event->getValue<uint64_t>(HexEvent::CREATURE_ID));
        }
        return events;
    }

    TemporaryFolder folder;
};

} // namespace

TEST_F(HexControlLoaderTest, SavesTheControlledCreatureOrAnEmptyFileAndReadsItBack) {
    HexControlLoader loader(&world);
    ASSERT_TRUE(loader.saveControlToDisk(folder.file("none.txt")));
    EXPECT_EQ(TemporaryFolder::read(folder.file("none.txt")), "");

    // A controlled creature that has left the world is not written: its id
    // would name nothing when the save is read.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 18446744073709551615ull));
    quietDrain();
    ASSERT_TRUE(loader.saveControlToDisk(folder.file("gone.txt")));
    EXPECT_EQ(TemporaryFolder::read(folder.file("gone.txt")), "");

    // Control was already given to this id above. Adding the creature is the one change, and it is
    // enough for the id to be written. The value is the largest a uint64_t holds, so a narrower or
    // signed type on the way would spoil it.
    addCreature(18446744073709551615ull, HexCoord(2, 2, 1));
    ASSERT_TRUE(loader.saveControlToDisk(folder.file("full.txt")));
    const std::string full = TemporaryFolder::read(folder.file("full.txt"));
    EXPECT_EQ(full, "control\n{\n    control: 18446744073709551615\n}\n");

    // Round trip: the empty file changes nothing, the full one takes the creature again.
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 7));
    quietDrain();
    // An empty file means that nothing was controlled when saving, yet loading it does not take
    // control away: creature 7 stays.
    EXPECT_TRUE(load("").empty());
    EXPECT_EQ(controlled(), 7u);
    using E = HexEvent;
    // Control is handed over first, and then the creature's brain is asked to stop.
    EXPECT_EQ(load(full), (std::vector<std::pair<E::EventType, uint64_t>>{
                              {E::CREATURE_CONTROL_EVENT, 18446744073709551615ull},
                              {E::CREATURE_BRAIN_STOP_REQUEST_EVENT, 18446744073709551615ull}}));
    EXPECT_EQ(controlled(), 18446744073709551615ull);
}

TEST_F(HexControlLoaderTest, EveryControlPairOfAControlSectionCountsInFileOrder) {
    using E = HexEvent;
    using Events = std::vector<std::pair<E::EventType, uint64_t>>;
    // Two pairs give four events, with both events of 12 ahead of those of 0. The unknown key is
    // skipped, and so is the section that is not called "control".
    EXPECT_EQ(load("control\n{\n    control: 12\n    other: 5\n    control: 0\n}\n"
                   "elsewhere\n{\n    control: 99\n}\n"),
              (Events{{E::CREATURE_CONTROL_EVENT, 12},
                      {E::CREATURE_BRAIN_STOP_REQUEST_EVENT, 12},
                      {E::CREATURE_CONTROL_EVENT, 0},
                      {E::CREATURE_BRAIN_STOP_REQUEST_EVENT, 0}}));
    EXPECT_EQ(controlled(), 0u) << "the last pair wins; 0 gives control up";
}

TEST_F(HexControlLoaderTest, ADamagedFileStopsTheLoadAndQueuesNothing) {
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, 7));
    quietDrain();
    // A good pair followed by a word, a number one past 64 bits, and a section without its closing
    // brace. In the first text the valid 5 must not be queued either, so the values have to be
    // read before any event is sent.
    for (const std::string text : {"control\n{\n    control: 5\n    control: soon\n}\n",
                                   "control\n{\n    control: 18446744073709551616\n}\n",
                                   "control\n{\n    control: 5\n"}) {
        EventRecorder recorder({HexEvent::CREATURE_CONTROL_EVENT, HexEvent::CREATURE_BRAIN_STOP_REQUEST_EVENT});
        const std::string path = folder.write("control.txt", text);
        try {
            HexControlLoader(&world).loadControlFromDisk(path);
            ADD_FAILURE() << "loaded: " << text;
        } catch (const std::runtime_error& error) {
            // rfind with position 0 tests whether the message starts with the given text. The
            // exceptions of std::stoull are not runtime errors, so a bad number must reach this
            // handler as an error that names the file.
            EXPECT_EQ(std::string(error.what()).rfind("Error. " + path, 0), 0u) << error.what();
        }
        quietDrain();
        EXPECT_TRUE(recorder.take().empty()) << text;
        // Creature 7 was put in control before the loop and must still be there after each text.
        EXPECT_EQ(controlled(), 7u);
    }
    EXPECT_THROW(HexControlLoader(&world).loadControlFromDisk(folder.file("missing.txt")), std::runtime_error);
}
