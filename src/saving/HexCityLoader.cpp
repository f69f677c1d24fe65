/*
 * Writes the cities of a world to one file and rebuilds them from it. Each city, room and plot has
 * its own section named by its id, and a city lists its rooms and plots by id only. Loading first
 * checks the kind of every section, then reads plots and rooms into pendingPlots and pendingRooms,
 * and last builds the cities, which fetch their parts from those two maps. Items have to be loaded
 * before, since the stock is counted from them. Damaged input is reported by exceptions, which end
 * the load.
 */
#include "saving/HexCityLoader.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "cities/HexRoom.h"
#include "items/HexItemLibrary.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"
#include "terrain/HexTileLibrary.h"

#include <stdexcept>
#include <vector>

namespace {

const char* const TYPE = "type";
const char* const CITY = "city";
// Also the key under which a city lists its rooms: loadCity compares with this constant while
// createCityEntry writes the word as a literal, so the two must stay equal.
const char* const ROOM = "room";
const char* const PLOT = "plot";

// Writes one pair per cell under a repeated key. An empty set writes nothing, and the loader ends
// up with an empty set for the missing key.
void addCells(HexFileLoader::Entries& entries, const char* key, const std::set<HexCoord>& cells) {
    for (const HexCoord& cell : cells) {
        entries.emplace_back(key, SaveSerializer::coordToString(cell));
    }
}

HexFileLoader::Entries createCityEntry(const HexCity& city) {
    HexFileLoader::Entries entries;
    entries.emplace_back(TYPE, CITY);
    entries.emplace_back("city_type_id", std::to_string(city.getTypeId()));
    entries.emplace_back("ground_tile_id", std::to_string(city.getGroundType()));
    entries.emplace_back("road_tile_id", std::to_string(city.getRoadType()));
    addCells(entries, "area", city.getArea());
    addCells(entries, "floor", city.getFloors());
    addCells(entries, "road", city.getRoadTiles());
    for (const HexCity::RoadDef& road : city.getRoads()) {
        entries.emplace_back("road_def", SaveSerializer::coordToString(road.start) + "," +
                                             SaveSerializer::coordToString(road.end) + "," +
                                             std::to_string(road.width));
    }
    for (const auto& [plotId, cells] : city.getAllPlots()) {
        entries.emplace_back("plot", std::to_string(plotId));
    }
    for (const auto& [roomId, room] : city.getAllRooms()) {
        entries.emplace_back("room", std::to_string(roomId));
    }
    for (const auto& [creatureId, roomId] : city.getAllInhabitantsRooms()) {
        entries.emplace_back("inhabitant", std::to_string(creatureId) + "," + std::to_string(roomId));
    }
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    // The value is the cell's three numbers and then the item type's name, as in "4,7,32,plank",
    // which the loader splits into exactly four pieces. A comma in a type name would break that
    // count.
    for (const auto& [itemTypeId, tiles] : city.getStockManager()->getAllStockTiles()) {
        const std::string name = items->getItemName(itemTypeId);
        for (const HexCoord& tile : tiles) {
            entries.emplace_back("stock", SaveSerializer::coordToString(tile) + "," + name);
        }
    }
    return entries;
}

HexFileLoader::Entries createCityRoomEntry(const HexRoom& room) {
    HexFileLoader::Entries entries;
    entries.emplace_back(TYPE, ROOM);
    entries.emplace_back("room_type", room.getType());
    addCells(entries, "shape", room.getShape());
    addCells(entries, "floor", room.getFloors());
    addCells(entries, "walkway", room.getWalkways());
    addCells(entries, "furniture", room.getFurnitureSpots());
    addCells(entries, "door", room.getDoors());
    addCells(entries, "window", room.getWindows());
    // A room's "stock" pair holds one bare id, unlike a city's, which holds a cell and an item
    // type name.
    for (uint64_t stocked : room.getStockedItems()) {
        entries.emplace_back("stock", std::to_string(stocked));
    }
    return entries;
}

// Whether the section's pairs hold the "type" pair of that kind.
bool isKind(const HexFileLoader::Entries& entries, const char* kind) {
    for (const auto& [key, value] : entries) {
        if (key == TYPE && value == kind) {
            return true;
        }
    }
    return false;
}

// Exactly `count` comma-separated pieces of the value, or the "Error: invalid <what>: " message.
std::vector<std::string> pieces(const std::string& value, size_t count, const char* what) {
    std::vector<std::string> split = HexFileLoader::splitString(value, ',');
    if (split.size() != count) {
        throw std::runtime_error(std::string("Error: invalid ") + what + ": " + value + ".");
    }
    return split;
}

// A tile type id as the city writes it: 0 for none, else a type of the tile
// library; the city would otherwise build and count with a tile of nothing.
uint64_t tileTypeOf(const std::string& value) {
    const uint64_t id = SaveSerializer::stringToUnsigned64(value);
    if (id != 0 && HexTileLibrary::getInstance()->getTileName(id) == "invalid") {
        throw std::runtime_error("Error: no tile type has the id " + std::to_string(id) + ".");
    }
    return id;
}

// Reads three pieces from first on without a bounds check, so the vector must have passed through
// pieces with a large enough count. std::stoi throws for a piece that does not start with a
// number.
HexCoord coordOf(const std::vector<std::string>& split, size_t first) {
    return HexCoord(std::stoi(split[first]), std::stoi(split[first + 1]), std::stoi(split[first + 2]));
}

} // namespace

