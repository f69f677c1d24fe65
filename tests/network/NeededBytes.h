// Which bytes of the server's datagrams a client needed: a datagram whole,
// but for
// - a creature record (CREATURE_INFO_EVENT), of which it needs only the values
//   that differ from the record it holds, 4 bytes each with the record's other
//   fields; its facing and move state it already has from the step events;
// - an answer or update that states a thing's whole state (a column, a tile's
//   items, an item, a roll, a custom graphic ...), which it needs only when it
//   differs from the last one it got for the same thing.
// Fed the datagrams that reached the client, in order. Used by the traffic
// measurements of the network tests.
#pragma once

#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "kinds/CreatureKinds.h"
#include "network/MirroredCreatureRecords.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

// What the client holds, as far as the datagrams that reached it tell, and
// which bytes of each new datagram it needed.
class NeededBytes {
    using E = HexEvent;

public:
    uint64_t measure(const HexEvent& event, uint64_t wireBytes) {
        switch (event.getType()) {
        case E::CREATURE_INFO_EVENT: return creatureRecord(event, wireBytes);
        case E::CREATURE_START_MOVE_EVENT: {
            Creature& creature = creatures[event.getValue<uint64_t>(E::CREATURE_ID)];
            const auto from = event.getValue<HexCoord>(E::POS);
            const auto to = event.getValue<HexCoord>(E::TARGET_POS);
            if (const auto facing = MirroredCreatureRecords::stepFacing(from, to)) {
                creature.values[CreatureKinds::ORIENTATION] = static_cast<int32_t>(*facing);
            }
            creature.pos = from;
            return wireBytes;
        }
        case E::CREATURE_UPDATE_POS_EVENT:
            creatures[event.getValue<uint64_t>(E::CREATURE_ID)].pos = event.getValue<HexCoord>(E::POS);
            return wireBytes;
        default: break;
        }
        const std::string key = stateKey(event);
        if (key.empty()) return wireBytes;
        std::string content = contentOf(event);
        std::string& held = states[key];
        if (held == content) return 0;
        held = std::move(content);
        return wireBytes;
    }
    // Records that changed nothing the client holds.
    uint64_t idleRecords() const { return idle; }

private:
    struct Creature {
        std::array<int32_t, 88> values{};
        HexCoord pos;
        bool known = false;
    };

    uint64_t creatureRecord(const HexEvent& event, uint64_t wireBytes) {
        Creature& creature = creatures[event.getValue<uint64_t>(E::CREATURE_ID)];
        const auto values = event.getValue<std::array<int32_t, 88>>(E::CREATURE_PROPERTIES);
        const auto pos = event.getValue<HexCoord>(E::POS);
        uint64_t changed = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i != CreatureKinds::MOVE_STATE && values[i] != creature.values[i]) ++changed;
        }
        const bool known = creature.known;
        const bool moved = pos != creature.pos;
        creature.values = values;
        creature.pos = pos;
        creature.known = true;
        if (!known) return wireBytes;
        if (changed == 0 && !moved) {
            ++idle;
            return 0;
        }
        return wireBytes - sizeof(values) + 4 * changed;
    }
    // The thing whose whole state the event gives; empty for other kinds.
    static std::string stateKey(const HexEvent& event) {
        const std::string kind = std::to_string(static_cast<uint32_t>(event.getType())) + ":";
        auto id = [&](E::DataType field) { return kind + std::to_string(event.getValue<uint64_t>(field)); };
        auto cell = [&](const HexCoord& pos) {
            return kind + std::to_string(pos.q) + "," + std::to_string(pos.r) + "," + std::to_string(pos.z);
        };
        switch (event.getType()) {
        case E::ITEM_INFO_EVENT:
        case E::ITEM_ABILITY_INFO_EVENT: return id(E::ITEM_ID);
        case E::CONTAINER_INFO_EVENT: return id(E::CONTAINER_ID);
        case E::CREATURE_ABILITY_INFO_EVENT: return id(E::CREATURE_ID);
        case E::ABILITY_INFO_EVENT: return id(E::ABILITY_ID);
        case E::STRING_INFO_EVENT: return id(E::STRING_ID);
        case E::DICE_BONUS_INFO_EVENT: return id(E::DICE_BONUS_ID);
        case E::ATTACK_STAT_EVENT: return id(E::ATTACK_STAT_ID);
        case E::CUSTOM_GRAPHICS_DEFINITION_EVENT: return id(E::GRAPHICS_ID);
        case E::STAT_EFFECT_UPDATE_EVENT:
            return id(E::CREATURE_ID) + "/" + std::to_string(event.getValue<uint64_t>(E::EFFECT_ID));
        case E::COLUMN_INFO_EVENT: {
            const auto column = event.getValue<HexCoord2d>(E::POS2D);
            return cell(HexCoord(column.q, column.r, 0));
        }
        case E::TILE_ITEMS_EVENT:
        case E::TILE_INFO_EVENT: return cell(event.getValue<HexCoord>(E::POS));
        default: return {};
        }
    }
    // The event's bytes but for its sequence number.
    static std::string contentOf(const HexEvent& event) {
        HexEvent copy(event);
        const uint32_t zero = 0;
        copy.setField(E::COUNT, &zero, sizeof(zero));
        std::array<uint8_t, 1400> buffer;
        const uint8_t* end = HexEventSerializer::serializeEvent(copy, buffer.data(), buffer.data() + buffer.size());
        return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(end - buffer.data()));
    }

    std::map<uint64_t, Creature> creatures;
    std::map<std::string, std::string> states;
    uint64_t idle = 0;
};
