// Attacks resolved per second by the server's combat handler on a flat world
// of 64 x 64 columns holding 1,000 creatures in 500 neighbouring pairs: each
// iteration every first creature of a pair makes one weapon attack on the
// second (rolled with a dice bonus, tested for reach, announced, defended or
// damaging). Melee blows land in the drain of their request; ranged shots
// test a line of sight and land one tick later.
#include "HexWorld.h"
#include "TickHandler.h"
#include "combat/HexCombatHandler.h"
#include "combat/HexDiceBonusLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr int PAIRS = 500;
constexpr uint64_t FIRST_ID = 500000;
constexpr uint64_t ATTACK_ROLL = 600001;
constexpr uint64_t DEFENSE_ROLL = 600002;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

struct CombatWorld {
    std::unique_ptr<HexWorld> world;
    std::vector<uint64_t> attackers; // each attacks the creature of the next id
};

// A world whose creatures stand in pairs, built on a fresh event bus.
CombatWorld makeCombatWorld(HexCombatHandler::AttackType type) {
    loadShippedTileTypes();
    EventHandler::getInstance()->reset();
    EventHandler::getInstance()->initialize();
    TickHandler::getInstance()->setTick(1000);
    CombatWorld made;
    made.world = std::make_unique<HexWorld>(64, true, "bench_world", 0, nullptr);
    std::streambuf* console = std::cout.rdbuf(nullptr);
    made.world->initializeWithoutEvents(FLAT_TERRAIN);
    std::cout.rdbuf(console);
    made.world->getDiceRollManager()->registerRoll(ATTACK_ROLL, HexDiceRoll::parse("1d6+2"));
    made.world->getDiceRollManager()->registerRoll(DEFENSE_ROLL, HexDiceRoll::parse("1d4"));
    const uint64_t bonus = HexDiceBonusLibrary::getInstance()->addAttackDiceBonus(HexDiceRoll::parse("1d2"));

    HexCreature::Properties values{};
    values[HexCreature::VALID] = 1;
    values[HexCreature::ALIVE] = 1;
    values[HexCreature::CLEARANCE_HEIGHT] = 2;
    values[HexCreature::MAX_HEALTH] = 2000000000; // never killed within a run
    values[HexCreature::CURRENT_HEALTH] = 2000000000;
    values[HexCreature::HEALTH_TICK] = 1000;
    values[HexCreature::ATTACK_ID] = static_cast<int32_t>(ATTACK_ROLL);
    values[HexCreature::DEFENSE_ID] = static_cast<int32_t>(DEFENSE_ROLL);
    values[HexCreature::ATTACK_TYPE] = static_cast<int32_t>(type);
    values[HexCreature::ATTACK_DICE_TYPE] = static_cast<int32_t>(HexCombatHandler::getWeaponDiceType(type));
    values[HexCreature::ATTACK_RANGE] = 2;
    values[HexCreature::ATTACK_PROJECTILE_DELAY] = type == HexCombatHandler::MEELE_ATTACK_TYPE ? 0 : 1;
    values[HexCreature::ATTACK_HIT_EFFECT_ID] = 5;
    HexCreature::StatEffect diceBonus;
    diceBonus.type = HexCreature::STAT_DICE_BONUS;
    diceBonus.value = static_cast<int32_t>(bonus);
    for (int pair = 0; pair < PAIRS; ++pair) {
        const HexCoord first(3 * (pair % 20) + 1, 2 * (pair / 20) + 1, 1);
        for (int side = 0; side < 2; ++side) {
            const uint64_t id = FIRST_ID + 2 * pair + side;
            auto creature = std::make_unique<HexCreature>(id, values);
            creature->addStatEffect(1, diceBonus);
            HexCreature* raw = creature.get();
            made.world->addCreature(std::move(creature));
            made.world->setCreature(raw, first + HexCoord(side, 0, 0));
        }
        made.attackers.push_back(FIRST_ID + 2 * pair);
    }
    EventHandler::getInstance()->processEvents();
    return made;
}

template <HexCombatHandler::AttackType Type>
void BM_AttacksResolved(benchmark::State& state) {
    CombatWorld combat = makeCombatWorld(Type);
    EventHandler* bus = EventHandler::getInstance();
    TickHandler* ticks = TickHandler::getInstance();
    int64_t attacks = 0;
    for (auto _ : state) {
        for (uint64_t attacker : combat.attackers) {
            EventHandler::addEvent(HexEvent::makeAttackRequestEvent(attacker, attacker + 1));
        }
        bus->processEvents();
        if constexpr (Type != HexCombatHandler::MEELE_ATTACK_TYPE) {
            // The shots land at the next tick.
            const uint32_t next = ticks->getTick() + 1;
            ticks->setTick(next);
            EventHandler::addEvent(HexEvent::makeTickEvent(next));
            bus->processEvents();
        }
        attacks += PAIRS;
    }
    state.SetItemsProcessed(attacks);
    const HexCreature* victim = combat.world->getCreature(FIRST_ID + 1);
    state.counters["damage_taken"] =
        static_cast<double>(2000000000 - victim->getProperty(HexCreature::CURRENT_HEALTH, EFFECTIVE));
    combat.world.reset();
    bus->reset();
}

} // namespace

BENCHMARK_TEMPLATE(BM_AttacksResolved, HexCombatHandler::MEELE_ATTACK_TYPE)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_AttacksResolved, HexCombatHandler::RANGED_ATTACK_TYPE)->Unit(benchmark::kMicrosecond);
