/*
 * Checks a bounded task log that stores records compactly by sharing description templates. A long
 * random run drives the log and a plain ordered map with the same puts and closes, and both must
 * hold equal records in the same order. Further tests pin down that descriptions come back byte
 * for byte, when two records share a template, and how much heap a full log takes.
 */
#include "tasks/HexTaskLog.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Copies the records in the log's own iteration order, so a comparison of two results also checks
// that ids ascend.
std::vector<TaskInfo> contents(const HexTaskLog& log) {
    std::vector<TaskInfo> out;
    for (const TaskInfo& info : log) out.push_back(info);
    return out;
}

// Derives most fields from the id so that records differ in a repeatable way. Id 6, for example,
// gets order count 13, parent 7, creature 31, start tick 18 and the result ongoing; id 5 gets no
// parent, no creature and the result waiting.
TaskInfo record(uint64_t id, std::string description, std::optional<HexCoord> pos, uint64_t taskClass = 5,
                uint64_t cityId = 900, HexTask::TaskType type = HexTask::USE_TILE) {
    TaskInfo info;
    info.orderCount = id + 7;
    info.id = id;
    info.parentId = id % 3 == 0 ? id + 1 : 0;
    info.creatureId = id % 2 == 0 ? 31 : 0;
    info.cityId = cityId;
    info.taskClass = taskClass;
    info.pos = pos;
    info.type = type;
    info.startTick = static_cast<uint32_t>(id * 3);
    info.result = info.creatureId != 0 ? TaskExecutor::TASK_ONGOING : TaskExecutor::TASK_WAITING;
    info.description = std::move(description);
    return info;
}

// The same log as a plain ordered map, under the rules every task log follows.
struct ReferenceLog {
    std::size_t limit;
    std::map<uint64_t, TaskInfo> records;

    // Replaces a record with the same id, then evicts from the smallest id upwards. A new id below
    // all kept ones in a full log is therefore inserted and evicted again within the same call.
    void put(const TaskInfo& info) {
        records.insert_or_assign(info.id, info);
        while (records.size() > limit) records.erase(records.begin());
    }
    // Returns whether the id is held, not whether the record changed: with onlyOpen set, a record
    // that is already closed keeps its result and end tick and the call still returns true.
    bool close(uint64_t id, TaskExecutor::TaskResult result, uint32_t endTick, bool onlyOpen) {
        const auto found = records.find(id);
        if (found == records.end()) return false;
        const bool open = found->second.result == TaskExecutor::TASK_WAITING ||
                          found->second.result == TaskExecutor::TASK_ONGOING;
        if (!onlyOpen || open) {
            found->second.result = result;
            found->second.endTick = endTick;
        }
        return true;
    }
    std::vector<TaskInfo> contents() const {
        std::vector<TaskInfo> out;
        for (const auto& [id, info] : records) out.push_back(info);
        return out;
    }
};

// Descriptions as the tasks word them; most name the task's own place, some
// another place (a stock's target) or none.
std::string describe(std::mt19937& random, const std::optional<HexCoord>& pos) {
    // Drawn before the switch even if the chosen text does not use it, so a call takes three
    // numbers from the generator whichever case follows.
    const HexCoord elsewhere(static_cast<int32_t>(random() % 40), static_cast<int32_t>(random() % 40), 30);
    switch (random() % 6) {
    case 0: return "HexMultiTask";
    case 1: return pos ? "Use stone tile at " + pos->toStr() : "Use stone tile at (1,1,1)";
    case 2: return pos ? "Pick wheat at " + pos->toStr() : "Pick wheat";
    case 3: return "Stock wheat at " + elsewhere.toStr();
    case 4: return pos ? "Craft bread on oven at " + pos->toStr() + " twice" : "Free 40 stamina";
    default: return pos ? pos->toStr() + pos->toStr() : std::string();
    }
}

} // namespace