HexCityLoader::HexCityLoader(HexWorld* world) : world(world) {}

// Destroying the rooms left in pendingRooms needs the full definition of HexRoom, which is
// included here.
HexCityLoader::~HexCityLoader() = default;

bool HexCityLoader::saveCitiesToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    // All sections are gathered in memory and written in one call, so the writer starts only after
    // every city has been turned into text.
    for (const auto& [cityId, city] : world->getCityManager()->getAllCities()) {
        createCityEntries(*city, sections);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexCityLoader::createCityEntries(const HexCity& city, HexFileLoader::FileContents& sections) {
    // Cities, plots and rooms share one set of section names, so their ids must differ across the
    // three kinds: assigning to a name already in use would replace the earlier section.
    sections[std::to_string(city.getId())] = createCityEntry(city);
    for (const auto& [plotId, cells] : city.getAllPlots()) {
        HexFileLoader::Entries entries;
        entries.emplace_back(TYPE, PLOT);
        entries.emplace_back("plot_type", city.getPlotType(plotId));
        addCells(entries, "tile", cells);
        sections[std::to_string(plotId)] = std::move(entries);
    }
    for (const auto& [roomId, room] : city.getAllRooms()) {
        sections[std::to_string(roomId)] = createCityRoomEntry(*room);
    }
}

void HexCityLoader::loadCitiesFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    // Every section says what it is: a city, a room or a plot. A section of
    // any other kind would be passed over, and the next save would lose it
    // with the rooms and plots it lists.
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        SavedEntityFile::requireKeys(entries, {TYPE});
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == TYPE && value != CITY && value != ROOM && value != PLOT) {
                throw std::runtime_error("Error: unknown kind of section: " + value + "; a section is a " +
                                         std::string(CITY) + ", a " + ROOM + " or a " + PLOT + ".");
            }
        }
    }
    // Plots and rooms come first because loadCity looks them up by id and throws for one it cannot
    // find. The separate passes make the order of sections irrelevant: names sort as text, so "10"
    // comes before "9" whichever of them is the city.
    loadPlots(sections);
    loadRooms(sections);
    loadCities(sections);
}

void HexCityLoader::loadPlots(const HexFileLoader::FileContents& sections) {
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        // Every name is read, whatever its kind: a damaged one stops the load
        // before any city is made.
        const uint64_t id = SavedReference::sectionId(name);
        if (isKind(entries, PLOT)) {
            pendingPlots[id] = loadPlot(entries);
        }
    }
}

void HexCityLoader::loadRooms(const HexFileLoader::FileContents& sections) {
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        if (isKind(entries, ROOM)) {
            std::unique_ptr<HexRoom> room = loadRoom(entries);
            // The section's name is the room's id. Setting it on the new room lets the ids in a
            // city's "inhabitant" pairs refer to this room again.
            room->setId(id);
            pendingRooms[id] = std::move(room);
        }
    }
}

void HexCityLoader::loadCities(const HexFileLoader::FileContents& sections) {
    // A city is read completely before addCity receives it, so a half-read one never reaches the
    // manager. When a later section throws, this method does not take back the cities already
    // added.
    HexCityManager* cities = world->getCityManager();
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        if (isKind(entries, CITY)) {
            // The city manager registers the floors of the city it keeps; a
            // second city of the same id is dropped unregistered.
            cities->addCity(loadCity(entries, id));
        }
    }
}

HexCityLoader::PendingPlot HexCityLoader::loadPlot(const HexFileLoader::Entries& entries) {
    // The pair holds the cells first and the plot type second. Other keys, "type" among them, are
    // passed over, and a plot without a "plot_type" pair keeps an empty type.
    PendingPlot plot;
    for (const auto& [key, value] : entries) {
        const SavedReadPlace::Entry at(key, value);
        if (key == "plot_type") {
            plot.second = value;
        } else if (key == "tile") {
            plot.first.insert(SaveSerializer::stringToCoord(value));
        }
    }
    return plot;
}

std::unique_ptr<HexRoom> HexCityLoader::loadRoom(const HexFileLoader::Entries& entries) {
    auto room = std::make_unique<HexRoom>(world);
    // Gathered first, since setShape takes the whole set, while the other cell lists enter the
    // room one by one. A section without "shape" pairs gives an empty shape.
    std::set<HexCoord> shape;
    for (const auto& [key, value] : entries) {
        const SavedReadPlace::Entry at(key, value);
        if (key == "room_type") {
            room->setType(value);
        } else if (key == "shape") {
            shape.insert(SaveSerializer::stringToCoord(value));
        } else if (key == "floor") {
            room->addToFloors(SaveSerializer::stringToCoord(value));
        } else if (key == "walkway") {
            room->addToWalkways(SaveSerializer::stringToCoord(value));
        } else if (key == "furniture") {
            room->addToFurnitureSpots(SaveSerializer::stringToCoord(value));
        } else if (key == "door") {
            room->addDoor(SaveSerializer::stringToCoord(value));
        } else if (key == "window") {
            room->addWindow(SaveSerializer::stringToCoord(value));
        } else if (key == "stock") {
            room->addStockedItem(SavedReference::valueId(value));
        }
    }
    room->setShape(shape);
    return room;
}

