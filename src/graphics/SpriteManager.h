// The sprite registry: the process-wide table of the images in the sprite
// folder "../data/graphics". Every image file gets a sprite id from 1 in
// ascending byte order of the file names ("Z.png" before "a.png"), so every
// machine with the same data folder gives the same id to the same image and
// server and client exchange sprite ids freely. The same counter later hands
// out the ids of recoloured (custom) sprites, so a custom id never equals a
// file image's id. The registry translates names to ids and back, keeps the
// wall masks and outlines that the image configuration files (".txt" files of
// the folder) attach to images. It knows no renderer, so the server uses it
// without a window; in a process with a window the loaded sheets, one per id,
// are kept by SpriteSheets (graphics/SpriteSheets.h), which attaches itself
// here to answer hasSprite and to build the sheets of custom definitions.
//
// Tile, creature, creature-list, effect and item definitions resolve their
// sprite names through getImageId, so the world manager initialises the
// registry first among the definition libraries, on server and client alike.
//
// Threads: main thread only, no locks. The debug web server reads names and
// hasSprite only while the main thread is parked for it.
#pragma once

#include "graphics/Color.h"
#include "graphics/SpriteWalls.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class EventSubscription;
class HexEvent;

extern const char* const RELATIVE_PATH_TO_GRAPHICS_FOLDER; // "../data/graphics"

class SpriteManager {
public:
    // What the registry asks of the loaded sheets of a process with a window.
    class SheetStore {
    public:
        virtual ~SheetStore() = default;
        // Whether a sheet is loaded for the id.
        virtual bool hasSprite(uint64_t id) const = 0;
        // Whether the sheets are loaded; custom definitions are taken from then on.
        virtual bool isLoaded() const = 0;
        // Builds the recoloured sheet of a custom id from a file image.
        virtual void createCustomizedSpriteId(uint64_t customId, uint64_t baseId, const std::vector<Color>& colors) = 0;
    };

    static constexpr uint64_t INVALID_ID = 0;
    // Loaded as the invalid sprite's sheet (id 0); it also gets an ordinary id.
    static constexpr std::string_view INVALID_IMAGE_NAME = "invalid.png";
    // getImageName of an id that has no name.
    static constexpr std::string_view INVALID_NAME = "invalid";

    // The process-wide registry, made empty on first use.
    static SpriteManager* getInstance();
    // A registry of its own; the process uses getInstance, tests make their own.
    SpriteManager();
    SpriteManager(const SpriteManager&) = delete;
    SpriteManager& operator=(const SpriteManager&) = delete;
    virtual ~SpriteManager();

    // Builds the id tables from the sprite folder beside the executable
    // (argv[0]) and subscribes to custom sprite definitions. Runs once per
    // process; later calls return at once. A missing folder raises the file
    // system's error and an unreadable configuration file the data-file
    // reader's; neither is caught.
    void initialize(int argc, char** argv);
    // What initialize does after finding the folder: lists it (not
    // recursively), gives the ".png" files their ids in byte order of their
    // paths and reads the ".txt" configuration files. Tests point it at a
    // folder of their own.
    void loadImages(const std::filesystem::path& folder);

    // Sprite id of a file or custom image of that name; 0 when none. Adds and
    // reports nothing.
    uint64_t getImageId(const std::string& name) const;
    // The id's image name; "invalid" when the id has none.
    std::string getImageName(uint64_t id) const;
    // Sprite id of the image drawn as the id's outline; 0 when none.
    uint64_t getImageOutline(uint64_t id) const;
    // Full path of a file image; empty for custom ids and unknown ids.
    std::string getImagePath(uint64_t id) const;
    // Image (or block) name -> its wall masks, as the configuration files set them.
    const std::map<std::string, SpriteWalls::WallMasks>& getWallMasks() const { return wallMasks; }
    // Full path of a file in the sprite folder (the invalid sprite, the tile masks).
    std::string getFolderPath(std::string_view fileName) const { return (graphicsFolder / fileName).string(); }
    // File image id -> full path, in id order: the images the sheets load.
    const std::map<uint64_t, std::string>& getImagePaths() const { return imagePaths; }

    // Whether a sheet is loaded for the id; always false without attached sheets.
    bool hasSprite(uint64_t id) const;
    // The sheets of this process (not owned), or null to detach them; one at a time.
    void attachSheets(SheetStore* store);

    // The next id of the counter, which it then advances. The only source of
    // custom sprite ids (recoloured creatures, items, loot, corpses, and the
    // loader of saved custom sprites). Never reset, never lowered.
    uint64_t getUniqueGraphicsId();

    // Drops the subscriptions held and subscribes again to
    // CUSTOM_GRAPHICS_DEFINITION_EVENT; called by initialize and after every
    // reset of the event bus.
    void subscribeToEvents();
    // The handler of CUSTOM_GRAPHICS_DEFINITION_EVENT, subscribed on server
    // and client alike: ignored until sheets are attached and loaded, then
    // they build the custom id's sheet. A missing field raises the event's
    // error.
    void processCustomGraphicsDefinitionEvent(HexEvent* event);
    // The base image's name followed by one group per colour, "@rrggbbaa" for
    // the first and "-rrggbbaa" for the others, in lower-case hexadecimal:
    // a.png recoloured opaque red then opaque green is "a.png@ff0000ff-00ff00ff".
    std::string makeCustomizedSpriteName(uint64_t baseId, const std::vector<Color>& colors) const;
    // Enters the custom id under its generated name (replacing earlier
    // entries of that name and id), so that saved games can store it by name.
    void registerCustomizedSpriteName(uint64_t customId, uint64_t baseId, const std::vector<Color>& colors);

private:
    void loadImageConfigFile(const std::string& path);
    // The full path of a mask named in a configuration file, or empty after an
    // "Error. " line when the name would leave the sprite folder.
    std::string resolveMaskPath(const std::string& imageName, const std::string& key, const std::string& value) const;

    bool initialized = false;                                // initialize has run
    SheetStore* sheets = nullptr;                            // the loaded sheets of a process with a window; not owned
    uint64_t nextImageId = 1;                                // next sprite id to hand out
    std::filesystem::path graphicsFolder;                    // the sprite folder
    std::map<std::string, SpriteWalls::WallMasks> wallMasks; // image name -> wall masks
    std::map<uint64_t, uint64_t> outlineIds;                 // sprite id -> outline sprite id
    std::map<uint64_t, std::string> imagePaths;              // file image id -> full path
    std::map<std::string, uint64_t> imageIds;                // image name -> sprite id
    std::map<uint64_t, std::string> imageNames;              // sprite id -> image name
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // owned bus subscriptions
};
