// The save folder of one world: "../saves/<world name>" beside the
// executable's folder. The handler knows the name of every file and folder
// in it, builds their paths, and drives the per-file writers and readers in
// fixed orders: the whole world (save and load), a logged-out player's
// creatures ("players/<profile uid>") and the process's player-local files
// ("local/<world uid>"). It reads and writes no file format itself.
//
// A world save replaces the previous one as a whole or not at all: the complete
// new folder is built in the saves folder's work folder (the entries this save
// does not write, such as the player folders, hard-linked in), flushed to disk
// and swapped with the old one in one rename (see SaveFolderSwap). At start-up
// prepareSaveFolder() finishes or undoes a swap that was cut short and moves a
// folder that holds no complete save (no "world.txt") aside. A player folder
// (the creature with its slaves folder) is replaced whole in the same way,
// through "players/.storing". The local folders are written entry by entry
// through a staging folder inside them; a failed writer leaves their
// previous files untouched.
//
// The world owns one (its save-file slot); the world manager and the remote
// creature handler make one on the stack for one call. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

class HexWorld;
class SaveFolderSwap;

extern const char* const RELATIVE_PATH_TO_SAVES_FOLDER;            // "../saves"
extern const char* const RELATIVE_PATH_TO_TERRAIN_FOLDER;          // "terrain"
extern const char* const RELATIVE_PATH_TO_PLAYER_CREATURES_FOLDER; // "players"
extern const char* const RELATIVE_PATH_TO_PLAYER_SLAVES_FOLDER;    // "slaves"
extern const char* const RELATIVE_PATH_TO_LOCAL_FOLDER;            // "local"
extern const char* const RELATIVE_PATH_TO_WORLD_FILE;              // "world.txt"
extern const char* const RELATIVE_PATH_TO_TICK_FILE;               // "tick.txt"
extern const char* const RELATIVE_PATH_TO_CREATURES_FILE;          // "creatures.txt"
extern const char* const RELATIVE_PATH_TO_STAT_TRACKER_FILE;       // "experience_stats.txt"
extern const char* const RELATIVE_PATH_TO_CONTAINERS_FILE;         // "containers.txt"
extern const char* const RELATIVE_PATH_TO_ITEMS_FILE;              // "items.txt"
extern const char* const RELATIVE_PATH_TO_ABILITIES_FILE;          // "abilities.txt"
extern const char* const RELATIVE_PATH_TO_CONTROL_FILE;            // "control.txt"
extern const char* const RELATIVE_PATH_TO_CITIES_FILE;             // "cities.txt"
extern const char* const RELATIVE_PATH_TO_SPAWNS_FILE;             // "spawns.txt"
extern const char* const RELATIVE_PATH_TO_PLANTS_FILE;             // "plants.txt"
extern const char* const RELATIVE_PATH_TO_TILE_RESPAWN_FILE;       // "tile_respawn.txt"
extern const char* const RELATIVE_PATH_TO_EFFECTS_FILE;            // "effects.txt"
extern const char* const RELATIVE_PATH_TO_DAMAGE_OVER_TIME_FILE;   // "damage_over_time.txt"
extern const char* const RELATIVE_PATH_TO_CREATURE_MASTERS_FILE;   // "creature_masters.txt"
extern const char* const RELATIVE_PATH_TO_ITEM_CREATORS_FILE;      // "item_creators.txt"
extern const char* const RELATIVE_PATH_TO_CUSTOM_SPRITES_FILE;     // "custom_sprites.txt"
extern const char* const RELATIVE_PATH_TO_CUSTOM_RESPAWNS_FILE;    // "respawns.txt"
extern const char* const RELATIVE_PATH_TO_ONLINE_PLAYERS_FILE;     // "online_players.txt"
extern const char* const RELATIVE_PATH_TO_MINIMAP_MARKERS_FILE;    // "minimap_markers.txt"
extern const char* const RELATIVE_PATH_TO_ABILITY_SHORTCUTS_FILE;  // "ability_shortcuts.txt"
extern const char* const RELATIVE_PATH_TO_EXPLORED_MAP_FILE;       // "explored.bin"
// The folder of the saves folder where world saves are built, replaced saves
// wait for removal and folders without a complete save are set aside. Its
// name is longer than any world name may be, so it is never a world.
extern const char* const SAVE_WORK_FOLDER;

class SaveFileHandler {
public:
    using CreatureSet = std::set<uint64_t>; // creature ids, ascending

