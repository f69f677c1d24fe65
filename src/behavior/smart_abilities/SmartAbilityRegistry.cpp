/*
 * Maps an ability to its handler in two steps: the ability library turns the type id into a
 * keyword, and the keyword finds the handler. The constructor fills the keyword map, which owns
 * the handlers. On top of it lies a table indexed by type id that holds plain pointers into the
 * map, filled one answer at a time as ids are asked for. The library's change count tells when
 * those answers are out of date.
 */
#include "behavior/smart_abilities/SmartAbilityRegistry.h"

#include "abilities/HexAbilityLibrary.h"
#include "behavior/smart_abilities/AttackTargetSmartHandler.h"
#include "behavior/smart_abilities/DrinkPotionSmartHandler.h"
#include "behavior/smart_abilities/FacingAbilitySmartHandler.h"
#include "behavior/smart_abilities/MultiTargetAttackSmartHandler.h"
#include "behavior/smart_abilities/NextAttackDamageOverTimeSmartHandler.h"
#include "behavior/smart_abilities/OffensiveSpawnItemSmartHandler.h"
#include "behavior/smart_abilities/PhaseSmartHandler.h"
#include "behavior/smart_abilities/RaiseCreatureSmartHandler.h"
#include "behavior/smart_abilities/SelfHealSmartHandler.h"
#include "behavior/smart_abilities/SwapPropertiesSmartHandler.h"
#include "behavior/smart_abilities/TargetHealSmartHandler.h"
#include "behavior/smart_abilities/TargetTerrorSmartHandler.h"
#include "behavior/smart_abilities/TemporaryStatSmartHandler.h"
#include "behavior/smart_abilities/ThrowRaiseSmartHandler.h"

SmartAbilityRegistry* SmartAbilityRegistry::getInstance() {
    // A function-local static is built on the first call and lives until the program ends, so
    // callers must not delete the pointer.
    static SmartAbilityRegistry registry;
    return &registry;
}

SmartAbilityRegistry::SmartAbilityRegistry() {
    // Every keyword gets an object of its own, even where the class repeats, because each map
    // entry owns its handler. The keywords must match the library's spelling exactly, or the kind
    // is left without a handler.
    registerHandler("TARGET_HEAL", std::make_unique<TargetHealSmartHandler>());
    registerHandler("HEAL", std::make_unique<SelfHealSmartHandler>());
    registerHandler("HEAL_CONSUMABLE", std::make_unique<DrinkPotionSmartHandler>());
    registerHandler("GENERIC_BEAM", std::make_unique<FacingAbilitySmartHandler>());
    registerHandler("DAMAGE_OVER_TIME_BEAM", std::make_unique<FacingAbilitySmartHandler>());
    registerHandler("THROW_BEAM", std::make_unique<AttackTargetSmartHandler>());
    registerHandler("THROW_DAMAGE_OVER_TIME_BEAM", std::make_unique<AttackTargetSmartHandler>());
    registerHandler("TARGET_ATTACK", std::make_unique<AttackTargetSmartHandler>());
    registerHandler("DAMAGE_OVER_TIME_ATTACK", std::make_unique<AttackTargetSmartHandler>());
    registerHandler("PROPERTY_GAIN_ATTACK", std::make_unique<AttackTargetSmartHandler>());
    registerHandler("RAISE_CREATURE", std::make_unique<RaiseCreatureSmartHandler>());
    registerHandler("GENERIC_RAISE", std::make_unique<FacingAbilitySmartHandler>());
    registerHandler("THROW_RAISE", std::make_unique<ThrowRaiseSmartHandler>());
    registerHandler("SWAP_PROPERTIES", std::make_unique<SwapPropertiesSmartHandler>());
    registerHandler("TEMPORARY_STAT", std::make_unique<TemporaryStatSmartHandler>());
    registerHandler("PHASE", std::make_unique<PhaseSmartHandler>());
    registerHandler("TARGET_TERROR", std::make_unique<TargetTerrorSmartHandler>());
    registerHandler("SPAWN_ITEM", std::make_unique<OffensiveSpawnItemSmartHandler>());
    registerHandler("MULTI_TARGET_ATTACK", std::make_unique<MultiTargetAttackSmartHandler>());
    registerHandler("NEXT_ATTACK_DAMAGE_OVER_TIME", std::make_unique<NextAttackDamageOverTimeSmartHandler>());
}

void SmartAbilityRegistry::registerHandler(const std::string& keyword, std::unique_ptr<SmartAbilityHandler> handler) {
    // Replacing an entry destroys the old handler, to which handlersByType may still point, so
    // registration belongs in the constructor, before the first look-up.
    handlers[keyword] = std::move(handler);
}

SmartAbilityHandler* SmartAbilityRegistry::getHandler(const std::string& keyword) const {
    auto found = handlers.find(keyword);
    return found == handlers.end() ? nullptr : found->second.get();
}

SmartAbilityHandler* SmartAbilityRegistry::findHandler(uint64_t abilityTypeId) const {
    const std::string keyword = HexAbilityLibrary::getInstance()->getAbilityKind(abilityTypeId);
    // An empty keyword stands for no kind and skips the map.
    return keyword.empty() ? nullptr : getHandler(keyword);
}

// The method is const but updates the mutable table without a lock, so calls must stay on one
// thread.
SmartAbilityHandler* SmartAbilityRegistry::getHandler(uint64_t abilityTypeId) const {
    const uint64_t kindChanges = HexAbilityLibrary::getInstance()->getAbilityKindChanges();
    // This must precede any read of the table, or a type whose keyword changed would still get its
    // former handler.
    if (kindChanges != kindChangesSeen) {
        handlersByType.clear();
        kindChangesSeen = kindChanges;
    }
    // The bound keeps one large id from blowing up the table: 65535 is the last id stored, 65536
    // is looked up each time.
    if (abilityTypeId >= CACHED_TYPE_IDS) {
        return findHandler(abilityTypeId);
    }
    const auto index = static_cast<std::size_t>(abilityTypeId);
    // The known flag tells a stored null, meaning a kind without a handler, from a slot not yet
    // filled.
    if (index < handlersByType.size() && handlersByType[index].known) {
        return handlersByType[index].handler;
    }
    SmartAbilityHandler* handler = findHandler(abilityTypeId);
    if (index >= handlersByType.size()) {
        // Asking for id 7 first makes 8 slots; 0 to 6 start as not known and are filled when asked
        // for.
        handlersByType.resize(index + 1);
    }
    // A null answer is stored too, which spares the look-up for kinds without a handler.
    handlersByType[index] = KnownHandler{handler, true};
    return handler;
}
