#include "HexWorld.h"

#include "HexDebugManager.h"

#include "Diagnostics.h"
#include "HexLoadingProgress.h"
#include "SingleWriterCheck.h"
#include "TickHandler.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityManager.h"
#include "behavior/HexBrainLibrary.h"
#include "behavior/HexCreatureBrain.h"
#include "behavior/HexCreaturePathLogger.h"
#include "behavior/HexCreaturePathMoveManager.h"
#include "behavior/HexCreatureTargetManager.h"
#include "behavior/HexItemTargetManager.h"
#include "behavior/jobs/HexJobManager.h"
#include "cities/HexCityCreatureCounter.h"
#include "cities/HexCityInhabitantTracker.h"
#include "cities/HexCityItemClaimTracker.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityTileTracker.h"
#include "cities/HexFarmPlotManager.h"
#include "combat/HexBloodManager.h"
#include "combat/HexCombatExperienceManager.h"
#include "combat/HexCombatHandler.h"
#include "control/HexAbilityShortcutManager.h"
#include "control/HexChatManager.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexExploredMap.h"
#include "control/HexLookManager.h"
#include "control/HexMinimapMarkerManager.h"
#include "control/HexTrainingScoreManager.h"
#include "control/RemoteCreatureHandler.h"
#include "crafting/HexCraftingManager.h"
#include "creatures/CreatureLifeChanges.h"
#include "creatures/HexActiveWeaponManager.h"
#include "creatures/HexBlockedStatIconManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureConstraintEnforcer.h"
#include "creatures/HexCreatureHealthManager.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "creatures/HexCreatureNutritionManager.h"
#include "creatures/HexCreatureStatManager.h"
#include "creatures/HexCreatureStomachManager.h"
#include "creatures/HexDamageOverTimeManager.h"
#include "creatures/HexExperienceManager.h"
#include "creatures/HexExperienceStatTracker.h"
#include "creatures/HexLevelDiceManager.h"
#include "creatures/HexLootManager.h"
#include "creatures/HexMainCreatureManager.h"
#include "creatures/HexPopulationManager.h"
#include "creatures/HexRespawnManager.h"
#include "creatures/HexSpawnManager.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/CustomizedSpriteHandler.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "graphics/view/SpriteOverlapManager.h"
#include "items/HexContainerManager.h"
#include "items/HexInventoryTracker.h"
#include "items/HexItem.h"
#include "items/HexItemCreatorManager.h"
#include "items/HexItemLootManager.h"
#include "items/HexItemMovementHandler.h"
#include "items/HexItemUseHandler.h"
#include "pathfinding/HexGlobalPathFinder.h"
#include "pathfinding/HexGlobalPathFinderProfiler.h"
#include "pathfinding/HexGlobalPathThreader.h"
#include "pathfinding/HexPathThreader.h"
#include "plants/HexPlantManager.h"
#include "proximity/HexProximityDetector.h"
#include "random/HexDiceRollManager.h"
#include "saving/HexBlueprintFileHandler.h"
#include "saving/PlainPathComponent.h"
#include "saving/UniqueIdText.h"
#include "special_functions/HexSpecialFunctionManager.h"
#include "tasks/HexCityTaskDirector.h"
#include "tasks/HexCreatureTaskDirector.h"
#include "tasks/HexTaskItemClaimManager.h"
#include "tasks/HexTaskLogger.h"
#include "tasks/HexTaskManager.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexItemTileManager.h"
#include "terrain/HexLadderManager.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTileActionManager.h"
#include "terrain/HexTileLootManager.h"
#include "terrain/HexTileRespawnManager.h"
#include "terrain_effects/HexEffectManager.h"
#include "terrain_generation/HexRegionsGenerator.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

HexCreatureBrain* invalidBrain() {
    // Holds no world, so one placeholder serves every world of the process.
    static HexCreatureBrain brain(nullptr);
    return &brain;
}

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// Installed by the saving layer before main; a process without it cannot
// build a save-file handler, and says so rather than run without saves.
const HexWorld::SavedGames* installedSavedGames = nullptr;

const HexWorld::SavedGames& savedGames() {
    if (installedSavedGames == nullptr) {
        throw std::logic_error("Error: the world's saved games are not installed; the saving layer is not linked in.");
    }
    return *installedSavedGames;
}

} // namespace

void HexWorld::installSavedGames(const SavedGames* savedGames) { installedSavedGames = savedGames; }

HexWorld::HexWorld(unsigned size, bool server, std::string name, int argc, char** argv)
    : argc(argc), argv(argv), size(size), server(server), name(std::move(name)) {
    // A client learns its name from the server later and may start without one.
    if (!this->name.empty()) {
        requirePlainPathComponent("world name", this->name);
    }
}

