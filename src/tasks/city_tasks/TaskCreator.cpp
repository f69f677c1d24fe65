#include "tasks/city_tasks/TaskCreator.h"

#include "HexIdMaker.h"

TaskCreator::TaskCreator() : id(HexIdMaker::getInstance()->getUniqueId()) {}

TaskCreator::~TaskCreator() = default;

void TaskCreator::validateFinishedTask(uint64_t /*taskId*/) {}

bool TaskCreator::checkConditions() const {
    for (const Condition& condition : conditions) {
        if (!condition()) {
            return false;
        }
    }
    return true;
}
