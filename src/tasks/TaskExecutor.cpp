/*
 * Supplies the base behaviour that executors inherit: starting and stopping do nothing, and the
 * debug text joins the object's class name with its task's description. It also turns task results
 * into text.
 */
#include "tasks/TaskExecutor.h"

#include "HexWorld.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The plain name of an object's most derived class, without its namespaces.
std::string dynamicClassName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates the name with malloc, so it is released with free. When it fails,
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? std::string(name.get()) : std::string(type.name());
    // Cuts after the last separator, so "a::b::Runner" becomes "Runner".
    if (const auto colons = text.rfind("::"); colons != std::string::npos) {
        text.erase(0, colons + 2);
    }
    return text;
}

} // namespace

TaskExecutor::TaskExecutor(uint64_t taskId, uint64_t creatureId, uint64_t cityId, HexWorld* world,
                           ResultCallback resultCallback)
    : taskId(taskId), creatureId(creatureId), cityId(cityId), world(world),
      resultCallback(std::move(resultCallback)) {}

TaskExecutor::~TaskExecutor() = default;

void TaskExecutor::start() {}

void TaskExecutor::stop() {}

std::string TaskExecutor::getDebugDetail() const {
    // The class is polymorphic, so typeid yields the derived executor's type even though this code
    // sits in the base.
    std::string text = dynamicClassName(typeid(*this)) + "\n";
    text += "task: " + std::to_string(taskId) + " ";
    const HexTaskManager* tasks = world != nullptr ? world->getTaskManager() : nullptr;
    // An erased task still gives a description, that of the placeholder.
    text += tasks != nullptr ? tasks->getTask(taskId)->getDescription() : std::string();
    return text + "\n";
}

std::string to_string(TaskExecutor::TaskResult result) {
    switch (result) {
    case TaskExecutor::TASK_WAITING:
        return "TASK_WAITING";
    case TaskExecutor::TASK_ONGOING:
        return "TASK_ONGOING";
    case TaskExecutor::TASK_COMPLETED:
        return "TASK_COMPLETED";
    case TaskExecutor::TASK_FAILED:
        return "TASK_FAILED";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "UNKNOWN";
}