HexWorld::~HexWorld() {
    // Cities stop before anything they watch or read goes.
    if (cityManager) {
        cityManager.get()->terminate();
    }
    // Brains first: they refer to creatures and managers.
    brains.clear();
    // Managers whose work spans many others go before the rest, in this order.
    spawnManager.reset();
    experienceManager.reset();
    experienceStatTracker.reset();
    combatExperienceManager.reset();
    combatHandler.reset();
    creaturePathMoveManager.reset();
    pathThreader.reset();
    // The global path workers and the waypoint linking thread read the
    // terrain, ladders and ropes: they end before any of those goes.
    if (globalPathThreader) {
        globalPathThreader.get()->stop();
    }
    if (globalPathFinder) {
        globalPathFinder.get()->stop();
    }
    // The proximity workers read creatures and items: they end before those go.
    // The detector itself stays until its slot goes, so handles still held by
    // creatures cancel against a living table.
    if (proximityDetector) {
        proximityDetector.get()->stop();
    }
    // Items may still point at their abilities while they are destroyed.
    auto abilitiesAside = std::exchange(abilities, {});
    abilityLookup.clear();
    // Taken out of both tables before they die, so that an item's destructor
    // finds no item, whole or half destroyed.
    auto itemsAside = std::exchange(items, {});
    itemLookup.clear();
    itemsAside.clear();
    abilitiesAside.clear();
    // The rest goes in reverse declaration order: pending erasures and world
    // subscriptions, then the creatures while every remaining manager still
    // exists, then the manager slots from the last to the first.
}

template <typename T, typename... Args>
void HexWorld::build(OwnedSlot<T>& slot, std::string_view className, Args&&... args) {
    slot.reset(std::make_unique<T>(std::forward<Args>(args)...));
    constructionOrder.push_back(className);
}

std::vector<HexWorld::ManagerSlot> HexWorld::getManagerSlots() const {
    std::vector<ManagerSlot> slots;
#define HEX_WORLD_REPORT_SLOT(Type, member) slots.push_back({#Type, static_cast<bool>(member)});
    HEX_WORLD_MANAGER_SLOTS(HEX_WORLD_REPORT_SLOT)
#undef HEX_WORLD_REPORT_SLOT
    return slots;
}

