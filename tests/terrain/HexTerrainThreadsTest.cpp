#include "TerrainTestSupport.h"
#include "TickHandler.h"
#include "events/EventHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Worker threads read the terrain the way path finders, proximity workers
// and city crawlers do while the main thread changes tiles, creatures,
// items and overlays. Run under ThreadSanitizer this shows the lock-free
// reads and the shared tile mutexes are sound.
TEST(HexTerrainThreadsTest, WorkersReadWhileTheMainThreadWrites) {
    loadShippedTileTypes();
    EventHandler::getInstance()->terminate(); // the announcements are not needed here
    HexTerrain terrain(8);
    terrain.generateFlatTerrain();
    HexTileLibrary* tiles = HexTileLibrary::getInstance();
    const uint64_t stone = tiles->getTileId("stone");
    const uint64_t air = tiles->getAirTileId();

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> reads{0};
    auto worker = [&](int seed) {
        uint64_t sum = 0;
        int i = seed;
        while (!stop.load(std::memory_order_relaxed)) {
            HexCoord p(i % 8, (i / 8) % 8, 2 + i % 3);
            ++i;
            HexTile tile = terrain.getTile(p);
            sum += tile.getTypeId() + (tile.isFree() ? 1 : 0) + tile.getState().overlay;
            sum += terrain.isTileWalkable(HexCoord(p.q, p.r, 1)) ? 1 : 0;
            sum += tile.getCreaturesCopy().size() + tile.getItemsCopy().size();
            HexColumn& column = terrain.getColumn(HexCoord2d(p.q, p.r));
            sum += static_cast<uint64_t>(column.getHeightsOfType(stone));
            if (column.getCreatureActivity() > 0 || column.getItemCount() > 0) {
                auto lock = column.lockColumn();
                sum += column.getCreatures().size() + column.getItems().size();
                for (uint64_t id : column.getRecentCreatures()) sum += id;
            }
            reads.fetch_add(1, std::memory_order_relaxed);
        }
        return sum;
    };

    std::vector<std::thread> workers;
    std::atomic<uint64_t> sink{0};
    for (int w = 0; w < 3; ++w) workers.emplace_back([&, w] { sink += worker(w * 17); });

    TickHandler* ticks = TickHandler::getInstance();
    for (int step = 0; step < 3000; ++step) {
        ticks->setTick(static_cast<uint32_t>(step / 10));
        HexCoord p(step % 8, (step / 8) % 8, 2 + step % 3);
        terrain.setTile(p, step % 2 ? stone : air);
        terrain.addCreatureToTile(1000 + step % 5, p);
        terrain.addItemToTile(p, 5000 + step % 7, step % 3 - 1);
        terrain.addItemToColumn(5000 + step % 7, HexCoord2d(p.q, p.r));
        terrain.setTileOverlay(p, step % 4 == 0 ? 0 : stone);
        terrain.removeCreatureFromTile(1000 + (step + 2) % 5, p);
        terrain.removeItemFromTile(p, 5000 + (step + 3) % 7);
        terrain.removeItemFromColumn(5000 + (step + 3) % 7, HexCoord2d(p.q, p.r));
        if (step % 500 == 0) terrain.clearCreaturesAndItemsOnColumn(HexCoord2d(p.q, p.r));
    }
    // Make sure the readers overlapped with some writes.
    while (reads.load() < 1000) std::this_thread::yield();
    stop = true;
    for (std::thread& t : workers) t.join();
    ticks->setTick(0);
    EXPECT_GE(reads.load(), 1000u);
}

