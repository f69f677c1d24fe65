// One city's crawl on a flat 250 x 250 world with 1,000 items and 200
// creatures within its reach, subscribed to by a tile list, an item list and
// a creature list as the city task creators do: the time of one crawl slice
// (100 frontier entries, the crawler thread's work per tick) and of the
// main-thread delivery of one tick's findings. The slice runs on the
// benchmark's own thread without the crawler thread, so the figures hold
// the work alone.
#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/PaletteLibrary.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTileListLibrary.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr int SIZE = 250;
constexpr int ITEMS = 1000;
constexpr int CREATURES = 200;
constexpr uint64_t CITY_ID = 77;
constexpr uint64_t FIRST_CREATURE = 700000;

struct CrawlWorld {
    std::unique_ptr<HexWorld> world;
    HexCityCrawler* crawler = nullptr;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    int64_t delivered = 0; // findings handed to the subscribers
};

void loadLists() {
    static const bool loaded = [] {
        char** argv = BenchRun::argv();
        std::streambuf* console = std::cout.rdbuf(nullptr);
        HexVisualEffectLibrary::getInstance()->initialize(1, argv);
        HexAbilityLibrary::getInstance()->initialize(1, argv);
        HexItemLibrary::getInstance()->initialize(1, argv);
        PaletteLibrary::getInstance()->loadPalettes(std::string(QUILLMARSH_SOURCE_DIR) + "/data/palettes");
        HexCreatureLibrary::getInstance()->loadCreatures(std::string(QUILLMARSH_SOURCE_DIR) + "/data/creatures");
        HexTileListLibrary::getInstance()->initialize(1, argv);
        HexItemListLibrary::getInstance()->initialize(1, argv);
        HexCreatureListLibrary::getInstance()->initialize(1, argv);
        std::cout.rdbuf(console);
        return true;
    }();
    (void)loaded;
}

CrawlWorld& crawlWorld() {
    static CrawlWorld made = [] {
        loadShippedTileTypes();
        loadLists();
        EventHandler::getInstance()->reset();
        EventHandler::getInstance()->initialize();
        TickHandler::getInstance()->setTick(1000);
        CrawlWorld built;
        built.world = std::make_unique<HexWorld>(SIZE, true, "bench_world", 0, nullptr);
        std::streambuf* console = std::cout.rdbuf(nullptr);
        built.world->initializeWithoutEvents(FLAT_TERRAIN);
        std::cout.rdbuf(console);
        HexWorld* world = built.world.get();
        const HexCoord centre(SIZE / 2, SIZE / 2, 1);
        // Items and creatures on a fixed pattern around the city: no draw.
        const uint64_t bread = HexItemLibrary::getInstance()->getItemId("bread");
        for (int i = 0; i < ITEMS; ++i) {
            auto item = HexItemLibrary::getInstance()->makeItem(world, bread, false);
            const uint64_t id = item->getId();
            world->addItem(std::move(item));
            world->getItemMovementHandler()->addItemToPos(
                id, HexCoord(centre.q - 20 + (i * 7) % 40, centre.r - 20 + (i * 13) % 40, 1));
        }
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::MAX_HEALTH] = 10;
        values[HexCreature::CURRENT_HEALTH] = 10;
        values[HexCreature::TYPE] = static_cast<int32_t>(HexCreatureLibrary::getInstance()->getCreatureId("human"));
        for (int i = 0; i < CREATURES; ++i) {
            auto creature = std::make_unique<HexCreature>(FIRST_CREATURE + static_cast<uint64_t>(i), values);
            HexCreature* raw = creature.get();
            world->addCreature(std::move(creature));
            world->setCreature(raw, HexCoord(centre.q - 15 + (i * 11) % 30, centre.r - 15 + (i * 17) % 30, 1));
        }
        EventHandler::getInstance()->processEvents();
        auto city = std::make_unique<HexCity>(world, CITY_ID);
        city->addToFloors(centre);
        built.crawler = city->getCityCrawler();
        world->getCityManager()->addCity(std::move(city));
        EventHandler::getInstance()->processEvents();
        CrawlWorld* self = &built;
        built.subscriptions.push_back(built.crawler->subscribeToTileList(
            HexTileListLibrary::getInstance()->getTileListId("soil"),
            [self](const HexCoord&, uint64_t, int32_t) { ++self->delivered; }));
        built.subscriptions.push_back(
            built.crawler->subscribeToItemList(HexItemListLibrary::getInstance()->getItemListId("herbivore_food"),
                                               [self](uint64_t, int32_t) { ++self->delivered; }));
        built.subscriptions.push_back(
            built.crawler->subscribeToCreatureList(HexCreatureListLibrary::getInstance()->getCreatureListId("people"),
                                                   [self](uint64_t, int32_t) { ++self->delivered; }));
        built.crawler->initializeStartPos();
        built.crawler->initializeFrontier();
        // The city's crawler thread and the path workers read the world: it
        // ends before the libraries do.
        BenchRun::atEnd([] {
            made.subscriptions.clear();
            made.world.reset();
        });
        return built;
    }();
    return made;
}

// One slice as the crawler thread runs it each tick; a crawl that has ended
// starts again, as on the thread.
void BM_CityCrawlSlice(benchmark::State& state) {
    CrawlWorld& made = crawlWorld();
    HexCityCrawler* crawler = made.crawler;
    for (auto _ : state) {
        if (crawler->isFrontierEmpty()) {
            crawler->initializeFrontier();
        }
        crawler->crawl(HexCityCrawler::STEPS_PER_SLICE);
        state.PauseTiming();
        crawler->sendResults();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * HexCityCrawler::STEPS_PER_SLICE);
}
BENCHMARK(BM_CityCrawlSlice);

// The main thread's delivery of what one slice queued.
void BM_CityCrawlDelivery(benchmark::State& state) {
    CrawlWorld& made = crawlWorld();
    HexCityCrawler* crawler = made.crawler;
    const int64_t before = made.delivered;
    for (auto _ : state) {
        state.PauseTiming();
        if (crawler->isFrontierEmpty()) {
            crawler->initializeFrontier();
        }
        crawler->crawl(HexCityCrawler::STEPS_PER_SLICE);
        state.ResumeTiming();
        crawler->sendResults();
    }
    state.counters["findings_per_tick"] =
        benchmark::Counter(static_cast<double>(made.delivered - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CityCrawlDelivery);

} // namespace