bool HexWorld::initializeWithoutEvents(HexTerrainType type) {
    terrainType = type;

    // Both roles. Construction order fixes the order in which managers react
    // to one event (subscribers run in the order they subscribed).
    build(terrain, "HexTerrain", static_cast<int>(size));
    build(effectManager, "HexEffectManager", this);
    build(containerManager, "HexContainerManager", this);
    build(itemMovementHandler, "HexItemMovementHandler", this, server);
    build(itemTileManager, "HexItemTileManager", this);
    build(lookManager, "HexLookManager", this);
    build(creatureControlManager, "HexCreatureControlManager", this);
    // The player's own view of the world: on a server with a window as on a client.
    build(minimapMarkerManager, "HexMinimapMarkerManager");
    build(exploredMap, "HexExploredMap", terrain.get());
    build(abilityShortcutManager, "HexAbilityShortcutManager");
    build(trainingScoreManager, "HexTrainingScoreManager", this);
    // Measures nothing until the renderer gives it the pixels of its sheets.
    build(spriteOverlapManager, "SpriteOverlapManager");
    build(statusEffectDescriptionManager, "HexStatusEffectDescriptionManager", this);
    build(diceRollManager, "HexDiceRollManager", this);
    build(creatureMasterManager, "HexCreatureMasterManager", this, server);

    if (!server) {
        // A client's terrain comes from the server; it has no save-file
        // handler, no terrain making, no spawners and no tile actions.
        subscribeWorldEvents();
        return true;
    }

    // The name names the saved-game folder from here on.
    requirePlainPathComponent("world name", name);
    savedGames().build(saveFileHandler, argc, argv, name);
    constructionOrder.push_back("SaveFileHandler");
    if (terrainType == BLUEPRINT_TERRAIN) {
        build(blueprintFileHandler, "HexBlueprintFileHandler", argc, argv, name);
    }
    // A blueprint world starts from its blueprint, never from a saved game.
    // A save cut short is finished or undone first, and a folder without a
    // complete save is set aside, so the world starts as if it had none.
    const bool savedGameExists =
        terrainType != BLUEPRINT_TERRAIN && savedGames().prepareSaveFolder(*saveFileHandler.get());
    build(cityManager, "HexCityManager", this);
    build(cityTileTracker, "HexCityTileTracker", this);
    build(spawnManager, "HexSpawnManager", this);

    // Server managers, in the order in which they react to one event: the
    // door manager sees a tile use before the ladder manager, and the
    // experience manager levels a creature up before the statistics tracker
    // samples the same reward.
    build(experienceManager, "HexExperienceManager", this);
    build(experienceStatTracker, "HexExperienceStatTracker", this);
    build(combatExperienceManager, "HexCombatExperienceManager", this);
    build(itemCreatorManager, "HexItemCreatorManager");
    build(combatHandler, "HexCombatHandler", this);
    // The local path workers and the proximity detector only read the world;
    // their results reach their requesters on a later tick.
    build(pathThreader, "HexPathThreader", this);
    build(proximityDetector, "HexProximityDetector", this);
    build(plantManager, "HexPlantManager", this);
    build(inventoryTracker, "HexInventoryTracker", this);
    build(itemLootManager, "HexItemLootManager", this);
    build(itemTargetManager, "HexItemTargetManager");
    build(creatureTargetManager, "HexCreatureTargetManager");
    build(itemUseHandler, "HexItemUseHandler", this);
    // Loot on death fills the corpse while the dead creature is still whole.
    build(lootManager, "HexLootManager", this);
    build(doorManager, "HexDoorManager", this);
    build(mainCreatureManager, "HexMainCreatureManager", this);
    build(specialFunctionManager, "HexSpecialFunctionManager", this);
    build(craftingManager, "HexCraftingManager", this);
    build(creatureMovementHandler, "HexCreatureMovementHandler", this);
    // The condition managers: statistics react to an inventory change before
    // the icons do, and the weapon request is known before the statistics.
    build(creatureHealthManager, "HexCreatureHealthManager", this);
    build(creatureNutritionManager, "HexCreatureNutritionManager", this);
    build(damageOverTimeManager, "HexDamageOverTimeManager", this);
    build(activeWeaponManager, "HexActiveWeaponManager", this);
    build(creatureStatManager, "HexCreatureStatManager", this);
    build(blockedStatIconManager, "HexBlockedStatIconManager", this);
    build(levelDiceManager, "HexLevelDiceManager", this);
    build(creatureStomachManager, "HexCreatureStomachManager", this);
    build(abilityManager, "HexAbilityManager", this);
    build(
        remoteCreatureHandler, "RemoteCreatureHandler",
        [this](const std::string& profileUid) {
            return savedGames().isStoredPlayer(argc, argv, getName(), profileUid);
        },
        this);
    build(tileLootManager, "HexTileLootManager", this);
    build(tileRespawnManager, "HexTileRespawnManager", this);
    build(cityItemClaimTracker, "HexCityItemClaimTracker", this);
    build(cityInhabitantTracker, "HexCityInhabitantTracker", this);
    build(cityTaskDirector, "HexCityTaskDirector", this);
    build(creatureTaskDirector, "HexCreatureTaskDirector", this);
    build(jobManager, "HexJobManager", this);
    build(chatManager, "HexChatManager", this);
    build(debugManager, "HexDebugManager", this);
    build(taskManager, "HexTaskManager", this);
    // Counts from before any creature of the new or loaded world exists.
    build(populationManager, "HexPopulationManager", this);
    // The waypoint graph, the profiler of its pool and the pool itself.
    build(globalPathFinder, "HexGlobalPathFinder", this);
    build(globalPathFinderProfiler, "HexGlobalPathFinderProfiler", this);
    build(globalPathThreader, "HexGlobalPathThreader", this);
    build(taskLogger, "HexTaskLogger", this);
    build(customizedSpriteHandler, "CustomizedSpriteHandler", this);
    build(ladderManager, "HexLadderManager", this);
    build(ropeManager, "HexRopeManager", this);
    build(farmPlotManager, "HexFarmPlotManager", this);
    build(respawnManager, "HexRespawnManager", this);
    build(bloodManager, "HexBloodManager", this);
    build(creatureConstraintEnforcer, "HexCreatureConstraintEnforcer", this);
    build(creaturePathMoveManager, "HexCreaturePathMoveManager", this);
    build(creaturePathLogger, "HexCreaturePathLogger", this);
    build(taskItemClaimManager, "HexTaskItemClaimManager");
    build(cityCreatureCounter, "HexCityCreatureCounter", this);

    if (savedGameExists) {
        HexLoadingProgress::report(0.05, "Loading terrain");
        savedGames().loadTerrain(*saveFileHandler.get(), *this);
    } else {
        const HexCoord2d extent = terrain.get()->getSize();
        const HexCoord2d middle(extent.q / 2, extent.r / 2);
        std::set<HexCoord> regionStarts;
        switch (terrainType) {
        case BLUEPRINT_TERRAIN:
            terrain.get()->generateScaffoldingTerrain();
            regionStarts.insert(HexCoord(middle.q, middle.r, 32));
            break;
        case FLAT_TERRAIN:
            terrain.get()->generateFlatTerrain();
            regionStarts.insert(HexCoord(middle.q, middle.r, 1));
            break;
        default: {
            if (size < HexRegionsGenerator::SMALLEST_WORLD_SIZE) {
                // No seed would do: the regions need the room, and trying
                // seed after seed would keep the start busy for hours.
                throw std::runtime_error("Error. A generated world needs the size " +
                                         std::to_string(HexRegionsGenerator::SMALLEST_WORLD_SIZE) +
                                         " or more for its regions; " + std::to_string(size) + " is too small.");
            }
            terrain.get()->generateTerrain();
            // The regions below the surface are built from the seed too; a
            // world whose regions fail is thrown away by the world manager,
            // which tries the next seed.
            HexRegionsGenerator regions(this);
            if (!regions.generateRegions()) {
                return false;
            }
            regionStarts = regions.getRegionsStarts();
            break;
        }
        }
        terrain.get()->setRegionStarts(regionStarts);

        HexLoadingProgress::report(0.85, "Spawning creatures");
        spawnManager.get()->initialize();
        terrain.get()->clearThreatLevels();
    }
    // Tiles act on their own only in a world played on, not in one being drawn.
    if (terrainType != BLUEPRINT_TERRAIN) {
        build(tileActionManager, "HexTileActionManager", this);
    }

    subscribeWorldEvents();
    return true;
}