TEST(HexTaskLogTest, KeepsWhatAnOrderedMapKeepsUnderTheSameRules) {
    // Ids come mostly in increasing order; some come back (a replacement) or
    // arrive late (in the middle, or below the smallest kept id).
    constexpr std::size_t LIMIT = 300;
    // The limit is small against the thousands of ids the loop creates, so eviction goes on during
    // most of the run.
    HexTaskLog log(LIMIT);
    ReferenceLog reference{LIMIT, {}};
    std::mt19937 random(17);
    uint64_t nextId = 1;
    for (int step = 0; step < 20000; ++step) {
        // Draws 0 to 14 put an earlier id, 15 to 69 put a new one, and 70 to 99 close a record.
        const uint32_t draw = random() % 100;
        if (draw < 70) {
            uint64_t id = nextId;
            if (draw < 15 && nextId > 1) {
                id = 1 + random() % (nextId - 1); // an earlier id, kept or evicted
            } else {
                // Steps of 1 to 3 leave gaps between ids, so a close can also ask for an id inside
                // the range that was never put.
                nextId += 1 + random() % 3;
            }
            std::optional<HexCoord> pos;
            if (random() % 4 != 0) {
                // The first coordinate runs from -5 to 24, which brings minus signs into the place
                // texts.
                pos = HexCoord(static_cast<int32_t>(random() % 30) - 5, static_cast<int32_t>(random() % 30), 31);
            }
            TaskInfo info = record(id, describe(random, pos), pos, 1 + random() % 4, 900 + random() % 2,
                                   static_cast<HexTask::TaskType>(random() % 15));
            // Overrides the count derived from the id, so that a replacement differs from the
            // record it replaces.
            info.orderCount = static_cast<uint64_t>(step) + 1;
            log.put(info);
            reference.put(info);
        } else {
            // Reaches up to nextId + 5, beyond any id put so far, to cover closes that find
            // nothing.
            const uint64_t id = 1 + random() % (nextId + 5);
            const auto result = static_cast<TaskExecutor::TaskResult>(random() % 4);
            const bool onlyOpen = random() % 2 == 0;
            ASSERT_EQ(log.close(id, result, static_cast<uint32_t>(step), onlyOpen),
                      reference.close(id, result, static_cast<uint32_t>(step), onlyOpen));
        }
        // Comparing the full contents at intervals narrows down where the two logs parted without
        // paying for it at each step.
        if (step % 1000 == 0) {
            ASSERT_EQ(contents(log), reference.contents()) << "after step " << step;
        }
    }
    ASSERT_EQ(contents(log), reference.contents());
    for (const auto& [id, info] : reference.records) {
        ASSERT_EQ(log.find(id), info);
    }
    // No put came near this id: find answers with an empty optional where at throws.
    EXPECT_FALSE(log.find(nextId + 100).has_value());
    EXPECT_THROW(log.at(nextId + 100), std::out_of_range);

    // Once every record has been replaced by newer ones of one template, the
    // templates of all the records that left are gone too.
    for (uint64_t id = nextId; id < nextId + LIMIT; ++id) {
        log.put(record(id, "Use stone tile at (1,2,3)", HexCoord(1, 2, 3)));
    }
    EXPECT_EQ(log.size(), LIMIT);
    EXPECT_EQ(log.templateCount(), 1u);
}

