#include "saving/HexTickLoader.h"

#include "HexFileLoader.h"
#include "HexIdMaker.h"
#include "TickHandler.h"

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
    const HexFileLoader::FileContents contents = HexFileLoader::loadFileContents(path);
    for (const auto& [section, entries] : contents) {
        if (section == "tick") {
            for (const auto& [key, value] : entries) {
                if (key == "tick") {
                    TickHandler* clock = TickHandler::getInstance();
                    clock->setTick(static_cast<uint32_t>(std::stoull(value)));
                    // The next tick is due one length from now, not at once
                    // for all the time the world spent on disk.
                    clock->resyncTime();
                }
            }
        } else if (section == "uid") {
            for (const auto& [key, value] : entries) {
                if (key == "0") {
                    HexIdMaker::getInstance()->setLastId(std::stoull(value));
                } else {
                    const uint64_t classId = std::stoull(key);
                    HexIdMaker::getInstance()->setLastId(std::stoull(value), classId);
                }
            }
        }
    }
}