void HexWorld::subscribeWorldEvents() {
    worldSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_UPDATE_POS_EVENT, [this](HexEvent* event) { handleUpdatePosEvent(event); },
        subscriptionLabel()));
    worldSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [this](HexEvent* event) { handleDeathEvent(event); }, subscriptionLabel()));
    worldSubscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MAIN_CREATURE_CREATED_EVENT, [this](HexEvent* event) { processMainCreatureEvent(event); },
        subscriptionLabel()));
}

void HexWorld::initializeWithEvents() {
    if (!server) {
        return;
    }
    SaveFileHandler* saves = saveFileHandler.get();
    // A blueprint world starts from its blueprint alone, even before its
    // blueprint handler exists: a saved game of the same name is not loaded
    // onto the scaffolding.
    const bool blueprintWorld = blueprintFileHandler || terrainType == BLUEPRINT_TERRAIN;
    if (saves != nullptr && !blueprintWorld && savedGames().saveFileExists(*saves)) {
        HexLoadingProgress::report(0.5, "Loading world");
        savedGames().loadWorld(*saves, *this);
        savedGames().settleStoredPlayers(*saves, *this);
        // The saved terrain brings its own size, whatever size the world was
        // started with (a loaded game is started without one): peers are told
        // and checked against the size of the terrain they will see.
        size = static_cast<unsigned>(terrain.get()->getSize().q);
    }
    // The blueprint is drawn over the scaffolding; a new blueprint has no file yet.
    if (HexBlueprintFileHandler* blueprint = blueprintFileHandler.get();
        blueprint && blueprint->blueprintFileExists()) {
        try {
            blueprint->loadBlueprint(this);
        } catch (const std::exception& error) {
            // The readers raise bare texts ("stoi"); the start-up names the file.
            throw std::runtime_error("Error. The blueprint " + blueprint->getPath().string() +
                                     " could not be loaded: " + error.what());
        }
    }
    HexLoadingProgress::report(0.9, "Preparing world");
    // The ropes are worked out from the finished terrain, before the city
    // crawlers and the waypoints read them.
    if (HexRopeManager* ropes = ropeManager.get()) {
        ropes->initialize();
    }
    // Every city there is gets its task pool, whose creators subscribe to the
    // city's crawler; later cities get theirs as they come.
    if (HexCityTaskDirector* cityTasks = cityTaskDirector.get()) {
        cityTasks->initialize(argc, argv);
    }
    // Only now do the crawlers start: their first crawl reaches the creators
    // and follows the ropes.
    if (HexCityManager* cities = cityManager.get()) {
        cities->initialize();
    }
    // Last: the waypoints are generated from the finished terrain.
    if (HexGlobalPathFinder* waypoints = globalPathFinder.get()) {
        waypoints->start();
    }
}

void HexWorld::setWorldUid(const std::string& uid) {
    requireUniqueIdText("world uid", uid);
    worldUid = uid;
    // The player-local files of this process belong to the world's uid.
    if (SaveFileHandler* saves = saveFileHandler.get()) {
        savedGames().loadPlayerConfig(*saves, *this);
    }
}

void HexWorld::setName(const std::string& newName) {
    requirePlainPathComponent("world name", newName);
    name = newName;
    savedGames().build(saveFileHandler, argc, argv, name);
}

// ---------------------------------------------------------------- look-ups

namespace {

// The registered creature or null: unlocked on the one thread that changes
// the registry, under its lock on any other.
HexCreature* findRegistered(const IdLookupTable<HexCreature>& creatures, std::shared_mutex& creatureMutex,
                            uint64_t id) {
    if (SingleWriterCheck::mayReadUnlocked()) {
        return creatures.find(id);
    }
    std::shared_lock<std::shared_mutex> lock(creatureMutex);
    return creatures.find(id);
}

} // namespace

HexCreature* HexWorld::getCreature(uint64_t id) const {
    if (HexCreature* found = findRegistered(creatureLookup, creatureMutex, id)) {
        return found;
    }
    if (id != 0) {
        // Posting only queues the event; it never calls back into the world.
        EventHandler::addEvent(HexEvent::makeCreatureInvalidEvent(id));
    }
    return HexCreature::getInvalidCreature();
}

HexCreature* HexWorld::getCreatureThreadSafe(uint64_t id) const {
    HexCreature* found = findRegistered(creatureLookup, creatureMutex, id);
    return found != nullptr ? found : HexCreature::getInvalidCreature();
}