std::unique_ptr<HexCity> HexCityLoader::loadCity(const HexFileLoader::Entries& entries, uint64_t cityId) {
    auto city = std::make_unique<HexCity>(world, cityId);
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    std::set<HexCoord> area;
    std::set<HexCoord> roadTiles;
    // Pairs take effect in file order. createCityEntry writes the rooms ahead of the inhabitants,
    // so a room is in the city before setInhabitantRoom names it; keep that order when the writer
    // changes.
    for (const auto& [key, value] : entries) {
        const SavedReadPlace::Entry at(key, value);
        if (key == "city_type_id") {
            // 0 for a city without a type; any other number names a type
            // of the city library, or the city would be rebuilt as nothing.
            const uint64_t typeId = SaveSerializer::stringToUnsigned64(value);
            if (typeId != 0 && HexCityLibrary::getInstance()->getCityName(typeId) == "invalid") {
                throw std::runtime_error("Error: no city type has the id " + std::to_string(typeId) + ".");
            }
            city->setTypeId(typeId);
        } else if (key == "ground_tile_id") {
            city->setGroundType(tileTypeOf(value));
        } else if (key == "road_tile_id") {
            city->setRoadType(tileTypeOf(value));
        } else if (key == "area") {
            area.insert(SaveSerializer::stringToCoord(value));
        } else if (key == "road") {
            roadTiles.insert(SaveSerializer::stringToCoord(value));
        } else if (key == "floor") {
            // Floors are registered with the city's tiles: each must be a cell of the world.
            city->addToFloors(SavedReference::cellInWorld(*world, value));
        } else if (key == "plot") {
            // Uses find because operator[] would quietly make an empty plot for an unknown id. The
            // saved id serves only this lookup: addPlot is given the cells and the type.
            const auto plot = pendingPlots.find(SavedReference::valueId(value));
            if (plot == pendingPlots.end()) {
                throw std::runtime_error("Error: invalid plot id: " + value + ".");
            }
            city->addPlot(plot->second.first, plot->second.second);
        } else if (key == ROOM) {
            const auto room = pendingRooms.find(SavedReference::valueId(value));
            if (room == pendingRooms.end()) {
                throw std::runtime_error("Error: invalid room id: " + value + ".");
            }
            // A room belongs to one city once: a second mention is damage,
            // not a second room.
            if (!room->second) {
                throw std::runtime_error("Error: room listed twice: " + value + ".");
            }
            // The move leaves a null pointer under this id in pendingRooms, and that null is what
            // reveals a second mention, by this city or by another.
            city->addRoom(std::move(room->second));
        } else if (key == "road_def") {
            // Two cells of three numbers and a width make seven pieces: "1,2,30,5,2,30,3" is a
            // road from 1,2,30 to 5,2,30 with width 3.
            const std::vector<std::string> split = pieces(value, 7, "road_def");
            city->addRoad(coordOf(split, 0), coordOf(split, 3), std::stoi(split[6]));
        } else if (key == "inhabitant") {
            const std::vector<std::string> split = pieces(value, 2, "inhabitant");
            // Both ids are read before the city is touched, so a damaged one adds no inhabitant
            // without a room.
            const uint64_t creatureId = SavedReference::valueId(split[0]);
            const uint64_t roomId = SavedReference::valueId(split[1]);
            city->addInhabitant(creatureId);
            city->setInhabitantRoom(creatureId, roomId);
        } else if (key == "stock") {
            // Pieces 0 to 2 are the cell; piece 3 is the type name, which getItemId turns into the
            // id that type has in this run.
            const std::vector<std::string> split = pieces(value, 4, "stock");
            // The counts and the claims on the stocked items are not saved:
            // they are counted again from the items, which are loaded by now.
            city->getStockManager()->addStockTile(items->getItemId(split[3]), coordOf(split, 0), true);
        }
    }
    // Handed over once, after the last pair, because the setters take whole sets. A city without
    // such pairs gets empty ones.
    city->setArea(area);
    city->setRoadTiles(roadTiles);
    return city;
}

// Goes through the rooms in the order getAllRooms gives them and returns the first whose floors
// hold the cell. Only floors count: a cell that is in a room's shape but not among its floors
// gives 0, the same as a cell in no room.
uint64_t HexCityLoader::findPosRoom(const HexCity& city, const HexCoord& cell) {
    for (const auto& [roomId, room] : city.getAllRooms()) {
        if (room->getFloors().contains(cell)) {
            return roomId;
        }
    }
    return 0;
}
