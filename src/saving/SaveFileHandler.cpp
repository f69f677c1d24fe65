#include "saving/SaveFileHandler.h"

#include "HexFileLoader.h"
#include "HexVersionNumber.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "saving/CustomizedSpriteLoader.h"
#include "saving/DeferredReferenceChecks.h"
#include "saving/HexAbilityLoader.h"
#include "saving/HexAbilityShortcutLoader.h"
#include "saving/HexCityLoader.h"
#include "saving/HexContainerLoader.h"
#include "saving/HexControlLoader.h"
#include "saving/HexCreatureLoader.h"
#include "saving/HexCreatureMasterLoader.h"
#include "saving/HexDamageOverTimeLoader.h"
#include "saving/HexEffectLoader.h"
#include "saving/HexExperienceStateTrackerLoader.h"
#include "saving/HexExploredMapLoader.h"
#include "saving/HexItemCreatorLoader.h"
#include "saving/HexItemLoader.h"
#include "saving/HexMinimapLoader.h"
#include "saving/HexOnlinePlayersLoader.h"
#include "saving/HexPlantsLoader.h"
#include "saving/HexRespawnLoader.h"
#include "saving/HexSpawnLoader.h"
#include "saving/HexTerrainFileLoader.h"
#include "saving/HexTickLoader.h"
#include "saving/HexTileRespawnLoader.h"
#include "saving/HexWorldLoader.h"
#include "saving/PlainPathComponent.h"
#include "saving/PlayerFolderPrecedence.h"
#include "saving/SaveFolderSwap.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileLimits.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"
#include "saving/UniqueIdText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>

const char* const RELATIVE_PATH_TO_SAVES_FOLDER = "../saves";
const char* const RELATIVE_PATH_TO_TERRAIN_FOLDER = "terrain";
const char* const RELATIVE_PATH_TO_PLAYER_CREATURES_FOLDER = "players";
const char* const RELATIVE_PATH_TO_PLAYER_SLAVES_FOLDER = "slaves";
const char* const RELATIVE_PATH_TO_LOCAL_FOLDER = "local";
const char* const RELATIVE_PATH_TO_WORLD_FILE = "world.txt";
const char* const RELATIVE_PATH_TO_TICK_FILE = "tick.txt";
const char* const RELATIVE_PATH_TO_CREATURES_FILE = "creatures.txt";
const char* const RELATIVE_PATH_TO_STAT_TRACKER_FILE = "experience_stats.txt";
const char* const RELATIVE_PATH_TO_CONTAINERS_FILE = "containers.txt";
const char* const RELATIVE_PATH_TO_ITEMS_FILE = "items.txt";
const char* const RELATIVE_PATH_TO_ABILITIES_FILE = "abilities.txt";
const char* const RELATIVE_PATH_TO_CONTROL_FILE = "control.txt";
const char* const RELATIVE_PATH_TO_CITIES_FILE = "cities.txt";
const char* const RELATIVE_PATH_TO_SPAWNS_FILE = "spawns.txt";
const char* const RELATIVE_PATH_TO_PLANTS_FILE = "plants.txt";
const char* const RELATIVE_PATH_TO_TILE_RESPAWN_FILE = "tile_respawn.txt";
const char* const RELATIVE_PATH_TO_EFFECTS_FILE = "effects.txt";
const char* const RELATIVE_PATH_TO_DAMAGE_OVER_TIME_FILE = "damage_over_time.txt";
const char* const RELATIVE_PATH_TO_CREATURE_MASTERS_FILE = "creature_masters.txt";
const char* const RELATIVE_PATH_TO_ITEM_CREATORS_FILE = "item_creators.txt";
const char* const RELATIVE_PATH_TO_CUSTOM_SPRITES_FILE = "custom_sprites.txt";
const char* const RELATIVE_PATH_TO_CUSTOM_RESPAWNS_FILE = "respawns.txt";
const char* const RELATIVE_PATH_TO_ONLINE_PLAYERS_FILE = "online_players.txt";
const char* const RELATIVE_PATH_TO_MINIMAP_MARKERS_FILE = "minimap_markers.txt";
const char* const RELATIVE_PATH_TO_ABILITY_SHORTCUTS_FILE = "ability_shortcuts.txt";
const char* const RELATIVE_PATH_TO_EXPLORED_MAP_FILE = "explored.bin";
const char* const SAVE_WORK_FOLDER = ".work-folder-of-the-game-for-unfinished-replaced-and-set-aside-saves";

namespace fs = std::filesystem;

