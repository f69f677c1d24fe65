// The world object: one per running world, on a server and on a client. It
// owns every world manager (one slot each, see HexWorldManagerSlots.h) and the
// registries of creatures, brains, items and abilities, and carries the
// world's identity (size, role, name, seed, uid, save version, terrain type).
// The world manager creates it, calls initializeWithoutEvents while the event
// bus is closed and initializeWithEvents once it is open again.
//
// Threads: everything runs on the main thread, except getCreatureThreadSafe,
// getCreaturesThreadSafe, getItemThreadSafe (and the plain getters of the
// manager slots, which do not change while the world runs), which worker
// threads may call at any time.
#pragma once

#include "HexTerrainType.h"
#include "HexVersionNumber.h"
#include "HexWorldManagerSlots.h"
#include "IdLookupTable.h"
#include "OwnedSlot.h"
#include "abilities/HexAbility.h"
#include "creatures/HexCreature.h"
#include "geometry/HexCoord.h"
#include "items/HexItem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class EventSubscription;
class HexAbility;
class HexCombatHandler;
class HexCreature;
class HexCreatureBrain;
class HexEvent;
class HexItem;

#define HEX_WORLD_DECLARE_SLOT_CLASS(Type, member) class Type;
HEX_WORLD_MANAGER_SLOTS(HEX_WORLD_DECLARE_SLOT_CLASS)
#undef HEX_WORLD_DECLARE_SLOT_CLASS

class HexWorld {
public:
    // Creatures wait this many ticks between their destruction and their erasure.
    static constexpr uint32_t ERASE_DELAY_TICKS = 1000;
    // The instance id of the placeholder ability returned for unknown ids.
    static constexpr uint64_t INVALID_ABILITY_ID = 202;

    // One manager slot as reported by getManagerSlots.
    struct ManagerSlot {
        std::string_view className;
        bool filled; // the slot holds a manager
    };

    // What the world asks of its save-file handler, whose class belongs to the
    // saving layer above the world's: the saving layer implements this and
    // installs it once per process (SaveFileHandler.cpp), and the world
    // builds and calls its handler through it, at the same places as ever.
    class SavedGames {
    public:
        // Puts a handler of the saved game of that name into the slot.
        virtual void build(OwnedSlot<SaveFileHandler>& slot, int argc, char** argv, const std::string& name) const = 0;
        virtual bool prepareSaveFolder(SaveFileHandler& saves) const = 0;
        virtual bool saveFileExists(const SaveFileHandler& saves) const = 0;
        virtual void loadTerrain(SaveFileHandler& saves, HexWorld& world) const = 0;
        virtual void loadWorld(SaveFileHandler& saves, HexWorld& world) const = 0;
        // After loadWorld: the players the save lists as online leave the
        // world, and the world gives way to the player folders wherever the
        // two disagree about an item.
        virtual void settleStoredPlayers(SaveFileHandler& saves, HexWorld& world) const = 0;
        virtual void loadPlayerConfig(SaveFileHandler& saves, HexWorld& world) const = 0;
        virtual uint64_t loadPlayerCreature(SaveFileHandler& saves, HexWorld& world,
                                            const std::string& profileUid) const = 0;
        virtual std::set<uint64_t> loadPlayerSlaves(SaveFileHandler& saves, HexWorld& world,
                                                    const std::string& profileUid) const = 0;
        virtual bool savePlayerCreature(SaveFileHandler& saves, HexWorld& world, uint64_t creatureId,
                                        const std::set<uint64_t>& slaves, const std::string& profileUid) const = 0;
        // Whether the saved game of that name stores a player of that profile.
        virtual bool isStoredPlayer(int argc, char** argv, const std::string& name,
                                    const std::string& profileUid) const = 0;

    protected:
        ~SavedGames() = default;
    };
    // The saving layer's one implementation; it lives as long as the process.
    static void installSavedGames(const SavedGames* savedGames);

    // Stores the arguments; builds no manager. A non-empty name must be a plain
    // path component (it names the saved-game folder); otherwise this throws.
    HexWorld(unsigned size, bool server, std::string name, int argc, char** argv);
    virtual ~HexWorld();
    HexWorld(const HexWorld&) = delete;
    HexWorld& operator=(const HexWorld&) = delete;

