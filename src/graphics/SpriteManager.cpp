/*
 * Builds the tables that translate between image names, ids and paths, then answers lookups from
 * them. Loading has two stages: image files get their ids first, then the text files attach masks
 * and outlines by image name. Masks are stored under the name but outlines under the id, so an
 * outline needs its image to be known already. After loading, the same counter goes on to number
 * custom sprites, and custom definitions that arrive as events pass to the attached sheets without
 * touching the tables.
 */
#include "graphics/SpriteManager.h"

#include "DefinitionFileReader.h"
#include "HexDefinitionLibrary.h"
#include "HexFileLoader.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <cstdio>
#include <iostream>
#include <optional>

const char* const RELATIVE_PATH_TO_GRAPHICS_FOLDER = "../data/graphics";

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
    // The length test must come first: for a text of 3 characters and a suffix of 4 the
    // subtraction would wrap around to a huge position and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The wall connection a configuration key sets; none for any other key.
std::optional<SpriteWalls::WallConnections> maskConnection(std::string_view key) {
    if (key == "MASK_TOP") return SpriteWalls::WALL_TOP;
    if (key == "MASK_DIR_1") return SpriteWalls::WALL_DIR_1;
    if (key == "MASK_DIR_2") return SpriteWalls::WALL_DIR_2;
    if (key == "MASK_DIR_3") return SpriteWalls::WALL_DIR_3;
    if (key == "MASK_DIR_4") return SpriteWalls::WALL_DIR_4;
    if (key == "MASK_DIR_5") return SpriteWalls::WALL_DIR_5;
    if (key == "MASK_DIR_6") return SpriteWalls::WALL_DIR_6;
    if (key == "MASK_BOT") return SpriteWalls::WALL_BOTTOM;
    return std::nullopt;
}

// A relative path that never climbs: no root, no drive, no ".." component.
bool staysInsideFolder(const std::string& relative) {
    // An empty value is refused because joining it to the folder would name the folder itself, not
    // a file in it.
    if (relative.empty()) return false;
    std::filesystem::path path(relative);
    // Joining an absolute path to a folder discards the folder, so a rooted value would replace it
    // completely.
    if (path.has_root_path()) return false;
    // Whole components are compared, by text alone: "a..png" passes, while "walls/../top.png" is
    // refused although it would end up inside the folder.
    for (const auto& component : path)
        if (component == "..") return false;
    return true;
}

} // namespace

SpriteManager* SpriteManager::getInstance() {
    static SpriteManager instance;
    return &instance;
}

SpriteManager::SpriteManager() = default;

// Defined here, where EventSubscription is a complete type, because destroying the owned
// subscriptions needs its destructor; the header only declares the class.
SpriteManager::~SpriteManager() = default;

void SpriteManager::initialize(int argc, char** argv) {
    if (initialized) return;
    initialized = true;
    // A missing program name becomes an empty one, since a string_view must not be built from a
    // null pointer.
    std::string_view programPath = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
    loadImages(HexDefinitionLibrary::pathBesideProgram(programPath, RELATIVE_PATH_TO_GRAPHICS_FOLDER));
    subscribeToEvents();
}

void SpriteManager::loadImages(const std::filesystem::path& folder) {
    graphicsFolder = folder;
    std::vector<std::string> images;
    std::vector<std::string> configFiles;
    // Sorted byte by byte on the whole path; all share the folder prefix, so
    // this is the byte order of the file names that peers rely on for ids.
    for (const std::string& path : HexDefinitionLibrary::listRegularFilesSorted(folder.string())) {
        // Suffixes match by exact case, so "A.PNG" gets no id; files with other endings are passed
        // over.
        if (path.size() > 3 && endsWith(path, ".png")) images.push_back(path);
        else if (endsWith(path, ".txt")) configFiles.push_back(path);
    }
    // In a fresh registry a.png and b.png get ids 1 and 2, which leaves 3 as the first custom id.
    for (const std::string& path : images) {
        std::string name = std::filesystem::path(path).filename().string();
        imageIds.try_emplace(name, nextImageId);
        imageNames.try_emplace(nextImageId, name);
        imagePaths.try_emplace(nextImageId, path);
        ++nextImageId;
    }
    // Every image has its id by now, so outlines may name any of them.
    for (const std::string& path : configFiles) loadImageConfigFile(path);
}

