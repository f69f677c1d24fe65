/*
 * Turns full task records into compact ones and back. put splits a TaskInfo into a Record, stored
 * in a deque sorted by task id, and a shared Template reached by index; decode joins the two
 * again. find, put and close locate an id by binary search, which relies on that order. Each
 * stored record counts as one user of its template, so a record that is replaced or trimmed must
 * release it, and the slot can be reused once its count reaches 0.
 */
#include "tasks/HexTaskLog.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

// Mixes the fields in a fixed order, so that equal templates get equal hashes. Different templates
// may collide, so acquireTemplate still compares the fields themselves.
std::size_t hashTemplate(std::string_view text, uint32_t cutAt, uint64_t taskClass, uint64_t cityId,
                         HexTask::TaskType type) {
    std::size_t seed = std::hash<std::string_view>{}(text);
    for (const uint64_t value : {uint64_t{cutAt}, taskClass, cityId, uint64_t{type}}) {
        seed ^= std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

bool isOpen(TaskExecutor::TaskResult result) {
    return result == TaskExecutor::TASK_WAITING || result == TaskExecutor::TASK_ONGOING;
}

} // namespace

HexTaskLog::HexTaskLog(std::size_t maxRecords) : maxRecords(maxRecords) {}

std::optional<TaskInfo> HexTaskLog::find(uint64_t taskId) const {
    // lower_bound stops at the first id not below taskId, which may be a larger one: with records
    // 3 and 7, looking for 5 lands on 7, hence the equality check.
    const auto at = std::lower_bound(records.begin(), records.end(), taskId,
                                     [](const Record& record, uint64_t id) { return record.id < id; });
    if (at == records.end() || at->id != taskId) {
        return std::nullopt;
    }
    return decode(*at);
}

TaskInfo HexTaskLog::at(uint64_t taskId) const {
    std::optional<TaskInfo> found = find(taskId);
    if (!found) {
        throw std::out_of_range("HexTaskLog::at: no record of task " + std::to_string(taskId));
    }
    return std::move(*found);
}

void HexTaskLog::put(const TaskInfo& info) {
    // The new template is acquired before the old one is released below. When a task is put again
    // with an unchanged template that it alone uses, the count goes 1, 2, 1 and the slot is not
    // freed in between.
    const Record record{info.orderCount,
                        info.id,
                        info.parentId,
                        info.creatureId,
                        info.pos.value_or(HexCoord()),
                        info.startTick,
                        info.endTick,
                        info.result,
                        acquireTemplate(info),
                        info.pos.has_value()};
    if (records.empty() || records.back().id < info.id) {
        records.push_back(record);
    } else {
        const auto at = std::lower_bound(records.begin(), records.end(), info.id,
                                         [](const Record& stored, uint64_t id) { return stored.id < id; });
        if (at != records.end() && at->id == info.id) {
            releaseTemplate(at->templateIndex);
            *at = record;
        } else {
            records.insert(at, record);
        }
    }
    // The record just put can itself be the one to leave, when its id is the smallest in a full
    // log or the limit is 0.
    while (records.size() > maxRecords) {
        releaseTemplate(records.front().templateIndex);
        records.pop_front();
    }
}

bool HexTaskLog::close(uint64_t taskId, TaskExecutor::TaskResult result, uint32_t endTick, bool onlyOpen) {
    const auto at = std::lower_bound(records.begin(), records.end(), taskId,
                                     [](const Record& record, uint64_t id) { return record.id < id; });
    if (at == records.end() || at->id != taskId) {
        return false;
    }
    if (!onlyOpen || isOpen(at->result)) {
        at->result = result;
        at->endTick = endTick;
    }
    return true;
}

TaskInfo HexTaskLog::decode(const Record& record) const {
    const Template& shared = templates[record.templateIndex];
    TaskInfo info;
    info.orderCount = record.orderCount;
    info.id = record.id;
    info.parentId = record.parentId;
    info.creatureId = record.creatureId;
    info.cityId = shared.cityId;
    info.taskClass = shared.taskClass;
    if (record.hasPos) {
        info.pos = record.pos;
    }
    info.type = shared.type;
    info.startTick = record.startTick;
    info.endTick = record.endTick;
    info.result = record.result;
    info.description = shared.text;
    if (shared.cutAt != NO_CUT) {
        info.description.insert(shared.cutAt, record.pos.toStr());
    }
    return info;
}

uint32_t HexTaskLog::acquireTemplate(const TaskInfo& info) {
    std::string text = info.description;
    uint32_t cutAt = NO_CUT;
    if (info.pos) {
        const std::string place = info.pos->toStr();
        // Only the first occurrence is cut. For "Use stone tile at (12,40,31)" at that place,
        // cutAt becomes 18 and the kept text ends after "at ". The bound keeps a real offset from
        // equalling NO_CUT.
        if (const std::size_t found = text.find(place); found != std::string::npos && found < NO_CUT) {
            text.erase(found, place.size());
            cutAt = static_cast<uint32_t>(found);
        }
    }
    const std::size_t hash = hashTemplate(text, cutAt, info.taskClass, info.cityId, info.type);
    const auto [first, last] = templateIndex.equal_range(hash);
    for (auto candidate = first; candidate != last; ++candidate) {
        Template& shared = templates[candidate->second];
        if (shared.cutAt == cutAt && shared.taskClass == info.taskClass && shared.cityId == info.cityId &&
            shared.type == info.type && shared.text == text) {
            ++shared.users;
            return candidate->second;
        }
    }
    uint32_t index = 0;
    if (!freeTemplates.empty()) {
        index = freeTemplates.back();
        freeTemplates.pop_back();
    } else {
        index = static_cast<uint32_t>(templates.size());
        templates.emplace_back();
    }
    // Taken only after emplace_back, which may move the vector's elements; the indices held by
    // records survive such a move.
    Template& shared = templates[index];
    // Exact size: the text stays for as long as a record uses it.
    shared.text = std::move(text);
    shared.text.shrink_to_fit();
    shared.taskClass = info.taskClass;
    shared.cityId = info.cityId;
    shared.hash = hash;
    shared.type = info.type;
    shared.cutAt = cutAt;
    shared.users = 1;
    templateIndex.emplace(hash, index);
    return index;
}

void HexTaskLog::releaseTemplate(uint32_t index) {
    Template& shared = templates[index];
    if (--shared.users > 0) {
        return;
    }
    // Other templates may share this hash, so only the entry that points to this slot goes.
    const auto [first, last] = templateIndex.equal_range(shared.hash);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == index) {
            templateIndex.erase(entry);
            break;
        }
    }
    // Swapping with an empty string gives back the text's memory, which clear() could keep while
    // the slot waits for reuse.
    std::string().swap(shared.text);
    freeTemplates.push_back(index);
}
