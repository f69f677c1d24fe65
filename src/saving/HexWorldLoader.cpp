#include "saving/HexWorldLoader.h"

#include "HexFileLoader.h"
#include "HexVersionNumber.h"
#include "HexWorld.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedNumber.h"
#include "saving/UniqueIdText.h"

#include <optional>
#include <utility>

HexWorldLoader::HexWorldLoader(HexWorld* world) : world(world) {}

bool HexWorldLoader::saveWorldToDisk(const std::string& path) {
    // A save always carries the program's own version numbers, clean: the
    // dirty flag of a build does not reach the file.
    HexFileLoader::FileContents contents;
    HexFileLoader::Entries& version = contents["version"];
    version.emplace_back("major", std::to_string(HEX_OWN_VERSION.major));
    version.emplace_back("minor", std::to_string(HEX_OWN_VERSION.minor));
    version.emplace_back("patch", std::to_string(HEX_OWN_VERSION.patch));
    version.emplace_back("dirty", "0");
    contents["seed"].emplace_back("seed", std::to_string(world->getSeed()));
    contents["world_uid"].emplace_back("world_uid", world->getWorldUid());
    return HexFileLoader::saveFileContents(path, contents);
}

void HexWorldLoader::loadWorldFromDisk(const std::string& path) {
    const HexFileLoader::FileContents contents = loadSavedFileContents(path);
    // Every value is read and checked before the world changes.
    HexVersionNumber version{0, 0, 0, false};
    std::optional<uint32_t> seed;
    std::optional<std::string> uid;
    for (const auto& [section, entries] : contents) {
        if (section == "version") {
            for (const auto& [key, value] : entries) {
                if (key == "major") {
                    version.major = SavedNumber::readSigned32(path, section, key, value);
                } else if (key == "minor") {
                    version.minor = SavedNumber::readSigned32(path, section, key, value);
                } else if (key == "patch") {
                    version.patch = SavedNumber::readSigned32(path, section, key, value);
                } else if (key == "dirty") {
                    version.dirty = SavedNumber::readSigned32(path, section, key, value) != 0;
                }
            }
        } else if (section == "seed") {
            for (const auto& [key, value] : entries) {
                if (key == "seed") {
                    // The seed is 32 bits wide: the low 32 bits of the saved number.
                    seed = static_cast<uint32_t>(SavedNumber::readUnsigned64(path, section, key, value));
                }
            }
        } else if (section == "world_uid") {
            for (const auto& [key, value] : entries) {
                if (key == "world_uid") {
                    if (!isUniqueIdText(value)) {
                        SavedNumber::fail(path, section, key, "is not 100 letters a to z");
                    }
                    uid = value;
                }
            }
        }
    }
    // A save of a later major version is in a format this program cannot
    // read: loaded, it would be written back in the older format and lose
    // whatever the newer one holds. Version numbers are never negative.
    for (const auto& [key, number] : {std::pair<const char*, int32_t>{"major", version.major},
                                      {"minor", version.minor},
                                      {"patch", version.patch}}) {
        if (number < 0) {
            SavedNumber::fail(path, "version", key, "is negative");
        }
    }
    if (version.major > HEX_OWN_VERSION.major) {
        SavedNumber::fail(path, "version", "major",
                          "is " + std::to_string(version.major) + ", a later format than this program's " +
                              std::to_string(HEX_OWN_VERSION.major) + "; the save cannot be read");
    }
    // The version may be missing (an older save); seed and uid never are.
    if (!seed) {
        SavedNumber::missing(path, "seed", "seed");
    }
    if (!uid) {
        SavedNumber::missing(path, "world_uid", "world_uid");
    }
    // The seed and the save's version are set before the unique id, whose
    // setting loads the player-local files: which of them a save may lack
    // depends on its version.
    world->setSeed(*seed);
    world->setSaveVersion(version);
    world->setWorldUid(*uid);
}