// Records of tiles that creatures and items leave are freed between ticks
// while workers read them as path finders and city crawlers do: through the
// copies (under the tile mutexes) and the overlay byte (without a lock).
// Column (0, 0) holds overlays now and then, so its records must stay.
TEST(HexTerrainThreadsTest, RecordsAreReleasedWhileWorkersReadThem) {
    loadShippedTileTypes();
    EventHandler::getInstance()->terminate(); // the announcements are not needed here
    HexTerrain terrain(4);
    terrain.generateFlatTerrain();
    const uint64_t stone = HexTileLibrary::getInstance()->getTileId("stone");

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> sink{0};
    auto worker = [&](int seed) {
        uint64_t sum = 0;
        for (int i = seed; !stop.load(std::memory_order_relaxed); ++i) {
            const HexTile tile = terrain.getTile(HexCoord(i % 4, (i / 4) % 4, 2 + i % 2));
            sum += tile.getCreaturesCopy().size() + tile.getItemsCopy().size();
            sum += tile.getOverlayTypeId() + tile.getState().overlay;
            reads.fetch_add(1, std::memory_order_relaxed);
        }
        sink += sum;
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) workers.emplace_back(worker, w * 5);

    std::size_t tablesGone = 0;
    for (int step = 0; step < 4000 || reads.load() < 2000; ++step) {
        const HexCoord p(step % 4, (step / 4) % 4, 2 + step % 2);
        terrain.addCreatureToTile(100 + step % 3, p);
        terrain.addItemToTile(p, 500 + step % 5, -1);
        if (p.q == 0 && p.r == 0) terrain.setTileOverlay(p, (step / 16) % 2 == 0 ? stone : 0);
        terrain.removeCreatureFromTile(100 + step % 3, p);
        terrain.removeItemFromTile(p, 500 + step % 5);
        terrain.releaseEmptyTileContents();
        for (int q = 1; q < 4; ++q) tablesGone += terrain.getColumn(HexCoord2d(q, 0)).hasContentsArray() ? 0 : 1;
    }
    stop = true;
    for (std::thread& t : workers) t.join();
    terrain.setTileOverlay(HexCoord(0, 0, 2), 0);
    terrain.removeCreatureFromTile(100, HexCoord(0, 0, 2));
    terrain.releaseEmptyTileContents();
    EXPECT_GE(reads.load(), 2000u);
    EXPECT_GT(tablesGone, 0u);
    EXPECT_TRUE(terrain.getColumn(HexCoord2d(0, 0)).hasContentsArray());
    for (int q = 0; q < 4; ++q)
        for (int r = 0; r < 4; ++r)
            for (int z : {2, 3}) EXPECT_EQ(terrain.getTile(HexCoord(q, r, z)).getItemsCopy().size(), 0u);
}

// Column-wide sets of columns that creatures and items left are freed between
// ticks while workers read them as proximity workers do: under the column
// lock, idle columns too (a creature watching for tile types scans every
// column of its area), a freed column reading as empty.
TEST(HexTerrainThreadsTest, ColumnSetsAreReleasedWhileWorkersReadThem) {
    loadShippedTileTypes();
    EventHandler::getInstance()->terminate(); // the announcements are not needed here
    HexTerrain terrain(4);
    terrain.generateFlatTerrain();

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> strays{0};
    auto worker = [&](int seed) {
        for (int i = seed; !stop.load(std::memory_order_relaxed); ++i) {
            HexColumn& column = terrain.getColumn(HexCoord2d(i % 4, (i / 4) % 4));
            const bool scanAll = i % 3 == 0;
            if (!scanAll && column.getCreatureActivity() <= 0 && column.getItemCount() <= 0) continue;
            auto lock = column.lockColumn();
            for (uint64_t id : column.getCreatures()) strays += id >= 100 && id < 103 ? 0 : 1;
            for (uint64_t id : column.getRecentCreatures()) strays += id >= 100 && id < 103 ? 0 : 1;
            for (uint64_t id : column.getItems()) strays += id >= 500 && id < 505 ? 0 : 1;
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) workers.emplace_back(worker, w * 5);

    TickHandler* clock = TickHandler::getInstance();
    std::size_t setsGone = 0;
    for (int step = 0; step < 4000 || reads.load() < 2000; ++step) {
        clock->setTick(static_cast<uint32_t>(step));
        const HexCoord p(step % 4, (step / 4) % 4, 2);
        const HexCoord2d c(p.q, p.r);
        terrain.addCreatureToTile(100 + step % 3, p);
        terrain.addItemToTile(p, 500 + step % 5, -1);
        terrain.addItemToColumn(500 + step % 5, c);
        terrain.removeCreatureFromTile(100 + step % 3, p);
        terrain.removeItemFromTile(p, 500 + step % 5);
        terrain.removeItemFromColumn(500 + step % 5, c);
        terrain.releaseEmptyTileContents();
        for (int q = 0; q < 4; ++q) setsGone += terrain.getColumn(HexCoord2d(q, 1)).hasColumnSets() ? 0 : 1;
    }
    stop = true;
    for (std::thread& t : workers) t.join();
    clock->setTick(clock->getTick() + 1);
    terrain.releaseEmptyTileContents();
    clock->setTick(0);
    EXPECT_GE(reads.load(), 2000u);
    EXPECT_EQ(strays.load(), 0u);
    EXPECT_GT(setsGone, 0u);
    for (int q = 0; q < 4; ++q)
        for (int r = 0; r < 4; ++r) EXPECT_FALSE(terrain.getColumn(HexCoord2d(q, r)).hasColumnSets()) << q << r;
}