namespace {

// Where one save is assembled before it replaces the previous one. Starts
// with a dot, so it never looks like an entry of the folder.
const char* const STAGING_FOLDER = ".saving";
// Where a player folder is built before it replaces the old one, inside
// "players"; no profile uid starts with a dot.
const char* const PLAYER_WORK_FOLDER = ".storing";

using SaveStep = SaveFileHandler::SaveStep;
using LoadStep = SaveFileHandler::LoadStep;

LoadStep readStep(const char* entry, std::function<void(HexWorld&, const fs::path&)> read) {
    return LoadStep{LoadStep::READ, entry, false, false, false, std::move(read)};
}

// A step of one entity file, its loader made on the stack with the world.
template <typename Loader, bool (Loader::*save)(const std::string&)>
SaveStep worldFileSave(const char* entry) {
    return SaveStep{entry, false, [](HexWorld& world, const fs::path& path, const SaveFileHandler::CreatureSet&) {
                        Loader loader(&world);
                        return (loader.*save)(path.string());
                    }};
}

template <typename Loader, bool (Loader::*save)(const std::string&, const std::set<uint64_t>&)>
SaveStep playerFileSave(const char* entry) {
    return SaveStep{entry, false,
                    [](HexWorld& world, const fs::path& path, const SaveFileHandler::CreatureSet& creatures) {
                        Loader loader(&world);
                        try {
                            return (loader.*save)(path.string(), creatures);
                        } catch (const std::runtime_error& error) {
                            // Damaged nesting: the creatures stay in the world.
                            std::cout << error.what() << '\n' << std::flush;
                            return false;
                        }
                    }};
}

template <typename Loader, void (Loader::*load)(const std::string&)>
LoadStep fileLoad(const char* entry) {
    return readStep(entry, [](HexWorld& world, const fs::path& path) {
        Loader loader(&world);
        (loader.*load)(path.string());
    });
}

// A file that saves written before its loader existed do not hold: such a
// save still loads, with nothing of that file's kind in it. Every save
// written now holds the file, so a damaged one is still an error.
template <typename Loader, void (Loader::*load)(const std::string&)>
LoadStep addedFileLoad(const char* entry) {
    LoadStep step = fileLoad<Loader, load>(entry);
    step.onlyWhenPresent = true;
    return step;
}

// A file that only lists objects the other files hold in excess: without
// it nothing is lost, whatever the save's format (the next save writes it).
template <typename Loader, void (Loader::*load)(const std::string&)>
LoadStep listingFileLoad(const char* entry) {
    LoadStep step = addedFileLoad<Loader, load>(entry);
    step.missingInAnyFormat = true;
    return step;
}

// The ids that name the sections of an entity file, in the reader's order;
// a load error leaves as one line naming the file and the section.
std::vector<uint64_t> savedSectionIds(const HexWorld& world, const fs::path& path, const char* entry) {
    std::vector<uint64_t> ids;
    SavedReadPlace::clear();
    try {
        SavedFileLimits::requireWithin(path, entry, SavedFileLimits::worldSizeOf(world));
        const HexFileLoader::FileContents sections = SavedEntityFile::load(path.string(), world);
        for (const auto& section : sections) {
            const SavedReadPlace::Section place(section.first);
            ids.push_back(SavedReference::sectionId(section.first));
        }
    } catch (const std::exception& error) {
        throw std::runtime_error(SavedReadPlace::describe(path.string(), error));
    }
    return ids;
}

bool isFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(fs::status(path, ignored));
}

bool isRegularFile(const fs::path& path) {
    std::error_code ignored;
    return fs::is_regular_file(fs::status(path, ignored));
}

// Whether the save was written in a format older than the one this system
// writes (a world file without a version says 0.0.0): such a save may lack
// the files that were added to the format later.
bool isOlderFormat(const HexVersionNumber& version) {
    if (version.major != HEX_OWN_VERSION.major) return version.major < HEX_OWN_VERSION.major;
    if (version.minor != HEX_OWN_VERSION.minor) return version.minor < HEX_OWN_VERSION.minor;
    return version.patch < HEX_OWN_VERSION.patch;
}

// Whether the step's entry is there to be read; false when it may be
// skipped. Every file of a save is needed: one that is missing would be
// written empty by the next save, and its cities or spawners lost for good.
// Only a file added to the format later may be missing, from a save that
// says it is older. Anything but a regular file (a FIFO, a device, a link to
// one) is refused before a reader could wait on it or read it without end.
bool requireEntry(const HexWorld& world, const LoadStep& step, const fs::path& path) {
    std::error_code ignored;
    const bool present = fs::exists(fs::symlink_status(path, ignored));
    if (step.isFolder) {
        // The client's copy of the terrain, which it may not have made yet.
        return !step.onlyWhenPresent || isFolder(path);
    }
    if (!present) {
        if (step.onlyWhenPresent && (step.missingInAnyFormat || isOlderFormat(world.getSaveVersion()))) {
            return false;
        }
        throw std::runtime_error("Error. " + path.string() +
                                 " is missing; the save is not complete and is left as it is.");
    }
    if (!isRegularFile(path)) {
        throw std::runtime_error("Error. Could not open file " + path.string() + ": not a regular file.");
    }
    // Refused before a reader takes its bytes in.
    SavedFileLimits::requireWithin(path, step.entry, SavedFileLimits::worldSizeOf(world));
    return true;
}

// Runs the step's reader; an error leaves as one line that names the file
// and, as far as the reader got, the section, the key and the value.
void readEntry(HexWorld& world, const LoadStep& step, const fs::path& path) {
    SavedReadPlace::clear();
    try {
        step.read(world, path);
    } catch (const std::exception& error) {
        throw std::runtime_error(SavedReadPlace::describe(path.string(), error));
    }
}