TEST(HexTaskLogTest, DescriptionsComeBackExactlyAndShareTheirTemplate) {
    const HexCoord place(12, -40, 31);
    // The last case passes its length of 28 explicitly, because a string built from the bare
    // literal would end at the zero byte and lose the place behind it.
    struct Case {
        std::string description;
        std::optional<HexCoord> pos;
    } cases[] = {
        {"Use stone tile at (12,-40,31)", place},       // the place at the end
        {"(12,-40,31) first", place},                   // at the start
        {"(12,-40,31)", place},                         // the whole text
        {"at (12,-40,31) and (12,-40,31)", place},      // twice: the first is cut
        {"Stock wheat at (1,2,3)", place},              // another place
        {"Use stone tile at (12,-40,31)", std::nullopt}, // a place but no position
        {"Use stone tile at (2,-40,31)", HexCoord(2, -40, 31)},
        {"Use stone tile at (112,-40,31)", place},      // the place's text inside a longer number
        {"", place},
        {"HexMultiTask", std::nullopt},
        {std::string("with a \0 byte at (12,-40,31)", 28), place},
    };
    HexTaskLog log(100);
    // Ids rise with the position in the array, so the log's iteration order matches the order of
    // the cases in the loop below.
    uint64_t id = 1;
    for (const Case& c : cases) {
        const TaskInfo info = record(id++, c.description, c.pos);
        log.put(info);
        EXPECT_EQ(log.at(info.id), info) << c.description;
    }
    std::vector<TaskInfo> all = contents(log);
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].description, cases[i].description);
        EXPECT_EQ(all[i].pos, cases[i].pos);
    }

    // The same work on another cell shares the template; another class, type
    // or city does not.
    HexTaskLog shared(100);
    shared.put(record(1, "Use stone tile at (1,2,3)", HexCoord(1, 2, 3)));
    shared.put(record(2, "Use stone tile at (4,5,6)", HexCoord(4, 5, 6)));
    shared.put(record(3, "Use stone tile at (-7,8,9)", HexCoord(-7, 8, 9)));
    EXPECT_EQ(shared.templateCount(), 1u);
    // Records 4, 5 and 6 differ from the first in class, city and type respectively, and each adds
    // one template to the shared one.
    shared.put(record(4, "Use stone tile at (1,2,3)", HexCoord(1, 2, 3), 6));
    shared.put(record(5, "Use stone tile at (1,2,3)", HexCoord(1, 2, 3), 5, 901));
    shared.put(record(6, "Use stone tile at (1,2,3)", HexCoord(1, 2, 3), 5, 900, HexTask::PICK_ITEM));
    EXPECT_EQ(shared.templateCount(), 4u);
    // Replacing the last users of a template frees it.
    shared.put(record(4, "Use stone tile at (7,7,7)", HexCoord(7, 7, 7)));
    shared.put(record(5, "Use stone tile at (7,7,7)", HexCoord(7, 7, 7)));
    // Records 4 and 5 now use the template of 1 to 3, so what remains is that one and the one of
    // record 6.
    EXPECT_EQ(shared.templateCount(), 2u);
    EXPECT_EQ(contents(shared)[3].description, "Use stone tile at (7,7,7)");
}

TEST(HexTaskLogTest, AFullCityLogCostsUnder100BytesARecord) {
    // A city log at its bound, with the mix of a village's work: many cells,
    // a few kinds of work and items, stock targets on a few dozen cells.
    const std::vector<std::string> works = {"Use stone tile at ", "Use soil tile at ", "Pick wheat at ",
                                            "Pick stone at ", "Use shovel at ", "Drop wheat at "};
    std::mt19937 random(3);
    // Picks a cell in a square of the given side: 60 gives 3600 possible places for the work, 6
    // gives 36 stock targets.
    const auto cell = [&random](int32_t spread) {
        return HexCoord(100 + static_cast<int32_t>(random() % spread), 80 + static_cast<int32_t>(random() % spread),
                        31);
    };
    // The records are built before the first heap reading, so their own memory does not count
    // towards the log.
    std::vector<TaskInfo> infos;
    for (uint64_t id = 1; id <= 100000; ++id) {
        const HexCoord pos = cell(60);
        std::string description;
        switch (id % 4) {
        case 0: description = "HexMultiTask"; break;
        case 1: description = "Stock wheat at " + cell(6).toStr(); break;
        default: description = works[random() % works.size()] + pos.toStr(); break;
        }
        TaskInfo info = record(id, std::move(description), id % 4 == 0 ? std::nullopt : std::optional(pos),
                               1 + random() % 12);
        info.endTick = info.startTick + 40;
        info.result = TaskExecutor::TASK_COMPLETED;
        infos.push_back(std::move(info));
    }

    // Adds the bytes in use in the allocator's arenas to those in separately mapped blocks; large
    // arrays usually sit in the latter and would be missed by the first figure alone.
    const auto heapInUse = [] {
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    const std::size_t before = heapInUse();
    // The log object is on the heap as well, so its own size is part of the measured bytes.
    auto log = std::make_unique<HexTaskLog>(100000);
    for (const TaskInfo& info : infos) log->put(info);
    const std::size_t bytes = heapInUse() - before;
    ASSERT_EQ(log->size(), 100000u);
    if (bytes == 0) {
        GTEST_SKIP() << "the allocator does not report its heap (a sanitizer build)";
    }
    RecordProperty("bytes_per_record", static_cast<int>(bytes / 100000));
    // Divides as floating point, since integer division would let 100.9 bytes pass for 100 and
    // blur the bound.
    EXPECT_LT(bytes / 100000.0, 100.0) << bytes << " bytes for 100000 records, " << log->templateCount()
                                       << " templates";
}
