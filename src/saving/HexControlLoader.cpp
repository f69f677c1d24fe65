#include "saving/HexControlLoader.h"

#include "HexFileLoader.h"
#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "saving/DeferredReferenceChecks.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedNumber.h"
#include "saving/SavedReadPlace.h"

#include <cstdint>
#include <vector>

namespace {

const char* const CONTROL = "control"; // the section's name and its key

} // namespace

HexControlLoader::HexControlLoader(HexWorld* world) : world(world) {}

bool HexControlLoader::saveControlToDisk(const std::string& path) {
    const HexCreatureControlManager* control = world->getCreatureControlManager();
    const uint64_t controlled = control != nullptr ? control->getControlledCreatureId() : 0;
    HexFileLoader::FileContents contents;
    // A controlled creature that has left the world (it vanished, or died
    // and was erased) is not in the creatures file: its id would name
    // nothing when the save is read.
    if (controlled != 0 && world->isCreature(controlled)) {
        contents[CONTROL].emplace_back(CONTROL, std::to_string(controlled));
    }
    return HexFileLoader::saveFileContents(path, contents);
}

void HexControlLoader::loadControlFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    // Every id is read before anything is queued: a damaged file changes nothing.
    std::vector<uint64_t> ids;
    for (const auto& [section, entries] : contents) {
        const SavedReadPlace::Section place(section);
        if (section != CONTROL) {
            continue;
        }
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == CONTROL) {
                const uint64_t id = SavedNumber::readUnsigned64(path, section, key, value);
                ids.push_back(id);
                // The creatures are read after this file: the controlled one
                // must be among them once they are (0 gives control up).
                if (id != 0) {
                    HexWorld* in = world;
                    DeferredReferenceChecks::require(path, section, key, value, "creature", id,
                                                     [in, id] { return in->isCreature(id); });
                }
            }
        }
    }
    for (uint64_t creatureId : ids) {
        EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, creatureId));
        EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(creatureId));
    }
}