    // One step of a save order: the entry it writes and its writer. The
    // writer gets the world, the path to write and, for the player folders,
    // the creatures to write (empty otherwise); it returns false when it
    // could not write. A step without a function writes nothing.
    struct SaveStep {
        std::string entry;  // file or folder name inside the target folder
        bool clientOnly = false; // only for a world that is not the server (the local terrain copy)
        std::function<bool(HexWorld& world, const std::filesystem::path& path, const CreatureSet& creatures)> write;
    };
    // One step of a load order: a reader of one entry, or one of the two
    // loading events queued between the readers. A reader without a function
    // reads nothing.
    struct LoadStep {
        enum Kind { READ, QUEUE_LOADING_START, QUEUE_LOADING_COMPLETE };
        Kind kind = READ;
        std::string entry;          // file or folder name inside the source folder
        bool clientOnly = false;    // only for a world that is not the server
        // A file added to the format later: skipped when nothing is at its
        // path and the save says it is of an older format (a folder: skipped
        // whenever it is missing). Any other entry that is missing, is no
        // regular file or is larger than its world can need
        // (SavedFileLimits), stops the load with an "Error. " line naming it.
        bool onlyWhenPresent = false;
        bool isFolder = false;      // the entry is a folder (else a regular file)
        std::function<void(HexWorld& world, const std::filesystem::path& path)> read;
        // With onlyWhenPresent: skipped when missing whatever format the save
        // says it is of. Only for a file whose absence loses nothing: one that
        // lists what the other files hold in excess ("online_players.txt").
        bool missingInAnyFormat = false;
    };
    // Every order the handler follows.
    struct Orders {
        std::vector<SaveStep> worldSave;         // the save folder, terrain first
        std::vector<LoadStep> worldLoad;         // the save folder but the terrain, tick first
        std::vector<SaveStep> playerSave;        // one player or slaves folder
        std::vector<LoadStep> playerLoad;        // one player or slaves folder
        SaveStep slaveMastersSave;               // "creature_masters.txt" of a slaves folder
        LoadStep slaveMastersLoad;
        std::vector<SaveStep> playerConfigSave;  // the local folder
        std::vector<LoadStep> playerConfigLoad;
    };

    // The orders of the system with their writers and readers.
    static Orders defaultOrders();

    // Builds the save folder path from argv[0] and the name. Creates nothing.
    // Throws when the name is not a plain path component.
    SaveFileHandler(int argc, char** argv, const std::string& saveName);
    virtual ~SaveFileHandler() = default;

    // Replaces the orders (tests record the calls with their own steps).
    void setOrders(Orders replacement) { orders = std::move(replacement); }

    // Whether the save folder exists as a folder (links followed).
    bool saveFileExists() const;
    // The names of the folders in the saves folder that a world may bear, in
    // listing order; empty when the saves folder does not exist or cannot be
    // listed.
    static std::vector<std::string> getSavedGames(int argc, char** argv);

    enum class SaveResult {
        SAVED,                     // the new save replaced the previous one
        FAILED_PREVIOUS_KEPT,      // nothing changed: the previous save stands
        FAILED_NO_PREVIOUS_SAVE,   // nothing changed, and there was no save before
        FAILED_COMPLETED_AT_START, // the new save is complete but not yet in place; the next start puts it there
    };
    // Writes the whole save folder; the player and local folders and every
    // entry no step writes are carried over. Errors (a writer that fails, a
    // folder that cannot be made, a full disk) are printed as "Error. " lines
    // and reported in the result, never thrown.
    SaveResult saveWorld(HexWorld* world);
    // Start-up of a server world: ends a save that was cut short (one line
    // says what was done), then moves a save folder without "world.txt" into
    // the work folder (one line says where). True when a complete save is
    // there to load. Throws the file system's error when it cannot do so, and
    // a one-line "Error. " when something other than a folder (a file, a
    // link to one) stands at the save folder's place, which no save could
    // replace: the world is then neither generated nor loaded.
    bool prepareSaveFolder();
    // Reads everything but the terrain, queuing the two loading events
    // around the entities. Throws the first reader's error as one "Error. "
    // line that names the file and, where the reader got that far, the
    // section, the key and the value; references to objects of files read
    // later in the order (DeferredReferenceChecks) are checked before the
    // completion event is queued.
    void loadWorld(HexWorld* world);
    // Reads the terrain folder into the world's terrain. Throws on a missing
    // or bad terrain folder.
    void loadTerrain(HexWorld* world);
    // After loadWorld on a server: brings the world into line with the
    // player folders, which are never older than the save's view of their
    // players (PlayerFolderPrecedence). Ends every store of a player folder
    // that was cut short first, as a log-in would. A folder whose items
    // cannot be read says so in one "Error. " line and counts as holding
    // none: the world keeps whatever it holds of them.
    void settleStoredPlayers(HexWorld* world);