    // Builds the managers and the terrain while the bus is closed; false when
    // region generation failed (the half-built world is only destroyed then).
    bool initializeWithoutEvents(HexTerrainType terrainType);
    // Server only: loads the saved world or the blueprint and starts the
    // long-running managers. Nothing on a client.
    void initializeWithEvents();

    void setSeed(uint32_t value) { seed = value; }
    uint32_t getSeed() const { return seed; }
    // Refuses (throws) a uid that is not 100 letters a to z: it names the
    // folder of the player-local files. Then loads those files when the world
    // holds a save-file handler.
    void setWorldUid(const std::string& uid);
    std::string getWorldUid() const { return worldUid; }
    void setSaveVersion(HexVersionNumber version) { saveVersion = version; }
    HexVersionNumber getSaveVersion() const { return saveVersion; }
    // Refuses (throws) a name that is not a plain path component before
    // anything is changed; then stores it and renews the save-file handler.
    void setName(const std::string& newName);
    std::string getName() const { return name; }
    HexTerrainType getTerrainType() const { return terrainType; }
    int getArgc() const { return argc; }
    char** getArgv() const { return argv; }
    bool isServer() const { return server; }
    unsigned getSize() const { return size; }

    // Every manager slot in declaration order, and whether it holds a manager.
    std::vector<ManagerSlot> getManagerSlots() const;
    // The class names of the managers built by initializeWithoutEvents, in the
    // order in which they were constructed.
    const std::vector<std::string_view>& getConstructionOrder() const { return constructionOrder; }

