/*
 * Stores each city task file whole under the interned name of its set and later fills city pools
 * from it. Loading runs through loadBlocks, which writes the entries and their path under the same
 * id. Filling looks the set up by that id and passes it to a short-lived loader, so the stored
 * entries stay unchanged for the next city.
 */
#include "tasks/HexCityTaskLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexStringLibrary.h"
#include "tasks/HexCityTaskLoader.h"

#include <iostream>

HexCityTaskLibrary* HexCityTaskLibrary::getInstance() {
    static HexCityTaskLibrary library;
    return &library;
}

HexCityTaskLibrary::HexCityTaskLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CITY_TASKS_FOLDER), "HexCityTaskLibrary") {
    HexDefinitionMessages::set("HexCityTaskLibrary",
                               {"Error. Duplicate city task %s.", "Error. Failed to parse city task %s"});
}

std::string HexCityTaskLibrary::namedSet(const std::string& entryName) {
    const std::vector<std::string> parts = HexFileLoader::splitString(entryName, ':');
    return parts.size() == 2 ? parts[1] : std::string();
}

void HexCityTaskLibrary::loadBlocks(const std::string& path, const HexFileLoader::FileContents& contents) {
    for (const auto& [name, entries] : contents) {
        const std::vector<std::string> parts = HexFileLoader::splitString(name, ':');
        if (parts.size() != 2) {
            continue;
        }
        const uint64_t setId = HexStringLibrary::getInstance()->addString(parts[1]);
        // The whole file is stored, the naming entry included, which is why the loader has to
        // recognise that entry and pass over it.
        taskSets[setId] = contents;
        taskSetFiles[setId] = path;
        std::cout << "Loading city type " << parts[1] << '\n' << std::flush;
        // The first naming entry settles the file; further ones do not register a second set.
        return;
    }
}

const HexCityTaskLibrary::TaskSet* HexCityTaskLibrary::getTaskSet(uint64_t taskSetId) const {
    auto found = taskSets.find(taskSetId);
    // The pointer leads into the map, so it shows the new entries once a later file replaces the
    // set.
    return found != taskSets.end() ? &found->second : nullptr;
}

void HexCityTaskLibrary::loadCityTaskManager(HexCityTaskManager* cityTaskManager, uint64_t cityId,
                                             uint64_t taskSetId, HexWorld* world) const {
    const TaskSet* set = getTaskSet(taskSetId);
    if (set == nullptr) {
        return;
    }
    HexCityTaskLoader loader(cityTaskManager, taskSetId, cityId, world, *set);
    // The lookup with at finds its key, since loadBlocks writes both maps together.
    loader.setFile(taskSetFiles.at(taskSetId));
    loader.loadTasks();
}