// Makes the folder (and its parents) and closes it to everyone but its owner.
void keepPrivate(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

// The path with its symbolic links followed, as far as they lead: the folder
// itself, or where it would be made. A path that is no link is itself.
fs::path followLinks(fs::path path) {
    // As many links as the kernel follows before it gives up (ELOOP).
    constexpr int MAX_LINKS = 40;
    std::error_code error;
    for (int followed = 0; fs::is_symlink(fs::symlink_status(path, error)); ++followed) {
        if (followed == MAX_LINKS) {
            throw std::runtime_error("Error. " + path.string() + " is a loop of symbolic links.");
        }
        const fs::path target = fs::read_symlink(path);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Puts a staged file or folder in the place of target. A file is renamed over
// the old one; a folder is exchanged with the old one in one step where the
// file system allows it, so a reader sees either the old or the new folder.
bool moveIntoPlace(const fs::path& staged, const fs::path& target) {
    std::error_code error;
    const bool replacesFolder =
        fs::is_directory(fs::symlink_status(staged, error)) && fs::exists(fs::symlink_status(target, error));
    if (!replacesFolder) {
        fs::rename(staged, target, error);
    } else if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // The new folder is in place; the old one, now at the staged name, is
        // only left over, so failing to remove it does not fail the save.
        removeQuietly(staged);
    } else {
        const fs::path old = target.string() + ".old";
        fs::remove_all(old, error);
        fs::rename(target, old, error);
        if (!error) {
            fs::rename(staged, target, error);
            if (error) {
                std::error_code restoreError;
                fs::rename(old, target, restoreError);
            } else {
                removeQuietly(old);
            }
        }
    }
    if (error) {
        std::cout << "Error. Could not move " << staged.string() << " to " << target.string() << ": " << error.message()
                  << ".\n"
                  << std::flush;
        return false;
    }
    return true;
}

} // namespace

SaveFileHandler::Orders SaveFileHandler::defaultOrders() {
    Orders o;

    // The order fixes what a save holds when it is read back in another order;
    // the tick comes late so that it counts the ids the writers before it took.
    o.worldSave = {
        SaveStep{RELATIVE_PATH_TO_TERRAIN_FOLDER, false,
                 [](HexWorld& world, const fs::path& path, const CreatureSet&) {
                     HexTerrainFileLoader loader;
                     return loader.saveToDisk(path, world.getTerrain());
                 }},
        SaveStep{RELATIVE_PATH_TO_WORLD_FILE, false,
                 [](HexWorld& world, const fs::path& path, const CreatureSet&) {
                     HexWorldLoader loader(&world);
                     return loader.saveWorldToDisk(path.string());
                 }},
        worldFileSave<HexCreatureLoader, &HexCreatureLoader::saveCreaturesToDisk>(RELATIVE_PATH_TO_CREATURES_FILE),
        worldFileSave<HexDamageOverTimeLoader, &HexDamageOverTimeLoader::saveDamageOverTimeToDisk>(
            RELATIVE_PATH_TO_DAMAGE_OVER_TIME_FILE),
        worldFileSave<HexCreatureMasterLoader, &HexCreatureMasterLoader::saveCreatureMastersToDisk>(
            RELATIVE_PATH_TO_CREATURE_MASTERS_FILE),
        worldFileSave<HexExperienceStateTrackerLoader, &HexExperienceStateTrackerLoader::saveExperienceStatsToDisk>(
            RELATIVE_PATH_TO_STAT_TRACKER_FILE),
        worldFileSave<HexContainerLoader, &HexContainerLoader::saveContainersToDisk>(RELATIVE_PATH_TO_CONTAINERS_FILE),
        worldFileSave<HexItemLoader, &HexItemLoader::saveItemsToDisk>(RELATIVE_PATH_TO_ITEMS_FILE),
        worldFileSave<HexItemCreatorLoader, &HexItemCreatorLoader::saveItemCreatorsToDisk>(
            RELATIVE_PATH_TO_ITEM_CREATORS_FILE),
        worldFileSave<HexAbilityLoader, &HexAbilityLoader::saveAbilitiesToDisk>(RELATIVE_PATH_TO_ABILITIES_FILE),
        worldFileSave<HexCityLoader, &HexCityLoader::saveCitiesToDisk>(RELATIVE_PATH_TO_CITIES_FILE),
        worldFileSave<HexSpawnLoader, &HexSpawnLoader::saveSpawnsToDisk>(RELATIVE_PATH_TO_SPAWNS_FILE),
        worldFileSave<HexPlantsLoader, &HexPlantsLoader::savePlantsToDisk>(RELATIVE_PATH_TO_PLANTS_FILE),
        worldFileSave<HexTileRespawnLoader, &HexTileRespawnLoader::saveTilesRespawnToDisk>(
            RELATIVE_PATH_TO_TILE_RESPAWN_FILE),
        worldFileSave<HexEffectLoader, &HexEffectLoader::saveEffectsToDisk>(RELATIVE_PATH_TO_EFFECTS_FILE),
        SaveStep{RELATIVE_PATH_TO_TICK_FILE, false,
                 [](HexWorld&, const fs::path& path, const CreatureSet&) {
                     HexTickLoader loader;
                     return loader.saveTickToDisk(path.string());
                 }},
        worldFileSave<HexControlLoader, &HexControlLoader::saveControlToDisk>(RELATIVE_PATH_TO_CONTROL_FILE),
        worldFileSave<CustomizedSpriteLoader, &CustomizedSpriteLoader::saveCustomSpritesToDisk>(
            RELATIVE_PATH_TO_CUSTOM_SPRITES_FILE),
        worldFileSave<HexRespawnLoader, &HexRespawnLoader::saveRespawnsToDisk>(RELATIVE_PATH_TO_CUSTOM_RESPAWNS_FILE),
        worldFileSave<HexOnlinePlayersLoader, &HexOnlinePlayersLoader::saveOnlinePlayersToDisk>(
            RELATIVE_PATH_TO_ONLINE_PLAYERS_FILE),
    };

    // Tick and world first: the entities are read with the saved id counters
    // and the saved world uid already in place. The creature stat manager
    // holds back its recomputation between the two events.
    o.worldLoad = {
        readStep(RELATIVE_PATH_TO_TICK_FILE,
                 [](HexWorld&, const fs::path& path) {
                     HexTickLoader loader;
                     loader.loadTickFromDisk(path.string());
                 }),
        readStep(RELATIVE_PATH_TO_WORLD_FILE,
                 [](HexWorld& world, const fs::path& path) {
                     HexWorldLoader loader(&world);
                     loader.loadWorldFromDisk(path.string());
                 }),
        LoadStep{LoadStep::QUEUE_LOADING_START, "", false, false, false, {}},
        addedFileLoad<CustomizedSpriteLoader, &CustomizedSpriteLoader::loadCustomSpritesFromDisk>(
            RELATIVE_PATH_TO_CUSTOM_SPRITES_FILE),
        addedFileLoad<HexControlLoader, &HexControlLoader::loadControlFromDisk>(RELATIVE_PATH_TO_CONTROL_FILE),
        fileLoad<HexAbilityLoader, &HexAbilityLoader::loadAbilitiesFromDisk>(RELATIVE_PATH_TO_ABILITIES_FILE),
        fileLoad<HexCreatureLoader, &HexCreatureLoader::loadCreaturesFromDisk>(RELATIVE_PATH_TO_CREATURES_FILE),
        addedFileLoad<HexDamageOverTimeLoader, &HexDamageOverTimeLoader::loadDamageOverTimeFromDisk>(
            RELATIVE_PATH_TO_DAMAGE_OVER_TIME_FILE),
        fileLoad<HexCreatureMasterLoader, &HexCreatureMasterLoader::loadCreatureMastersFromDisk>(
            RELATIVE_PATH_TO_CREATURE_MASTERS_FILE),
        fileLoad<HexExperienceStateTrackerLoader, &HexExperienceStateTrackerLoader::loadExperienceStatsFromDisk>(
            RELATIVE_PATH_TO_STAT_TRACKER_FILE),
        fileLoad<HexContainerLoader, &HexContainerLoader::loadContainersFromDisk>(RELATIVE_PATH_TO_CONTAINERS_FILE),
        fileLoad<HexItemLoader, &HexItemLoader::loadItemsFromDisk>(RELATIVE_PATH_TO_ITEMS_FILE),
        addedFileLoad<HexItemCreatorLoader, &HexItemCreatorLoader::loadItemCreatorsFromDisk>(
            RELATIVE_PATH_TO_ITEM_CREATORS_FILE),
        addedFileLoad<HexCityLoader, &HexCityLoader::loadCitiesFromDisk>(RELATIVE_PATH_TO_CITIES_FILE),
        addedFileLoad<HexSpawnLoader, &HexSpawnLoader::loadSpawnsFromDisk>(RELATIVE_PATH_TO_SPAWNS_FILE),
        addedFileLoad<HexPlantsLoader, &HexPlantsLoader::loadPlantsFromDisk>(RELATIVE_PATH_TO_PLANTS_FILE),
        addedFileLoad<HexTileRespawnLoader, &HexTileRespawnLoader::loadTilesRespawnFromDisk>(
            RELATIVE_PATH_TO_TILE_RESPAWN_FILE),
        addedFileLoad<HexEffectLoader, &HexEffectLoader::loadEffectsFromDisk>(RELATIVE_PATH_TO_EFFECTS_FILE),
        addedFileLoad<HexRespawnLoader, &HexRespawnLoader::loadRespawnsFromDisk>(RELATIVE_PATH_TO_CUSTOM_RESPAWNS_FILE),
        listingFileLoad<HexOnlinePlayersLoader, &HexOnlinePlayersLoader::loadOnlinePlayersFromDisk>(
            RELATIVE_PATH_TO_ONLINE_PLAYERS_FILE),
        LoadStep{LoadStep::QUEUE_LOADING_COMPLETE, "", false, false, false, {}},
    };

    o.playerSave = {
        playerFileSave<HexCreatureLoader, &HexCreatureLoader::savePlayerCreaturesToDisk>(
            RELATIVE_PATH_TO_CREATURES_FILE),
        playerFileSave<HexExperienceStateTrackerLoader,
                       &HexExperienceStateTrackerLoader::savePlayerExperienceStatsToDisk>(
            RELATIVE_PATH_TO_STAT_TRACKER_FILE),
        playerFileSave<HexContainerLoader, &HexContainerLoader::savePlayerContainersToDisk>(
            RELATIVE_PATH_TO_CONTAINERS_FILE),
        playerFileSave<HexItemLoader, &HexItemLoader::savePlayerItemsToDisk>(RELATIVE_PATH_TO_ITEMS_FILE),
        playerFileSave<HexAbilityLoader, &HexAbilityLoader::savePlayerAbilitiesToDisk>(RELATIVE_PATH_TO_ABILITIES_FILE),
    };
    // Abilities before creatures: a creature read in finds its abilities.
    o.playerLoad = {
        fileLoad<HexAbilityLoader, &HexAbilityLoader::loadAbilitiesFromDisk>(RELATIVE_PATH_TO_ABILITIES_FILE),
        fileLoad<HexCreatureLoader, &HexCreatureLoader::loadCreaturesFromDisk>(RELATIVE_PATH_TO_CREATURES_FILE),
        fileLoad<HexExperienceStateTrackerLoader, &HexExperienceStateTrackerLoader::loadExperienceStatsFromDisk>(
            RELATIVE_PATH_TO_STAT_TRACKER_FILE),
        fileLoad<HexContainerLoader, &HexContainerLoader::loadContainersFromDisk>(RELATIVE_PATH_TO_CONTAINERS_FILE),
        fileLoad<HexItemLoader, &HexItemLoader::loadItemsFromDisk>(RELATIVE_PATH_TO_ITEMS_FILE),
    };
    o.slaveMastersSave =
        playerFileSave<HexCreatureMasterLoader, &HexCreatureMasterLoader::savePlayerCreatureMastersToDisk>(
            RELATIVE_PATH_TO_CREATURE_MASTERS_FILE);
    o.slaveMastersLoad = fileLoad<HexCreatureMasterLoader, &HexCreatureMasterLoader::loadCreatureMastersFromDisk>(
        RELATIVE_PATH_TO_CREATURE_MASTERS_FILE);

    // The terrain copy is written last and read first: the explored map and
    // the markers refer to its cells.
    o.playerConfigSave = {
        worldFileSave<HexMinimapLoader, &HexMinimapLoader::saveMarkersToDisk>(RELATIVE_PATH_TO_MINIMAP_MARKERS_FILE),
        worldFileSave<HexAbilityShortcutLoader, &HexAbilityShortcutLoader::saveShortcutsToDisk>(
            RELATIVE_PATH_TO_ABILITY_SHORTCUTS_FILE),
        SaveStep{RELATIVE_PATH_TO_EXPLORED_MAP_FILE, false,
                 [](HexWorld& world, const fs::path& path, const CreatureSet&) {
                     HexExploredMapLoader loader(world.getExploredMap());
                     return loader.saveToDisk(path.string());
                 }},
        SaveStep{RELATIVE_PATH_TO_TERRAIN_FOLDER, true,
                 [](HexWorld& world, const fs::path& path, const CreatureSet&) {
                     HexTerrainFileLoader loader;
                     return loader.saveToDisk(path, world.getTerrain());
                 }},
    };
    o.playerConfigLoad = {
        LoadStep{LoadStep::READ, RELATIVE_PATH_TO_TERRAIN_FOLDER, true, true, true,
                 [](HexWorld& world, const fs::path& path) {
                     // A client that has not built its terrain yet has nothing to read into.
                     if (world.getTerrain() != nullptr) {
                         HexTerrainFileLoader loader;
                         loader.loadFromDisk(path, world.getTerrain());
                     }
                 }},
        LoadStep{LoadStep::READ, RELATIVE_PATH_TO_EXPLORED_MAP_FILE, false, true, false,
                 [](HexWorld& world, const fs::path& path) {
                     HexExploredMapLoader loader(world.getExploredMap());
                     loader.loadFromDisk(path.string());
                 }},
        addedFileLoad<HexMinimapLoader, &HexMinimapLoader::loadMarkersFromDisk>(RELATIVE_PATH_TO_MINIMAP_MARKERS_FILE),
        addedFileLoad<HexAbilityShortcutLoader, &HexAbilityShortcutLoader::loadShortcutsFromDisk>(
            RELATIVE_PATH_TO_ABILITY_SHORTCUTS_FILE),
    };
    return o;
}

fs::path SaveFileHandler::savesFolderOf(int argc, char** argv) {
    fs::path executable;
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
        executable = argv[0];
    }
    // A bare file name has no parent: the saves folder is then relative to
    // the working directory. Nothing is normalised, the ".." stays.
    return executable.parent_path() / RELATIVE_PATH_TO_SAVES_FOLDER;
}