void HexWorld::getCreaturesThreadSafe(const uint64_t* ids, std::size_t count, HexCreature** found) const {
    auto lookUp = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            HexCreature* creature = creatureLookup.find(ids[i]);
            found[i] = creature != nullptr ? creature : HexCreature::getInvalidCreature();
        }
    };
    if (SingleWriterCheck::mayReadUnlocked()) {
        lookUp();
        return;
    }
    std::shared_lock<std::shared_mutex> lock(creatureMutex);
    lookUp();
}

HexItem* HexWorld::getItem(uint64_t id) const {
    HexItem* found = nullptr;
    {
        std::shared_lock<std::shared_mutex> lock(itemMutex);
        found = itemLookup.find(id);
    }
    if (found != nullptr) {
        return found;
    }
    if (id != 0) {
        EventHandler::addEvent(HexEvent::makeItemInvalidEvent(id));
    }
    return HexItem::getInvalidItem();
}

HexItem* HexWorld::getItemThreadSafe(uint64_t id) const {
    std::shared_lock<std::shared_mutex> lock(itemMutex);
    HexItem* found = itemLookup.find(id);
    return found != nullptr ? found : HexItem::getInvalidItem();
}

void HexWorld::getItemsThreadSafe(const uint64_t* ids, std::size_t count, HexItem** found) const {
    std::shared_lock<std::shared_mutex> lock(itemMutex);
    for (std::size_t i = 0; i < count; ++i) {
        HexItem* item = itemLookup.find(ids[i]);
        found[i] = item != nullptr ? item : HexItem::getInvalidItem();
    }
}

HexAbility* HexWorld::getAbility(uint64_t id) {
    if (HexAbility* found = abilityLookup.find(id)) {
        return found;
    }
    if (id != 0) {
        EventHandler::addEvent(HexEvent::makeAbilityInvalidEvent(id));
    }
    if (!invalidAbility) {
        // Owned by this world, so it never outlives the world it refers to.
        invalidAbility =
            std::make_unique<HexAbility>(this, 0, HexAbility::TARGET_SELF, HexAbility::NO_GROUP, 0, INVALID_ABILITY_ID);
    }
    return invalidAbility.get();
}

HexCreatureBrain* HexWorld::getBrain(uint64_t creatureId) const {
    auto found = brains.find(creatureId);
    return found != brains.end() ? found->second.get() : invalidBrain();
}

bool HexWorld::isCreature(uint64_t id) const {
    return getCreature(id)->getProperty(HexCreature::VALID, EFFECTIVE) == 1;
}

bool HexWorld::isItem(uint64_t id) const { return getItem(id)->getProperty(HexItem::VALID) == 1; }

bool HexWorld::isAbility(uint64_t id) const { return abilityLookup.find(id) != nullptr; }

uint64_t HexWorld::getItemFromAbility(uint64_t abilityId) const {
    auto found = abilityToItem.find(abilityId);
    return found != abilityToItem.end() ? found->second : 0;
}

bool HexWorld::isPlayerCreature(uint64_t creatureId) const {
    if (creatureId == controlledCreatureId()) {
        return true;
    }
    return remotePlayerCreatures().count(creatureId) != 0;
}

std::set<uint64_t> HexWorld::getPlayerCreatures() const {
    std::set<uint64_t> players = remotePlayerCreatures();
    if (uint64_t controlled = controlledCreatureId(); controlled != 0) {
        players.insert(controlled);
    }
    return players;
}

std::vector<HexCreature*> HexWorld::getCreaturesInArea(const std::vector<HexCoord>& cells) const {
    std::vector<HexCreature*> found;
    if (!terrain) {
        return found;
    }
    for (const HexCoord& cell : cells) {
        for (uint64_t id : terrain.get()->getTile(cell).getCreatures()) {
            found.push_back(getCreature(id));
        }
    }
    return found;
}

uint64_t HexWorld::controlledCreatureId() const {
    return creatureControlManager ? creatureControlManager.get()->getControlledCreatureId() : 0;
}

std::set<uint64_t> HexWorld::remotePlayerCreatures() const {
    return remoteCreatureHandler ? remoteCreatureHandler.get()->getAllRemoteCreatures() : std::set<uint64_t>{};
}

std::string HexWorld::remoteProfileUid(uint64_t creatureId) const {
    return remoteCreatureHandler ? remoteCreatureHandler.get()->getCreatureProfileUid(creatureId) : std::string();
}

// ---------------------------------------------------------------- changes

void HexWorld::addCreature(std::unique_ptr<HexCreature> creature) {
    const uint64_t id = creature->getId();
    EventHandler::addEvent(HexEvent::makeCreatureCreatedEvent(id));
    creature->setHexWorld(this);
    std::unique_ptr<HexCreature> replaced;
    {
        SingleWriterCheck::noteWrite();
        std::unique_lock<std::shared_mutex> lock(creatureMutex);
        creatureLookup.set(id, creature.get());
        replaced = std::exchange(creatures[id], std::move(creature));
    }
    pendingCreatureErasures.erase(id);
    // A replaced creature is destroyed outside the lock, as in the erasure.
}