void SpriteManager::loadImageConfigFile(const std::string& path) {
    std::vector<std::string> repeatedNames;
    for (const auto& [blockName, entries] : loadDefinitionFileContents(path, repeatedNames)) {
        SpriteWalls::WallMasks masks;
        std::string outline;
        for (const auto& [key, value] : entries) {
            if (key == "OUTLINE") {
                outline = value;
            } else if (auto connection = maskConnection(key)) {
                std::string maskPath = resolveMaskPath(blockName, key, value);
                // A refused mask comes back empty and is left out, so the sheets are not handed an
                // empty path; the block's other masks still count.
                if (!maskPath.empty()) masks[*connection] = std::move(maskPath);
            } else {
                HexDefinitionLibrary::reportSkippedEntry("SpriteManager", path, blockName,
                                                         "Error. Unknown property " + key + ".");
            }
        }
        // The whole set is replaced, not merged: if one file gives an image a top and a bottom
        // mask and a later file gives it just a top mask, the bottom one is gone. A block without
        // masks leaves the earlier set alone.
        if (!masks.empty()) wallMasks[blockName] = std::move(masks);
        if (!outline.empty()) {
            auto image = imageIds.find(blockName);
            // An outline for an unknown image is dropped. An unknown outline name stores 0, which
            // getImageOutline returns for an image without an outline too.
            if (image != imageIds.end()) outlineIds[image->second] = getImageId(outline);
        }
    }
    // Within one file the first block of an image name stays.
    for (const std::string& name : repeatedNames) {
        HexDefinitionLibrary::reportSkippedEntry("SpriteManager", path, name,
                                                 "Error. Duplicate image name " + name + ".");
    }
}

std::string SpriteManager::resolveMaskPath(const std::string& imageName, const std::string& key,
                                           const std::string& value) const {
    // Configuration files may come with third-party data; a mask path must not
    // make the renderer read files outside the sprite folder.
    if (!staysInsideFolder(value)) {
        std::cout << "Error. Mask path \"" << value << "\" of " << key << " of image " << imageName
                  << " does not name a file inside the sprite folder; mask ignored.\n"
                  << std::flush;
        return {};
    }
    return (graphicsFolder / value).string();
}

uint64_t SpriteManager::getImageId(const std::string& name) const {
    auto found = imageIds.find(name);
    return found == imageIds.end() ? INVALID_ID : found->second;
}

std::string SpriteManager::getImageName(uint64_t id) const {
    auto found = imageNames.find(id);
    return found == imageNames.end() ? std::string(INVALID_NAME) : found->second;
}

uint64_t SpriteManager::getImageOutline(uint64_t id) const {
    auto found = outlineIds.find(id);
    return found == outlineIds.end() ? INVALID_ID : found->second;
}

// Custom registration adds no path, so an empty result is how SpriteSheets tells that an id has no
// image file to recolour.
std::string SpriteManager::getImagePath(uint64_t id) const {
    auto found = imagePaths.find(id);
    return found == imagePaths.end() ? std::string() : found->second;
}

bool SpriteManager::hasSprite(uint64_t id) const { return sheets != nullptr && sheets->hasSprite(id); }

void SpriteManager::attachSheets(SheetStore* store) { sheets = store; }

uint64_t SpriteManager::getUniqueGraphicsId() { return nextImageId++; }

void SpriteManager::subscribeToEvents() {
    subscriptions.clear();
    // The handler keeps a plain pointer to this registry. The subscriptions are the last member
    // declared and so are destroyed first, while the tables still exist.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CUSTOM_GRAPHICS_DEFINITION_EVENT,
        [this](HexEvent* event) { processCustomGraphicsDefinitionEvent(event); },
        // A fixed label, like every manager's: the event profiles that the
        // debug pages show compare between builds by it.
        subscriptionLabel()));
}

void SpriteManager::processCustomGraphicsDefinitionEvent(HexEvent* event) {
    // Tested before the fields are read, so without loaded sheets even an incomplete definition
    // raises nothing.
    if (sheets == nullptr || !sheets->isLoaded()) return;
    auto customId = event->getValue<uint64_t>(HexEvent::GRAPHICS_ID);
    auto baseId = event->getValue<uint64_t>(HexEvent::BASE_GRAPHICS_ID);
    auto colors = event->getValue<std::vector<Color>>(HexEvent::COLOR_LIST);
    sheets->createCustomizedSpriteId(customId, baseId, colors);
}

std::string SpriteManager::makeCustomizedSpriteName(uint64_t baseId, const std::vector<Color>& colors) const {
    std::string name = getImageName(baseId);
    // Each group takes 9 characters, a mark and eight hex digits: "a.png" with two colours needs 5
    // + 18 = 23. The buffer's tenth byte holds the terminating null.
    name.reserve(name.size() + 9 * colors.size());
    char group[10];
    for (size_t i = 0; i < colors.size(); ++i) {
        const Color& c = colors[i];
        std::snprintf(group, sizeof group, "%c%02x%02x%02x%02x", i == 0 ? '@' : '-', c.r, c.g, c.b, c.a);
        name += group;
    }
    return name;
}

void SpriteManager::registerCustomizedSpriteName(uint64_t customId, uint64_t baseId, const std::vector<Color>& colors) {
    std::string name = makeCustomizedSpriteName(baseId, colors);
    // The name is copied in as a key before the next line moves it away, so the two lines must
    // keep this order. If ids 50 and then 51 register the same name, the name finds 51 while both
    // ids still give that name.
    imageIds[name] = customId;
    imageNames[customId] = std::move(name);
}
