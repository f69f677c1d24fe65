// Events serialised into and read back from packets, per second.
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "kinds/CreatureKinds.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// Two sample events, a short move and a creature's full property array, each go through two shared
// loops. serialize writes the same event over the same packet in every iteration, while
// unserialize fills its packet once before timing and then reads those bytes again and again. One
// iteration counts as one item.
std::unique_ptr<HexEvent> smallEvent() {
    return HexEvent::makeCreatureStartMoveEvent(1001, HexCoord(3, 4, 20), HexCoord(4, 4, 20), 500, 530);
}

std::unique_ptr<HexEvent> largeEvent() {
    HexEvent::CreatureProperties properties{};
    // Gives each property its own value: 0, 11, 22 and so on.
    for (std::size_t i = 0; i < properties.size(); ++i) properties[i] = static_cast<int32_t>(i * 11);
    return HexEvent::makeCreatureInfoEvent(1001, HexCoord(3, 4, 20), properties, CreatureKinds::EFFECTIVE_PROPERTIES);
}

void serialize(benchmark::State& state, std::unique_ptr<HexEvent> event) {
    std::array<uint8_t, HexEventSerializer::PACKET_SIZE> packet;
    for (auto _ : state) {
        uint8_t* end = HexEventSerializer::serializeEvent(*event, packet.data(), packet.data() + packet.size());
        benchmark::DoNotOptimize(end);
        // DoNotOptimize above covers only the end pointer; this makes the compiler treat the
        // packet's bytes as used too, so the writes stay.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void unserialize(benchmark::State& state, std::unique_ptr<HexEvent> event) {
    std::array<uint8_t, HexEventSerializer::PACKET_SIZE> packet;
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, packet.data(), packet.data() + packet.size());
    // Declared outside the loop, so what one read leaves in it is handed to the next.
    std::unique_ptr<HexEvent> back;
    for (auto _ : state) {
        HexEventSerializer::unserializeEvent(back, packet.data(), end);
        benchmark::DoNotOptimize(back.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SerializeSmallEvent(benchmark::State& state) { serialize(state, smallEvent()); }
void BM_SerializeCreatureInfoEvent(benchmark::State& state) { serialize(state, largeEvent()); }
void BM_UnserializeSmallEvent(benchmark::State& state) { unserialize(state, smallEvent()); }
void BM_UnserializeCreatureInfoEvent(benchmark::State& state) { unserialize(state, largeEvent()); }

} // namespace

BENCHMARK(BM_SerializeSmallEvent);
BENCHMARK(BM_SerializeCreatureInfoEvent);
BENCHMARK(BM_UnserializeSmallEvent);
BENCHMARK(BM_UnserializeCreatureInfoEvent);