void HexWorld::addItem(std::unique_ptr<HexItem> item) {
    const uint64_t id = item->getId();
    for (uint64_t abilityId : item->getAbilities()) {
        abilityToItem[abilityId] = id;
    }
    std::unique_ptr<HexItem> replaced;
    {
        HexItem* stored = item.get();
        std::unique_lock<std::shared_mutex> lock(itemMutex);
        replaced = std::exchange(items[id], std::move(item));
        itemLookup.set(id, stored);
    }
    pendingItemErasures.erase(id);
}

void HexWorld::addAbility(std::unique_ptr<HexAbility> ability) {
    const uint64_t id = ability->getId();
    abilityLookup.set(id, ability.get()); // names the new one before a replaced one goes, as below
    abilities[id] = std::move(ability);
    pendingAbilityErasures.erase(id);
}

void HexWorld::destroyCreature(uint64_t creatureId) {
    EventHandler::addEvent(HexEvent::makeCreatureDestroyedEvent(creatureId));
    pendingCreatureErasures[creatureId] = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + ERASE_DELAY_TICKS,
        [this, creatureId](HexEvent* event) { eraseCreature(event, creatureId); }, subscriptionLabel());
}

void HexWorld::eraseItem(uint64_t itemId) {
    pendingItemErasures[itemId] = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + ERASE_DELAY_TICKS,
        [this, itemId](HexEvent* event) { eraseItemDelayed(event, itemId); }, subscriptionLabel());
    // The shared placeholder is read by worker threads; it is never written.
    if (HexItem* item = getItem(itemId); item != HexItem::getInvalidItem()) {
        item->setProperty(HexItem::VALID, 0);
    }
    EventHandler::addEvent(HexEvent::makeItemDeletedEvent(itemId));
}

void HexWorld::eraseAbility(uint64_t abilityId) {
    pendingAbilityErasures[abilityId] = EventHandler::subscribeToTickEvent(
        TickHandler::getInstance()->getTick() + ERASE_DELAY_TICKS,
        [this, abilityId](HexEvent* event) { eraseAbilityDelayed(event, abilityId); }, subscriptionLabel());
}

void HexWorld::eraseCreature(HexEvent*, uint64_t creatureId) {
    // The one-shot that runs this is owned by the entry; keep it alive until
    // this call returns.
    std::unique_ptr<EventSubscription> running;
    if (auto pending = pendingCreatureErasures.find(creatureId); pending != pendingCreatureErasures.end()) {
        running = std::move(pending->second);
        pendingCreatureErasures.erase(pending);
    }

    HexCreature* creature = nullptr;
    {
        std::shared_lock<std::shared_mutex> lock(creatureMutex);
        auto found = creatures.find(creatureId);
        if (found == creatures.end()) {
            return;
        }
        creature = found->second.get();
    }
    for (uint64_t abilityId : creature->getBaseAbilities()) {
        eraseAbility(abilityId);
    }
    // The inventory and the stomach go with the creature, and the items in them.
    if (containerManager) {
        for (auto property : {HexCreature::INVENTORY_ID, HexCreature::STOMACH_ID}) {
            const auto containerId =
                static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(property, EFFECTIVE)));
            if (containerId != 0) {
                containerManager.get()->removeContainer(containerId);
            }
        }
    }

    std::unique_ptr<HexCreatureBrain> brain;
    if (auto found = brains.find(creatureId); found != brains.end()) {
        brain = std::move(found->second);
        brains.erase(found);
    }
    std::unique_ptr<HexCreature> erased;
    {
        SingleWriterCheck::noteWrite();
        std::unique_lock<std::shared_mutex> lock(creatureMutex);
        auto found = creatures.find(creatureId);
        erased = std::move(found->second);
        creatures.erase(found);
        creatureLookup.erase(creatureId);
    }
    brain.reset();
    erased.reset();
    // The self-task queue goes after the brain whose behaviour reads it.
    if (creatureTaskDirector) {
        creatureTaskDirector.get()->eraseTaskManager(creatureId);
    }
}

void HexWorld::eraseItemDelayed(HexEvent*, uint64_t itemId) {
    std::unique_ptr<EventSubscription> running;
    if (auto pending = pendingItemErasures.find(itemId); pending != pendingItemErasures.end()) {
        running = std::move(pending->second);
        pendingItemErasures.erase(pending);
    }

    HexItem* item = getItem(itemId);
    for (uint64_t abilityId : item->getAbilities()) {
        eraseAbility(abilityId);
    }
    // The item's own container goes with it, and the items in it.
    if (const uint64_t containerId = item->getContainerId(); containerId != 0 && containerManager) {
        containerManager.get()->removeContainer(containerId);
    }
    std::unique_ptr<HexItem> erased;
    {
        std::unique_lock<std::shared_mutex> lock(itemMutex);
        auto found = items.find(itemId);
        if (found == items.end()) {
            return;
        }
        erased = std::move(found->second);
        items.erase(found);
        itemLookup.erase(itemId);
    }
}