    // Manager getters: null while the slot is empty (always, for the server
    // managers of a client world).
    HexTerrain* getTerrain() const { return terrain.get(); }
    HexProximityDetector* getProximityDetector() const { return proximityDetector.get(); }
    HexEffectManager* getEffectManager() const { return effectManager.get(); }
    HexCityItemClaimTracker* getCityItemClaimTracker() const { return cityItemClaimTracker.get(); }
    HexCityInhabitantTracker* getCityInhabitantTracker() const { return cityInhabitantTracker.get(); }
    HexCityManager* getCityManager() const { return cityManager.get(); }
    HexCityTaskDirector* getCityTaskDirector() const { return cityTaskDirector.get(); }
    HexCityTileTracker* getCityTileTracker() const { return cityTileTracker.get(); }
    HexCreatureTaskDirector* getCreatureTaskDirector() const { return creatureTaskDirector.get(); }
    HexCombatHandler* getCombatHandler() const { return combatHandler.get(); }
    HexContainerManager* getContainerManager() const { return containerManager.get(); }
    HexDoorManager* getDoorManager() const { return doorManager.get(); }
    HexExperienceStatTracker* getExperienceStatTracker() const { return experienceStatTracker.get(); }
    HexInventoryTracker* getInventoryTracker() const { return inventoryTracker.get(); }
    HexItemLootManager* getItemLootManager() const { return itemLootManager.get(); }
    HexItemMovementHandler* getItemMovementHandler() const { return itemMovementHandler.get(); }
    HexItemTargetManager* getItemTargetManager() const { return itemTargetManager.get(); }
    HexCreatureTargetManager* getCreatureTargetManager() const { return creatureTargetManager.get(); }
    HexItemTileManager* getItemTileManager() const { return itemTileManager.get(); }
    HexMainCreatureManager* getMainCreatureManager() const { return mainCreatureManager.get(); }
    HexSpawnManager* getSpawnManager() const { return spawnManager.get(); }
    HexPathThreader* getPathThreader() const { return pathThreader.get(); }
    HexPlantManager* getPlantManager() const { return plantManager.get(); }
    HexPopulationManager* getPopulationManager() const { return populationManager.get(); }
    HexCreatureMovementHandler* getCreatureMovementHandler() const { return creatureMovementHandler.get(); }
    HexDamageOverTimeManager* getDamageOverTimeManager() const { return damageOverTimeManager.get(); }
    // The creature master manager, under its historical name.
    HexCreatureMasterManager* getControlCreatureManager() const { return creatureMasterManager.get(); }
    HexItemCreatorManager* getItemCreatorManager() const { return itemCreatorManager.get(); }
    HexActiveWeaponManager* getActiveWeaponManager() const { return activeWeaponManager.get(); }
    HexItemUseHandler* getItemUseHandler() const { return itemUseHandler.get(); }
    HexCreatureHealthManager* getCreatureHealthManager() const { return creatureHealthManager.get(); }
    HexCreatureNutritionManager* getCreatureNutritionManager() const { return creatureNutritionManager.get(); }
    HexCreatureStatManager* getCreatureStatManager() const { return creatureStatManager.get(); }
    HexBlockedStatIconManager* getBlockedStatIconManager() const { return blockedStatIconManager.get(); }
    HexCreatureStomachManager* getCreatureStomachManager() const { return creatureStomachManager.get(); }
    HexBloodManager* getBloodManager() const { return bloodManager.get(); }
    HexCreatureConstraintEnforcer* getCreatureConstraintEnforcer() const { return creatureConstraintEnforcer.get(); }
    HexDiceRollManager* getDiceRollManager() const { return diceRollManager.get(); }
    RemoteCreatureHandler* getRemoteCreatureHandler() const { return remoteCreatureHandler.get(); }
    HexTileLootManager* getTileLootManager() const { return tileLootManager.get(); }
    HexTileRespawnManager* getTileRespawnManager() const { return tileRespawnManager.get(); }
    HexJobManager* getJobManager() const { return jobManager.get(); }
    HexDebugManager* getDebugManager() const { return debugManager.get(); }
    HexTaskManager* getTaskManager() const { return taskManager.get(); }
    HexCreatureControlManager* getCreatureControlManager() const { return creatureControlManager.get(); }
    HexGlobalPathFinder* getGlobalPathFinder() const { return globalPathFinder.get(); }
    HexGlobalPathFinderProfiler* getGlobalPathFinderProfiler() const { return globalPathFinderProfiler.get(); }
    HexGlobalPathThreader* getGlobalPathThreader() const { return globalPathThreader.get(); }
    HexTaskLogger* getTaskLogger() const { return taskLogger.get(); }
    CustomizedSpriteHandler* getCustomizedSpriteHandler() const { return customizedSpriteHandler.get(); }
    HexLadderManager* getLadderManager() const { return ladderManager.get(); }
    HexRopeManager* getRopeManager() const { return ropeManager.get(); }
    HexFarmPlotManager* getFarmPlotManager() const { return farmPlotManager.get(); }
    HexRespawnManager* getRespawnManager() const { return respawnManager.get(); }
    HexCreaturePathMoveManager* getCreaturePathMoveManager() const { return creaturePathMoveManager.get(); }
    HexCreaturePathLogger* getCreaturePathLogger() const { return creaturePathLogger.get(); }
    HexTaskItemClaimManager* getTaskItemClaimManager() const { return taskItemClaimManager.get(); }
    HexCityCreatureCounter* getCityCreatureCounter() const { return cityCreatureCounter.get(); }
    HexMinimapMarkerManager* getMinimapMarkerManager() const { return minimapMarkerManager.get(); }
    HexExploredMap* getExploredMap() const { return exploredMap.get(); }
    HexAbilityShortcutManager* getAbilityShortcutManager() const { return abilityShortcutManager.get(); }
    HexTrainingScoreManager* getTrainingScoreManager() const { return trainingScoreManager.get(); }
    HexStatusEffectDescriptionManager* getStatusEffectDescriptionManager() const {
        return statusEffectDescriptionManager.get();
    }
    SpriteOverlapManager* getSpriteOverlapManager() const { return spriteOverlapManager.get(); }

