/*
 * Turns the sections of a definition file into city definitions that hold copies of their rooms.
 * loadBlocks drives the work: it parses the rooms into a local table, lends that table to
 * addDefinition through fileRooms while the cities are read, and then reports unused rooms.
 * Parsing errors are raised as exceptions; a failed room is caught and reported in loadBlocks,
 * while a failed city is noted by name and its exception passed on. Lookups by an unknown name or
 * id give 0, "invalid" or a shared empty definition, so callers need no null test.
 */
#include "cities/HexCityLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexStringListLibrary.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "creatures/HexCreatureLibrary.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace {

// A decimal number in the signed 32-bit range; leading blanks and a sign are
// allowed and reading stops at the first character that cannot continue it.
// Anything else raises "stoi".
int32_t readSigned(const std::string& text) { return std::stoi(text); }

// The same into the unsigned 32-bit range: a leading minus wraps the value.
// Raises "stoul".
uint32_t readUnsigned(const std::string& text) {
    // Where unsigned long has 64 bits, stoul accepts more than 32 bits can hold, so the range is
    // tested by hand: "4294967296" raises, while "-1" skips the test and the cast yields
    // 4294967295.
    const unsigned long value = std::stoul(text);
    const bool negative = text.find('-') != std::string::npos;
    if (!negative && value > std::numeric_limits<uint32_t>::max()) {
        throw std::out_of_range("stoul");
    }
    return static_cast<uint32_t>(value);
}

// The order is creature, count, furniture, lowest and highest experience: "A,2,B,10,50" means two
// citizens of type A for each item B, with bounds 10 and 50. Any other number of pieces raises.
HexCityLibrary::CitizenDef readCitizen(const std::string& value) {
    const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
    if (pieces.size() != 5) {
        throw std::runtime_error("Error. Wrong number of parameters for CITIZEN.");
    }
    HexCityLibrary::CitizenDef citizen;
    citizen.creatureType = HexCreatureLibrary::getInstance()->getCreatureId(pieces[0]);
    citizen.count = readSigned(pieces[1]);
    citizen.furnitureType = HexItemLibrary::getInstance()->getItemId(pieces[2]);
    citizen.minExperience = readSigned(pieces[3]);
    citizen.maxExperience = readSigned(pieces[4]);
    return citizen;
}

} // namespace

HexCityLibrary* HexCityLibrary::getInstance() {
    static HexCityLibrary city_library;
    return &city_library;
}

HexCityLibrary::HexCityLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_CITIES_FOLDER), "HexCityLibrary") {
    HexDefinitionMessages::set("HexCityLibrary", {"Error. Duplicate city name %s.", "Error. Failed to parse city %s"});
}

uint64_t HexCityLibrary::getCityTypeId(const std::string& name) const {
    auto found = cityTypeIds.find(name);
    return found == cityTypeIds.end() ? 0 : found->second;
}

const HexCityLibrary::CityDef& HexCityLibrary::getCityDef(uint64_t cityTypeId) const {
    static const CityDef invalid_city_def = [] {
        CityDef def;
        // A default CityDef carries DEFAULT_CRAWL_LIMIT, so it is set to 0 here to keep an unknown
        // type id from getting a usable crawl limit.
        def.crawlLimit = 0;
        return def;
    }();
    auto found = cityDefs.find(cityTypeId);
    return found == cityDefs.end() ? invalid_city_def : found->second;
}

const HexCityLibrary::RoomDef& HexCityLibrary::getRoomDef(uint64_t cityTypeId, const std::string& roomName) const {
    static const RoomDef invalid_room_def;
    // An unknown type id gives a definition without rooms, so the loop ends at once and the empty
    // room is returned. The reference stays valid because both fallbacks are static.
    for (const RoomDef& room : getCityDef(cityTypeId).rooms) {
        if (room.name == roomName) {
            return room;
        }
    }
    return invalid_room_def;
}

std::string HexCityLibrary::getCityName(uint64_t cityTypeId) const {
    for (const auto& [name, id] : cityTypeIds) {
        if (id == cityTypeId) {
            return name;
        }
    }
    return "invalid";
}