void HexWorld::eraseAbilityDelayed(HexEvent*, uint64_t abilityId) {
    std::unique_ptr<EventSubscription> running;
    if (auto pending = pendingAbilityErasures.find(abilityId); pending != pendingAbilityErasures.end()) {
        running = std::move(pending->second);
        pendingAbilityErasures.erase(pending);
    }
    dropAbility(abilityId);
    abilityToItem.erase(abilityId);
}

void HexWorld::removeCreatureFromTerrain(uint64_t creatureId) {
    HexCreature* creature = getCreature(creatureId);
    if (terrain) {
        terrain.get()->removeCreatureFromTile(creatureId, creature->getPos());
        if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) == 1) {
            terrain.get()->removeCreatureFromTile(creatureId, creature->getTargetPos());
        }
    }
    EventHandler::addEvent(HexEvent::makeCreatureRemovedEvent(creatureId));
}

void HexWorld::removeCreature(uint64_t creatureId) {
    removeCreatureFromTerrain(creatureId);
    destroyCreature(creatureId);
}

void HexWorld::setCreature(uint64_t creatureId, const HexCoord& start, const HexCoord& target, uint32_t startTick,
                           uint32_t endTick) {
    HexCreature* creature = getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1) {
        setCreature(creature, start, target, startTick, endTick);
    }
}

void HexWorld::setCreature(uint64_t creatureId, const HexCoord& pos) {
    HexCreature* creature = getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1) {
        setCreature(creature, pos);
    }
}

void HexWorld::setCreature(HexCreature* creature, const HexCoord& start, const HexCoord& target, uint32_t startTick,
                           uint32_t endTick) {
    creature->setMove(start, target, startTick, endTick);
}

void HexWorld::setCreature(HexCreature* creature, const HexCoord& pos) { creature->setPos(pos); }

void HexWorld::updateCreature(uint64_t creatureId, const std::array<int32_t, 88>& properties) {
    HexCreature* creature = getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1) {
        creature->setAllProperties(properties, EFFECTIVE);
        noteCreatureLifeChange(creatureId);
    }
}

void HexWorld::updateItem(uint64_t itemId, const std::array<int32_t, 25>& properties) {
    HexItem* item = getItem(itemId);
    if (item->getProperty(HexItem::VALID) == 1) {
        item->setAllProperties(properties);
    }
}

void HexWorld::setCreatureTarget(uint64_t creatureId, uint64_t targetId) {
    if (creatureId == targetId) {
        return;
    }
    HexCreature* creature = getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) == 1 &&
        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) == 1) {
        creature->setTarget(targetId);
    }
}

void HexWorld::changeCreatureBrain(uint64_t creatureId, uint64_t brainTypeId) {
    if (auto found = brains.find(creatureId); found != brains.end()) {
        std::unique_ptr<HexCreatureBrain> old = std::move(found->second);
        brains.erase(found);
        old->stopBrain();
    }
    HexCreature* creature = getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        // A brain for a creature the world does not hold would never be
        // erased, and the shared placeholder must not change.
        return;
    }
    creature->setProperty(HexCreature::BRAIN, static_cast<int32_t>(brainTypeId), EFFECTIVE);
    if (brainTypeId != 0) {
        brains[creatureId] = HexBrainLibrary::getInstance()->makeBrain(this, creatureId, brainTypeId, true);
        EventHandler::addEvent(HexEvent::makeCreatureBrainStartRequestEvent(creatureId));
    }
}

void HexWorld::createCreatureBrain(uint64_t creatureId) {
    const int32_t brainType = getCreature(creatureId)->getProperty(HexCreature::BRAIN, EFFECTIVE);
    changeCreatureBrain(creatureId, static_cast<uint64_t>(static_cast<uint32_t>(brainType)));
}

uint64_t HexWorld::createCreature(uint64_t creatureTypeId, const HexCoord& cell) {
    const uint64_t creatureId = HexCreatureLibrary::getInstance()->makeCreature(this, creatureTypeId);
    HexCreature* creature = getCreature(creatureId);
    creature->setPos(cell);
    createCreatureBrain(creatureId);
    EventHandler::addEvent(HexEvent::makeCreatureInfoEvent(creatureId, creature->getPos(),
                                                           creature->getAllProperties(EFFECTIVE), EFFECTIVE));
    return creatureId;
}

// ---------------------------------------------------------------- handlers

void HexWorld::handleUpdatePosEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    HexCreature* creature = getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1) {
        return;
    }
    const HexCoord oldPos = event->getValue<HexCoord>(HexEvent::OLD_POS);
    if (terrain) {
        terrain.get()->removeCreatureFromTile(creatureId, oldPos);
    }
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return;
    }
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    if (terrain) {
        terrain.get()->addCreatureToTile(creatureId, pos);
    }
}

void HexWorld::handleDeathEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    removeCreatureFromTerrain(creatureId);
    // Main creatures (players, citizens) stay registered after death. A
    // client does not know which creatures are main ones: its copy goes when
    // the server destroys the creature, so that one that comes back to life
    // is not erased under the client's feet.
    if (mainCreatureIds.count(creatureId) != 0 || !server) {
        return;
    }
    destroyCreature(creatureId);
}