    // ---- Registries. Look-ups never return null: an unknown id gives the
    // placeholder object and, except for id 0, posts the invalid-id event.
    HexCreature* getCreature(uint64_t id) const;
    // Worker threads: the same look-up, posting nothing.
    HexCreature* getCreatureThreadSafe(uint64_t id) const;
    // Worker threads: the same look-up for many ids under one lock, written
    // to found[0 .. count); a worker that measures hundreds of creatures at
    // once otherwise pays the shared lock once for each.
    void getCreaturesThreadSafe(const uint64_t* ids, std::size_t count, HexCreature** found) const;
    HexItem* getItem(uint64_t id) const;
    // Worker threads: the same look-up, posting nothing.
    HexItem* getItemThreadSafe(uint64_t id) const;
    // Worker threads: the same look-up for many ids under one lock, written
    // to found[0 .. count).
    void getItemsThreadSafe(const uint64_t* ids, std::size_t count, HexItem** found) const;
    HexAbility* getAbility(uint64_t id);
    // The creature's brain, else the shared placeholder brain; posts nothing.
    HexCreatureBrain* getBrain(uint64_t creatureId) const;
    bool isCreature(uint64_t id) const;
    bool isItem(uint64_t id) const;
    bool isAbility(uint64_t id) const;
    // Destroyed and waiting for its erasure: no longer part of the world,
    // so a world save leaves it out (a player's group logged out in this
    // time lives in its player folder only).
    bool isCreatureLeaving(uint64_t id) const { return pendingCreatureErasures.count(id) != 0; }
    // Erased and waiting to be dropped.
    bool isAbilityLeaving(uint64_t id) const { return pendingAbilityErasures.count(id) != 0; }
    // The item that carries the ability, 0 when none.
    uint64_t getItemFromAbility(uint64_t abilityId) const;
    const std::unordered_map<uint64_t, std::unique_ptr<HexCreature>>& getAllCreatures() const { return creatures; }
    const std::unordered_map<uint64_t, std::unique_ptr<HexCreatureBrain>>& getAllBrains() const { return brains; }
    const std::unordered_map<uint64_t, std::unique_ptr<HexItem>>& getAllItems() const { return items; }
    const std::unordered_map<uint64_t, std::unique_ptr<HexAbility>>& getAllAbilities() const { return abilities; }
    const std::set<uint64_t>& getMainCreatures() const { return mainCreatureIds; }
    // Server: the locally controlled creature or a connected remote player's.
    bool isPlayerCreature(uint64_t creatureId) const;
    std::set<uint64_t> getPlayerCreatures() const;
    // The creatures on the tiles of the cells, cell by cell, in increasing id.
    std::vector<HexCreature*> getCreaturesInArea(const std::vector<HexCoord>& cells) const;

    void addCreature(std::unique_ptr<HexCreature> creature);
    void addItem(std::unique_ptr<HexItem> item);
    void addAbility(std::unique_ptr<HexAbility> ability);
    // Announces the destruction now; erases the creature 1000 ticks later.
    void destroyCreature(uint64_t creatureId);
    // Marks the item not valid and announces it; erases it 1000 ticks later.
    void eraseItem(uint64_t itemId);
    // Erases the ability 1000 ticks later; announces nothing.
    void eraseAbility(uint64_t abilityId);
    void removeCreatureFromTerrain(uint64_t creatureId);
    void removeCreature(uint64_t creatureId);
    void setCreature(uint64_t creatureId, const HexCoord& start, const HexCoord& target, uint32_t startTick,
                     uint32_t endTick);
    void setCreature(uint64_t creatureId, const HexCoord& pos);
    void setCreature(HexCreature* creature, const HexCoord& start, const HexCoord& target, uint32_t startTick,
                     uint32_t endTick);
    void setCreature(HexCreature* creature, const HexCoord& pos);
    void updateCreature(uint64_t creatureId, const std::array<int32_t, 88>& properties);
    void updateItem(uint64_t itemId, const std::array<int32_t, 25>& properties);
    void setCreatureTarget(uint64_t creatureId, uint64_t targetId);
    void changeCreatureBrain(uint64_t creatureId, uint64_t brainTypeId);
    void createCreatureBrain(uint64_t creatureId);
    // Makes a creature of the library type, puts it at the cell (which places
    // it on the terrain when its position update is handled), starts the brain
    // of its BRAIN property and announces its information; returns its id.
    uint64_t createCreature(uint64_t creatureTypeId, const HexCoord& cell);

