// The loaded sprite sheets of a process with a window: one DebugSpriteDrawer
// (an OpenGL texture) per sprite id of the registry (SpriteManager), the
// invalid sprite's under id 0, and the recoloured sheets of custom sprite
// ids. The registry keeps the names and ids and is all the server needs;
// these sheets attach themselves to it on construction, so that its hasSprite
// and its custom-definition handler reach them, and detach on destruction.
//
// Memory: a server answers every request for a custom graphic with its
// definition, so a client hears the same definition again and again. A
// definition the sheets already hold (same custom id, base and colours)
// builds nothing; a sheet that is replaced deletes its texture at once.
// Sheets loaded for an earlier window keep texture names of a context that
// has gone (the process's next window hands the same names out again), so
// those are never deleted: they would be another texture's names by now.
// The sheets held when the sheets end leave their textures to the window's
// context, which ends with the window (the process-wide sheets end at exit,
// after it).
//
// Threads: main thread only, with the window's GL context current for
// initializeGraphics and createCustomizedSpriteId. The debug web server
// reaches hasSprite through the registry only while the main thread is
// parked for it.
#pragma once

#include "graphics/Color.h"
#include "graphics/SpriteManager.h"

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <vector>

class DebugSpriteDrawer;

class SpriteSheets : public SpriteManager::SheetStore {
public:
    // The process-wide sheets, attached to SpriteManager::getInstance(), made
    // empty on first use.
    static SpriteSheets* getInstance();
    // Sheets of their own for a registry; tests make their own.
    explicit SpriteSheets(SpriteManager& registry);
    SpriteSheets(const SpriteSheets&) = delete;
    SpriteSheets& operator=(const SpriteSheets&) = delete;
    ~SpriteSheets() override;

    // Loads every sheet (the invalid sprite under id 0, then every file image
    // in id order, none recoloured), gives the wall sheets their masks and
    // loads the two tile masks, then takes custom definitions. A sheet that
    // fails to load raises its error out of here. Called once per window:
    // the sheets loaded for an earlier window are kept, their textures
    // counted as that window's.
    void initializeGraphics();

    bool hasSprite(uint64_t id) const override;
    bool isLoaded() const override { return graphicsReady; }
    // The id's sheet, owned here. A miss posts GRAPHICS_INVALID_EVENT for the
    // id (every miss its own; a client then asks the server for the
    // definition) and returns the invalid sprite's sheet, or null while no
    // sheets are loaded.
    DebugSpriteDrawer* getSprite(uint64_t id);
    // Builds the recoloured sheet of a custom id from a file image (a base id
    // without an image file, such as another custom id, does nothing),
    // replacing the sheet the id had and deleting its texture. The same
    // definition again, for a sheet of this window, keeps the sheet it built.
    // A custom id that is 0 or a file image's id is refused.
    void createCustomizedSpriteId(uint64_t customId, uint64_t baseId, const std::vector<Color>& colors) override;
    // Drops every recoloured sheet (server-defined and preview ids alike),
    // deleting the textures of this window's, and forgets their definitions;
    // the file images' sheets stay. A custom id is a number of one world's
    // server: the next world's server hands the same numbers to other
    // sprites, so sheets kept from the world left would draw them wrongly and
    // never be asked for again. Called when the window's player leaves a world.
    void forgetCustomSheets();
    // Sheets held, the invalid sprite's included.
    std::size_t getSheetCount() const { return sprites.size(); }

private:
    // What a custom id's sheet was built from.
    struct CustomDefinition {
        uint64_t baseId = 0;
        std::vector<Color> colors;
    };

    void loadSpriteDrawers();
    void initializeWalls();
    // Puts the sheet under the id, deleting the texture of the sheet it replaces.
    void replaceSheet(uint64_t id, std::unique_ptr<DebugSpriteDrawer> sheet);

    SpriteManager& registry;    // the names, ids and image paths; outlives the sheets
    bool graphicsReady = false; // the sheets are loaded; custom definitions are taken from then on
    std::map<uint64_t, std::unique_ptr<DebugSpriteDrawer>> sprites; // sprite id -> its sheet
    std::map<uint64_t, CustomDefinition> customDefinitions;         // custom id -> what its sheet shows
    std::set<uint64_t> earlierWindowSheets; // ids whose sheet's texture belongs to a window gone since
};