SaveFileHandler::SaveFileHandler(int argc, char** argv, const std::string& name)
    : argumentCount(argc), argumentVector(argv), saveName(name), orders(defaultOrders()) {
    requirePlainPathComponent("world name", saveName);
    saveFolder = savesFolderOf(argumentCount, argumentVector) / saveName;
}

bool SaveFileHandler::saveFileExists() const { return isFolder(saveFolder); }

std::vector<std::string> SaveFileHandler::getSavedGames(int argc, char** argv) {
    std::vector<std::string> names;
    const fs::path saves = savesFolderOf(argc, argv);
    std::error_code error;
    if (!fs::exists(saves, error)) {
        return names;
    }
    fs::directory_iterator it(saves, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        // A folder whose name no world may bear could never be opened again;
        // the work folder of unfinished saves is no world.
        const std::string name = it->path().filename().string();
        if (it->is_directory(kindError) && name != SAVE_WORK_FOLDER && isPlainPathComponent(name)) {
            names.push_back(name);
        }
    }
    return names;
}

bool SaveFileHandler::writeSteps(HexWorld& world, const fs::path& folder, const fs::path& into,
                                 const std::vector<SaveStep>& steps, const CreatureSet& creatures) const {
    for (const SaveStep& step : steps) {
        if (!step.write || (step.clientOnly && world.isServer())) {
            continue;
        }
        if (!step.write(world, into / step.entry, creatures)) {
            std::cout << "Error. Could not save " << step.entry << " in " << folder.string()
                      << "; the previous save is kept.\n"
                      << std::flush;
            return false;
        }
    }
    return true;
}