void HexWorld::processMainCreatureEvent(HexEvent* event) {
    mainCreatureIds.insert(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}

// ---------------------------------------------------------------- walkable cells

HexCoord HexWorld::getTopWalkableCoord(const HexCoord2d& column) const {
    for (int32_t height = 63; height >= 1; --height) {
        const HexCoord cell(column.q, column.r, height);
        if (terrain && terrain.get()->isTileWalkable(cell)) {
            return cell;
        }
    }
    return HexCoord(column.q, column.r, 0);
}

HexCoord HexWorld::getNearestTopWalkableCoord(const HexCoord2d& column) const {
    if (terrain) {
        const HexCoord2d extent = terrain.get()->getSize();
        const int32_t radiusLimit = std::max(extent.q, extent.r);
        for (int32_t radius = 0; radius < radiusLimit; ++radius) {
            for (const HexCoord2d& ringColumn : HexCoord2d::generateRingCoords(radius, column)) {
                if (!terrain.get()->checkInBounds(ringColumn)) {
                    continue;
                }
                const HexCoord top = getTopWalkableCoord(ringColumn);
                if (terrain.get()->isTileWalkable(top)) {
                    return top;
                }
            }
        }
    }
    return getTopWalkableCoord(column);
}

HexCoord HexWorld::getGlobalCenter() const {
    if (!terrain) {
        return getNearestTopWalkableCoord(HexCoord2d(0, 0));
    }
    const HexCoord2d extent = terrain.get()->getSize();
    return getNearestTopWalkableCoord(HexCoord2d(extent.q / 2, extent.r / 2));
}

// ---------------------------------------------------------------- player creatures

uint64_t HexWorld::logInPlayerCreature(const std::string& profileUid) {
    SaveFileHandler* saves = saveFileHandler.get();
    if (saves == nullptr) {
        // The player's group lives in the saved game until log-in.
        throw std::runtime_error("Error: cannot log in a player creature: this world has no save-file handler.");
    }
    const uint64_t playerId = savedGames().loadPlayerCreature(*saves, *this, profileUid);
    const std::set<uint64_t> slaves = savedGames().loadPlayerSlaves(*saves, *this, profileUid);
    postCreatureInfo(playerId);
    for (uint64_t slave : slaves) {
        postCreatureInfo(slave);
    }
    return playerId;
}

void HexWorld::postCreatureInfo(uint64_t creatureId) {
    // A stored id that the loaders did not register would otherwise travel
    // with the placeholder's properties.
    HexCreature* creature = getCreatureThreadSafe(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeCreatureInfoEvent(creatureId, creature->getPos(),
                                                           creature->getAllProperties(EFFECTIVE), EFFECTIVE));
}

void HexWorld::logOffCreature(uint64_t creatureId) {
    HexCreature* creature = getCreature(creatureId);
    if (creature == HexCreature::getInvalidCreature()) {
        // Nothing of this id is in the world; the placeholder must not change.
        return;
    }
    creature->setDeadState();
    removeCreatureFromTerrain(creatureId);
    destroyCreature(creatureId);
    static const uint64_t logoffEffectId = HexVisualEffectLibrary::getInstance()->getVisualEffectId("logoff_effect");
    EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(creature->getPos(), 0, logoffEffectId));
}

void HexWorld::logOutPlayerCreature(uint64_t creatureId, const std::string& profileUid) {
    SaveFileHandler* saves = saveFileHandler.get();
    if (saves == nullptr) {
        // Taking the group out of the world before it is stored would lose it.
        throw std::runtime_error("Error: cannot log out a player creature: this world has no save-file handler.");
    }
    // The whole group under the creature, slaves of slaves included.
    const HexCreatureMasterManager* masters = getControlCreatureManager();
    const std::set<uint64_t> slaves = masters ? masters->getAllSlaves(creatureId) : std::set<uint64_t>{};
    if (!savedGames().savePlayerCreature(*saves, *this, creatureId, slaves, profileUid)) {
        // The group was not stored: it stays in the world, and with the next
        // world save, rather than being erased.
        DiagnosticLine("HexWorld", "logOutPlayerCreature", __LINE__).value("creature_id", creatureId)
            << "Error. Player creature could not be stored; it stays in the world.";
        return;
    }
    for (uint64_t slave : slaves) {
        logOffCreature(slave);
    }
    logOffCreature(creatureId);
}

void HexWorld::disconnectPlayerCreature(uint64_t creatureId) {
    const std::string profileUid = remoteProfileUid(creatureId);
    if (!profileUid.empty()) {
        logOutPlayerCreature(creatureId, profileUid);
        return;
    }
    DiagnosticLine("HexWorld", "disconnectPlayerCreature", 847).value("creature_id", creatureId)
        << "No profile id found.";
}

void HexWorld::dropAbility(uint64_t abilityId) {
    // Out of the table first: while the ability is destroyed it is no longer found.
    abilityLookup.erase(abilityId);
    abilities.erase(abilityId);
}
