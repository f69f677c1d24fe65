// The read-only catalogue of city and room definitions from "../data/cities".
// A city definition names the task set its cities run, the tile list of its
// floors, how far its crawl reaches, whether the crawl follows ropes, whether
// its stock lies in containers, and its kinds of room; a room definition names
// the furniture a room of its kind must, may and must not hold, its floor
// tiles, what it stocks, the citizens its furniture brings, the jobs its
// inhabitants choose from, where their names come from and what they are
// given. Cities refer to their definition by city type id (1, 2, 3... in
// loading order), rooms to theirs by room type text (the definition's name).
//
// Each file holds both kinds of section (TYPE "CITY" or "ROOM"). A city may
// only use the rooms of its own file; it keeps copies of them, and the file's
// room table is dropped once the file is loaded. Every name in a definition
// is turned into the id of its own library, so the string-list, tile-list,
// item, item-list, job and creature libraries load first. A bad section is
// reported on standard output and left out; loading goes on.
//
// Readers: the city founding ability, the city task director, the job
// manager, the furniture and stock managers, the city crawl.
// Threads: loaded once on the main thread before any world exists; read
// afterwards from any thread without locks.
#pragma once

#include "HexDefinitionLibrary.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class HexCityLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_CITIES_FOLDER = "../data/cities";
    static constexpr uint32_t DEFAULT_CRAWL_LIMIT = 100000;

    struct CitizenDef {
        uint64_t creatureType = 0;  // creature type id of the citizens made
        uint64_t furnitureType = 0; // item type that brings them: count citizens per such item in the room
        int32_t count = 0;          // citizens per furniture item
        int32_t minExperience = 0;  // bounds of the experience reward drawn for each citizen
        int32_t maxExperience = 0;
    };

    struct RoomDef {
        std::string name;                      // the room type of rooms of this kind
        std::set<uint64_t> requiredFurniture;  // item type ids a room must hold
        std::set<uint64_t> optionalFurniture;  // item type ids a room may hold
        std::set<uint64_t> forbiddenFurniture; // item type ids a room must not hold
        std::set<uint64_t> allFurniture;       // required and optional together
        uint64_t floorTiles = 0;               // tile list id of the room's floor
        std::vector<uint64_t> stock;           // item type ids in file order; 0 stands for any type
        std::vector<CitizenDef> citizens;      // in file order
        std::vector<uint64_t> jobs;            // job ids open to the inhabitants; empty leaves every job open
        uint64_t nameList = 0;                 // string list id of the citizens' names
        uint64_t spawnItems = 0;               // item list id given to creatures living in the room
    };

    struct CityDef {
        std::string tasksType;                  // the task set the city task director sets up
        uint64_t floorTiles = 0;                // tile list id of the city's floor
        bool stockInContainers = false;         // whether stock is kept in containers
        bool usesRopes = false;                 // whether the crawl follows ropes
        uint32_t crawlLimit = DEFAULT_CRAWL_LIMIT; // tiles taken in outside the city's floors
        std::vector<RoomDef> rooms;             // copies, one per ROOM key, in key order
    };

    using RoomTable = std::map<std::string, RoomDef>; // the rooms of one file, by name

    // The process-wide library, made empty on first use.
    static HexCityLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexCityLibrary();

    // The type id of the city definition of that name (byte-wise); 0 for none.
    uint64_t getCityTypeId(const std::string& name) const;
    // The definition of the type id; an empty one (crawl limit 0, no rooms)
    // for an id without a definition.
    const CityDef& getCityDef(uint64_t cityTypeId) const;
    // The first room of the city's definition with that name; an empty one
    // when there is none, also for a type id without a definition.
    const RoomDef& getRoomDef(uint64_t cityTypeId, const std::string& roomName) const;
    // Every city definition by type id.
    const std::map<uint64_t, CityDef>& getAllCities() const { return cityDefs; }
    // The first name, in byte order, that maps to the id; "invalid" for none.
    std::string getCityName(uint64_t cityTypeId) const;

    // One room or city section; raise a runtime error with the message on a
    // bad key or value. A failed city's name stays taken (a later section of
    // that name is a duplicate) but resolves to no type id.
    static RoomDef loadRoomEntry(const std::string& name, const HexFileLoader::Entries& entries);
    void loadCityEntry(const std::string& name, const HexFileLoader::Entries& entries, const RoomTable& rooms);
    // The keys of one city section, the rooms taken from the file's table.
    static CityDef readCityEntry(const HexFileLoader::Entries& entries, const RoomTable& rooms);
    // The value of the first TYPE key; "INVALID" when there is none.
    static std::string getDefType(const HexFileLoader::Entries& entries);
    // The item type id of a furniture name; raises "Error. Invalid furniture name <name>." for none.
    static uint64_t loadFurnitureId(const std::string& name);

protected:
    // Rooms first, then the cities that use them, then the rooms no city uses.
    void loadBlocks(const std::string& path, const HexFileLoader::FileContents& contents) override;
    bool hasDefinition(const std::string& name) const override;
    // A CITY section becomes a definition; any other kind does nothing.
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextCityTypeId = 1;                  // type id of the next stored definition
    std::map<std::string, uint64_t> cityTypeIds;  // city name -> type id
    std::map<uint64_t, CityDef> cityDefs;         // type id -> definition
    std::set<std::string> failedCityNames;        // names of city sections that failed; taken, but no type id
    const RoomTable* fileRooms = nullptr;         // the room table of the file being loaded
};