bool SaveFileHandler::runSaveOrder(HexWorld& world, const fs::path& folder, const std::vector<SaveStep>& steps,
                                   const CreatureSet& creatures) const {
    fs::create_directories(folder);
    const fs::path staging = folder / STAGING_FOLDER;
    // A staging folder left by a save that was cut short holds nothing of value.
    fs::remove_all(staging);
    fs::create_directory(staging);
    try {
        if (!writeSteps(world, folder, staging, steps, creatures)) {
            removeQuietly(staging);
            return false;
        }
    } catch (...) {
        removeQuietly(staging);
        throw;
    }
    bool moved = true;
    for (const SaveStep& step : steps) {
        if (fs::exists(fs::symlink_status(staging / step.entry))) {
            moved = moveIntoPlace(staging / step.entry, folder / step.entry) && moved;
        }
    }
    removeQuietly(staging);
    return moved;
}

void SaveFileHandler::runLoadOrder(HexWorld& world, const fs::path& folder, const std::vector<LoadStep>& steps) const {
    // References to objects of files read later in the order are checked
    // once every file is read.
    DeferredReferenceChecks laterReferences;
    for (const LoadStep& step : steps) {
        switch (step.kind) {
        case LoadStep::QUEUE_LOADING_START: EventHandler::addEvent(HexEvent::makeWorldLoadingStartEvent()); break;
        case LoadStep::QUEUE_LOADING_COMPLETE:
            // A load that fails queues no completion.
            laterReferences.run();
            EventHandler::addEvent(HexEvent::makeWorldLoadingCompleteEvent());
            break;
        case LoadStep::READ: {
            if (step.clientOnly && world.isServer()) {
                break;
            }
            const fs::path path = folder / step.entry;
            if (!requireEntry(world, step, path)) {
                break;
            }
            if (step.read) {
                readEntry(world, step, path);
            }
            break;
        }
        }
    }
    laterReferences.run();
}

SaveFileHandler::SaveResult SaveFileHandler::saveWorld(HexWorld* world) {
    const bool hadSave = isRegularFile(saveFolder / RELATIVE_PATH_TO_WORLD_FILE);
    try {
        return writeWorldSave(*world, hadSave);
    } catch (const std::exception& error) {
        std::cout << "Error. Could not save " << saveFolder.string() << ": " << error.what() << ".\n" << std::flush;
        return hadSave ? SaveResult::FAILED_PREVIOUS_KEPT : SaveResult::FAILED_NO_PREVIOUS_SAVE;
    }
}

