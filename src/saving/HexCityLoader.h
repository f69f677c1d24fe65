// Writes and reads "cities.txt": every city of the world with its rooms and
// farm plots. One section per city, per room and per plot, each named by its
// object's id and marked by its "type" pair ("city", "room", "plot"); a city
// section lists its rooms and plots by id. Cities and rooms keep their ids;
// a loaded plot is filed under a new id. Type ids of the city, its ground
// and its roads are written as numbers.
//
// Loading runs three passes over the file (plots, rooms, cities), so a city
// section finds its rooms and plots wherever they stand. Each city is handed
// to the world's city manager, which registers its floors; the loader does
// not start it: the world starts every city once the whole saved game is
// read, since the crawlers read the floors without a lock.
//
// Made on the stack by the save-file handler for one call, main thread only.
#pragma once

#include "HexFileLoader.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class HexCity;
class HexRoom;
class HexWorld;

class HexCityLoader {
public:
    using PendingPlot = std::pair<std::set<HexCoord>, std::string>; // tiles, plot type name

    explicit HexCityLoader(HexWorld* world);
    virtual ~HexCityLoader();
    HexCityLoader(const HexCityLoader&) = delete;
    HexCityLoader& operator=(const HexCityLoader&) = delete;

    // False after an "Error. " line.
    bool saveCitiesToDisk(const std::string& path);
    // Throws the reader's error, "stoull" / "stoi" for a number that is none,
    // the coordinate errors of SaveSerializer, and "Error: invalid plot id: ",
    // "Error: invalid room id: ", "Error: room listed twice: ",
    // "Error: invalid road_def: ", "Error: invalid inhabitant: " and
    // "Error: invalid stock: " followed by the value and "."; cities added
    // before the failing one stay in the world.
    void loadCitiesFromDisk(const std::string& path);

    // Adds the city's section, one per plot and one per room, replacing
    // sections of the same names.
    void createCityEntries(const HexCity& city, HexFileLoader::FileContents& sections);

    // The three loading passes, in this order.
    void loadPlots(const HexFileLoader::FileContents& sections);
    void loadRooms(const HexFileLoader::FileContents& sections);
    void loadCities(const HexFileLoader::FileContents& sections);
    PendingPlot loadPlot(const HexFileLoader::Entries& entries);
    std::unique_ptr<HexRoom> loadRoom(const HexFileLoader::Entries& entries);
    // Takes its rooms out of the pending rooms; copies its plots.
    std::unique_ptr<HexCity> loadCity(const HexFileLoader::Entries& entries, uint64_t cityId);

    // The first room of the city, by id, whose floors hold the cell; 0 for none.
    static uint64_t findPosRoom(const HexCity& city, const HexCoord& cell);

private:
    HexWorld* world;                                        // not owned
    std::map<uint64_t, PendingPlot> pendingPlots;           // plot section id -> plot, read by the first pass
    std::map<uint64_t, std::unique_ptr<HexRoom>> pendingRooms; // room id -> room, read by the second pass;
                                                            // null once a city has taken it
};
