// One bounded log of task records, as the task logger keeps it for a city or
// for a creature's own tasks: at most one record per task id, read in
// ascending task id, and past its limit the smallest task ids leave first.
//
// A city log holds up to 100000 records for the whole game, so a record is
// kept compactly: 64 bytes in a deque ordered by task id (ids mostly arrive in
// increasing order and leave from the front), and what many records share --
// the task's class, type and city and its description -- is kept once per log
// as a template counted by the records that use it. Most descriptions name the
// task's own place ("Use stone tile at (12,40,31)"); the place is cut out of
// the shared text and put back from the record's position when it is read, so
// the same work on a thousand cells is one template. Reading gives back the
// record exactly as it was put.
//
// Not locked: written on the main thread; the web server reads it from its
// request threads only while the main thread is parked.
#pragma once

#include "geometry/HexCoord.h"
#include "tasks/HexTask.h"
#include "tasks/TaskExecutor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One record of a task log, as it is put into a log and read back.
struct TaskInfo {
    uint64_t orderCount = 0; // the logger's running count when the record was made, from 1
    uint64_t id = 0;         // the task id
    uint64_t parentId = 0;   // the multi task of a subtask's record; 0 otherwise
    uint64_t creatureId = 0; // the creature named by the assignment; 0 when none
    uint64_t cityId = 0;     // the city named by the assignment; 0 when none
    uint64_t taskClass = 0;          // interned class name
    std::optional<HexCoord> pos;     // the task's place; empty when it has none
    HexTask::TaskType type = HexTask::NO_TASK;
    uint32_t startTick = 0;          // game tick at which the record was made
    uint32_t endTick = 0;            // game tick of the finish or erasure; 0 while open
    TaskExecutor::TaskResult result = TaskExecutor::TASK_WAITING; // WAITING/ONGOING while open
    std::string description;         // the task's description when the record was made

    bool operator==(const TaskInfo&) const = default;
};

class HexTaskLog {
private:
    // What a record keeps of itself; the rest is in its template.
    struct Record {
        uint64_t orderCount;
        uint64_t id;
        uint64_t parentId;
        uint64_t creatureId;
        HexCoord pos; // meaningful when hasPos
        uint32_t startTick;
        uint32_t endTick;
        TaskExecutor::TaskResult result;
        uint32_t templateIndex; // into templates
        bool hasPos;
    };
    static_assert(sizeof(Record) == 64, "a city log holds 100000 records: keep a record in one cache line");

public:
    // Reads the records in ascending task id, each rebuilt as a TaskInfo.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TaskInfo;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TaskInfo;

        const_iterator() = default;
        TaskInfo operator*() const { return log->decode(*at); }
        const_iterator& operator++() {
            ++at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at == other.at; }

    private:
        friend class HexTaskLog;
        const_iterator(const HexTaskLog* log, std::deque<Record>::const_iterator at) : log(log), at(at) {}

        const HexTaskLog* log = nullptr;
        std::deque<Record>::const_iterator at;
    };

    // A log that keeps at most maxRecords records.
    explicit HexTaskLog(std::size_t maxRecords);

    std::size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    const_iterator begin() const { return {this, records.begin()}; }
    const_iterator end() const { return {this, records.end()}; }

    // The record of the task; empty when the log has none.
    std::optional<TaskInfo> find(uint64_t taskId) const;
    // The record of the task; std::out_of_range when the log has none.
    TaskInfo at(uint64_t taskId) const;

    // Puts the record under its task id, replacing the task's earlier record
    // whole, then removes the smallest task ids while the log is over its limit.
    void put(const TaskInfo& info);
    // Sets the result and end tick of the task's record, when the log holds
    // one. onlyOpen leaves a record alone that is no longer waiting or ongoing.
    // True when a record was found (changed or not).
    bool close(uint64_t taskId, TaskExecutor::TaskResult result, uint32_t endTick, bool onlyOpen);

    // The templates alive, for tests of their sharing.
    std::size_t templateCount() const { return templates.size() - freeTemplates.size(); }

private:
    // What records share; equal templates are merged and counted.
    struct Template {
        std::string text;        // the description, with the record's place cut out at cutAt
        uint64_t taskClass = 0;
        uint64_t cityId = 0;
        std::size_t hash = 0;    // of the text, cutAt, taskClass, cityId and type: its key in templateIndex
        HexTask::TaskType type = HexTask::NO_TASK;
        uint32_t cutAt = NO_CUT; // where the text of the record's place goes back; NO_CUT when it was not cut
        uint32_t users = 0;      // records that use it; 0 for a free slot
    };
    static constexpr uint32_t NO_CUT = UINT32_MAX;

    TaskInfo decode(const Record& record) const;
    // The index of the template of the record, counting the record as a user.
    uint32_t acquireTemplate(const TaskInfo& info);
    void releaseTemplate(uint32_t index);

    std::size_t maxRecords;
    std::deque<Record> records;                               // ascending task id
    std::vector<Template> templates;                          // slots, some free
    std::vector<uint32_t> freeTemplates;                      // indices of the free slots
    std::unordered_multimap<std::size_t, uint32_t> templateIndex; // template hash -> its slot
};