SaveFolderSwap SaveFileHandler::worldFolderSwap() const {
    // A world kept elsewhere (another disk) through a link in the saves folder
    // is saved where it is: swapping the link itself out would leave the
    // linked copy as it was. The stages live beside the folder they replace,
    // since a rename does not cross file systems.
    const fs::path folder = followLinks(saveFolder);
    if (folder == saveFolder) {
        return SaveFolderSwap(saveFolder, saveFolder.parent_path() / SAVE_WORK_FOLDER, saveName);
    }
    return SaveFolderSwap(folder, folder.parent_path() / SAVE_WORK_FOLDER, folder.filename().string());
}

SaveFileHandler::SaveResult SaveFileHandler::writeWorldSave(HexWorld& world, bool hadSave) {
    const SaveResult failed = hadSave ? SaveResult::FAILED_PREVIOUS_KEPT : SaveResult::FAILED_NO_PREVIOUS_SAVE;
    SaveFolderSwap swap = worldFolderSwap();
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(swap.getTarget(), ignored)) && !isFolder(swap.getTarget())) {
        // Swapping would throw away whatever file sits there.
        std::cout << "Error. Could not save " << saveFolder.string() << ": it is not a folder.\n" << std::flush;
        return failed;
    }
    // A swap cut short in this run (a failed rename) is finished first.
    const std::string recovered = swap.describe(swap.recover());
    if (!recovered.empty()) {
        std::cout << "\n" << recovered << '\n' << std::flush;
    }
    swap.beginStaging();
    try {
        for (const SaveStep& step : orders.worldSave) {
            if (!step.write || (step.clientOnly && world.isServer())) {
                continue;
            }
            if (!step.write(world, swap.stagingFolder() / step.entry, {})) {
                std::cout << "Error. Could not save " << step.entry << " of " << saveFolder.string() << ".\n"
                          << std::flush;
                swap.discardStaging();
                return failed;
            }
        }
        swap.linkRemainingEntries();
    } catch (...) {
        swap.discardStaging();
        throw;
    }
    switch (swap.commit()) {
    case SaveFolderSwap::Commit::SWAPPED: return SaveResult::SAVED;
    case SaveFolderSwap::Commit::FAILED_TARGET_KEPT: return failed;
    case SaveFolderSwap::Commit::FAILED_LEFT_FOR_RECOVERY: return SaveResult::FAILED_COMPLETED_AT_START;
    }
    return failed;
}

bool SaveFileHandler::prepareSaveFolder() {
    SaveFolderSwap swap = worldFolderSwap();
    const fs::path& folder = swap.getTarget();
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(folder, ignored)) && !isFolder(folder)) {
        // The world would be generated or loaded only for its first save to
        // fail: say so before any of that work.
        throw std::runtime_error("Error. The save folder " + saveFolder.string() +
                                 (folder == saveFolder ? std::string() : " (a link to " + folder.string() + ")") +
                                 " is not a folder; move it away to start the world " + saveName + ".");
    }
    const std::string recovered = swap.describe(swap.recover());
    if (!recovered.empty()) {
        std::cout << recovered << '\n' << std::flush;
    }
    const fs::path worldFile = saveFolder / RELATIVE_PATH_TO_WORLD_FILE;
    if (!isFolder(saveFolder) || isRegularFile(worldFile)) {
        return saveFileExists();
    }
    // Something other than a file stands at the world file's place (a FIFO,
    // a link to a device, a folder, a broken link): the save is damaged, not
    // absent, and is left as it is for its owner to look at, like any other
    // file of a save that is not a regular file.
    if (fs::exists(fs::symlink_status(worldFile, ignored)) || fs::is_symlink(fs::symlink_status(worldFile, ignored))) {
        throw std::runtime_error("Error. Could not open file " + worldFile.string() + ": not a regular file.");
    }
    // A folder without its world file was never a complete save (a first
    // save cut short by an older version, or only player folders written
    // before the first save). It is kept, out of the way of the new world.
    const fs::path aside = swap.setAside(folder);
    std::cout << "The save folder " << saveFolder.string() << " holds no complete save (no "
              << RELATIVE_PATH_TO_WORLD_FILE << "); moved it to " << aside.string() << " and starting a new world.\n"
              << std::flush;
    return false;
}

void SaveFileHandler::loadWorld(HexWorld* world) { runLoadOrder(*world, saveFolder, orders.worldLoad); }

void SaveFileHandler::loadTerrain(HexWorld* world) {
    HexTerrainFileLoader loader;
    loader.loadFromDisk(saveFolder / RELATIVE_PATH_TO_TERRAIN_FOLDER, world->getTerrain());
}

// ---------------------------------------------------------------- player creature folders

fs::path SaveFileHandler::getPlayerFolder(const std::string& profileUid) const {
    requireUniqueIdText("profile uid", profileUid);
    return saveFolder / RELATIVE_PATH_TO_PLAYER_CREATURES_FOLDER / profileUid;
}

bool SaveFileHandler::isPlayerCreature(const std::string& profileUid) const {
    // No folder can bear a malformed uid, so it names no stored player.
    if (!isUniqueIdText(profileUid)) {
        return false;
    }
    const fs::path players = saveFolder / RELATIVE_PATH_TO_PLAYER_CREATURES_FOLDER;
    if (!isFolder(players)) {
        return false;
    }
    try {
        // A store cut short may have left the folder under its work name.
        recoverPlayerFolder(profileUid);
    } catch (const std::exception& error) {
        std::cout << "Error. Could not finish storing a player's creatures: "
                  << withoutUniqueId(error.what(), profileUid) << ".\n"
                  << std::flush;
    }
    std::error_code error;
    fs::directory_iterator it(players, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        if (it->is_directory(kindError) && it->path().filename().string() == profileUid) {
            return true;
        }
    }
    return false;
}

bool SaveFileHandler::playerWritersReady(const fs::path& folder) const {
    // Storing creatures takes them out of the world afterwards: a folder that
    // would miss any of its files must not count as stored.
    std::vector<const SaveStep*> steps;
    for (const SaveStep& step : orders.playerSave) {
        steps.push_back(&step);
    }
    steps.push_back(&orders.slaveMastersSave);
    for (const SaveStep* step : steps) {
        if (!step->write) {
            std::cout << "Error. Could not store creatures in " << folder.string() << ": the writer of " << step->entry
                      << " is not available." << std::endl;
            return false;
        }
    }
    return true;
}

