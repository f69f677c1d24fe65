// An item world with the shipped city definitions' libraries loaded, for
// city tests that add cities by hand and run their crawlers on this thread.
#pragma once

#include "ShippedCityDefinitions.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "items/ItemWorldFixture.h"

#include <memory>

class CityWorldTest : public item_world::ItemWorldTest {
protected:
    void SetUp() override {
        loadShippedCityDependencies();
        item_world::ItemWorldTest::SetUp();
    }

    // A city with one floor, handed to the world's manager; its crawler is
    // driven by this thread (crawlAndDeliver), not started.
    HexCity* addCity(uint64_t id, const HexCoord& floor) {
        auto city = std::make_unique<HexCity>(&world, id);
        city->addToFloors(floor);
        HexCity* raw = city.get();
        world.getCityManager()->addCity(std::move(city));
        drain();
        return raw;
    }
    // One whole crawl from the city's start, its findings delivered.
    static void crawlAndDeliver(HexCity* city) {
        HexCityCrawler* crawler = city->getCityCrawler();
        crawler->initializeStartPos();
        crawler->initializeFrontier();
        while (!crawler->isFrontierEmpty()) crawler->crawl(HexCityCrawler::STEPS_PER_SLICE);
        crawler->sendResults();
    }
};