std::string HexCityLibrary::getDefType(const HexFileLoader::Entries& entries) {
    for (const auto& [key, value] : entries) {
        if (key == "TYPE") {
            return value;
        }
    }
    return "INVALID";
}

uint64_t HexCityLibrary::loadFurnitureId(const std::string& name) {
    const uint64_t id = HexItemLibrary::getInstance()->getItemId(name);
    // The furniture sets hold real item types only, so a name that resolves to 0 fails the whole
    // room instead of being stored.
    if (id == 0) {
        throw std::runtime_error("Error. Invalid furniture name " + name + ".");
    }
    return id;
}

HexCityLibrary::RoomDef HexCityLibrary::loadRoomEntry(const std::string& name, const HexFileLoader::Entries& entries) {
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    const HexItemListLibrary* itemLists = HexItemListLibrary::getInstance();
    RoomDef room;
    room.name = name;
    for (const auto& [key, value] : entries) {
        if (key == "TYPE") {
            // TYPE was already read by getDefType; without this branch it would end in the unknown
            // property error below.
            continue;
        } else if (key == "REQUIRED_FURNITURE") {
            room.requiredFurniture.insert(loadFurnitureId(value));
        } else if (key == "OPTIONAL_FURNITURE") {
            room.optionalFurniture.insert(loadFurnitureId(value));
        } else if (key == "FORBIDDEN_FURNITURE") {
            room.forbiddenFurniture.insert(loadFurnitureId(value));
        } else if (key == "FLOOR_TILES") {
            // Keys with a single value overwrite, so the last one in the section counts, while
            // furniture, stock, citizens and jobs add up over repeated keys.
            room.floorTiles = HexTileListLibrary::getInstance()->getTileListId(value);
        } else if (key == "STOCK") {
            // "ANY", like a name without an item type, stands for every type.
            room.stock.push_back(value == "ANY" ? 0 : items->getItemId(value));
        } else if (key == "STOCK_LIST") {
            const std::set<uint64_t>& list = itemLists->getItemList(itemLists->getItemListId(value));
            // The list is a set, so its ids are appended in ascending order: a STOCK key giving 9
            // followed by a list of 2 and 4 gives 9, 2, 4. Repeats are kept.
            room.stock.insert(room.stock.end(), list.begin(), list.end());
        } else if (key == "SPAWN_ITEMS") {
            room.spawnItems = itemLists->getItemListId(value);
        } else if (key == "CITIZEN") {
            room.citizens.push_back(readCitizen(value));
        } else if (key == "JOB") {
            const uint64_t job = HexJobLibrary::getInstance()->getJobId(value);
            // An empty job list leaves every job open, so silently dropping a bad name could widen
            // the choice instead of narrowing it.
            if (job == 0) {
                throw std::runtime_error("Error. Invalid job name " + value + ".");
            }
            room.jobs.push_back(job);
        } else if (key == "NAMES") {
            room.nameList = HexStringListLibrary::getInstance()->getStringListId(value);
            if (room.nameList == 0) {
                throw std::runtime_error("Error. Invalid name list " + value + ".");
            }
        } else {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
    // The union and the check wait until all keys are read, so their order in the section doesn't
    // matter. Required 3 and 5 with optional 5 and 8 gives 3, 5, 8; forbidding 8 then raises.
    room.allFurniture = room.requiredFurniture;
    room.allFurniture.insert(room.optionalFurniture.begin(), room.optionalFurniture.end());
    for (uint64_t forbidden : room.forbiddenFurniture) {
        if (room.allFurniture.contains(forbidden)) {
            throw std::runtime_error("Error. Room " + name + " forbids its own furniture.");
        }
    }
    return room;
}

void HexCityLibrary::loadCityEntry(const std::string& name, const HexFileLoader::Entries& entries,
                                   const RoomTable& rooms) {
    CityDef city;
    try {
        // The city is read into a local value first, so a section that fails halfway leaves
        // nothing in cityDefs.
        city = readCityEntry(entries, rooms);
    } catch (...) {
        // A failed city keeps its name taken, so that a later section of that
        // name is still a duplicate, but the name resolves to no city: a
        // founding by it must not get another city's definition.
        failedCityNames.insert(name);
        throw;
    }
    cityDefs.emplace(nextCityTypeId, std::move(city));
    cityTypeIds[name] = nextCityTypeId;
    // The id advances only after a city is stored, so failures leave no gaps: if the second of
    // three cities fails, the others get 1 and 2.
    ++nextCityTypeId;
}

HexCityLibrary::CityDef HexCityLibrary::readCityEntry(const HexFileLoader::Entries& entries, const RoomTable& rooms) {
    CityDef city;
    for (const auto& [key, value] : entries) {
        if (key == "TYPE") {
            continue;
        } else if (key == "ROOM") {
            auto room = rooms.find(value);
            if (room == rooms.end()) {
                throw std::runtime_error("Error. Unknown room " + value + ".");
            }
            // This has to be a copy, because the room table is a local of loadBlocks and ends with
            // it.
            city.rooms.push_back(room->second);
        } else if (key == "TASKS_TYPE") {
            city.tasksType = value;
        } else if (key == "USES_ROPES") {
            // Flags are numbers: 0 is false and any other value true. Text that is no number
            // raises and fails the city.
            city.usesRopes = readSigned(value) != 0;
        } else if (key == "FLOOR_TILES") {
            city.floorTiles = HexTileListLibrary::getInstance()->getTileListId(value);
            if (city.floorTiles == 0) {
                throw std::runtime_error("Error. Invalid tile_list_id " + value + ".");
            }
        } else if (key == "CRAWL_LIMIT") {
            city.crawlLimit = readUnsigned(value);
        } else if (key == "STOCK_IN_CONTAINERS") {
            city.stockInContainers = readSigned(value) != 0;
        } else {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
    }
    return city;
}

bool HexCityLibrary::hasDefinition(const std::string& name) const {
    return cityTypeIds.contains(name) || failedCityNames.contains(name);
}

void HexCityLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    if (getDefType(entries) == "CITY") {
        static const RoomTable noRooms;
        // Outside loadBlocks there is no room table, so the empty one stands in and any ROOM key
        // raises the unknown room error.
        loadCityEntry(name, entries, fileRooms != nullptr ? *fileRooms : noRooms);
    }
}

void HexCityLibrary::loadBlocks(const std::string& path, const HexFileLoader::FileContents& contents) {
    RoomTable rooms;
    for (const auto& [name, entries] : contents) {
        if (getDefType(entries) != "ROOM") {
            continue;
        }
        try {
            // The section is parsed before emplace looks at the name, and emplace keeps the first
            // room stored under it.
            rooms.emplace(name, loadRoomEntry(name, entries));
        } catch (const std::exception& error) {
            reportSkippedEntry(getLibraryName(), path, name,
                               HexDefinitionMessages::withReason("Error. Failed to parse room " + name, error.what()));
        }
    }

    // Every section goes through the shared duplicate test, rooms and
    // sections of no kind included; only cities are stored.
    fileRooms = &rooms;
    for (const auto& [name, entries] : contents) {
        loadBlock(name, entries);
    }
    // The pointer refers to a local table, so it is reset before that table goes out of scope.
    fileRooms = nullptr;

    // Uses are gathered from the raw sections, not from the stored cities, so a room named only by
    // a city that failed still counts as used.
    std::set<std::string> used;
    for (const auto& [name, entries] : contents) {
        if (getDefType(entries) != "CITY") {
            continue;
        }
        for (const auto& [key, value] : entries) {
            if (key == "ROOM") {
                used.insert(value);
            }
        }
    }
    // A room that failed was reported already; one line per entry.
    for (const auto& [name, room] : rooms) {
        if (!used.contains(name)) {
            reportSkippedEntry(getLibraryName(), path, name,
                               formatMessage("Error. Room %s in %s is not used by any city.", name, path));
        }
    }
}