bool SaveFileHandler::savePlayerCreatures(HexWorld* world, const fs::path& folder, const CreatureSet& creatures) {
    if (!playerWritersReady(folder)) {
        return false;
    }
    return runSaveOrder(*world, folder, orders.playerSave, creatures);
}

SaveFolderSwap SaveFileHandler::playerFolderSwap(const std::string& profileUid) const {
    const fs::path player = getPlayerFolder(profileUid);
    SaveFolderSwap swap(player, player.parent_path() / PLAYER_WORK_FOLDER, profileUid);
    swap.hideUniqueId(profileUid);
    return swap;
}

void SaveFileHandler::recoverPlayerFolder(const std::string& profileUid) const {
    SaveFolderSwap swap = playerFolderSwap(profileUid);
    const std::string recovered = swap.describe(swap.recover());
    if (!recovered.empty()) {
        std::cout << recovered << '\n' << std::flush;
    }
}

bool SaveFileHandler::savePlayerCreature(HexWorld* world, uint64_t creatureId, const CreatureSet& slaves,
                                         const std::string& profileUid) {
    const fs::path player = getPlayerFolder(profileUid);
    // The uid proves who owns the creature: no line names its folder.
    const fs::path shownPlayer = withoutUniqueId(player.string(), profileUid);
    if (!playerWritersReady(shownPlayer)) {
        return false;
    }
    // The player's creature and its slaves are one group: the whole folder,
    // slaves folder included, is built beside the old one and swapped in at
    // once, so a kill at any moment leaves the old group or the new one.
    try {
        return storePlayerFolder(*world, creatureId, slaves, profileUid);
    } catch (const std::exception& error) {
        // The caller takes the group out of the world only after a store.
        std::cout << "Error. Could not store creatures in " << shownPlayer.string() << ": "
                  << withoutUniqueId(error.what(), profileUid) << ".\n"
                  << std::flush;
        return false;
    }
}

bool SaveFileHandler::storePlayerFolder(HexWorld& world, uint64_t creatureId, const CreatureSet& slaves,
                                        const std::string& profileUid) {
    const fs::path player = getPlayerFolder(profileUid);
    const fs::path shownPlayer = withoutUniqueId(player.string(), profileUid);
    // Folder names hold the uids: only this user may list or enter them.
    keepPrivate(player.parent_path());
    SaveFolderSwap swap = playerFolderSwap(profileUid);
    const std::string recovered = swap.describe(swap.recover());
    if (!recovered.empty()) {
        std::cout << recovered << '\n' << std::flush;
    }
    swap.beginStaging();
    const fs::path staging = swap.stagingFolder();
    keepPrivate(staging);
    try {
        // The new slaves folder waits under a dotted name while the old
        // folder's other entries are linked in.
        const fs::path newSlaves = staging / ".slaves";
        bool written = writeSteps(world, shownPlayer, staging, orders.playerSave, CreatureSet{creatureId});
        if (written && !slaves.empty()) {
            std::vector<SaveStep> steps = orders.playerSave;
            steps.push_back(orders.slaveMastersSave);
            fs::create_directory(newSlaves);
            written = writeSteps(world, shownPlayer, newSlaves, steps, slaves);
        }
        if (!written) {
            swap.discardStaging();
            return false;
        }
        // Whatever else the folder holds stays; the slaves folder always
        // starts empty, so a creature that lost its slaves leaves none.
        swap.linkRemainingEntries();
        fs::remove_all(staging / RELATIVE_PATH_TO_PLAYER_SLAVES_FOLDER);
        if (!slaves.empty()) {
            fs::rename(newSlaves, staging / RELATIVE_PATH_TO_PLAYER_SLAVES_FOLDER);
        }
    } catch (...) {
        swap.discardStaging();
        throw;
    }
    return swap.commit() == SaveFolderSwap::Commit::SWAPPED;
}

std::vector<uint64_t> SaveFileHandler::loadPlayerCreatures(HexWorld* world, const fs::path& folder) {
    // Every id is read before any creature or item is touched.
    const std::vector<uint64_t> ids =
        savedSectionIds(*world, folder / RELATIVE_PATH_TO_CREATURES_FILE, RELATIVE_PATH_TO_CREATURES_FILE);
    const std::vector<uint64_t> itemIds =
        savedSectionIds(*world, folder / RELATIVE_PATH_TO_ITEMS_FILE, RELATIVE_PATH_TO_ITEMS_FILE);
    for (uint64_t id : ids) {
        HexCreature* creature = world->getCreature(id);
        if (creature->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) == 1 &&
            creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) == 1) {
            // Room for the stored copy with the same id.
            world->removeCreatureFromTerrain(id);
        }
    }
    PlayerFolderPrecedence::makeRoomFor(*world, std::set<uint64_t>(itemIds.begin(), itemIds.end()));
    runLoadOrder(*world, folder, orders.playerLoad);
    return ids;
}

uint64_t SaveFileHandler::loadPlayerCreature(HexWorld* world, const std::string& profileUid) {
    recoverPlayerFolder(profileUid);
    const std::vector<uint64_t> ids = loadPlayerCreatures(world, getPlayerFolder(profileUid));
    return ids.empty() ? 0 : ids.front();
}

