// Owns every city of the world and finds one by id. Cities come from the
// city save loader and the city founding ability; each one handed over is
// announced with CITY_CREATED_EVENT, on which the city task director gives it
// its task manager. A founded city's floors are registered with the world's
// tile tracker when it is handed over, so it answers tile look-ups at once
// rather than only after a save and load.
//
// Look-ups never give null: an unknown city id gives this manager's
// placeholder city, an unknown room id its placeholder room; both ignore
// every write and live as long as the manager.
//
// Exists in the world on the server. initialize starts every city once the
// saved world is loaded; terminate stops them all before any manager of the
// world is destroyed. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class HexCity;
class HexRoom;
class HexWorld;

class HexCityManager {
public:
    explicit HexCityManager(HexWorld* world);
    virtual ~HexCityManager();
    HexCityManager(const HexCityManager&) = delete;
    HexCityManager& operator=(const HexCityManager&) = delete;

    // Keeps the city under its id unless one with that id is kept already (the
    // newcomer is then dropped); in both cases posts CITY_CREATED_EVENT.
    void addCity(std::unique_ptr<HexCity> city);
    // The city, never null: the placeholder city for an unknown id.
    HexCity* getCity(uint64_t cityId);
    const std::map<uint64_t, std::unique_ptr<HexCity>>& getAllCities() const { return cities; }
    // The room that stands for every unknown room id of this world's cities.
    HexRoom* getInvalidRoom();

    // Starts / stops every city, in id order.
    void initialize();
    void terminate();

private:
    HexWorld* world;                                    // not owned
    std::map<uint64_t, std::unique_ptr<HexCity>> cities; // city id -> city
    std::unique_ptr<HexCity> invalidCity;               // built on the first miss
    std::unique_ptr<HexRoom> invalidRoom;               // built on the first miss
};