    // Event handlers and the delayed erasers.
    void handleUpdatePosEvent(HexEvent* event);
    void handleDeathEvent(HexEvent* event);
    void processMainCreatureEvent(HexEvent* event);
    void eraseCreature(HexEvent* event, uint64_t creatureId);
    void eraseItemDelayed(HexEvent* event, uint64_t itemId);
    void eraseAbilityDelayed(HexEvent* event, uint64_t abilityId);
    // Takes the ability out of the look-up table and the registry.
    void dropAbility(uint64_t abilityId);

    // Walkable cells: the top walkable cell of a column (height 0 when none),
    // the nearest column's top walkable cell, and that of the middle column.
    HexCoord getTopWalkableCoord(const HexCoord2d& column) const;
    HexCoord getNearestTopWalkableCoord(const HexCoord2d& column) const;
    HexCoord getGlobalCenter() const;

    // ---- Player creatures (server).
    uint64_t logInPlayerCreature(const std::string& profileUid);
    void logOffCreature(uint64_t creatureId);
    void logOutPlayerCreature(uint64_t creatureId, const std::string& profileUid);
    void disconnectPlayerCreature(uint64_t creatureId);

private:
    template <typename T, typename... Args>
    void build(OwnedSlot<T>& slot, std::string_view className, Args&&... args);

    void subscribeWorldEvents();

    // Seams to managers whose classes this world calls into.
    uint64_t controlledCreatureId() const;
    std::set<uint64_t> remotePlayerCreatures() const;
    std::string remoteProfileUid(uint64_t creatureId) const;
    // CREATURE_INFO_EVENT of a registered creature: position and effective properties.
    void postCreatureInfo(uint64_t creatureId);

    int argc; // command line handed to the world
    char** argv;
    unsigned size;    // columns per side of the terrain
    bool server;      // the authoritative server world
    std::string name; // names the saved-game folder
    uint32_t seed = 0;
    std::string worldUid;                           // empty until setWorldUid
    HexVersionNumber saveVersion = HEX_OWN_VERSION; // version of the saved game the world came from
    HexTerrainType terrainType = GENERATED_TERRAIN;

#define HEX_WORLD_DECLARE_SLOT(Type, member) OwnedSlot<Type> member;
    HEX_WORLD_MANAGER_SLOTS(HEX_WORLD_DECLARE_SLOT)
#undef HEX_WORLD_DECLARE_SLOT

    // The creatures' look-up table: the same creatures as below, found in one
    // read of one block. Declared first, so that it outlives the creatures.
    IdLookupTable<HexCreature> creatureLookup;                              // guarded by creatureMutex
    std::unordered_map<uint64_t, std::unique_ptr<HexCreature>> creatures;   // guarded by creatureMutex
    std::unordered_map<uint64_t, std::unique_ptr<HexCreatureBrain>> brains; // by creature id
    std::unordered_map<uint64_t, std::unique_ptr<HexItem>> items;           // guarded by itemMutex
    // The items by id for look-ups, which far outnumber changes: the loot of
    // a long fight is looked up by every step and every smart ability near it.
    IdLookupTable<HexItem> itemLookup; // guarded by itemMutex, as items
    // The abilities' look-up table, kept beside the registry like the
    // creatures' one: smart-ability judges and path set-ups look abilities up
    // by the hundred a tick. Declared first, so that it outlives them.
    IdLookupTable<HexAbility> abilityLookup;
    std::unordered_map<uint64_t, std::unique_ptr<HexAbility>> abilities;
    std::unique_ptr<HexAbility> invalidAbility; // placeholder of this world, built on first use
    std::set<uint64_t> mainCreatureIds;
    // Changes take these whole; look-ups from other threads share them, so that
    // the proximity and path workers, which look up creatures and items by
    // the thousand, do not queue behind each other.
    mutable std::shared_mutex creatureMutex;
    mutable std::shared_mutex itemMutex;
    std::unordered_map<uint64_t, uint64_t> abilityToItem; // ability id -> id of the item carrying it

    std::vector<std::unique_ptr<EventSubscription>> worldSubscriptions;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> pendingCreatureErasures;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> pendingItemErasures;
    std::map<uint64_t, std::unique_ptr<EventSubscription>> pendingAbilityErasures;

    std::vector<std::string_view> constructionOrder; // class names, as built
};