std::set<uint64_t> SaveFileHandler::loadStoredPlayerItems(HexWorld& world) const {
    std::set<uint64_t> ids;
    const fs::path players = saveFolder / RELATIVE_PATH_TO_PLAYER_CREATURES_FOLDER;
    if (!isFolder(players)) {
        return ids;
    }
    // The stored profiles, and any whose store was cut short: the stages of
    // such a store ("<uid>.ready" and the like) wait in the work folder.
    std::set<std::string> uids;
    for (const fs::path& folder : {players, players / PLAYER_WORK_FOLDER}) {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            const std::string uid = name.substr(0, name.find('.'));
            if (isUniqueIdText(uid)) {
                uids.insert(uid);
            }
        }
    }
    for (const std::string& uid : uids) {
        try {
            // What the folder holds once its store has ended is what the player gets.
            recoverPlayerFolder(uid);
            const fs::path folder = getPlayerFolder(uid);
            for (const fs::path& items :
                 {folder / RELATIVE_PATH_TO_ITEMS_FILE,
                  folder / RELATIVE_PATH_TO_PLAYER_SLAVES_FOLDER / RELATIVE_PATH_TO_ITEMS_FILE}) {
                std::error_code ignored;
                if (fs::exists(fs::symlink_status(items, ignored))) {
                    const std::vector<uint64_t> held = savedSectionIds(world, items, RELATIVE_PATH_TO_ITEMS_FILE);
                    ids.insert(held.begin(), held.end());
                }
            }
        } catch (const std::exception& error) {
            // The folder's name is the uid that proves the player's ownership.
            std::cout << "Error. Could not read a stored player's items; the world keeps whatever it holds of them: "
                      << withoutUniqueId(error.what(), uid) << '\n'
                      << std::flush;
        }
    }
    return ids;
}

void SaveFileHandler::settleStoredPlayers(HexWorld* world) {
    PlayerFolderPrecedence::settleLoadedWorld(*world, loadStoredPlayerItems(*world));
}

SaveFileHandler::CreatureSet SaveFileHandler::loadPlayerSlaves(HexWorld* world, const std::string& profileUid) {
    const fs::path slavesFolder = getPlayerFolder(profileUid) / RELATIVE_PATH_TO_PLAYER_SLAVES_FOLDER;
    if (!isFolder(slavesFolder)) {
        return {};
    }
    const std::vector<uint64_t> ids = loadPlayerCreatures(world, slavesFolder);
    runLoadOrder(*world, slavesFolder, {orders.slaveMastersLoad});
    return CreatureSet(ids.begin(), ids.end());
}

// ---------------------------------------------------------------- player-local files

fs::path SaveFileHandler::getLocalFolder(HexWorld& world) const {
    const std::string uid = world.getWorldUid();
    requireUniqueIdText("world uid", uid);
    return saveFolder / RELATIVE_PATH_TO_LOCAL_FOLDER / uid;
}

bool SaveFileHandler::savePlayerConfig(HexWorld* world) {
    return runSaveOrder(*world, getLocalFolder(*world), orders.playerConfigSave, {});
}

void SaveFileHandler::loadPlayerConfig(HexWorld* world) {
    const fs::path local = getLocalFolder(*world);
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(local, ignored))) {
        // This process has never saved its player's files for the world.
        return;
    }
    if (!isFolder(local)) {
        throw std::runtime_error("Error. " + local.string() + " is not a folder; the player's files cannot be read.");
    }
    // A first save cut short before it moved any file in leaves the folder
    // without one; there is nothing of the player's yet.
    bool holdsAny = false;
    for (const LoadStep& step : orders.playerConfigLoad) {
        if (step.kind == LoadStep::READ && !(step.clientOnly && world->isServer()) &&
            fs::exists(fs::symlink_status(local / step.entry, ignored))) {
            holdsAny = true;
        }
    }
    if (holdsAny) {
        runLoadOrder(*world, local, orders.playerConfigLoad);
    }
}

// ---------------------------------------------------------------- the world's saved games

namespace {

// The world, a layer below this one, builds and calls its save-file handler
// through this.
class WorldSavedGames final : public HexWorld::SavedGames {
public:
    void build(OwnedSlot<SaveFileHandler>& slot, int argc, char** argv, const std::string& name) const override {
        slot.reset(std::make_unique<SaveFileHandler>(argc, argv, name));
    }
    bool prepareSaveFolder(SaveFileHandler& saves) const override { return saves.prepareSaveFolder(); }
    bool saveFileExists(const SaveFileHandler& saves) const override { return saves.saveFileExists(); }
    void loadTerrain(SaveFileHandler& saves, HexWorld& world) const override { saves.loadTerrain(&world); }
    void loadWorld(SaveFileHandler& saves, HexWorld& world) const override { saves.loadWorld(&world); }
    void settleStoredPlayers(SaveFileHandler& saves, HexWorld& world) const override {
        saves.settleStoredPlayers(&world);
    }
    void loadPlayerConfig(SaveFileHandler& saves, HexWorld& world) const override { saves.loadPlayerConfig(&world); }
    uint64_t loadPlayerCreature(SaveFileHandler& saves, HexWorld& world, const std::string& profileUid) const override {
        return saves.loadPlayerCreature(&world, profileUid);
    }
    std::set<uint64_t> loadPlayerSlaves(SaveFileHandler& saves, HexWorld& world,
                                        const std::string& profileUid) const override {
        return saves.loadPlayerSlaves(&world, profileUid);
    }
    bool savePlayerCreature(SaveFileHandler& saves, HexWorld& world, uint64_t creatureId,
                            const std::set<uint64_t>& slaves, const std::string& profileUid) const override {
        return saves.savePlayerCreature(&world, creatureId, slaves, profileUid);
    }
    bool isStoredPlayer(int argc, char** argv, const std::string& name, const std::string& profileUid) const override {
        return SaveFileHandler(argc, argv, name).isPlayerCreature(profileUid);
    }
};

const WorldSavedGames worldSavedGames;
// Before main, so that every world of the process finds it.
const bool worldSavedGamesInstalled = (HexWorld::installSavedGames(&worldSavedGames), true);

} // namespace

// Named by the saving layer's link options, so that every program linking the
// library keeps this file, and with it the installation above, even when it
// calls nothing of it directly.
extern "C" void quillmarsh_keep_world_saved_games() { static_cast<void>(worldSavedGamesInstalled); }
