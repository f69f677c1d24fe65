#include "saving/HexTickLoader.h"

#include "HexFileLoader.h"
#include "saving/SavedFileReader.h"
#include "HexIdMaker.h"
#include "TickHandler.h"
#include "saving/SavedNumber.h"

#include <optional>
#include <utility>
#include <vector>

bool HexTickLoader::saveTickToDisk(const std::string& path) {
    HexFileLoader::FileContents contents;
    contents["tick"].emplace_back("tick", std::to_string(TickHandler::getInstance()->getTick()));
    HexFileLoader::Entries& uid = contents["uid"];
    uid.emplace_back("0", std::to_string(HexIdMaker::getInstance()->getUniqueId()));
    for (const auto& [classId, lastId] : HexIdMaker::getInstance()->getAllClassIds()) {
        if (classId != SUBSCRIPTION_ID_CLASS) {
            uid.emplace_back(std::to_string(classId), std::to_string(lastId));
        }
    }
    return HexFileLoader::saveFileContents(path, contents);
}

void HexTickLoader::loadTickFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    // Every value is read and checked before anything is set, so a damaged
    // file changes neither the clock nor a counter.
    std::optional<uint32_t> tick;
    std::optional<uint64_t> globalLastId;
    std::vector<std::pair<uint64_t, uint64_t>> classLastIds; // class id, last id; file order
    for (const auto& [section, entries] : contents) {
        if (section == "tick") {
            for (const auto& [key, value] : entries) {
                if (key == "tick") {
                    // The clock is 32 bits wide: the low 32 bits of the saved number.
                    tick = static_cast<uint32_t>(SavedNumber::readUnsigned64(path, section, key, value));
                }
            }
        } else if (section == "uid") {
            for (const auto& [key, value] : entries) {
                if (key == "0") {
                    globalLastId = SavedNumber::readUnsigned64(path, section, key, value);
                } else {
                    const uint64_t classId = SavedNumber::readUnsigned64(path, section, key, key);
                    classLastIds.emplace_back(classId, SavedNumber::readUnsigned64(path, section, key, value));
                }
            }
        }
    }
    // A save always writes both: without them the world would start at tick
    // 0 and hand out ids that saved objects already carry.
    if (!tick) {
        SavedNumber::missing(path, "tick", "tick");
    }
    if (!globalLastId) {
        SavedNumber::missing(path, "uid", "0");
    }
    TickHandler* clock = TickHandler::getInstance();
    clock->setTick(*tick);
    // The next tick is due one length from now, not at once for all the
    // time the world spent on disk.
    clock->resyncTime();
    HexIdMaker::getInstance()->setLastId(*globalLastId);
    for (const auto& [classId, lastId] : classLastIds) {
        HexIdMaker::getInstance()->setLastId(lastId, classId);
    }
}