    // ---- Player creature folders (server).
    // "players/<uid>"; throws unless the uid is 100 letters a to z.
    std::filesystem::path getPlayerFolder(const std::string& profileUid) const;
    // Whether "players" holds a folder named exactly the uid; false for a
    // malformed uid. Every operation below that takes a uid throws for one.
    bool isPlayerCreature(const std::string& profileUid) const;
    // Stores the creature in its player folder and the slaves in a fresh
    // "slaves" folder (removed when there are none). False when a writer failed.
    bool savePlayerCreature(HexWorld* world, uint64_t creatureId, const CreatureSet& slaves,
                            const std::string& profileUid);
    bool savePlayerCreatures(HexWorld* world, const std::filesystem::path& folder, const CreatureSet& creatures);
    // The stored player creature's id (0 when the folder holds none).
    uint64_t loadPlayerCreature(HexWorld* world, const std::string& profileUid);
    // The ids of the folder's "creatures.txt" in text order; a stored creature
    // still alive in the world is taken off the terrain before it is read,
    // and a stored item the world still holds is taken out of its place
    // (PlayerFolderPrecedence::makeRoomFor).
    std::vector<uint64_t> loadPlayerCreatures(HexWorld* world, const std::filesystem::path& folder);
    CreatureSet loadPlayerSlaves(HexWorld* world, const std::string& profileUid);

    // ---- Player-local files ("local/<world uid>").
    // True when every step wrote. Throws for a malformed world uid.
    bool savePlayerConfig(HexWorld* world);
    // Reads nothing when the world's local folder does not exist or holds
    // none of the files; otherwise every file must be there, as in a world load.
    void loadPlayerConfig(HexWorld* world);

    const std::filesystem::path& getSaveFolder() const { return saveFolder; }
    // The saves folder of an executable path: its folder joined with "../saves".
    static std::filesystem::path savesFolderOf(int argc, char** argv);

private:
    // Writes the steps into a staging folder inside folder, then moves the
    // written entries into place. False (nothing moved) when a step failed.
    bool runSaveOrder(HexWorld& world, const std::filesystem::path& folder, const std::vector<SaveStep>& steps,
                      const CreatureSet& creatures) const;
    // Writes the steps into the folder `into` (standing in for `folder` in
    // the messages). False after an "Error. " line when a writer failed.
    bool writeSteps(HexWorld& world, const std::filesystem::path& folder, const std::filesystem::path& into,
                    const std::vector<SaveStep>& steps, const CreatureSet& creatures) const;
    // False after an "Error. " line when a player folder writer is missing.
    bool playerWritersReady(const std::filesystem::path& folder) const;
    SaveFolderSwap playerFolderSwap(const std::string& profileUid) const;
    // The swap that replaces the whole save folder. A save folder that is a
    // symbolic link stays one: the swap replaces the folder it leads to.
    SaveFolderSwap worldFolderSwap() const;
    // Builds the player folder and swaps it in; throws the file system's errors.
    bool storePlayerFolder(HexWorld& world, uint64_t creatureId, const CreatureSet& slaves,
                           const std::string& profileUid);
    // Ends a player folder swap that was cut short (one line says what was done).
    void recoverPlayerFolder(const std::string& profileUid) const;
    void runLoadOrder(HexWorld& world, const std::filesystem::path& folder, const std::vector<LoadStep>& steps) const;
    // The ids of the items of every player and slaves folder.
    std::set<uint64_t> loadStoredPlayerItems(HexWorld& world) const;
    std::filesystem::path getLocalFolder(HexWorld& world) const;
    SaveResult writeWorldSave(HexWorld& world, bool hadSave);

    int argumentCount;
    char** argumentVector;              // not owned; only the first is read
    std::string saveName;               // the world's name
    std::filesystem::path saveFolder;   // the saves folder joined with the name
    Orders orders;                      // the orders followed, defaultOrders unless replaced
};
